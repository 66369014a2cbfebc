// Toolchain health, readiness and repair; see toolchain_health.h.
#include "codegen/toolchain_health.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "codegen/toolchain_paths.h"

namespace fs = std::filesystem;

const char* g_tc_check_step = "";
std::string g_tc_repair_note;
int g_tc_aside_error = 0;

namespace {

constexpr const char* kStepCmake = "cmake does not run";
constexpr const char* kStepMissing = "clang or the linker is missing from the pack";
constexpr const char* kStepClang = "clang does not run";
constexpr const char* kStepProbeFile = "a test file could not be written to the temporary folder";
constexpr const char* kStepProbe = "a one-line test program did not compile and link";

void set_broken_note(const char* step) {
    g_tc_repair_note = std::string("The portable toolchain did not pass its check: ") + step +
                       ". It was not removed. Download the latest pack to replace it.";
    if (g_tc_repair_note.size() > 319) g_tc_repair_note.resize(319);
}

}  // namespace

std::string toolchain_version_from_text(const std::string& text, size_t limit) {
    const size_t key = text.find("\"version\"");
    if (key == std::string::npos) return {};
    const size_t open = text.find('"', key + 9);
    if (open == std::string::npos) return {};
    size_t close = text.find('"', open + 1);
    if (close == std::string::npos) close = text.size();
    std::string v = text.substr(open + 1, close - open - 1);
    // A NUL inside the file ends the value as it would end a C string.
    if (size_t nul = v.find('\0'); nul != std::string::npos) v.resize(nul);
    if (v.size() > limit) v.resize(limit);
    return v;
}

std::string toolchain_pack_version(const std::string& pack_root, size_t max_bytes) {
    if (pack_root.empty()) return {};
    return toolchain_version_from_text(read_prefix(join_path(pack_root, "nimbrel-toolchain.json"), max_bytes));
}

