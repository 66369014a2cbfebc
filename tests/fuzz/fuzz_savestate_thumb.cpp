// Savestate thumbnails: any bytes as the block in memory, and as the slot's
// thumb file read through the slot folder.
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "state/savestate_slots.h"
#include "state/host_frame_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint32_t pixels[SAVESTATE_THUMB_W * SAVESTATE_THUMB_H];
    const int parsed = savestate_parse_thumb(data, size, pixels);
    if (parsed && (size < SAVESTATE_THUMB_BYTES || std::memcmp(data, "PSTH", 4) != 0)) __builtin_trap();

    static bool configured = false;
    if (!configured) {
        configured = true;
        savestate_slots_reset_for_test();
        savestate_configure(Tamarind::fuzz::scratch().c_str(), 1, 0x80010000u, "", 0);
    }
    char path[SAVESTATE_NAME_MAX];
    if (!slot_file_path(0, 0, "thumb", path, sizeof path)) __builtin_trap();
    const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
    Tamarind::fuzz::put(name, data, size);
    if (savestate_read_thumb(0, pixels, SAVESTATE_THUMB_W, SAVESTATE_THUMB_H) != parsed) __builtin_trap();
    return 0;
}
