#include "host/launch_timing.h"

#include "host/start_seams.h"
#include "mods/mod_services.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct CurrentScope {
    HostLaunchTimingRing* ring = nullptr;
    uint64_t begin_seq = 0;
};

thread_local CurrentScope t_current;

uint64_t steady_us() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Copies up to 63 characters; answers whether the label was longer.
bool copy_label(char (&dst)[64], const char* src) {
    if (!src) return false;
    size_t n = std::strlen(src);
    bool cut = n > 63;
    if (cut) n = 63;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return cut;
}

const char* const kStageNames[] = {
    "provider_commit", "runtime_commit", "commit",          "disc_hash",      "prepare_resources", "media_provider",
    "resolve",         "overlay_verify", "derived_disc",    "save_state",     "build_disc_index",  "overlay_worker",
    "overlay_join",    "plugin_activation", "plugin_callback", "provider_netplay_commit",
};

// Names the generated sources this build was made from.
constexpr const char kBuildIdentity[] = "b7400431ea9656e98eb0104cbe65ea0662ad479a934215737da05ee10f1006aa";

}  // namespace

HostLaunchTimingScope::HostLaunchTimingScope(HostLaunchStage stage, const char* label, const char* label2,
                                             HostLaunchTimingRing& ring)
    : ring_(&ring), saved_ring_(t_current.ring), saved_begin_(t_current.begin_seq) {
    {
        std::lock_guard<std::mutex> lock(ring.mutex);
        record_.begin_seq = ++ring.begun;
    }
    record_.parent_seq = saved_ring_ == ring_ ? saved_begin_ : 0;
    record_.stage = static_cast<uint32_t>(stage);
    bool cut = copy_label(record_.label, label);
    cut = copy_label(record_.label2, label2) || cut;
    if (cut) record_.flags |= kHostLaunchLabelCut;
    record_.start_us = steady_us();
    t_current = {ring_, record_.begin_seq};
}

HostLaunchTimingScope::~HostLaunchTimingScope() {
    record_.duration_us = steady_us() - record_.start_us;
    t_current = {saved_ring_, saved_begin_};
    std::lock_guard<std::mutex> lock(ring_->mutex);
    record_.completion_seq = ++ring_->completed;
    ring_->slots[(record_.completion_seq - 1) % kHostLaunchTimingSlots] = record_;
}

namespace TamarindV4 {
HostLaunchTimingRing& host_launch_timing_ring() {
    static HostLaunchTimingRing ring;
    return ring;
}
}  // namespace TamarindV4

const char* host_launch_timing_stage_name(uint32_t stage) {
    return stage < sizeof kStageNames / sizeof kStageNames[0] ? kStageNames[stage] : "unknown";
}

const char* host_execution_label() { return "ENHANCED"; }
const char* host_build_identity() { return kBuildIdentity; }

namespace {

struct ExecutableDigest {
    bool valid = false;
    uint8_t digest[32] = {};
};

// The running executable's path, read with a growing buffer (512 bytes,
// doubled up to 32,767); empty when it cannot be read or is longer.
std::string running_executable_path() {
    size_t cap = 512;
    for (;;) {
        std::vector<char> buf(cap);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (cap == 32767) return {};
        cap = cap * 2 < 32767 ? cap * 2 : 32767;
    }
}

const ExecutableDigest& executable_digest() {
    static const ExecutableDigest digest = [] {
        ExecutableDigest d;
        try {
            std::string path = running_executable_path();
            if (!path.empty()) d.valid = psx_sha256_file_utf8(path.c_str(), d.digest) == 0;
        } catch (...) {
            d.valid = false;
        }
        return d;
    }();
    return digest;
}

}  // namespace

extern "C" int psx_running_executable_sha256(uint8_t digest[32]) {
    if (!digest) return 0;
    const ExecutableDigest& d = executable_digest();
    if (!d.valid) return 0;
    std::memcpy(digest, d.digest, sizeof d.digest);
    return 1;
}

int run_mod_plugin_audit(int argc, char** argv, int option_index) {
    std::vector<std::filesystem::path> folders;
    for (int i = option_index + 1; i < argc && std::strncmp(argv[i], "--", 2) != 0; ++i) folders.emplace_back(argv[i]);
    TamarindV4::ModPluginAudit audit = TamarindV4::mod_audit_registered_plugins(folders);
    std::vector<std::string> registered = TamarindV4::mod_registered_plugin_ids();
    std::printf("mod plugin audit: %zu manifest(s), %zu declared id(s), %zu registered id(s)\n", audit.manifests,
                audit.declared.size(), registered.size());
    for (const std::string& e : audit.errors) std::printf("  manifest error: %s\n", e.c_str());
    for (const std::string& id : audit.undeclared) std::printf("  UNDECLARED (can never run): %s\n", id.c_str());
    const bool pass = !folders.empty() && audit.errors.empty() && audit.undeclared.empty();
    std::printf("mod plugin audit: %s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass ? 0 : 1;
}
