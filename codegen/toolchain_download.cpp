// Toolchain download, update check and ensure; see toolchain_download.h.
#include "codegen/toolchain_download.h"

#include <openssl/evp.h>
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>

#include "codegen/toolchain_health.h"
#include "codegen/toolchain_paths.h"

namespace fs = std::filesystem;

namespace {

// The published repository; settings so that a mirror can stand in.
constexpr const char* kDefaultReleasesPage = "https://github.com/tamarind-recomp/cmake-clang-v1";
constexpr const char* kDefaultReleasesApi = "https://api.github.com/repos/tamarind-recomp/cmake-clang-v1";

// Digests of the packs this build trusts, by release tag. No Linux pack is
// published yet, so the table starts empty.
const std::map<std::string, std::string> kBuiltinPins = {};
std::mutex g_pin_mutex;
std::map<std::string, std::string>& pins() {
    static std::map<std::string, std::string> added;
    return added;
}

std::string setting(const char* name, const char* fallback) {
    const auto v = tc_getenv(name);
    return (v && !v->empty()) ? *v : std::string(fallback);
}

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0; }

// A tag is placed into an address, so only plain name characters pass.
bool tag_is_plain(const std::string& tag) {
    if (tag.empty() || tag.size() > 79 || tag == "." || tag == "..") return false;
    for (char c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

Tamarind::platform::ProcessResult curl(std::vector<std::string> args, int max_seconds, size_t limit = 0) {
    std::vector<std::string> argv = {"curl", "--proto", "=https", "--proto-redir", "=https"};
    argv.insert(argv.end(), args.begin(), args.end());
    Tamarind::platform::ProcessOptions o;
    o.stderr_to = Tamarind::platform::ProcessOutput::discard;
    o.timeout = std::chrono::seconds(max_seconds);
    o.output_limit = limit;
    return tc_run(argv, o);
}

}  // namespace

bool toolchain_pin_digest(const std::string& tag, const std::string& hex) {
    if (hex.size() != 64 || tag.empty()) return false;
    std::string lower;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    }
    std::lock_guard lock(g_pin_mutex);
    pins()[tag] = lower;
    return true;
}

void toolchain_forget_added_pins() {
    std::lock_guard lock(g_pin_mutex);
    pins().clear();
}

std::string toolchain_pinned_digest(const std::string& tag) {
    if (const auto b = kBuiltinPins.find(tag); b != kBuiltinPins.end()) return b->second;
    std::lock_guard lock(g_pin_mutex);
    const auto it = pins().find(tag);
    return it == pins().end() ? std::string() : it->second;
}

std::string toolchain_file_sha256(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) EVP_DigestUpdate(ctx, buf, size_t(in.gcount()));
    unsigned char md[32];
    unsigned len = 0;
    const bool ok = !in.bad() && EVP_DigestFinal_ex(ctx, md, &len) == 1 && len == 32;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    static const char* hexd = "0123456789abcdef";
    std::string out;
    for (unsigned char b : md) {
        out += hexd[b >> 4];
        out += hexd[b & 15];
    }
    return out;
}

std::string toolchain_release_tag_from_answer(const std::string& answer, size_t limit) {
    std::string tag;
    if (size_t k = answer.find("\"tag_name\""); k != std::string::npos) {
        const size_t open = answer.find('"', k + 10);
        if (open != std::string::npos) {
            size_t close = answer.find('"', open + 1);
            if (close == std::string::npos) close = answer.size();
            tag = answer.substr(open + 1, std::min(close - open - 1, limit));
        }
    } else if (size_t t = answer.find("/releases/tag/"); t != std::string::npos) {
        const size_t start = t + 14;
        const size_t end = answer.find_first_of(std::string("\0\"\r\n #'?", 9), start);
        tag = answer.substr(start, std::min((end == std::string::npos ? answer.size() : end) - start, limit));
    }
    if (size_t nul = tag.find('\0'); nul != std::string::npos) tag.resize(nul);
    return tag;
}

std::string toolchain_releases_page() {
    // The address goes to the desktop's browser: only an https one, as the
    // download itself takes.
    const std::string page = setting("NIMBREL_TOOLCHAIN_RELEASES", kDefaultReleasesPage);
    return is_https(page) ? page : std::string();
}

