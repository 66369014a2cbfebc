// The toolchain search and the children's environment; see toolchain_paths.h.
#include "codegen/toolchain_paths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

extern char** environ;

namespace fs = std::filesystem;

std::string g_toolchain_bin;
std::string g_cli_toolchain_bin;
std::string g_cmake;
std::string g_project_root;
std::vector<RejectedToolchain> g_tc_rejected;

namespace {

std::atomic<bool> g_children_ended{false};
std::mutex g_env_mutex;
// name -> value; an empty optional unsets the variable for the children.
std::map<std::string, std::optional<std::string>> g_env_overlay;

bool has_value(const std::optional<std::string>& v) { return v && !v->empty(); }

}  // namespace

// --- Environment ------------------------------------------------------------

std::optional<std::string> tc_getenv(const char* name) {
    {
        std::lock_guard lock(g_env_mutex);
        if (auto it = g_env_overlay.find(name); it != g_env_overlay.end()) return it->second;
    }
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

void tc_setenv(const std::string& name, const std::string& value) {
    std::lock_guard lock(g_env_mutex);
    g_env_overlay[name] = value;
}

void tc_unsetenv(const std::string& name) {
    std::lock_guard lock(g_env_mutex);
    g_env_overlay[name] = std::nullopt;
}

void tc_reset_environment() {
    std::lock_guard lock(g_env_mutex);
    g_env_overlay.clear();
}

std::vector<std::string> tc_child_environment() {
    std::lock_guard lock(g_env_mutex);
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const size_t eq = entry.find('=');
        const std::string name(entry.substr(0, eq));
        if (g_env_overlay.count(name)) continue;
        out.emplace_back(entry);
    }
    for (const auto& [name, value] : g_env_overlay)
        if (value) out.push_back(name + "=" + *value);
    return out;
}

