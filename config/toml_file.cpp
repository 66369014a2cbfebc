#include "config/toml_file.h"

#include "config/config_toml.h"
#include "platform/regular_file.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace TamarindV4 {

bool read_whole_file(const std::filesystem::path& path, std::string& out) {
    // Opened without blocking and only as a regular file: a pipe in a
    // configuration's place is refused, never waited on.
    return Tamarind::platform::read_regular_file(path, out, nullptr);
}

toml::value parse_toml_file(const std::filesystem::path& path) {
    const std::string shown = path.string();
    std::string content;
    std::string why;
    if (!Tamarind::platform::read_regular_file(path, content, &why)) config_fail(fmt::format("cannot read {}: {}", shown, why));
    try {
        return cfg::parse_text(std::move(content), shown);
    } catch (const std::runtime_error& e) {
        config_fail(fmt::format("TOML syntax error in {}: {}", shown, e.what()));
    }
}

}  // namespace TamarindV4