int version_cmp(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    auto skip_v = [](const char* s) {
        return ((s[0] == 'v' || s[0] == 'V') && std::isdigit(static_cast<unsigned char>(s[1]))) ? s + 1 : s;
    };
    a = skip_v(a);
    b = skip_v(b);
    for (;;) {
        const bool da = std::isdigit(static_cast<unsigned char>(*a)), db = std::isdigit(static_cast<unsigned char>(*b));
        if (!da && !db) return 0;
        // Digit runs compare by value without overflowing: leading zeros
        // skipped, then the longer run is the larger number.
        auto run = [](const char*& s, std::string& digits) {
            while (std::isdigit(static_cast<unsigned char>(*s))) digits += *s++;
            size_t z = 0;
            while (z + 1 < digits.size() && digits[z] == '0') ++z;
            digits.erase(0, z);
            if (digits.empty()) digits = "0";
        };
        std::string na, nb;
        run(a, na);
        run(b, nb);
        if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
        if (int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
        if (da != db) return da ? 1 : -1;
        if (*a == '.') ++a;
        if (*b == '.') ++b;
    }
}

std::string toolchain_min_version() {
    const auto v = tc_getenv("NIMBREL_TOOLCHAIN_MIN_VERSION");
    return (!v || v->empty()) ? std::string("1.0.14") : *v;
}

bool toolchain_min_check_on() {
    std::string v = toolchain_min_version();
    for (char& c : v) c = char(std::tolower(static_cast<unsigned char>(c)));
    return !(v == "0" || v == "off" || v == "none");
}

bool active_toolchain_meets_min() {
    if (g_toolchain_bin.empty() && !refresh_active_toolchain()) return false;
    if (!toolchain_min_check_on()) return true;
    // The system's own tools carry no version and are never held to it.
    if (toolchain_bin_is_system(g_toolchain_bin)) return true;
    const std::string version = toolchain_pack_version(dirname_copy(g_toolchain_bin));
    if (version.empty()) return false;
    return version_cmp(version.c_str(), toolchain_min_version().c_str()) >= 0;
}

bool cmake_path_runs(const std::string& program) {
    if (!path_is_file(program)) return false;
    Tamarind::platform::ProcessOptions o;
    o.stdout_to = o.stderr_to = Tamarind::platform::ProcessOutput::discard;
    o.timeout = std::chrono::seconds(60);
    return tc_run({program, "--version"}, o).succeeded();
}

bool toolchain_bin_is_healthy(const std::string& bin) {
    g_tc_check_step = kStepCmake;
    if (bin.empty() || !cmake_path_runs(join_path(bin, "cmake"))) return false;
    g_tc_check_step = "";
    const std::string clang = join_path(bin, "clang");
    if (!path_is_file(clang) || (!path_is_file(join_path(bin, "ld.lld")) && !path_is_file(join_path(bin, "lld")))) {
        g_tc_check_step = kStepMissing;
        return false;
    }
    if (!cmake_path_runs(clang)) {
        g_tc_check_step = kStepClang;
        return false;
    }
    // The probe lives in a private folder of its own, so nobody else can
    // plant or swap the files it compiles and runs.
    std::error_code ec;
    std::string templ = (fs::path(codegen_temp_dir()) / "tamarind-tc-probe-XXXXXX").string();
    if (ec || ::mkdtemp(templ.data()) == nullptr) {
        g_tc_check_step = kStepProbeFile;
        return false;
    }
    const std::string src = templ + "/probe.c", exe = templ + "/probe";
    bool ok = false;
    {
        std::ofstream out(src, std::ios::binary);
        out << "int main(void){return 0;}\n";
        ok = bool(out.flush());
    }
    if (!ok) {
        fs::remove_all(templ, ec);
        g_tc_check_step = kStepProbeFile;
        return false;
    }
    // The pack's bin folder leads the compiler's PATH so that clang finds the
    // pack's own linker.
    const auto old_path = tc_getenv("PATH");
    auto env = tc_child_environment();
    const std::string led = "PATH=" + bin + (old_path && !old_path->empty() ? ":" + *old_path : "");
    // The system refuses to start a program with one environment entry of 32
    // pages or more; the probe then runs with PATH as it is.
    const long page = ::sysconf(_SC_PAGESIZE);
    if (led.size() + 1 > static_cast<size_t>(page > 0 ? page : 4096) * 32) {
        std::fprintf(stderr,
                     "tamarind-codegen: PATH is too long to put the pack's bin folder in front for the toolchain "
                     "check; the check runs with PATH as it is\n");
    } else {
        for (auto& e : env)
            if (e.rfind("PATH=", 0) == 0) e = led;
        if (!old_path) env.push_back(led);
    }
    Tamarind::platform::ProcessOptions o;
    o.environment = env;
    o.stdout_to = o.stderr_to = Tamarind::platform::ProcessOutput::discard;
    o.timeout = std::chrono::seconds(120);
    o.working_dir = templ;
    const bool linked = tc_run({clang, src, "-o", exe}, o).succeeded();
    fs::remove_all(templ, ec);
    if (!linked) {
        g_tc_check_step = kStepProbe;
        return false;
    }
    g_tc_check_step = "";
    return true;
}

bool host_portable_cmake_ready() {
    if (!find_cmake() || !path_is_file(g_cmake) || !cmake_path_runs(g_cmake)) return false;
    if (!active_toolchain_meets_min()) return false;
    if (g_toolchain_bin.empty() && !refresh_active_toolchain()) return false;
    return toolchain_bin_is_healthy(g_toolchain_bin);
}

void toolchain_reject_bin(const std::string& bin, const char* step) {
    if (bin.empty() || toolchain_bin_is_rejected(bin) || g_tc_rejected.size() >= kToolchainRejectedMax) return;
    g_tc_rejected.push_back({bin, step});
}

// --- Set-aside folders ------------------------------------------------------

bool set_dir_aside(const std::string& path, std::string& out) {
    out.clear();
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (name.empty()) return false;
    const std::string parent = dirname_copy(trimmed);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    for (int i = 0; i < 100; ++i) {
        const std::string candidate = ".old-" + std::to_string(pid) + (i ? "." + std::to_string(i) : "") + "-" + name;
        const std::string target = join_path(parent, candidate, 1500);
        if (target.empty() || path_exists_nofollow(target)) continue;
        std::error_code ec;
        fs::rename(trimmed, target, ec);
        if (ec) {
            g_tc_aside_error = ec.value();
            return false;
        }
        out = target;
        return true;
    }
    return false;
}

int aside_entry_fate(const std::string& base, const std::string& name, std::string& out) {
    if (name.rfind(".old-", 0) != 0) return 0;
    size_t i = 5;
    unsigned long long id = 0;
    bool too_large = false;  // no process has such an id (nor id 0): its owner is gone
    const size_t digits_start = i;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        const unsigned digit = unsigned(name[i] - '0');
        if (too_large || id > (~0ULL - digit) / 10) too_large = true;
        else id = id * 10 + digit;
    }
    if (i == digits_start) return 0;
    if (i < name.size() && name[i] == '.') {
        const size_t counter = ++i;
        while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
        if (i == counter) return 0;
    }
    if (i >= name.size() || name[i] != '-' || i + 1 >= name.size()) return 0;
    const std::string former = name.substr(i + 1);
    if (former == "." || former == ".." || former.find('/') != std::string::npos) return 0;
    if (!too_large && id != 0 && id != static_cast<unsigned long long>(::getpid()) && id <= 0x7fffffffULL) {
        // A live owner (or one we may not signal) keeps its folder.
        if (::kill(pid_t(id), 0) == 0 || errno == EPERM) return 0;
    }
    out = join_path(base, former, 1799);
    if (out.empty()) return 0;
    return path_exists_nofollow(out) ? 2 : 1;
}

