// What the overlay worker sets up of native code production: the capture
// store and its history, automatic capture, and the live compile tier with
// its command. The compile command is an argument vector run directly (never
// through a shell), with a time limit and a cap on the output it keeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The capture store file: 1 when taken; a path of 768 bytes or more is
// refused (0, with a line); null or empty means "overlay_captures.json".
int overlay_capture_set_path(const char* path);
void overlay_capture_set_enabled(int on);
void overlay_capture_configure_history(int enabled, const char* history_dir_or_null, const char* game_id);
void overlay_autocapture_set_enabled(int on);

// The toolchain's code-generation hash header: "tamarind_codegen_hash.h" in
// include_dir with the line "#define TAMARIND_CODEGEN_HASH 0x<hex>". 0 when
// it names another hash (live compilation is then marked degraded), 1
// otherwise, also when the header or the line is missing.
int autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash);
// Non-zero when a C compiler (gcc, clang or cc) is on the search path.
int autocompile_toolchain_available();
void autocompile_set_cache_paths(const char* cache_dir, const char* captures_path);
// Stores the compile command and its working folder. An empty command
// switches live compilation off.
void autocompile_configure(const std::vector<std::string>& command, const char* working_dir);
void code_provider_init(const char* requested_backend_or_null, int gcc_available);

// What the worker configured, for the status lines and the tests.
struct AutocompileConfig {
    std::string capture_path;
    bool capture_enabled = false;
    bool history_enabled = false;
    std::string history_dir;
    std::string history_game_id;
    bool autocapture = false;
    bool degraded = false;
    std::string cache_dir;
    std::string captures_path;
    std::vector<std::string> command;
    std::string working_dir;
    bool provider_ready = false;
    std::string provider_backend;
    int provider_gcc = 0;
};
const AutocompileConfig& autocompile_config();
void autocompile_reset_for_test();

// One compile run of the configured command with extra arguments appended:
// waits at most the time limit (then the tool and what it started are
// killed) and keeps at most output_cap bytes of each output stream.
struct AutocompileRun {
    bool started = false;
    bool ok = false;  // exited with status 0 in time
    bool timed_out = false;
    bool output_truncated = false;
    int exit_code = -1;
    std::string output;  // standard output, then standard error
    std::string what;    // one line saying how it ended
};
AutocompileRun autocompile_run(const std::vector<std::string>& extra_args, std::chrono::milliseconds time_limit,
                               size_t output_cap);
