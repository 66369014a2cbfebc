// What the overlay worker sets up of native code production: the capture
// store and its history, automatic capture, and the live compile tier with
// its command. The compile command is an argument vector run directly (never
// through a shell), with a time limit and a cap on the output it keeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "codegen/codegen_services.h" /* autocompile_busy, autocompile_shutdown */

// The capture store file: 1 when taken; a path of 768 bytes or more is
// refused (0, with a line); null or empty means "overlay_captures.json".
int overlay_capture_set_path(const char* path);
void overlay_capture_set_enabled(int on);
void overlay_capture_configure_history(int enabled, const char* history_dir_or_null, const char* game_id);
void overlay_autocapture_set_enabled(int on);
// What autocapture and the code provider tell the worker's record.
void overlay_autocapture_set_enabled_config(int on);
void code_provider_note_init(const char* backend, int gcc_available);

// The toolchain's code-generation hash header: "overlay_codegen_hash.h" in
// include_dir, whose first 1,023 bytes name PSX_OVERLAY_CODEGEN_HASH
// followed by a number in any C base. 0 when it names another hash (live
// compilation is then marked degraded), 1 otherwise, also when the header,
// the name or the number is missing.
int autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash);
// Non-zero when a C compiler (gcc, clang or cc) is on the search path.
int autocompile_toolchain_available();
void autocompile_set_cache_paths(const char* cache_dir, const char* captures_path);
// The niceness the compiler child runs at: below normal priority, so the
// game keeps its frames while overlays compile.
inline constexpr int kCompilerNice = 10;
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
// Milliseconds the retry delay is measured by (null: the steady clock).
void autocompile_set_clock_for_test(uint64_t (*now_ms)());
// How long a live run may take before the compiler is ended (0: the 20
// minutes a run is given).
void autocompile_set_run_time_limit_for_test(std::chrono::milliseconds limit);
// The tier's lock, for tests that hold it from another thread.
std::mutex& autocompile_lock_for_test();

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

// ---- The live compile tier ----
// On request the compile command runs as a child (its environment names the
// capture store and the shard cache); a watcher reads its output lines and
// a preparer loads each shard it announces as published; the emulation
// thread's poll commits the prepared shards one at a time and closes the run.
// Failed runs delay the next one 1 s, 2 s, 4 s ... up to 300 s.

// Longest accepted command, its words joined by single spaces.
constexpr size_t kAutocompileCommandMax = 8191;

int autocompile_configured();
int autocompile_request();
void autocompile_poll_main();
uint32_t autocompile_failure_count();
// Counts a failed run from outside (as a refused start would).
void autocompile_note_failure();
const char* autocompile_degraded_reason();
int autocompile_session_interpreted_sealed();
int autocompile_session_set_interpreted(int on);

// The parsed "PSX_SHARD_RESULT ok=N failed=N skipped=N [name=digits ...]"
// line: 1 when line (after leading blanks) is one.
int autocompile_parse_result_line(const char* line, uint32_t* ok, uint32_t* failed, uint32_t* skipped);

// The watcher's reader of the compiler's output, bytes as they come: keeps
// the tail, assembles lines and acts on them.
void autocompile_read_output(const char* data, size_t size);

// One failure class: the unit tag of "SHARD FAIL [tag]" lines.
struct AutocompileFailClass {
    char tag[32];
    uint32_t count;
    char first[240];
    char first_error[240];
};

// What the status writers read of the tier, taken in one pass.
struct AutocompileSnapshot {
    bool configured = false;   // ever configured (the lock exists)
    bool consistent = true;    // read under the lock
    int state = 0;
    uint32_t runs = 0, fails = 0, rescans = 0, consecutive_fails = 0;
    int last_exit = -1;
    uint64_t retry_ms = 0;
    uint32_t shard_ok = 0, shard_fail = 0, shard_skipped = 0;
    uint64_t shard_fail_total = 0;
    bool shard_result_seen = false;
    uint32_t publish_ready = 0, publish_ready_highwater = 0, publish_preparing = 0;
    uint32_t prepare_count = 0, prepare_fail = 0, prepare_retry = 0, prepare_giveup = 0;
    uint64_t prepare_total_us = 0, prepare_max_us = 0, prepare_last_us = 0;
    uint32_t runs_with_result = 0, runs_stopped_at_quit = 0;
    uint64_t units_ok_total = 0, units_skipped_total = 0;
    uint32_t fail_lines = 0, fail_lines_unclassed = 0;
    uint32_t fail_class_count = 0;
    AutocompileFailClass fail_class[8] = {};
    std::string output;  // the whole kept output tail
};
// try_only: never wait for the lock (crash report); consistent tells.
AutocompileSnapshot autocompile_snapshot(bool try_only);

// Kept in step by overlay capture for the worker's status lines.
void autocompile_note_capture_path(const std::string& path);
void autocompile_note_capture_enabled(bool on);
void autocompile_note_history(bool enabled, const char* dir, const char* game_id);
// The stored game id of the durable history (characters outside letters,
// digits and "-" made "_").
const char* overlay_capture_history_game_id();
