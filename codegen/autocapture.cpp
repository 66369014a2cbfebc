// Autocapture: the periodic capture and its pacing, the writer thread, the
// provider request with its retries, and the back-off for captures that
// bring nothing new.
#include "codegen/autocapture.h"

#include "codegen/codegen_services.h"
#include "codegen/overlay_capture.h"
#include "codegen/overlay_compile.h"
#include "platform/thread_traits.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"
#include "runtime/validity/dirty_ram.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr uint64_t kSampleFrames = 120, kSampleMs = 2000;
constexpr uint64_t kSpacingFrames = 300, kSpacingMs = 5000;
// Futile captures spread out by doubling factors up to this one.
constexpr uint32_t kBackoffMax = 128;

// The host's ticks since SDL started, as the rest of the host frame reads
// them.
uint64_t host_ticks_ms() { return static_cast<uint64_t>(SDL_GetTicks64()); }
uint64_t (*s_clock)() = host_ticks_ms;

uint32_t s_autocap_enabled = 0;
CaptureSnapshot* s_autocap_write_job = nullptr;
// Never destroyed: a process that exits without teardown must not abort
// on a thread object still running.
std::thread& s_autocap_write_thread = *new std::thread;
std::atomic<int> s_autocap_write_state{0};
uint32_t s_autocap_gate_hit = 0;
uint64_t s_last_check = 0, s_last_check_ms = 0, s_last_sample_ms = 0;
uint64_t s_last_disp = 0, s_last_delta = 0, s_last_insns = 0, s_last_insns_delta = 0;
uint64_t s_next_ok = 0, s_next_ok_ms = 0;
uint64_t s_provider_sig_pending = 0, s_provider_retry_frame = 0;
uint32_t s_provider_attempts = 0, s_provider_initial_failures = 0;
uint64_t s_sig_at_req = 0;
uint32_t s_reg_at_req = 0xFFFFFFFFu;
uint32_t s_backoff = 1, s_futile = 0, s_triggers = 0;
int s_replay_paced = 0;
void (*s_observer)() = nullptr;

void writer_main(CaptureSnapshot* job) {
    Tamarind::platform::name_this_thread("overlay-capture-write");
    Tamarind::platform::lower_this_thread(CAPTURE_WRITER_NICE);
    job->result = write_and_commit_snapshot(job->page_words, job->pages, job->dispatch, job->segments, job->exec,
                                            job->ram, "autocap", job->seq);
    s_autocap_write_state.store(2);
}

bool start_writer_thread() {
    s_autocap_write_state.store(1);
    try {
        s_autocap_write_thread = std::thread(writer_main, s_autocap_write_job);
    } catch (...) {
        s_autocap_write_state.store(0);
        return false;
    }
    return true;
}

void set_retry_delay(CaptureSnapshot* job) {
    const uint64_t frames = std::min<uint64_t>(6u * job->attempts, 60u);
    job->due_frame = s_frame_count + frames;
    job->due_ms = s_clock() + frames * 1000u / 60u;
}

bool write_start() {
    CaptureSnapshot* s = capture_snapshot_create(0, g_psx_ram_size);
    if (!s) return false;
    s->result = 0;
    s_autocap_write_job = s;
    if (!start_writer_thread()) {
        capture_snapshot_free(s);
        s_autocap_write_job = nullptr;
        return false;
    }
    capture_clear_evidence(0, 0x800000u);
    return true;
}

void join_writer() {
    if (s_autocap_write_thread.joinable()) s_autocap_write_thread.join();
    s_autocap_write_state.store(0);
}

void provider_request_try() {
    if (!s_provider_sig_pending) return;
    if (!s_replay_paced && s_frame_count < s_provider_retry_frame) return;
    const CodeProviderOps* p = code_provider_active();
    if (p && p->busy && p->busy()) return;
    const uint32_t registered = static_cast<uint32_t>(overlay_loader_registered_count());
    if (s_provider_sig_pending == s_sig_at_req && registered == s_reg_at_req) {
        // The same capture again with no new shard since: it brought nothing.
        ++s_futile;
        if (s_backoff < kBackoffMax) s_backoff *= 2;
        s_next_ok = s_frame_count + kSpacingFrames * s_backoff;
        s_next_ok_ms = s_clock() + kSpacingMs * s_backoff;
        s_provider_sig_pending = 0;
        return;
    }
    bool unable = false, accepted = false;
    if (s_replay_paced && !(p && p->configured && p->configured())) unable = true;
    else if (p && p->request) accepted = p->request() != 0;
    if (accepted) {
        ++s_triggers;
        s_backoff = 1;
        s_sig_at_req = s_provider_sig_pending;
        s_reg_at_req = registered;
        s_provider_sig_pending = 0;
        return;
    }
    ++s_provider_attempts;
    if (s_replay_paced) {
        const bool exhausted = p && p->failure_count ? p->failure_count() - s_provider_initial_failures > 2
                                                     : s_provider_attempts > 2;
        if (exhausted || unable) {
            std::printf("tamarind: replay overlay compiler could not start\n");
            s_provider_sig_pending = 0;
            return;
        }
    }
    s_provider_retry_frame = s_frame_count + (s_provider_attempts == 1 ? 6u : std::min(6u * s_provider_attempts, 60u));
}

