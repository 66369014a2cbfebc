#include "host/startup/runtime_paths.h"

#include "config/project_root.h"
#include "host/startup/start_flags.h"
#include "launcher/ui/pickers.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool s_module_override = false;
std::optional<std::string> s_module_path_override;

// The running executable's own path, when the system reports one that fits
// the 1,040-character buffer the rest of the program assumes.
std::optional<std::string> module_file_path() {
    if (s_module_override) return s_module_path_override;
    char buf[1040];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n < 1 || n > 1039) return std::nullopt;
    return std::string(buf, size_t(n));
}

}  // namespace

std::string running_executable_path() { return module_file_path().value_or(std::string()); }

void runtime_paths_set_module_path_for_test(const char* path, bool override) {
    s_module_override = override;
    if (override && path) {
        s_module_path_override = std::string(path);
    } else {
        s_module_path_override.reset();
    }
}


fs::path exe_dir_from_argv(const char* argv0) {
    if (auto m = module_file_path()) {
        fs::path dir = fs::path(*m).parent_path();
        if (!dir.empty()) return dir;
    }
    std::error_code ec;
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage && *appimage) {
        fs::path abs = TamarindV4::host_absolute(appimage, ec);
        if (!ec && !abs.parent_path().empty()) return abs.parent_path();
    }
    if (argv0 && *argv0) {
        fs::path abs = TamarindV4::host_absolute(argv0, ec);
        if (!ec && !abs.parent_path().empty()) return abs.parent_path();
    }
    return ".";
}

fs::path anchor_on_exe_dir(const char* argv0, const fs::path& p) {
    if (p.empty()) return p;
    return TamarindV4::host_resolve(exe_dir_from_argv(argv0), p);
}

fs::path anchor_card_path(const char* argv0, const fs::path& p) {
    if (p.empty() || TamarindV4::host_path_is_absolute(p)) return p;
    return anchor_on_exe_dir(argv0, p).lexically_normal();
}

fs::path find_upward(const fs::path& start, const fs::path& name) {
    std::error_code ec;
    fs::path s = TamarindV4::host_absolute(start, ec);
    if (ec) {
        s = fs::current_path(ec);
        if (ec) return {};
    }
    s = TamarindV4::normal_folder(s);
    if (!fs::is_directory(s, ec)) s = s.parent_path();
    // Runtime files may name commands the program runs later: the walk stops
    // at the project root instead of the file-system root.
    const fs::path stop = TamarindV4::find_project_root_of_folder(s);
    for (;;) {
        if (TamarindV4::path_entry_exists(s / name)) return s;
        if (s == stop) return {};
        fs::path p = s.parent_path();
        if (p.empty() || p == s) return {};
        s = p;
    }
}

namespace {

// A value names an existing file when what it leads to is there; a link
// whose target is gone is none. An error counts as missing.
bool leads_to_entry(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

fs::path resolve_existing_runtime_path(const char* value, const char* argv0) {
    if (!value || !*value) return {};
    std::error_code ec;
    const fs::path v(value);
    if (TamarindV4::host_path_is_absolute(v)) {
        if (!leads_to_entry(v)) return {};
        return TamarindV4::host_absolute(v, ec);
    }
    const fs::path d = exe_dir_from_argv(argv0);
    if (leads_to_entry(d / v)) {
        fs::path r = TamarindV4::host_absolute(d / v, ec);
        return ec ? fs::path() : r;
    }
    const fs::path f = find_upward(d, v);
    if (f.empty()) return {};
    fs::path r = TamarindV4::host_absolute(f / v, ec);
    return ec ? fs::path() : r;
}

fs::path exe_specific_game_config(const char* argv0) {
    std::string name;
    if (auto m = module_file_path()) name = fs::path(*m).stem().string();
    if (name.empty() && argv0) {
        if (!*argv0) return {};
        fs::path file = fs::path(argv0).filename();
        if (file.extension() == ".exe") file.replace_extension();
        name = file.string();
    }
    fs::path candidate = exe_dir_from_argv(argv0) / (name + ".game.toml");
    std::error_code ec;
    return fs::is_regular_file(candidate, ec) ? candidate : fs::path();
}

namespace {

// The patterns of a filter written "Description (*.a;*.b)".
std::vector<std::string> filter_patterns(const char* filter) {
    std::vector<std::string> out;
    const std::string f = filter ? filter : "";
    const size_t open = f.rfind('(');
    const size_t close = f.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return out;
    const std::string list = f.substr(open + 1, close - open - 1);
    for (size_t b = 0; b <= list.size();) {
        size_t e = list.find(';', b);
        if (e == std::string::npos) e = list.size();
        std::string one = trim_copy(std::string_view(list).substr(b, e - b));
        if (!one.empty()) out.push_back(std::move(one));
        b = e + 1;
    }
    return out;
}

}  // namespace

bool pick_runtime_file(const char* title, const char* filter, std::string& out, const char* option) {
    const bool windowless = g_headless || g_hidden_window;
    // The desktop's own open-file dialog, when the system has one.
    if (!windowless && launcher_native_file_picker_available()) {
        const std::vector<std::string> patterns = filter_patterns(filter);
        std::vector<const char*> list;
        for (const std::string& p : patterns) list.push_back(p.c_str());
        char chosen[4096] = {};
        if (launcher_try_pick_file(title, list.data(), static_cast<int>(list.size()), filter, chosen, sizeof chosen) !=
            1) {
            return false;
        }
        out = chosen;
        return true;
    }
    const char* why = windowless ? "headless" : "no file dialog on this system";
    std::fprintf(stderr,
                 "tamarind: %s \xE2\x80\x94 cannot prompt for '%s'.\n"
                 "  Supply it on the command line:  %s <path>   (or set it in game.toml).\n",
                 why, title ? title : "", option ? option : "");
    return false;
}

std::string ascii_lower_copy(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string trim_copy(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}
