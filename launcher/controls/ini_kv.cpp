#include "launcher/controls/ini_kv.h"

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

namespace {

constexpr size_t kLineLimit = 767;
constexpr size_t kHeaderLimit = 95;

bool blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

size_t skip_blanks(std::string_view s, size_t at = 0) {
    while (at < s.size() && blank(s[at])) ++at;
    return at;
}

bool header_line(std::string_view line) {
    const size_t at = skip_blanks(line);
    return at < line.size() && line[at] == '[';
}

// The name between "[" and the first "]" (or the line's end).
std::string_view header_name(std::string_view line) {
    const size_t open = skip_blanks(line) + 1;
    const size_t close = line.find(']', open);
    return line.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open);
}

bool same_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Whether rest starts with key (ignoring case), then optional blanks and "=".
// An empty key names the line that starts with "=", so setting it twice
// leaves one line.
bool names_key(std::string_view rest, std::string_view key) {
    if (rest.size() < key.size() || !same_ci(rest.substr(0, key.size()), key)) return false;
    const size_t at = skip_blanks(rest, key.size());
    return at < rest.size() && rest[at] == '=';
}

bool blank_line(std::string_view line) { return skip_blanks(line) == line.size(); }

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    lines.reserve(64);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Every CR before the line end goes: one kept would come back as the
        // line end of the next read, so a second write would differ.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        at = last ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace

LauncherFileRead launcher_ini_read_whole(const char* path, std::string* out) {
    out->clear();
    if (!path || !path[0]) return LauncherFileRead::missing;
    std::error_code ec;
    const std::filesystem::path p(path);
    const auto st = std::filesystem::status(p, ec);
    if (ec || !std::filesystem::exists(st)) {
        return ec && ec != std::errc::no_such_file_or_directory ? LauncherFileRead::unreadable
                                                                 : LauncherFileRead::missing;
    }
    if (!std::filesystem::is_regular_file(st)) return LauncherFileRead::unreadable;
    // Past the largest text file the program reads whole, as the runtime's
    // readers of the same files refuse it: one larger than memory could not
    // be read at all.
    if (!Tamarind::platform::read_regular_file(p, *out, nullptr, Tamarind::platform::kTextFileLimit)) {
        out->clear();
        return LauncherFileRead::unreadable;
    }
    return LauncherFileRead::ok;
}

bool launcher_ini_replace_file(const char* path, std::string_view bytes) {
    if (!path || !path[0]) return false;
    const std::string_view parts[] = {bytes};
    return Tamarind::platform::atomic_replace_file(path, parts, nullptr);
}

std::vector<std::string_view> launcher_ini_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string_view launcher_ini_trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string launcher_ini_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

std::string_view launcher_ini_skip_blanks(std::string_view s) { return s.substr(skip_blanks(s)); }

std::string_view launcher_ini_trim_line(std::string_view s) {
    s = launcher_ini_skip_blanks(s);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

int32_t launcher_ini_decimal(std::string_view v) {
    const std::string t(v.substr(0, 32));
    const long long n = std::strtoll(t.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

bool launcher_ini_sets_key(std::string_view line, std::string_view key) {
    line = launcher_ini_skip_blanks(line);
    if (line.substr(0, key.size()) != key) return false;
    line = launcher_ini_skip_blanks(line.substr(key.size()));
    return !line.empty() && line[0] == '=';
}

std::string launcher_ini_clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) out += c;
    }
    return out;
}

std::string launcher_ini_kv_apply(std::string_view text, bool exists, const char* section, const char* key,
                                  const char* value) {
    const std::string sec = launcher_ini_clean(section ? section : "").substr(0, kHeaderLimit - 2);
    const std::string k = launcher_ini_clean(key ? key : "");
    std::string entry = k + " = " + launcher_ini_clean(value ? value : "");
    if (entry.size() > kLineLimit) entry.resize(kLineLimit);
    const std::string header = "[" + sec + "]";

    std::vector<std::string> lines = exists ? split_lines(text) : std::vector<std::string>{};
    if (lines.empty()) {
        lines = {header, entry};
    } else {
        size_t start = lines.size();  // the section's header line
        for (size_t i = 0; i < lines.size(); ++i) {
            if (header_line(lines[i]) && same_ci(header_name(lines[i]), sec)) {
                start = i;
                break;
            }
        }
        if (start == lines.size()) {
            if (!lines.back().empty()) lines.emplace_back();
            lines.push_back(header);
            lines.push_back(entry);
        } else {
            size_t end = start + 1;
            while (end < lines.size() && !header_line(lines[end])) ++end;
            size_t found = end;
            for (size_t i = start + 1; i < end && found == end; ++i) {
                const std::string_view l = lines[i];
                const size_t at = skip_blanks(l);
                if (at < l.size() && l[at] == '#') continue;
                if (names_key(l.substr(at), k)) found = i;
            }
            for (size_t i = start + 1; i < end && found == end; ++i) {
                const std::string_view l = lines[i];
                size_t at = skip_blanks(l);
                if (at >= l.size() || l[at] != '#') continue;
                at = skip_blanks(l, at + 1);
                if (names_key(l.substr(at), k)) found = i;
            }
            if (found != end) {
                lines[found] = entry;
            } else {
                size_t after = start + 1;
                for (size_t i = start + 1; i < end; ++i) {
                    if (!blank_line(lines[i])) after = i + 1;
                }
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), entry);
            }
        }
    }
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

extern "C" void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value) {
    std::string text;
    const LauncherFileRead r = launcher_ini_read_whole(path, &text);
    if (r == LauncherFileRead::unreadable || !path || !path[0]) return;
    launcher_ini_replace_file(path, launcher_ini_kv_apply(text, r == LauncherFileRead::ok, section, key, value));
}