void toolchain_put_back_set_aside() {
    for (const auto& base : collect_toolchain_cache_bases()) {
        std::error_code ec;
        int seen = 0;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end && seen < 16; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(".old-", 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
            ++seen;
            std::string former;
            if (aside_entry_fate(base, name, former) != 1) continue;
            const std::string aside = it->path().string();
            if (!path_is_file(join_path(aside, "bin/cmake"))) continue;
            if (toolchain_readonly_skip("put back a pack an interrupted install left set aside", aside)) continue;
            std::error_code mv;
            if (path_exists_nofollow(former)) continue;
            fs::rename(aside, former, mv);
            if (!mv)
                std::fprintf(stderr,
                             "tamarind-codegen: an install was interrupted; the toolchain pack it had set aside is put "
                             "back: %s\n",
                             former.c_str());
        }
    }
}

bool junction_dir(const std::string& link, const std::string& target) {
    if (!path_is_dir(target)) return false;
    if (path_exists_nofollow(link)) {
        std::string root;
        if (!path_is_link(link) && unwrap_toolchain_pack_root(link, root)) return true;
        if (toolchain_readonly_skip("replace a toolchain folder by a link", link)) return false;
        if (path_is_link(link)) {
            if (!remove_link(link)) return false;
        } else {
            std::string aside;
            if (!set_dir_aside(link, aside)) return false;
            if (path_is_dir(aside)) rmtree_path(aside);
        }
    }
    if (toolchain_readonly_skip("make a toolchain link", link)) return false;
    mkdir_p(dirname_copy(link));
    std::error_code ec;
    fs::create_directory_symlink(fs::absolute(target, ec), link, ec);
    return !ec && path_is_dir(link);
}

