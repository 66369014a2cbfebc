// What the start-up and the teardown use of native code production: the
// code-generation host's self-check pre-pass, the shutdown of the compile
// tier and of overlay capture, and the per-frame work the host frame drives.
#pragma once

#include <cstdint>

// Handles "--setup-selfcheck": prints the self-check report and answers the
// process exit status; answers -1 (start goes on) without that option.
int psx_game_codegen_forward_if_built(int argc, char** argv);

void autocompile_shutdown();
void code_provider_session_end_interpreted();
void overlay_autocapture_shutdown();
void overlay_capture_wait_pending();
void overlay_capture_write_json();

// Per host frame: automatic overlay capture.
void overlay_autocapture_tick();
// The active code provider: what compiles overlay code. Any operation may be
// null; callers test before calling.
struct CodeProviderOps {
    const char* name;
    void (*frame_poll)();
    int (*configured)();
    int (*request)();
    int (*busy)();
    uint32_t (*failure_count)();
};
const CodeProviderOps* code_provider_active();
// Non-zero while an overlay compile runs.
int autocompile_busy();
