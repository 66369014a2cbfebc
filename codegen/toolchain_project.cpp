// Project root and interpreter discovery; see toolchain_project.h.
#include "codegen/toolchain_project.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "codegen/toolchain_paths.h"

namespace fs = std::filesystem;

const CodegenHostConfig* g_cfg = nullptr;
std::string g_python;

std::string codegen_cfg_field(const char* CodegenHostConfig::*field, const char* fallback) {
    const char* v = g_cfg ? g_cfg->*field : nullptr;
    return (v && *v) ? std::string(v) : std::string(fallback ? fallback : "");
}

bool python_path_is_store(const std::string& path) {
    std::string lower = path.substr(0, 1099);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("windowsapps") != std::string::npos || lower.find("pythonsoftwarefoundation") != std::string::npos;
}

namespace {

bool acceptable_python(const std::string& p) { return path_is_file(p) && !python_path_is_store(p); }

// The interpreter that a program prints as sys.executable, run without a
// shell and with a time limit.
std::string python_reports_itself(const std::string& program) {
    Tamarind::platform::ProcessOptions o;
    o.stderr_to = Tamarind::platform::ProcessOutput::discard;
    o.timeout = std::chrono::seconds(8);
    o.output_limit = 4096;
    const auto r = tc_run({program, "-c", "import sys; print(sys.executable)"}, o);
    if (!r.succeeded()) return {};
    const size_t nl = r.out.find('\n');
    // A first line the output cap cut is no answer: cut, it names another file.
    if (nl == std::string::npos && r.output_truncated) return {};
    std::string kept;
    for (char c : r.out.substr(0, nl))
        if (c != '\r') kept += c;
    return kept;
}

}  // namespace

bool find_python() {
    for (const char* name : {"NIMBREL_PYTHON", "PYTHON"}) {
        if (auto v = tc_getenv(name); v && acceptable_python(*v)) {
            // The file found from this folder: the generator and the rebuild
            // script run it from the project root. Nothing is taken out of
            // the name: after a link, ".." leads where the link points.
            std::error_code ec;
            const fs::path full = fs::absolute(*v, ec);
            g_python = ec ? *v : full.string();
            return true;
        }
    }
    std::string bin;
    if (resolve_toolchain_bin(bin) && !toolchain_bin_is_system(bin)) {
        std::string py;
        if (python_exe_under_py_root(join_path(dirname_copy(bin), "python"), py)) {
            g_python = py;
            return true;
        }
    }
    for (const char* name : {"python3", "python"}) {
        const fs::path p = tc_find_program(name);
        if (p.empty()) continue;
        const std::string reported = python_reports_itself(p.string());
        if (acceptable_python(reported)) {
            g_python = reported;
            return true;
        }
        if (acceptable_python(p.string())) {
            g_python = p.string();
            return true;
        }
    }
    return false;
}

bool resolve_cli_path(const std::string& root, std::string& out) {
    for (const std::string& rel : {codegen_cfg_field(&CodegenHostConfig::cli_path, "tamarind/tamarind_cli.py"),
                                   std::string("tamarind/tamarind_cli.py")}) {
        const std::string p = join_path(root, rel, 1099);
        if (!p.empty() && path_is_file(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

bool looks_like_project_root(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string marker = join_path(dir, codegen_cfg_field(&CodegenHostConfig::project_marker, "game.toml"));
    std::string cli;
    return path_is_file(marker) && resolve_cli_path(dir, cli);
}

bool walk_up_for_project_root(const std::string& start) {
    if (start.empty() || start.size() > 1023) return false;
    std::string dir = start;
    for (int i = 0; i < 10; ++i) {
        if (looks_like_project_root(dir)) {
            g_project_root = dir;
            return true;
        }
        const std::string parent = dirname_copy(dir);
        if (parent.empty() || parent == dir) break;
        dir = parent;
    }
    return false;
}

bool try_nimbrel_src_current(const std::string& start) {
    std::string dir = start;
    for (int level = 0; level < 9 && !dir.empty(); ++level) {
        std::string name = fs::path(dir).filename().string();
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string parent = dirname_copy(dir);
        if (name == "releases") {
            const std::string candidate = join_path(parent, "src/current", 1023);
            if (looks_like_project_root(candidate)) {
                g_project_root = candidate;
                return true;
            }
        }
        if (parent == dir) break;
        dir = parent;
    }
    return false;
}

std::string codegen_exe_dir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.string().size() > 1099) return {};
    return exe.parent_path().string();
}

bool discover_project_root() {
    const std::string env_name = codegen_cfg_field(&CodegenHostConfig::project_root_env, "TAMARIND_PROJECT_ROOT");
    if (auto v = tc_getenv(env_name.c_str()); v && !v->empty()) {
        // Kept by its full path: the generator, the rebuild script and the
        // relaunch work from the project root itself, where a relative
        // name would lead elsewhere.
        std::error_code ec;
        const fs::path full = fs::absolute(*v, ec).lexically_normal();
        const std::string root = ec ? *v : full.string();
        if (root.size() <= 1023 && looks_like_project_root(root)) {
            g_project_root = root;
            return true;
        }
    }
    std::error_code ec;
    const std::string cwd = fs::current_path(ec).string();
    if (!ec && cwd.size() <= 1023 && (walk_up_for_project_root(cwd) || try_nimbrel_src_current(cwd))) return true;
    const std::string exe_dir = codegen_exe_dir();
    if (!exe_dir.empty() && (walk_up_for_project_root(exe_dir) || try_nimbrel_src_current(exe_dir))) return true;
    return false;
}