void refresh_latest_rule() { capture_set_latest_autocap_only(s_observer != nullptr || s_replay_paced == 2); }

// Teardown's hand-over of the writer's job (overlay capture retries it).
CaptureSnapshot* take_job(int* committed) {
    if (s_autocap_write_state.load() != 0) join_writer();
    CaptureSnapshot* job = s_autocap_write_job;
    s_autocap_write_job = nullptr;
    *committed = job && job->result != 0;
    return job;
}
const CaptureAutocapHandoff s_handoff = {take_job};

}  // namespace

void overlay_autocapture_set_enabled(int on) {
    s_autocap_enabled = on != 0;
    overlay_capture_set_autocap_handoff(&s_handoff);
    overlay_autocapture_set_enabled_config(on);
}

void overlay_autocapture_tick() {
    const uint64_t frame = s_frame_count;
    const uint64_t now = s_clock();
    if (s_autocap_write_state.load() == 2) {
        s_autocap_gate_hit = AUTOCAP_GATE_WRITE_JOIN;
        join_writer();
        CaptureSnapshot* job = s_autocap_write_job;
        if (!job) return;
        if (job->result != 0) {
            const CodeProviderOps* p = code_provider_active();
            s_provider_sig_pending = job->result;
            s_provider_retry_frame = frame;
            s_provider_attempts = 0;
            s_provider_initial_failures = p && p->failure_count ? p->failure_count() : 0;
            capture_snapshot_free(job);
            s_autocap_write_job = nullptr;
            provider_request_try();
            return;
        }
        ++job->attempts;
        set_retry_delay(job);
        return;
    }
    if (CaptureSnapshot* job = s_autocap_write_job) {
        s_autocap_gate_hit = AUTOCAP_GATE_WRITE_RETRY;
        const bool idle = s_autocap_write_state.load() == 0;
        const bool due = s_replay_paced ? job->attempts <= 2 && now >= job->due_ms : frame >= job->due_frame;
        if (idle && due) {
            job->result = 0;
            if (!start_writer_thread()) {
                ++job->attempts;
                set_retry_delay(job);
            }
        }
        return;
    }
    if (s_provider_sig_pending) {
        s_autocap_gate_hit = AUTOCAP_GATE_PROVIDER_PENDING;
        provider_request_try();
        return;
    }
    if (!s_autocap_enabled || !overlay_capture_active() || s_replay_paced) {
        s_autocap_gate_hit = AUTOCAP_GATE_DISABLED;
        return;
    }
    if (s_autocap_write_state.load() != 0) {
        s_autocap_gate_hit = AUTOCAP_GATE_WRITE_BUSY;
        return;
    }
    if (frame - s_last_check < kSampleFrames && now - s_last_check_ms < kSampleMs) {
        s_autocap_gate_hit = AUTOCAP_GATE_INTERVAL;
        return;
    }
    s_autocap_gate_hit = AUTOCAP_GATE_NONE;
    s_last_check = frame;
    s_last_check_ms = now;
    s_last_sample_ms = now;
    const uint64_t disp = g_dirty_window_dispatches, insns = g_dirty_ram_insns_run;
    s_last_delta = disp - s_last_disp;
    s_last_insns_delta = insns - s_last_insns;
    s_last_disp = disp;
    s_last_insns = insns;
    if (s_last_delta <= 127 && s_last_insns_delta <= 99999) return;
    if (cdrom_load_in_progress()) return;
    const CodeProviderOps* p = code_provider_active();
    if (p && p->busy && p->busy()) return;
    if (frame < s_next_ok && now < s_next_ok_ms) return;
    s_next_ok = frame + kSpacingFrames;
    s_next_ok_ms = now + kSpacingMs;
    if (write_start() && s_observer) s_observer();
}