bool copy_pack_into(const std::string& root, const std::string& pointer) {
    if (path_exists_nofollow(pointer) || !mkdir_p(pointer)) return false;
    std::error_code ec;
    fs::copy(root, pointer, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec && pack_root_has_cmake_direct(pointer);
}

void migrate_legacy_tamarind_toolchain() {
    std::string legacy_base;
    for (const auto& base : collect_toolchain_cache_bases())
        if (base.find("/tamarind/toolchains/") != std::string::npos) {
            legacy_base = base;
            break;
        }
    std::string legacy;
    if (legacy_base.empty() || !unwrap_toolchain_pack_root(join_path(legacy_base, "latest"), legacy)) return;
    const std::string shared = shared_toolchain_cache();
    if (shared.empty() || shared == legacy_base) return;
    const std::string target = join_path(shared, "latest");
    std::string existing;
    if (target.empty() || unwrap_toolchain_pack_root(target, existing)) return;
    if (toolchain_readonly_skip("promote the legacy toolchain cache", target)) return;
    mkdir_p(shared);
    if (!junction_dir(target, legacy)) copy_pack_into(legacy, target);
}

void heal_broken_toolchain_pointers() {
    const auto bases = collect_toolchain_cache_bases();
    toolchain_put_back_set_aside();
    const char* broken_step = nullptr;
    for (const auto& base : bases) {
        const std::string latest = join_path(base, "latest");
        if (!path_exists_nofollow(latest)) continue;
        std::string root;
        if (unwrap_toolchain_pack_root(latest, root) || pack_root_has_cmake_direct(latest)) {
            if (root.empty()) root = latest;
            const std::string bin = join_path(root, "bin");
            const char* step = nullptr;
            for (const auto& r : g_tc_rejected)
                if (path_entry_is(r.bin, bin)) step = r.step && *r.step ? r.step : g_tc_check_step;
            if (!step && !toolchain_bin_is_rejected(bin)) {
                if (toolchain_bin_is_healthy(bin)) continue;
                toolchain_reject_bin(bin, g_tc_check_step);
                step = g_tc_check_step;
            }
            broken_step = step ? step : g_tc_check_step;
        } else if (path_is_link(latest)) {
            // A pointer that leads to no pack points at nothing usable; only
            // the link goes, never what it leads to.
            if (toolchain_readonly_skip("remove a latest pointer that points at nothing", latest)) continue;
            remove_link(latest);
        }
    }
    if (broken_step) {
        clear_project_toolchain_stamp();
        g_toolchain_bin.clear();
        g_cli_toolchain_bin.clear();
        g_cmake.clear();
        set_broken_note(broken_step);
    }
}

bool activate_installed_pack_root(const std::string& dir) {
    std::string root;
    if (!unwrap_toolchain_pack_root(dir, root)) return false;
    const std::string bin = join_path(root, "bin");
    if (bin.empty()) return false;
    g_cli_toolchain_bin = bin;
    tc_setenv("NIMBREL_TOOLCHAIN_DIR", root);
    tc_setenv("TAMARIND_TOOLCHAIN_DIR", root);
    write_project_toolchain_stamp(bin);
    refresh_active_toolchain();
    if (!find_cmake() || !path_is_file(g_cmake) || !cmake_path_runs(g_cmake)) return false;
    return toolchain_bin_is_healthy(bin);
}

bool host_toolchain_is_ready() {
    if (g_project_root.empty()) return false;
    g_tc_repair_note.clear();
    migrate_legacy_tamarind_toolchain();
    heal_broken_toolchain_pointers();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!refresh_active_toolchain()) break;
        if (host_portable_cmake_ready()) return true;
        const std::string bin = g_toolchain_bin;
        if (toolchain_bin_is_healthy(bin)) continue;
        toolchain_reject_bin(bin, g_tc_check_step);
        clear_project_toolchain_stamp();
        g_toolchain_bin.clear();
        g_cli_toolchain_bin.clear();
        g_cmake.clear();
        if (g_tc_repair_note.empty()) set_broken_note(g_tc_check_step);
    }
    return false;
}

const char* host_toolchain_repair_note() { return g_tc_repair_note.empty() ? nullptr : g_tc_repair_note.c_str(); }
