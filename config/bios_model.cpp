#include "config/bios_model.h"
#include "config/value_words.h"

#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

bool is_rom_extension(const fs::path& p) {
    const std::string ext = ascii_upper(p.extension().string());
    return ext == ".BIN" || ext == ".ROM";
}

}  // namespace

std::string bios_model_token(const fs::path& path) {
    std::string stem = path.stem().string();
    const size_t dash = stem.rfind('-');
    if (dash != std::string::npos) stem.erase(0, dash + 1);
    return ascii_upper(stem);
}

fs::path bios_rom_with_token(const fs::path& folder, const std::string& token) {
    if (token.empty()) return {};
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const fs::path& p = it->path();
        if (is_rom_extension(p) && bios_model_token(p) == token) return p;
    }
    return {};
}

fs::path resolve_bios_rom(const fs::path& path) {
    if (path.empty()) return path;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!ec && fs::exists(st) && !fs::is_directory(fs::status(path, ec))) return path;
    const std::string token = bios_model_token(path);
    const fs::path parent = path.parent_path();
    fs::path found = parent.empty() ? fs::path() : bios_rom_with_token(parent, token);
    if (found.empty()) found = bios_rom_with_token(parent.empty() ? fs::path("bios") : parent / "bios", token);
    return found.empty() ? path : found;
}

}  // namespace TamarindV4
