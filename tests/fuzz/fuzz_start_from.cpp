// Start-from headers: the input is written as a replay, as a save state, as
// its thumbnail companion in a save folder and as the build-hash header beside
// the program, then scanned. Rows stay within the list, their texts are
// terminated, a replay's thumbnail lies inside its file, and the header gives
// a hash or none.
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "harness.h"
#include "launcher/model/handover.h"
#include "launcher/model/start_from.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path saves = Tamarind::fuzz::scratch() / "saves";
    static const bool made = fs::create_directories(saves / "replays") && fs::create_directories(saves / "zovirarodu");
    (void)made;
    Tamarind::fuzz::put("saves/replays/fuzz-boot-20260101-120000Z.psxrpl", data, size);
    Tamarind::fuzz::put("saves/zovirarodu/state_0000ABCD_slot03.pst", data, size);
    Tamarind::fuzz::put("saves/zovirarodu/state_0000ABCD_slot03.thumb", data, size);
    Tamarind::fuzz::put("overlay_codegen_hash.h", data, size);

    ReplayInfo info;
    const bool accepted = read_replay(saves / "replays" / "fuzz-boot-20260101-120000Z.psxrpl", &info);
    if (accepted && (info.frames == 0 || info.name.size() > 96)) __builtin_trap();
    if (accepted && info.thumb_offset &&
        uint64_t(info.thumb_offset) + 4ull * info.thumb_width * info.thumb_height > size) {
        __builtin_trap();
    }

    static LauncherStartEntry rows[LAUNCHER_START_ROWS];
    LauncherStartSummary summary;
    const int n = psx_start_scan(saves.c_str(), Tamarind::fuzz::scratch().c_str(), rows, LAUNCHER_START_ROWS,
                                 &summary);
    if (n < 0 || n > 2) __builtin_trap();
    uint32_t hash = 0;
    const int found = psx_start_codegen_hash(Tamarind::fuzz::scratch().c_str(), &hash);
    if ((found != 0 && found != 1) || summary.build_known != uint32_t(found)) __builtin_trap();
    for (int i = 0; i < n; ++i) {
        const LauncherStartEntry& r = rows[i];
        if (!std::memchr(r.label, 0, sizeof r.label) || !std::memchr(r.path, 0, sizeof r.path) ||
            !std::memchr(r.thumb_path, 0, sizeof r.thumb_path)) {
            __builtin_trap();
        }
        if (r.kind == LAUNCHER_START_REPLAY && r.thumb_path[0] &&
            uint64_t(r.thumb_offset) + 4ull * r.thumb_width * r.thumb_height > size) {
            __builtin_trap();
        }
        if (r.kind == LAUNCHER_START_STATE && r.thumb_path[0] &&
            12ull + 4ull * r.thumb_width * r.thumb_height > size) {
            __builtin_trap();
        }
    }
    return 0;
}
