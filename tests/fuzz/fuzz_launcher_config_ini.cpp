// The launcher's config.ini bridge: any text read into a settings record
// keeps every bounded value in bounds and every text terminated, and the
// INI key writer puts the key into any text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/ui/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    RecompLauncherCGameInfo g{};
    g.platform_name = "SUPER NINTENDO";
    g.shaders_offered = g.vsync_offered = g.renderer_offered = g.msu1_offered = 1;
    g.run_ahead_offered = g.rewind_offered = g.frame_blend_offered = 1;
    g.aspect_mask = 7;
    RecompLauncherCSettings s{};
    s.window_scale = 1;
    s.volume = 50;
    launcher_settings_load_text(&g, text.c_str(), &s);
    if (s.window_scale < 1 || s.window_scale > 8 || s.volume < 0 || s.volume > 100) std::abort();
    if (s.output_method < 0 || s.output_method > 2 || s.vsync < 0 || s.vsync > 3) std::abort();
    if (s.run_ahead < 0 || s.run_ahead > 4 || s.input_source[0] < 0 || s.input_source[0] > 2) std::abort();
    if (!std::memchr(s.shader_path, 0, sizeof s.shader_path) || !std::memchr(s.gamepad_guid[1], 0, 40)) std::abort();
    const std::string out = launcher_ini_set_key(text, "Sound", "Volume", "7");
    if (out.find("Volume = 7") == std::string::npos) std::abort();
    return 0;
}