void overlay_autocapture_get_status(uint32_t* enabled, uint32_t* triggers, uint64_t* last_delta) {
    if (enabled) *enabled = s_autocap_enabled;
    if (triggers) *triggers = s_triggers;
    if (last_delta) *last_delta = s_last_delta;
}
uint64_t overlay_autocapture_last_insns_delta() { return s_last_insns_delta; }
void overlay_autocapture_get_futility(uint32_t* backoff, uint32_t* futile) {
    if (backoff) *backoff = s_backoff;
    if (futile) *futile = s_futile;
}

const char* overlay_autocapture_gate_name() {
    static const char* const kNames[] = {"none",     "write-join", "write-retry", "provider-pending",
                                         "disabled", "write-busy", "interval"};
    return s_autocap_gate_hit < 7 ? kNames[s_autocap_gate_hit] : "none";
}

uint64_t overlay_autocapture_ms_since_sample() {
    if (!s_last_sample_ms) return 0;
    const uint64_t now = s_clock();
    return now > s_last_sample_ms ? now - s_last_sample_ms : 0;
}

void overlay_autocapture_get_gates(int* active, int* write_state, int* job_exists, uint32_t* job_attempts,
                                   int* provider_pending, uint32_t* provider_attempts) {
    if (active) *active = overlay_capture_active();
    if (write_state) *write_state = s_autocap_write_state.load();
    if (job_exists) *job_exists = s_autocap_write_job != nullptr;
    if (job_attempts) *job_attempts = s_autocap_write_job ? s_autocap_write_job->attempts : 0;
    if (provider_pending) *provider_pending = s_provider_sig_pending != 0;
    if (provider_attempts) *provider_attempts = s_provider_attempts;
}

void overlay_autocapture_watch(void (*observer)()) {
    s_observer = observer;
    refresh_latest_rule();
}

void overlay_autocapture_replay_set(int mode) {
    if (mode && !s_replay_paced && s_autocap_write_job) s_autocap_write_job->attempts = 0;
    s_replay_paced = mode;
    refresh_latest_rule();
}

int overlay_autocapture_replay_capture() {
    if (!s_autocap_enabled || !overlay_capture_active() || s_autocap_write_job || s_provider_sig_pending) return 0;
    return write_start() ? 1 : 0;
}

int overlay_autocapture_replay_has_work() {
    if (s_autocap_write_state.load() == 1) return 1;
    if (s_autocap_write_job) {
        if (!s_replay_paced) {
            if (s_frame_count >= s_autocap_write_job->due_frame) return 1;
        } else if (s_autocap_write_job->attempts <= 2) {
            return 1;
        }
    }
    if (!s_provider_sig_pending) return 0;
    if (s_replay_paced) return 1;
    return s_frame_count >= s_provider_retry_frame;
}

void overlay_autocapture_shutdown() {
    if (s_autocap_write_state.load() == 0) return;
    join_writer();
    capture_snapshot_free(s_autocap_write_job);
    s_autocap_write_job = nullptr;
}

void overlay_autocapture_get_next_ok(uint64_t* frame, uint64_t* ms) {
    if (frame) *frame = s_next_ok;
    if (ms) *ms = s_next_ok_ms;
}

void overlay_autocapture_set_clock_for_test(uint64_t (*clock)()) { s_clock = clock ? clock : host_ticks_ms; }

void overlay_autocapture_reset_for_test() {
    if (s_autocap_write_thread.joinable()) s_autocap_write_thread.join();
    s_autocap_write_state.store(0);
    capture_snapshot_free(s_autocap_write_job);
    s_autocap_write_job = nullptr;
    s_autocap_enabled = 0;
    s_autocap_gate_hit = 0;
    s_last_check = s_last_check_ms = s_last_sample_ms = 0;
    s_last_disp = s_last_delta = s_last_insns = s_last_insns_delta = 0;
    s_next_ok = s_next_ok_ms = 0;
    s_provider_sig_pending = s_provider_retry_frame = 0;
    s_provider_attempts = s_provider_initial_failures = 0;
    s_sig_at_req = 0;
    s_reg_at_req = 0xFFFFFFFFu;
    s_backoff = 1;
    s_futile = s_triggers = 0;
    s_replay_paced = 0;
    s_observer = nullptr;
    s_clock = host_ticks_ms;
}
