#include "host/startup/compiler_store.h"

#include "config/atomic_file.h"
#include "host/startup/runtime_paths.h"
#include "runtime/disc/digest.h"
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPinFile = "compiler-store.sha256";
constexpr const char* kManifest = "SHA256SUMS.txt";
constexpr const char* kStorePrefix = "overlay-clang-";
constexpr const char* kCompilerEntry = "bin/clang";
constexpr const char* kCompilerName = "clang";

std::mutex g_lock_mutex;
int g_lock_fd = -1;

[[noreturn]] void corrupt(const fs::path& p) {
    throw std::runtime_error("shared overlay compiler unavailable or corrupt: " + p.string() +
                             "; repair or reinstall the shared compiler store, or rebuild as portable");
}

bool lower_hex64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A manifest path in its one accepted spelling. A control byte names no
// file of a store: a NUL would cut the path (and the refusal naming it)
// where the system reads it.
bool manifest_path_ok(const std::string& rel) {
    if (rel.empty() || rel.find('\\') != std::string::npos || rel.find(':') != std::string::npos) return false;
    for (unsigned char c : rel) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    const fs::path p(rel);
    if (p.is_absolute() || TamarindV4::host_path_is_absolute(p)) return false;
    if (p.lexically_normal().generic_string() != rel) return false;
    for (const fs::path& part : p) {
        if (part == "..") return false;
    }
    return true;
}

void hold_lock(const fs::path& lock) {
    std::lock_guard<std::mutex> guard(g_lock_mutex);
    if (g_lock_fd >= 0) return;
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) corrupt(lock);
    // Shared: every running program may hold it; an installer's exclusive
    // lock waits until none does.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        corrupt(lock);
    }
    g_lock_fd = fd;
}

fs::path plain_lookup(const fs::path& toolchain, const std::string& line) {
    if (line.empty()) return {};
    fs::path p(line);
    if (!TamarindV4::host_path_is_absolute(p)) p = toolchain / p;
    std::error_code ec;
    const fs::path abs = fs::absolute(p, ec);
    if (ec) return {};
    p = abs.lexically_normal();
    return fs::is_regular_file(p, ec) ? p : fs::path();
}

}  // namespace

std::string compiler_store_file_digest(const fs::path& path) {
    uint8_t d[32];
    if (psx_sha256_file(path, d) != PsxFileHashResult::ok) return {};
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    return hex;
}

void compiler_store_release_lock_for_test() {
    std::lock_guard<std::mutex> guard(g_lock_mutex);
    if (g_lock_fd >= 0) ::close(g_lock_fd);
    g_lock_fd = -1;
}

fs::path resolve_overlay_compiler_path(const fs::path& toolchain, const std::string& line) {
    const fs::path pin = toolchain / kPinFile;
    std::error_code ec;
    const fs::file_status st = fs::status(pin, ec);
    if (ec || !fs::exists(st)) return plain_lookup(toolchain, line);

    if (fs::file_size(pin, ec) != 65 || ec) corrupt(pin);
    std::string digest;
    {
        std::string text;
        if (!Tamarind::platform::read_regular_file(pin, text, nullptr, 65)) corrupt(pin);
        std::istringstream in(text);
        std::string rest;
        if (!std::getline(in, digest) || !lower_hex64(digest)) corrupt(pin);
        if (std::getline(in, rest)) corrupt(pin);
    }
    const fs::path compiler_txt = toolchain / "compiler.txt";
    const fs::path compiler(line);
    if (!TamarindV4::host_path_is_absolute(compiler)) corrupt(compiler_txt);
    if (compiler.filename() != kCompilerName || compiler.parent_path().filename() != "bin") corrupt(compiler_txt);
    const fs::path store = compiler.parent_path().parent_path();
    if (store.filename().string() != kStorePrefix + digest) corrupt(store);
    hold_lock(fs::path(store.string() + ".lock"));

    const fs::path manifest = store / kManifest;
    if (compiler_store_file_digest(manifest) != digest) corrupt(manifest);
    std::string listing;
    if (!Tamarind::platform::read_regular_file(manifest, listing, nullptr, Tamarind::platform::kTextFileLimit)) {
        corrupt(manifest);
    }
    std::istringstream in(listing);
    std::string entry, previous;
    bool first = true, listed = false;
    while (std::getline(in, entry)) {
        if (entry.size() <= 66 || entry[64] != ' ' || entry[65] != ' ' || !lower_hex64(entry.substr(0, 64))) {
            corrupt(manifest);
        }
        const std::string rel = entry.substr(66);
        if (!first && !(previous < rel)) corrupt(manifest);
        if (!manifest_path_ok(rel)) corrupt(manifest);
        const fs::path file = store / rel;
        if (!fs::is_regular_file(file, ec)) corrupt(file);
        if (compiler_store_file_digest(file) != entry.substr(0, 64)) corrupt(file);
        if (rel == kCompilerEntry) listed = true;
        previous = rel;
        first = false;
    }
    if (in.bad() || !listed) corrupt(manifest);
    return compiler;
}

fs::path install_overlay_compiler_store(const fs::path& store_parent, const std::map<std::string, fs::path>& files,
                                        const fs::path& toolchain) {
    if (!files.count(kCompilerEntry)) throw std::runtime_error("compiler store needs bin/clang");
    std::string manifest;
    std::map<std::string, std::string> digests;
    for (const auto& [rel, source] : files) {  // a std::map walks in byte order
        if (!manifest_path_ok(rel)) throw std::runtime_error("compiler store path not in normal form: " + rel);
        const std::string digest = compiler_store_file_digest(source);
        if (digest.empty()) throw std::runtime_error("cannot read " + source.string());
        digests[rel] = digest;
        manifest += digest + "  " + rel + "\n";
    }
    uint8_t d[32];
    psx_sha256_compute(manifest.data(), manifest.size(), d);
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    const fs::path store = store_parent / (std::string(kStorePrefix) + hex);
    std::error_code ec;
    if (!fs::exists(store, ec)) {
        const fs::path staging = store_parent / (std::string(kStorePrefix) + hex + ".staging");
        fs::remove_all(staging, ec);
        for (const auto& [rel, source] : files) {
            fs::create_directories((staging / rel).parent_path());
            fs::copy_file(source, staging / rel, fs::copy_options::overwrite_existing);
            fs::permissions(staging / rel, fs::status(source).permissions());
            if (compiler_store_file_digest(staging / rel) != digests[rel]) {
                fs::remove_all(staging, ec);
                throw std::runtime_error("copy changed while installing " + rel);
            }
        }
        std::string error;
        if (!psx::atomic_write_file(staging / kManifest, manifest, &error)) {
            throw std::runtime_error("cannot write the compiler store manifest: " + error);
        }
        fs::rename(staging, store);
    }
    std::string error;
    if (!psx::atomic_write_file(toolchain / kPinFile, std::string(hex) + "\n", &error) ||
        !psx::atomic_write_file(toolchain / "compiler.txt", (store / "bin" / kCompilerName).string() + "\n", &error)) {
        throw std::runtime_error("cannot pin the compiler store: " + error);
    }
    return store;
}
