// The host's outside input, picked by the first byte: the window icon file
// (PNG or JPEG, decoded to RGBA) and a screenshot name as a request gives it
// (an accepted name is a bare file name that lands inside the screenshots
// folder).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "host/video/image_files.h"
#include "host/video/sw_present.h"

namespace {

void icon(const uint8_t* data, size_t size) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (image_decode_rgba(data, size, rgba, w, h) &&
        (w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4)) {
        std::fprintf(stderr, "a decoded icon's pixels do not match its size\n");
        std::abort();
    }
}

void shot_name(const std::string& name) {
    namespace fs = std::filesystem;
    static const fs::path folder = [] {
        const fs::path f = Tamarind::fuzz::scratch() / "shots";
        present_shot_set_folder(f);
        return f;
    }();
    if (present_shot_name_error(name.c_str())) return;
    const fs::path p(name);
    if (p.has_parent_path() || p.is_absolute() || p.filename() != p || name == "." || name == "..") {
        std::fprintf(stderr, "a screenshot name that is no bare file name was accepted\n");
        std::abort();
    }
    if (name.size() > 255) return;  // longer than the file system takes
    const uint8_t rgb[3] = {1, 2, 3};
    if (!present_shot_write_png(name.c_str(), rgb, 1, 1)) return;
    std::error_code ec;
    if (!fs::exists(folder / name, ec)) {
        std::fprintf(stderr, "an accepted screenshot name wrote outside its folder\n");
        std::abort();
    }
    fs::remove(folder / name, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 2, in)) return 0;
    if (in.choice == 0) {
        icon(in.data, in.size);
    } else {
        // A request's name is a C string: it ends at the first NUL.
        std::string name(reinterpret_cast<const char*>(in.data), in.size);
        name.resize(std::strlen(name.c_str()));
        shot_name(name);
    }
    return 0;
}