bool toolchain_download_allowed() {
    const auto v = tc_getenv("NIMBREL_TOOLCHAIN_DOWNLOAD");
    return v && !v->empty() && (*v)[0] != '0';
}

bool host_remote_toolchain_version(std::string& out, size_t limit) {
    out.clear();
    if (limit == 0) return false;
    const std::string api = setting("NIMBREL_TOOLCHAIN_RELEASES_API", kDefaultReleasesApi) + "/releases/latest";
    const std::string page = setting("NIMBREL_TOOLCHAIN_RELEASES", kDefaultReleasesPage) + "/releases/latest";
    std::string answer;
    bool answered = false;
    if (is_https(api)) {
        auto r = curl({"-fsSL", "--connect-timeout", "5", "--max-time", "15", "-A", "tamarind-codegen", "-H",
                       "Accept: application/vnd.github+json", "-o", "-", api},
                      20, 8191);
        answered = r.succeeded() && !r.out.empty();
        if (answered) answer = r.out;
    }
    // The web page is asked only when the query gave no answer at all.
    if (!answered && is_https(page)) {
        auto r = curl({"-fsSIL", "--connect-timeout", "5", "--max-time", "15", "-A", "tamarind-codegen", "-o",
                       "/dev/null", "-w", "%{url_effective}", page},
                      20, 8191);
        answer = r.succeeded() ? r.out : std::string();
    }
    out = toolchain_release_tag_from_answer(answer, limit);
    return !out.empty();
}

void host_local_toolchain_version(std::string& out, size_t limit) {
    out.clear();
    if (!refresh_active_toolchain()) return;
    const std::string root = dirname_copy(g_toolchain_bin);
    if (!root.empty() && limit > 0 && !toolchain_bin_is_system(g_toolchain_bin))
        out = toolchain_pack_version(root).substr(0, limit);
}

bool host_toolchain_update_available(std::string& local, std::string& remote, size_t local_limit,
                                     size_t remote_limit) {
    local.clear();
    remote.clear();
    const auto skip = tc_getenv("NIMBREL_TOOLCHAIN_SKIP_UPDATE");
    if ((skip && !skip->empty() && (*skip)[0] != '0') || g_project_root.empty()) return false;
    migrate_legacy_tamarind_toolchain();
    // Both are handed back, so the wizard can name the published version
    // even when no versioned pack is active.
    host_local_toolchain_version(local, local_limit);
    host_remote_toolchain_version(remote, remote_limit);
    return !local.empty() && !remote.empty() && version_cmp(local.c_str(), remote.c_str()) < 0;
}

