// Emoji in lobby texts: the scanner over any bytes (every sequence lies in
// the text and is not empty), the display form and back, and the flag sheet
// read from a picture file.
#include <cstdint>
#include <cstring>
#include <string>

#include "harness.h"
#include "launcher/netplay/emoji.h"
#include "launcher/ui/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t at = 0, offset = 0, length = 0;
    while (recomp_emoji_scan(text, size, at, &offset, &length)) {
        if (offset < at || length == 0 || offset + length > size) __builtin_trap();
        at = offset + length;
    }
    const std::string z(text, strnlen(text, size));
    g_emoji_px = 12;
    char shown[1024], stored[1024];
    emoji_display(z.c_str(), shown, sizeof shown);
    if (std::strlen(shown) >= sizeof shown) __builtin_trap();
    emoji_restore(shown, stored);
    // Without a renderer every sequence keeps its bytes; text that already
    // holds private-use code points (lead byte 0xF3) may name a sprite.
    if (z.size() < 200 && z.find('\xF3') == std::string::npos && std::string(stored) != z) __builtin_trap();
    const auto path = Tamarind::fuzz::put("flags.png", data, size);
    if (recomp_emoji_flags_load(path.string().c_str())) {
        RecompEmojiBitmap bmp;
        if (recomp_emoji_flags_render('U', 'S', 16, &bmp) && (bmp.height != 16 || bmp.width <= 0)) __builtin_trap();
        recomp_emoji_free(&bmp);
    }
    emoji_reset_for_test();
    return 0;
}
