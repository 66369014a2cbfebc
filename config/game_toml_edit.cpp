#include "config/game_toml_edit.h"

#include "config/atomic_file.h"
#include "config/toml_file.h"
#include "platform/regular_file.h"

#include <vector>

namespace TamarindV4 {

namespace {

// The line from its first character that is not a blank or a tab.
std::string_view content_of(const std::string& line) {
    const size_t at = line.find_first_not_of(" \t");
    return at == std::string::npos ? std::string_view() : std::string_view(line).substr(at);
}

bool is_header(const std::string& line) {
    const std::string_view c = content_of(line);
    return !c.empty() && c.front() == '[';
}

// The text between the first "[" and the first "]"; empty without a "]" or
// with "]" right after "[".
std::string_view header_name(const std::string& line) {
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) return {};
    return std::string_view(line).substr(open + 1, close - open - 1);
}

}  // namespace

std::string upsert_controller_bool_text(const std::string& content, const std::string& key, bool value) {
    const std::string new_line = key + " = " + (value ? "true" : "false");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    size_t header = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_header(lines[i]) && header_name(lines[i]) == "controller") {
            header = i;
            break;
        }
    }
    size_t last_header = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_header(lines[i])) last_header = i;
    }
    if (header == lines.size() && last_header == lines.size()) {
        std::string out = content;
        if (!out.empty() && out.back() != '\n') out += '\n';
        return out + "\n[controller]\n" + new_line + "\n";
    }
    if (header == lines.size()) {
        // A new table goes before the file's last one (and the comments right
        // above it): a line the player adds at the end of the file then still
        // lands in the table it was meant for.
        size_t at = last_header;
        while (at > 0 && content_of(lines[at - 1]).substr(0, 1) == "#") --at;
        std::vector<std::string> table = {"[controller]", new_line, ""};
        if (at > 0 && !content_of(lines[at - 1]).empty()) table.insert(table.begin(), "");
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), table.begin(), table.end());
    } else {
        size_t end = header + 1;
        while (end < lines.size() && !is_header(lines[end])) ++end;
        bool replaced = false;
        size_t last_content = header;
        for (size_t i = header + 1; i < end; ++i) {
            const std::string_view c = content_of(lines[i]);
            if (c.empty()) continue;
            last_content = i;
            if (c.front() == '#') continue;
            // The key as written bare or in quotes ("key", 'key': the same
            // key to TOML), then any run of blanks and tabs before "=": a
            // line aligned with its neighbours is still the key's, and
            // adding a second one would make the file invalid TOML.
            size_t after = 0;
            if (c.substr(0, key.size()) == key) after = key.size();
            else if (c.size() > key.size() + 1 && (c.front() == '"' || c.front() == '\'') &&
                     c.substr(1, key.size()) == key && c[key.size() + 1] == c.front())
                after = key.size() + 2;
            if (after) {
                const std::string_view rest = c.substr(after);
                const size_t eq = rest.find_first_not_of(" \t");
                if (eq != std::string_view::npos && rest[eq] == '=') {
                    lines[i] = new_line;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last_content) + 1, new_line);
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    if (!content.empty() && content.back() == '\n') out += '\n';
    return out;
}

int upsert_game_toml_controller_bool(const std::filesystem::path& path, const char* key, bool value) {
    if (!key || !key[0]) return 0;
    std::string content;
    Tamarind::platform::FileKind kind = Tamarind::platform::FileKind::missing;
    const bool read = Tamarind::platform::read_regular_file(path, content, nullptr, UINT64_MAX, nullptr, &kind);
    // Only a missing file is created: one that is there but cannot be read
    // is still the game's configuration, and writing over it would lose it.
    if (!read && kind != Tamarind::platform::FileKind::missing) return 0;
    if (!read) content.clear();
    const std::string text = upsert_controller_bool_text(content, key, value);
    if (read && text == content) return 1;  // it holds that already: the file is left as it is
    // A game.toml that is a link stays one: the file it leads to changes.
    const std::filesystem::path target = psx::link_target(path);
    if (target.empty()) return 0;
    return psx::atomic_write_file(target, text, nullptr) ? 1 : 0;
}

}  // namespace TamarindV4
