// Launch timing: timed stages of the launch are kept in a process-wide ring
// of 256 records that the start-up writes and the debug server and the mod
// runtime read back.
#pragma once

#include <cstdint>
#include <mutex>

enum class HostLaunchStage : uint32_t {
    provider_commit = 0,
    runtime_commit = 1,
    commit = 2,
    disc_hash = 3,
    prepare_resources = 4,
    media_provider = 5,
    resolve = 6,
    overlay_verify = 7,
    derived_disc = 8,
    save_state = 9,
    build_disc_index = 10,
    overlay_worker = 11,
    overlay_join = 12,
    plugin_activation = 13,
    plugin_callback = 14,
    provider_netplay_commit = 15,
};

struct HostLaunchTimingRecord {
    uint64_t completion_seq;
    uint64_t begin_seq;
    uint64_t parent_seq;
    uint64_t start_us;
    uint64_t duration_us;
    uint32_t stage;
    uint32_t flags;  // bit 0: a label was cut at 63 characters
    char label[64];
    char label2[64];
};

constexpr uint32_t kHostLaunchTimingSlots = 256;
constexpr uint32_t kHostLaunchLabelCut = 1u;

struct HostLaunchTimingRing {
    std::mutex mutex;
    HostLaunchTimingRecord slots[kHostLaunchTimingSlots] = {};
    uint64_t begun = 0;
    uint64_t completed = 0;
};

class HostLaunchTimingScope {
public:
    HostLaunchTimingScope(HostLaunchStage stage, const char* label, const char* label2, HostLaunchTimingRing& ring);
    ~HostLaunchTimingScope();
    HostLaunchTimingScope(const HostLaunchTimingScope&) = delete;
    HostLaunchTimingScope& operator=(const HostLaunchTimingScope&) = delete;

private:
    HostLaunchTimingRecord record_{};
    HostLaunchTimingRing* ring_;
    HostLaunchTimingRing* saved_ring_;
    uint64_t saved_begin_;
};

namespace TamarindV4 {
HostLaunchTimingRing& host_launch_timing_ring();
// Records every media preparer call of the mod packages in the ring above as
// the stage media_provider, labelled with the package id and the feature id.
void host_launch_timing_install_mod_preparers();
}

// Stage name as readers print it; "unknown" for any other value.
const char* host_launch_timing_stage_name(uint32_t stage);
