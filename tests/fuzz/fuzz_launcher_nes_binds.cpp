// keybinds.ini as the NES binding store reads it: any text reads without
// fault, and after its own lines are written back it reads the same keys.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "launcher/controls/nes_binds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher nes binds: %s\n", what);
    std::abort();
}

struct Table {
    int32_t keys[kRuiNesPlayers][kRuiNesButtons];
    int32_t camera[kRuiNesCameraActions];
    int32_t zapper[2];
    bool operator==(const Table&) const = default;
};

Table table(const char* path) {
    Table t{};
    for (int p = 0; p < kRuiNesPlayers; ++p) {
        for (int b = 0; b < kRuiNesButtons; ++b) t.keys[p][b] = rui_nes_binds_get(path, p, b);
    }
    for (int a = 0; a < kRuiNesCameraActions; ++a) t.camera[a] = rui_nes_camera_bind_get(path, a);
    rui_nes_zapper_get(path, &t.zapper[0], &t.zapper[1]);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int pick = data[0];
    const std::string path = Tamarind::fuzz::put("keybinds.ini", data + 1, size - 1).string();
    rui_nes_binds_forget();
    const Table first = table(path.c_str());
    // Every line the store owns of one player, one camera key and the
    // light-gun switches, written with what was read.
    const int player = pick % kRuiNesPlayers;
    for (int b = 0; b < kRuiNesButtons; ++b) rui_nes_binds_set(path.c_str(), player, b, first.keys[player][b]);
    rui_nes_camera_bind_set(path.c_str(), pick % kRuiNesCameraActions, first.camera[pick % kRuiNesCameraActions]);
    rui_nes_zapper_set(path.c_str(), first.zapper[0], first.zapper[1]);
    rui_nes_binds_forget();
    check(table(path.c_str()) == first, "a key changed on the way through the file");
    rui_nes_binds_forget();
    return 0;
}
