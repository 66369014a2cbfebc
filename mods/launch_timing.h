// Launch timing: timed stages of the launch are kept in a process-wide ring
// of 256 records that the start-up writes and the debug server and the mod
// runtime read back. The mod runtime times its own stages here, so the
// ring sits with it, below the start-up and the debug server.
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
    uint32_t flags;  // bit 0: a label was cut at 63 characters; bit 1: the stage succeeded
    char label[64];
    char label2[64];
};

constexpr uint32_t kHostLaunchTimingSlots = 256;
constexpr uint32_t kHostLaunchLabelCut = 1u;
constexpr uint32_t kHostLaunchOk = 2u;

struct HostLaunchTimingRing {
    std::mutex mutex;
    HostLaunchTimingRecord slots[kHostLaunchTimingSlots] = {};
    uint64_t begun = 0;
    uint64_t completed = 0;
};

class HostLaunchTimingScope {
public:
    HostLaunchTimingScope(HostLaunchStage stage, const char* label, const char* label2, HostLaunchTimingRing& ring);
    // A stage without labels.
    HostLaunchTimingScope(HostLaunchStage stage, HostLaunchTimingRing& ring)
        : HostLaunchTimingScope(stage, nullptr, nullptr, ring) {}
    ~HostLaunchTimingScope();
    // The stage succeeded; a scope left without it is recorded as failed.
    void mark_ok() { record_.flags |= kHostLaunchOk; }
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

// Copies the most recent records of the process-wide ring, oldest first, at
// most `capacity` and 256, into out and answers how many; *total gets the
// number ever completed and *overwritten those no longer held. A null out
// copies nothing and answers 0.
uint32_t host_launch_timing_snapshot(HostLaunchTimingRecord* out, uint32_t capacity, uint64_t* total,
                                     uint64_t* overwritten);
