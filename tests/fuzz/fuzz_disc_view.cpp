// The mod disc view's file lookup: any bytes as a 2048-byte-sector image
// whose volume descriptor and directory records the lookup walks, and a
// path from the input, read through the plan's patched sectors.
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_runtime_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace TamarindV4;
    Tamarind::fuzz::Cursor in(data, size);
    std::string path(in.u8() % 64, '\0');
    in.bytes(path.data(), path.size());
    RuntimeMods& s = state();
    s.initialized = true;
    s.measured_disc_path = Tamarind::fuzz::put("view.iso", in.here(), in.left());
    uint32_t file_size = 0;
    if (psx_mod_read_disc_file(path.c_str(), nullptr, 0, &file_size) == 1) {
        if (file_size == 0 || file_size > 737280000u) __builtin_trap();
        if (file_size <= (1u << 20)) {
            std::vector<uint8_t> buffer(file_size);
            uint32_t got = 0;
            if (psx_mod_read_disc_file(path.c_str(), buffer.data(), file_size, &got) == 1 && got != file_size) {
                __builtin_trap();
            }
        }
    }
    std::vector<uint8_t> sectors;
    uint32_t lba = 0, n = 0;
    std::string error;
    if (mod_runtime_read_disc_file_sectors(path, 1u << 20, sectors, lba, n, &error) &&
        sectors.size() != (size_t(n) + 2047) / 2048 * 2048) {
        __builtin_trap();
    }
    return 0;
}
