#include "mods/launch_timing.h"

#include "mods/mod_plugin_registry.h"

#include <chrono>
#include <cstdio>
#include <cstring>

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

namespace {
class PreparerScope final : public ModPreparerTiming {
public:
    PreparerScope(const std::string& package, const std::string& feature)
        : scope_(HostLaunchStage::media_provider, package.c_str(), feature.c_str(), host_launch_timing_ring()) {}
    void mark_ok() override { scope_.mark_ok(); }

private:
    HostLaunchTimingScope scope_;
};
}  // namespace

void host_launch_timing_install_mod_preparers() {
    mod_set_preparer_timer([](const std::string& package, const std::string& feature) {
        return std::unique_ptr<ModPreparerTiming>(new PreparerScope(package, feature));
    });
}
}  // namespace TamarindV4

const char* host_launch_timing_stage_name(uint32_t stage) {
    return stage < sizeof kStageNames / sizeof kStageNames[0] ? kStageNames[stage] : "unknown";
}

uint32_t host_launch_timing_snapshot(HostLaunchTimingRecord* out, uint32_t capacity, uint64_t* total,
                                     uint64_t* overwritten) {
    HostLaunchTimingRing& ring = TamarindV4::host_launch_timing_ring();
    std::lock_guard<std::mutex> lock(ring.mutex);
    const uint64_t completed = ring.completed;
    if (total) *total = completed;
    if (overwritten) *overwritten = completed < kHostLaunchTimingSlots ? 0 : completed - kHostLaunchTimingSlots;
    if (!out) return 0;
    uint64_t n = capacity;
    if (n > kHostLaunchTimingSlots) n = kHostLaunchTimingSlots;
    if (n > completed) n = completed;
    for (uint64_t i = 0; i < n; ++i) out[i] = ring.slots[(completed - n + i) % kHostLaunchTimingSlots];
    return static_cast<uint32_t>(n);
}
