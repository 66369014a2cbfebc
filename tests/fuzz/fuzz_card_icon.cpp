// The save icon reader of a memory-card image: the input as a file, and laid
// over a card-sized image so that its directory and blocks are read. A found
// icon names a save block and has only opaque or transparent pixels.
#include <cstdint>
#include <vector>

#include "harness.h"
#include "launcher/saves/card_icons.h"

namespace {

void check(const uint8_t* data, size_t size) {
    const auto path = Tamarind::fuzz::put("card.mcd", data, size);
    const char* codes[] = {"SLUS-99999", "sces00000", "x"};
    uint8_t icon[16 * 16 * 4];
    int block = -1;
    if (!launcher_icon_from_memcard(path.string().c_str(), codes, 3, icon, &block)) return;
    if (block < 1 || block > 15) __builtin_trap();
    for (int p = 0; p < 256; ++p) {
        if (icon[4 * p + 3] != 0 && icon[4 * p + 3] != 255) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(data, size);
    std::vector<uint8_t> card(131072, 0);
    card[0] = 'M';
    card[1] = 'C';
    for (size_t i = 0; i < size && 2 + i < card.size(); ++i) card[2 + i] = data[i];
    check(card.data(), card.size());
    return 0;
}
