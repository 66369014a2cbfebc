// keybinds.ini as the generic keyboard store reads it: any text reads
// without fault into scancodes and mouse codes, and the file it writes reads
// back to the same table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/controls/keybinds.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher generic keybinds: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tamui_keybinds_forget();
    tamui_keybinds_load_text(std::string(reinterpret_cast<const char*>(data), size));
    int32_t first[kTamuiPlayers][kTamuiButtons];
    std::memcpy(first, tamui_keybinds_get(), sizeof first);
    for (const auto& row : first) {
        for (const int32_t c : row) check(c >= 0 && c <= 517 && c != 512, "a code out of range");
    }
    const std::string text = tamui_keybinds_text();
    tamui_keybinds_forget();
    tamui_keybinds_load_text(text);
    for (int p = 0; p < kTamuiPlayers; ++p) {
        for (int b = 0; b < kTamuiButtons; ++b) {
            // A written player comes back whole; an unnamed empty one stays empty.
            check(tamui_keybinds_get()[p][b] == first[p][b] || text.find("[player" + std::to_string(p + 1) + "]") == std::string::npos,
                  "a key changed on the way through the file");
        }
    }
    check(tamui_keybinds_text() == text, "a second write differs");
    return 0;
}
