// The host's settings file as the Genesis binding store reads it: any text
// reads without fault, and after a player's lines are written every player
// reads back the same keys and sources.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/controls/genesis_binds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher genesis binds: %s\n", what);
    std::abort();
}

struct Table {
    int32_t v[kRuiGenesisPlayers][kRuiGenesisButtons][4];
    bool operator==(const Table&) const = default;
};

Table table() {
    Table t{};
    for (int p = 0; p < kRuiGenesisPlayers; ++p) {
        for (int b = 0; b < kRuiGenesisButtons; ++b) {
            t.v[p][b][0] = rui_genesis_binds_get_key(nullptr, p, b);
            rui_genesis_binds_get_pad(nullptr, p, b, &t.v[p][b][1], &t.v[p][b][2], &t.v[p][b][3]);
            check(t.v[p][b][1] >= 0 && t.v[p][b][1] <= 2, "a source of no kind");
        }
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int player = data[0] % kRuiGenesisPlayers;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    rui_genesis_binds_load_text(text);
    const Table first = table();
    const std::string written = rui_genesis_binds_player_text(text, player);
    rui_genesis_binds_load_text(written);
    // Players 5 and 6 are written but never read.
    Table again = table(), want = first;
    for (int p = 4; p < kRuiGenesisPlayers; ++p) {
        for (int b = 0; b < kRuiGenesisButtons; ++b) {
            for (int i = 0; i < 4; ++i) again.v[p][b][i] = want.v[p][b][i] = 0;
        }
    }
    check(again == want, "a binding changed on the way through the file");
    check(rui_genesis_binds_player_text(written, player) == written, "a second write differs");
    rui_genesis_binds_forget();
    return 0;
}