fs::path tc_find_program(const std::string& name) {
    auto executable = [](const fs::path& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return executable(name) ? fs::path(name) : fs::path();
    const std::string path = tc_getenv("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
            if (executable(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

Tamarind::platform::ProcessResult tc_run(std::vector<std::string> argv, Tamarind::platform::ProcessOptions options) {
    if (g_children_ended) {
        Tamarind::platform::ProcessResult refused;
        refused.error = ECANCELED;
        refused.error_text = "the code-generation host is shutting down";
        return refused;
    }
    if (!argv.empty() && argv[0].find('/') == std::string::npos) {
        const fs::path found = tc_find_program(argv[0]);
        if (found.empty()) {
            Tamarind::platform::ProcessResult missing;
            missing.error = ENOENT;
            missing.error_text = argv[0] + ": not found";
            return missing;
        }
        argv[0] = found.string();
    }
    if (!options.environment) options.environment = tc_child_environment();
    if (!options.cancel) options.cancel = &g_children_ended;
    return Tamarind::platform::run_process(argv, options);
}

void codegen_host_shutdown() { g_children_ended = true; }
void codegen_host_allow_children() { g_children_ended = false; }

std::string codegen_temp_dir() {
    const auto v = tc_getenv("TMPDIR");
    return (v && !v->empty() && v->front() == '/') ? *v : std::string("/tmp");
}

bool toolchain_readonly_skip(const char* action, const std::string& path) {
    const auto v = tc_getenv("TAMARIND_TOOLCHAIN_READONLY");
    if (!v || v->empty() || (*v)[0] == '0') return false;
    std::fprintf(stderr, "tamarind-codegen: toolchain read-only (TAMARIND_TOOLCHAIN_READONLY): not done: %s%s%s\n",
                 action, path.empty() ? "" : ": ", path.c_str());
    return true;
}

// --- Paths ------------------------------------------------------------------

std::string dirname_copy(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return path.empty() ? "." : "/";
    size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return ".";
    while (slash > 0 && path[slash - 1] == '/') --slash;
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join_path(const std::string& left, const std::string& right, size_t limit) {
    std::string out = left;
    if (!out.empty() && out.back() != '/') out += '/';
    out += right;
    return out.size() > limit ? std::string() : out;
}

// Only a regular file is read, opened without waiting: a named pipe in a
// sidecar's or a project file's place would otherwise hang the setup.
std::string read_prefix(const std::string& path, size_t max_bytes) {
    std::FILE* in = path.empty() ? nullptr : Tamarind::platform::open_regular_stream(path, nullptr);
    if (!in) return {};
    std::string text(max_bytes, '\0');
    text.resize(std::fread(text.data(), 1, max_bytes, in));
    std::fclose(in);
    return text;
}

bool path_is_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) && !fs::is_directory(path, ec);
}

bool path_is_dir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool path_exists_nofollow(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

bool path_is_link(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_symlink(fs::symlink_status(path, ec));
}

bool mkdir_p(const std::string& path) {
    if (path.empty() || path.size() > kToolchainPathMax) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

void rmtree_path(const std::string& path) {
    // remove_all removes links themselves and never descends through them.
    std::error_code ec;
    if (path.empty()) return;
    const auto st = fs::symlink_status(path, ec);
    if (fs::is_directory(st)) fs::remove_all(path, ec);
}

bool path_is_under_dir(const std::string& path, const std::string& dir) {
    if (path.empty() || dir.empty()) return false;
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec).lexically_normal();
    if (ec) return false;
    const fs::path d = fs::absolute(dir, ec).lexically_normal();
    if (ec) return false;
    std::string ps = p.string(), ds = d.string();
    while (ds.size() > 1 && ds.back() == '/') ds.pop_back();
    while (ps.size() > 1 && ps.back() == '/') ps.pop_back();
    if (ps.size() > kToolchainPathMax || ds.size() > kToolchainPathMax) return false;
    if (ps.compare(0, ds.size(), ds) != 0) return false;
    return ps.size() == ds.size() || ps[ds.size()] == '/' || ds == "/";
}

bool path_entry_is(std::string_view entry, std::string_view path) {
    auto trim = [](std::string_view s) {
        while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
        return s;
    };
    return trim(entry) == trim(path);
}

bool remove_link(const std::string& path) {
    std::error_code ec;
    if (!path_exists_nofollow(path)) return true;
    if (!path_is_link(path)) return false;
    fs::remove(path, ec);
    return !path_exists_nofollow(path);
}

// --- Packs ------------------------------------------------------------------

bool pack_root_has_cmake_direct(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string bin = join_path(dir, "bin");
    return !bin.empty() && path_is_file(join_path(bin, "cmake"));
}

bool toolchain_bin_is_rejected(const std::string& bin) {
    return std::any_of(g_tc_rejected.begin(), g_tc_rejected.end(),
                       [&](const RejectedToolchain& r) { return path_entry_is(r.bin, bin); });
}

bool toolchain_bin_has_cmake(const std::string& bin, std::string& out) {
    if (bin.empty() || toolchain_bin_is_rejected(bin)) return false;
    if (!path_is_file(join_path(bin, "cmake"))) return false;
    out = bin;
    return true;
}

bool resolve_toolchain_bin_under(const std::string& dir, std::string& out) {
    if (!path_is_dir(dir)) return false;
    if (toolchain_bin_has_cmake(join_path(dir, "bin"), out)) return true;
    std::error_code ec;
    std::vector<std::string> subs;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        subs.push_back(name);
    }
    // Sorted, so that the same folder always gives the same answer.
    std::sort(subs.begin(), subs.end());
    for (const auto& name : subs) {
        const std::string sub = join_path(dir, name);
        if (sub.empty() || !path_is_dir(sub)) continue;
        if (toolchain_bin_has_cmake(join_path(sub, "bin"), out)) return true;
    }
    return false;
}

bool unwrap_toolchain_pack_root(const std::string& dir, std::string& out) {
    if (pack_root_has_cmake_direct(dir)) {
        out = dir;
        return true;
    }
    std::string bin;
    if (!resolve_toolchain_bin_under(dir, bin)) return false;
    const std::string root = dirname_copy(bin);
    if (!pack_root_has_cmake_direct(root)) return false;
    out = root;
    return true;
}

std::vector<std::string> collect_toolchain_cache_bases() {
    std::vector<std::string> bases;
    auto add = [&](const std::string& p) {
        if (!p.empty() && p.size() <= kToolchainPathMax && bases.size() < kToolchainCacheBasesMax) bases.push_back(p);
    };
    // A value too long for its slot is dropped like any other base: cut, it
    // would name another folder, and the installer writes into this one.
    if (auto v = tc_getenv("NIMBREL_TOOLCHAIN_CACHE"); has_value(v)) add(*v);
    if (auto v = tc_getenv("NIMBREL_DATA_HOME"); has_value(v)) add(join_path(*v, "toolchains/cmake-clang-v1"));
    if (auto v = tc_getenv("XDG_DATA_HOME"); has_value(v)) {
        add(join_path(*v, "nimbrel/toolchains/cmake-clang-v1"));
        add(join_path(*v, "tamarind/toolchains/cmake-clang-v1"));
    }
    if (auto v = tc_getenv("HOME"); has_value(v)) {
        add(join_path(*v, ".local/share/nimbrel/toolchains/cmake-clang-v1"));
        add(join_path(*v, ".local/share/tamarind/toolchains/cmake-clang-v1"));
    }
    std::vector<std::string> unique;
    for (const auto& b : bases) {
        const std::string norm = fs::path(b).lexically_normal().string();
        if (std::none_of(unique.begin(), unique.end(), [&](const std::string& u) {
                return path_entry_is(fs::path(u).lexically_normal().string(), norm);
            }))
            unique.push_back(b);
    }
    return unique;
}

std::string shared_toolchain_cache() {
    const auto bases = collect_toolchain_cache_bases();
    for (const auto& b : bases)
        if (b.find("nimbrel") != std::string::npos) return b;
    return bases.empty() ? std::string() : bases.front();
}

std::string project_toolchain_stamp_path() {
    if (g_project_root.empty()) return {};
    return join_path(g_project_root, "toolchain/.tamarind-bin");
}

namespace {

// Read like every sidecar: a regular file only, opened without waiting.
std::string read_stamp_line(const std::string& file) {
    std::string line = read_prefix(file, kToolchainPathMax + 2);
    line = line.substr(0, line.find('\n'));
    if (line.size() > kToolchainPathMax) line.resize(kToolchainPathMax);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

std::string system_toolchain_bin() {
    const fs::path cmake = tc_find_program("cmake");
    if (cmake.empty()) return {};
    const std::string bin = cmake.parent_path().string();
    if (toolchain_bin_is_rejected(bin)) return {};
    if (!path_is_file(join_path(bin, "clang"))) return {};
    if (!path_is_file(join_path(bin, "ld.lld")) && !path_is_file(join_path(bin, "lld"))) return {};
    return bin;
}

namespace {
// The folder the last search took from the system's tools.
std::string g_tc_system_bin;
}  // namespace

bool toolchain_bin_is_system(const std::string& bin) { return !bin.empty() && path_entry_is(bin, g_tc_system_bin); }

bool resolve_toolchain_bin(std::string& out) {
    std::string found;
    if (!g_cli_toolchain_bin.empty() && path_is_dir(g_cli_toolchain_bin) &&
        toolchain_bin_has_cmake(g_cli_toolchain_bin, found)) {
        out = found;
        return true;
    }
    for (const char* name : {"NIMBREL_TOOLCHAIN_DIR", "TAMARIND_TOOLCHAIN_DIR", "TOOLCHAIN_DIR"}) {
        if (auto v = tc_getenv(name); has_value(v) && resolve_toolchain_bin_under(*v, found)) {
            out = found;
            return true;
        }
    }
    if (!g_project_root.empty()) {
        const std::string line = read_stamp_line(project_toolchain_stamp_path());
        if (!line.empty() && path_is_dir(line) && toolchain_bin_has_cmake(line, found)) {
            out = found;
            return true;
        }
        if (resolve_toolchain_bin_under(join_path(g_project_root, "toolchain"), found)) {
            out = found;
            return true;
        }
    }
    for (const auto& base : collect_toolchain_cache_bases()) {
        for (const std::string& dir : {join_path(base, "latest"), join_path(base, "offline"), base}) {
            if (resolve_toolchain_bin_under(dir, found)) {
                out = found;
                return true;
            }
        }
    }
    if (std::string sys = system_toolchain_bin(); !sys.empty()) {
        g_tc_system_bin = sys;
        out = sys;
        return true;
    }
    return false;
}

void write_project_toolchain_stamp(const std::string& bin) {
    if (g_project_root.empty() || bin.empty()) return;
    const std::string dir = join_path(g_project_root, "toolchain");
    // When the project's toolchain folder is a link to a pack, the link names
    // the pack already, and a stamp written through it would land inside the
    // pack (and vanish with it when the pack is pruned).
    if (path_is_link(dir)) return;
    if (toolchain_readonly_skip("write the project's toolchain stamp", dir)) return;
    if (!mkdir_p(dir)) return;
    const std::string text = bin + "\n";
    const std::string_view parts[] = {text};
    Tamarind::platform::atomic_replace_file(project_toolchain_stamp_path(), parts, nullptr);
}

void clear_project_toolchain_stamp() {
    const std::string stamp = project_toolchain_stamp_path();
    if (stamp.empty() || !path_is_file(stamp) || path_is_link(join_path(g_project_root, "toolchain"))) return;
    if (toolchain_readonly_skip("remove the project's toolchain stamp", stamp)) return;
    std::error_code ec;
    fs::remove(stamp, ec);
}

bool python_exe_under_py_root(const std::string& dir, std::string& out) {
    if (!path_is_dir(dir)) return false;
    for (const char* name : {"bin/python3", "bin/python", "python3", "python"}) {
        const std::string p = join_path(dir, name);
        if (path_is_file(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

void activate_toolchain_path() {
    if (g_toolchain_bin.empty()) return;
    const bool system_pack = toolchain_bin_is_system(g_toolchain_bin);
    const std::string root = system_pack ? std::string() : dirname_copy(g_toolchain_bin);
    std::string python, python_dir;
    if (!root.empty() && python_exe_under_py_root(join_path(root, "python"), python))
        python_dir = dirname_copy(python);
    std::vector<std::string> front;
    if (!python_dir.empty()) front.push_back(python_dir);
    if (!path_entry_is(g_toolchain_bin, python_dir)) front.push_back(g_toolchain_bin);

    const auto old = tc_getenv("PATH");
    std::string value;
    for (const auto& f : front) value += (value.empty() ? "" : ":") + f;
    if (old) {
        size_t start = 0;
        while (start <= old->size()) {
            size_t end = old->find(':', start);
            if (end == std::string::npos) end = old->size();
            const std::string_view entry(old->data() + start, end - start);
            if (std::none_of(front.begin(), front.end(), [&](const std::string& f) { return path_entry_is(entry, f); }))
                value += ":" + std::string(entry);
            start = end + 1;
        }
    }
    if (!old || value != *old) tc_setenv("PATH", value);
    if (!python.empty()) tc_setenv("NIMBREL_PYTHON", python);
    if (!root.empty()) {
        tc_setenv("NIMBREL_TOOLCHAIN_DIR", root);
        tc_setenv("ZLIB_ROOT", root);
        const auto prefix = tc_getenv("CMAKE_PREFIX_PATH");
        if (!has_value(prefix))
            tc_setenv("CMAKE_PREFIX_PATH", root);
        else if (prefix->find(root) == std::string::npos)
            tc_setenv("CMAKE_PREFIX_PATH", root + ":" + *prefix);
    }
}

bool find_cmake() {
    if (auto v = tc_getenv("CMAKE"); has_value(v) && path_is_file(*v)) {
        g_cmake = *v;
        return true;
    }
    std::string bin;
    if (resolve_toolchain_bin(bin) && path_is_file(join_path(bin, "cmake"))) {
        g_cmake = join_path(bin, "cmake");
        return true;
    }
    // A cmake found on PATH is kept by its full path (never a bare name that
    // would be looked up again in whichever folder is current).
    if (const fs::path p = tc_find_program("cmake"); !p.empty()) {
        g_cmake = p.string();
        return true;
    }
    return false;
}

bool refresh_active_toolchain() {
    g_toolchain_bin.clear();
    std::string bin;
    if (!resolve_toolchain_bin(bin)) return false;
    g_toolchain_bin = bin;
    activate_toolchain_path();
    return true;
}
