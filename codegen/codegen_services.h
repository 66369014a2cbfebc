// What the start-up and the teardown use of native code production: the
// code-generation host's self-check pre-pass, the shutdown of the compile
// tier and of overlay capture, and the per-frame work the host frame drives.
#pragma once

#include <cstdint>

// Handles "--setup-selfcheck": prints the self-check report and ends the
// process with its exit status; answers -1 (start goes on) without that
// option.
int psx_game_codegen_forward_if_built(int argc, char** argv);

#ifdef __cplusplus
#include <string>
struct CodegenHostConfig;
// This game's record for the code-generation host.
const CodegenHostConfig* codegen_host_config();
// The self-check's JSON report and its exit status: 2 when the generated
// sources are missing, 1 when it cannot look, else 0.
int host_selfcheck_report(const CodegenHostConfig* config, std::string& out);
// -1 without "--setup-selfcheck" among the arguments; else prints the report
// and ends the process with its exit status.
int host_selfcheck_or_return(const CodegenHostConfig* config, int argc, char** argv);
// Whether game.toml's last "overlay_cache = ..." line says true.
bool game_toml_overlay_cache_configured(const std::string& file);
#endif

void autocompile_shutdown();
int code_provider_session_end_interpreted();
void overlay_autocapture_shutdown();
void overlay_capture_wait_pending();
void overlay_capture_write_json();

// Per host frame: automatic overlay capture.
void overlay_autocapture_tick();
// The active code provider: what compiles overlay code. Any operation may be
// null; callers test before calling.
struct CodeProviderOps {
    const char* name;
    int (*configured)();
    int (*request)();
    int (*busy)();
    void (*frame_poll)();
    uint32_t (*failure_count)();
};
const CodeProviderOps* code_provider_active();
// Non-zero while an overlay compile runs.
int autocompile_busy();
