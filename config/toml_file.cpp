#include "config/toml_file.h"

#include "config/config_toml.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace TamarindV4 {

bool read_whole_file(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    out = std::move(bytes).str();
    return true;
}

toml::value parse_toml_file(const std::filesystem::path& path) {
    const std::string shown = path.string();
    std::string content;
    if (!read_whole_file(path, content)) config_fail(fmt::format("cannot read {}", shown));
    try {
        return cfg::parse_text(std::move(content), shown);
    } catch (const std::runtime_error& e) {
        config_fail(fmt::format("TOML syntax error in {}: {}", shown, e.what()));
    }
}

}  // namespace TamarindV4
