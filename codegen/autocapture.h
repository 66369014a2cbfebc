// Periodic overlay capture: once per host frame it samples how much guest
// code ran outside the translation; when that is high it freezes RAM with the
// execution evidence, writes a capture on a background thread and asks the
// code provider to compile it. Every tick records why it did or did not act
// (its gate) for the debug server.
#pragma once

#include <cstdint>

// overlay_autocapture_tick, overlay_autocapture_shutdown; and
// overlay_autocapture_set_enabled.
#include "codegen/codegen_services.h"
#include "codegen/overlay_compile.h"

enum AutocaptureGate {
    AUTOCAP_GATE_NONE = 0,
    AUTOCAP_GATE_WRITE_JOIN = 1,
    AUTOCAP_GATE_WRITE_RETRY = 2,
    AUTOCAP_GATE_PROVIDER_PENDING = 3,
    AUTOCAP_GATE_DISABLED = 4,
    AUTOCAP_GATE_WRITE_BUSY = 5,
    AUTOCAP_GATE_INTERVAL = 6,
};

void overlay_autocapture_get_status(uint32_t* enabled, uint32_t* triggers, uint64_t* last_delta);
uint64_t overlay_autocapture_last_insns_delta();
void overlay_autocapture_get_futility(uint32_t* backoff, uint32_t* futile);
const char* overlay_autocapture_gate_name();
uint64_t overlay_autocapture_ms_since_sample();
void overlay_autocapture_get_gates(int* active, int* write_state, int* job_exists, uint32_t* job_attempts,
                                   int* provider_pending, uint32_t* provider_attempts);
// The replay's observer: told when a capture write starts.
void overlay_autocapture_watch(void (*observer)());
// 0 ends replay pacing; 1 starts it; 2 starts it even without an observer.
void overlay_autocapture_replay_set(int mode);
int overlay_autocapture_replay_capture();
int overlay_autocapture_replay_has_work();

// The next allowed capture (frame and milliseconds), for the tests.
void overlay_autocapture_get_next_ok(uint64_t* frame, uint64_t* ms);
// The clock autocapture reads (milliseconds); tests replace it.
void overlay_autocapture_set_clock_for_test(uint64_t (*clock)());
void overlay_autocapture_reset_for_test();
