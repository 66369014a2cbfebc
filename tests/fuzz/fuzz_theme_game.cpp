// theme_game.ini text: parsed from memory, then loaded from a file and laid
// over a theme.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "launcher/ui/theme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LauncherThemeOverrides o;
    const int count = launcher_theme_overrides_parse(text.c_str(), &o);
    if (count < 0 || (o.mask >> LAUNCHER_THEME_COLOR_COUNT) != 0 || (count == 0 && o.mask != 0)) std::abort();
    for (int i = 0; i < LAUNCHER_THEME_COLOR_COUNT; ++i) {
        if (!(o.mask & (1u << i))) continue;
        const DudColor& c = o.colors[i];
        for (float v : {c.r, c.g, c.b, c.a})
            if (!(v >= 0.0f && v <= 1.0f)) std::abort();
    }
    const auto file = Tamarind::fuzz::put("theme_game.ini", data, size);
    launcher_theme_load_game_overrides(file.string().c_str());
    LauncherTheme t;
    launcher_theme_for_game(&t, "psx");
    if (launcher_theme_apply_game_overrides(&t) != launcher_theme_game_overrides()->mask) std::abort();
    return 0;
}