bool host_download_and_install_toolchain(ToolchainProgress progress, void* user, std::string& message) {
    if (toolchain_readonly_skip("download a toolchain pack", kToolchainAsset)) {
        message = "The toolchain is read-only for this start (TAMARIND_TOOLCHAIN_READONLY). Nothing was downloaded.";
        return false;
    }
    if (!toolchain_download_allowed()) {
        message = "Downloading the toolchain is switched off. Set NIMBREL_TOOLCHAIN_DOWNLOAD=1 to allow it, pick a "
                  "cmake-clang-v1 zip, or set NIMBREL_TOOLCHAIN_DIR.";
        return false;
    }
    const std::string page = setting("NIMBREL_TOOLCHAIN_RELEASES", kDefaultReleasesPage);
    if (!is_https(page)) {
        message = "The toolchain release address is not an https address; nothing was downloaded.";
        return false;
    }
    std::string tag;
    if (!host_remote_toolchain_version(tag) || !tag_is_plain(tag)) {
        message = "The newest toolchain release could not be found. Check the network, then try again.";
        return false;
    }
    const std::string pinned = toolchain_pinned_digest(tag);
    if (pinned.empty()) {
        message = "The published toolchain pack " + tag +
                  " is not known to this build (no pinned digest). Nothing was downloaded.";
        return false;
    }
    std::error_code ec;
    std::string dir = (fs::path(codegen_temp_dir()) / "tamarind-tc-XXXXXX").string();
    if (ec || ::mkdtemp(dir.data()) == nullptr) {
        message = "The toolchain pack was not downloaded: the temporary folder could not be created. The installed "
                  "toolchain was not changed. Check the free space and the permissions of the temporary folder, then "
                  "try again.";
        return false;
    }
    struct DirGuard {
        std::string path;
        ~DirGuard() { rmtree_path(path); }
    } guard{dir};
    const std::string archive = join_path(dir, kToolchainAsset);
    toolchain_progress(progress, user, 0.10f, "Downloading portable cmake/clang\u2026");
    const std::string url = page + "/releases/download/" + tag + "/" + kToolchainAsset;
    const auto r = curl({"-fsSL", "--retry", "3", "--retry-delay", "2", "-o", archive, url}, 3600);
    if (!r.succeeded()) {
        if (r.end == Tamarind::platform::ProcessEnd::exited && r.exit_code == 23) {
            message = "The toolchain pack was not downloaded: the pack could not be written into the temporary folder. "
                      "The installed toolchain was not changed. Check the free space and the permissions of the "
                      "temporary folder, then try again.";
        } else {
            message = "Toolchain download failed (curl exit " +
                      std::to_string(r.end == Tamarind::platform::ProcessEnd::exited ? r.exit_code : 1) +
                      "). Check network / curl.";
        }
        return false;
    }
    if (!path_is_file(archive)) {
        message = "The toolchain pack was not downloaded: the pack could not be written into the temporary folder. "
                  "The installed toolchain was not changed. Check the free space and the permissions of the "
                  "temporary folder, then try again.";
        return false;
    }
    if (toolchain_file_sha256(archive) != pinned) {
        message = "The downloaded toolchain pack " + tag +
                  " does not match its pinned digest. Nothing was installed.";
        return false;
    }
    return host_install_toolchain_from_zip(archive, progress, user, message);
}

bool host_ensure_toolchain_with_progress(int mode, const std::string& zip, std::string& message,
                                         ToolchainProgress progress, void* user) {
    if (g_project_root.empty()) {
        message = "Project root is not available.";
        return false;
    }
    migrate_legacy_tamarind_toolchain();
    refresh_active_toolchain();
    auto repair = [&] {
        heal_broken_toolchain_pointers();
        clear_project_toolchain_stamp();
        g_toolchain_bin.clear();
        g_cli_toolchain_bin.clear();
        g_cmake.clear();
        refresh_active_toolchain();
    };
    bool install_zip = false;
    if (mode == 2) {
        toolchain_progress(progress, user, 0.03f, "Preparing toolchain update\u2026");
        repair();
        install_zip = !zip.empty();
        toolchain_progress(progress, user, 0.05f,
                           install_zip ? "Installing toolchain from zip\u2026" : "Downloading toolchain update\u2026");
    } else {
        if (host_portable_cmake_ready()) return true;
        toolchain_progress(progress, user, 0.02f, "Checking for an existing portable toolchain\u2026");
        toolchain_progress(progress, user, 0.03f, "Repairing broken toolchain cache if needed\u2026");
        repair();
        if (host_portable_cmake_ready()) return true;
        if (!zip.empty()) {
            install_zip = true;
            toolchain_progress(progress, user, 0.05f, "Installing toolchain from zip\u2026");
        } else if (mode == 0 || !toolchain_download_allowed()) {
            message = "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                      "NIMBREL_TOOLCHAIN_DIR.";
            return false;
        } else {
            toolchain_progress(progress, user, 0.05f, "Downloading latest portable cmake/clang\u2026");
        }
    }
    const std::string below = toolchain_min_check_on() ? " (or is below NIMBREL_TOOLCHAIN_MIN_VERSION)" : "";
    if (install_zip) {
        if (!host_install_toolchain_from_zip(zip, progress, user, message)) return false;
        if (host_portable_cmake_ready()) return true;
        message = "Toolchain zip installed but cmake will not run" + below +
                  ". Set NIMBREL_TOOLCHAIN_DIR to a pack whose bin/cmake passes --version.";
        return false;
    }
    if (!host_download_and_install_toolchain(progress, user, message)) return false;
    if (host_portable_cmake_ready()) return true;
    message = "Downloaded toolchain is present but cmake will not run" + below +
              ". Check the pack's bin/cmake --version, or set NIMBREL_TOOLCHAIN_DIR.";
    return false;
}
