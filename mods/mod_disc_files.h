// Whole-file replacement on the game disc for plugins, and the per-thread
// disc reader that file reads inside a mod disc read scope share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace PS1 {
class ISOReader;
}

namespace TamarindV4 {

// CD-ROM error detection code: CRC over the bytes, least significant bit
// first, reflected polynomial 0xD8018001, initial value 0, no final inversion.
uint32_t cd_sector_edc(const uint8_t* data, size_t length);

// What one thread's open mod disc read scopes share: the depth of nesting
// and the one disc reader they keep open (null until a read needs it).
struct ModDiscReadSessionState {
    int depth = 0;
    std::string path;
    std::unique_ptr<PS1::ISOReader> reader;
    uint64_t opens = 0;  // images this thread's scopes opened, for tests
    ModDiscReadSessionState();
    ~ModDiscReadSessionState();
};
ModDiscReadSessionState& mod_disc_read_session_state();

// While a scope is open on this thread, disc file reads through the mod
// runtime reuse one open reader; the outermost scope closes it.
class ModDiscReadSession {
public:
    ModDiscReadSession();
    ~ModDiscReadSession();
    ModDiscReadSession(const ModDiscReadSession&) = delete;
    ModDiscReadSession& operator=(const ModDiscReadSession&) = delete;
};

// An open reader for the image: `fallback` (opened here) outside any scope,
// the scope's cached reader inside one. Null when the image does not open.
PS1::ISOReader* mod_disc_read_reader(const std::string& image_path, PS1::ISOReader& fallback);

}  // namespace TamarindV4

extern "C" {

// While plugins are activated: replaces the disc file `name` by size bytes
// of data, appended as sectors after the disc with its directory record
// pointing at them. 1 with the new first LBA in *out_lba; 0 (and *out_lba 0)
// otherwise, the runtime unchanged.
int psx_mod_replace_disc_file(const char* name, const void* data, uint32_t size, uint32_t* out_lba);

}
