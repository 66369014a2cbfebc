// The package installer's DEFLATE decoder against zlib's raw inflate: the
// first four bytes give the size the stream must produce, the rest is the
// stream. Where both accept a stream they produce the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "harness.h"
#include "mods/mod_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    const uint32_t expected = in.u32() & 0xFFFFF;  // at most 1 MiB
    const uint8_t* stream = in.here();
    const size_t length = in.left();

    std::vector<uint8_t> ours;
    const bool ours_ok = TamarindV4::inflate_deflate(stream, length, expected, ours);

    std::vector<uint8_t> theirs(size_t(expected) + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = uInt(length);
    z.next_out = theirs.data();
    z.avail_out = uInt(theirs.size());
    const int status = inflate(&z, Z_FINISH);
    const bool zlib_ok = status == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);

    if (ours_ok && ours.size() != expected) std::abort();
    if (ours_ok && zlib_ok && expected != 0 && std::memcmp(ours.data(), theirs.data(), expected) != 0) std::abort();
    return 0;
}
