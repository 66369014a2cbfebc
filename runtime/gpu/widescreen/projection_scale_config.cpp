// Reads [video] fov_scale from the game configuration's document. No error
// escapes: every failure falls back to the faithful scale 1.0 with one line
// naming the reason.
#include "runtime/gpu/widescreen/projection_scale_config.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "platform/regular_file.h"
#include "platform/utf8_text.h"

namespace {

// The reason goes on one line: the parser's own messages span several.
double ignored(std::string why) {
    for (char& c : why)
        if (c == '\n' || c == '\r') c = ' ';
    while (!why.empty() && why.back() == ' ') why.pop_back();
    std::fprintf(stderr, "tamarind: [video] fov_scale ignored (%s); using 1.0 (faithful)\n", why.c_str());
    return 1.0;
}

}  // namespace

double psx_projection_scale_from_config(const toml::value& game_config) {
    try {
        if (!game_config.is_table() || !game_config.contains("video")) return 1.0;
        const toml::table& video = toml::find(game_config, "video").as_table();
        const auto it = video.find("fov_scale");
        if (it == video.end()) return 1.0;
        const toml::value& v = it->second;
        double scale;
        if (v.is_integer())
            scale = (double)v.as_integer();
        else if (v.is_floating())
            scale = v.as_floating();
        else
            return ignored("must be a number");
        if (!std::isfinite(scale) || !(scale > 0.0) || scale > 8.0) return ignored("must be > 0 and <= 8");
        return scale;
    } catch (const std::exception& e) {
        return ignored(e.what());
    }
}

double psx_projection_scale_load_config(const std::filesystem::path& game_toml) {
    try {
        const std::string shown = Tamarind::platform::path_utf8(game_toml);
        // Read as every file the program reads: only a regular file, never a
        // blocking open (a pipe in its place would stop the start). No size
        // limit: the start reads this same game configuration whole.
        std::string text, why;
        if (!Tamarind::platform::read_regular_file(game_toml, text, &why)) {
            return ignored(shown + " " + why);
        }
        std::istringstream in(std::move(text));
        return psx_projection_scale_from_config(toml::parse(in, shown));
    } catch (const std::exception& e) {
        return ignored(e.what());
    }
}
