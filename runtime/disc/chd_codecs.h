// The CD codecs of CHD hunks: cdzl (deflate), cdlz (LZMA), cdfl (FLAC) and
// cdzs (zstd). A CD hunk holds whole 2448-byte frames; the codecs store the
// 2352-byte sectors and the 96-byte sub-codes of a hunk as two streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PS1 {

class CdCodecSet {
public:
    CdCodecSet();
    ~CdCodecSet();
    CdCodecSet(const CdCodecSet&) = delete;
    CdCodecSet& operator=(const CdCodecSet&) = delete;

    // Decodes one hunk of `hunk_bytes` (a multiple of 2448) into `dest`.
    bool Decompress(uint32_t codec, const uint8_t* src, uint32_t src_len, uint8_t* dest, uint32_t hunk_bytes,
                    std::string* error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace PS1
