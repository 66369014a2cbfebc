// The overlay worker's settings of native code production and the live
// compile tier: runs of the overlay compiler as a child with an environment
// built for it, a watcher reading its output lines, a preparer loading the
// shards it publishes off the emulation thread, and the emulation thread's
// poll that commits them one at a time.
#include "codegen/overlay_compile.h"

#include "platform/process.h"
#include "platform/regular_file.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/dynamic/overlay_loader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

AutocompileConfig g_config;

constexpr size_t kTailMax = 8192;
constexpr size_t kLineMax = 1023;
constexpr size_t kPublishPathMax = 767;
constexpr int kFailClassMax = 8;
// A compiler that hangs is ended after this long, so teardown never waits
// for ever on it.
constexpr auto kRunTimeLimit = std::chrono::minutes(20);
std::chrono::milliseconds s_run_time_limit = kRunTimeLimit;

struct PublishItem {
    PublishItem* next = nullptr;
    OverlayPrepared* prepared = nullptr;
    std::string path;
};

std::string s_cache_dir, s_captures;
bool s_session_interpreted = false;
std::string s_degraded;
bool s_ever_configured = false;

std::atomic<int> s_state{0};
// Set at shutdown: the running child and its process group are killed.
std::atomic<bool> s_kill_child{false};
// Never destroyed, like the lock and the condition below: a process that
// exits during a run must neither abort on a joinable thread nor hang
// destroying a condition a thread waits on.
std::thread& s_watch_thread = *new std::thread;
std::thread& s_prepare_thread = *new std::thread;
std::mutex& s_out_lock = *new std::mutex;
std::condition_variable& s_publish_cv = *new std::condition_variable;

// Guarded by s_out_lock.
std::string s_out;
std::string s_child_line;
bool s_child_line_overflow = false;
bool s_shard_result_seen = false;
uint32_t s_shard_ok = 0, s_shard_fail = 0, s_shard_skipped = 0;
std::atomic<int> s_exit_code{-1};
bool s_after_compile_error = false;
std::string s_pending_error;
AutocompileFailClass s_fail_class[kFailClassMax];
uint32_t s_fail_class_count = 0, s_fail_lines = 0, s_fail_lines_unclassed = 0;
bool s_more_classes_noted = false;
PublishItem *s_raw_head = nullptr, *s_raw_tail = nullptr;
PublishItem* s_ready = nullptr;
uint32_t s_publish_ready_count = 0, s_publish_ready_highwater = 0, s_publish_preparing = 0, s_publish_commit_active = 0;
bool s_publish_stop = false, s_publish_input_done = false;
uint32_t s_prepare_count = 0, s_prepare_fail = 0, s_prepare_retry = 0, s_prepare_giveup = 0;
uint64_t s_prepare_total_us = 0, s_prepare_max_us = 0, s_prepare_last_us = 0;
uint32_t s_parse_fail_run = 0, s_load_fail_run = 0, s_drops_run = 0;

// Session totals (emulation thread, read by the status writers).
uint32_t s_runs = 0, s_fails = 0, s_rescans = 0, s_consecutive_fails = 0;
uint64_t s_retry_not_before_ms = 0;
bool s_reported_broken = false;
uint32_t s_runs_with_result = 0, s_runs_stopped_at_quit = 0;
uint64_t s_units_ok_total = 0, s_units_skipped_total = 0, s_shard_fail_total = 0;

uint64_t (*s_clock_for_test)() = nullptr;

uint64_t now_ms() {
    if (s_clock_for_test) return s_clock_for_test();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void set_degraded(const std::string& reason) {
    if (s_degraded.empty()) s_degraded = reason.substr(0, 599);
    g_config.degraded = true;
}

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

std::string joined_command() {
    std::string s;
    for (const std::string& w : g_config.command) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

void copy_cut(char* dst, size_t size, const char* src, size_t n) {
    n = std::min(n, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// ---- output lines (watcher thread, under s_out_lock) ----

void handle_fail_line(const char* line) {
    ++s_fail_lines;
    const char* tag = line + std::strlen("SHARD FAIL [");
    const char* close = std::strchr(tag, ']');
    if (close && close > tag) {
        const size_t n = std::min<size_t>(static_cast<size_t>(close - tag), 31);
        int known = -1;
        for (uint32_t i = 0; i < s_fail_class_count; ++i) {
            if (std::strlen(s_fail_class[i].tag) == n && std::strncmp(s_fail_class[i].tag, tag, n) == 0) known = int(i);
        }
        if (known >= 0) {
            ++s_fail_class[known].count;
        } else if (s_fail_class_count < kFailClassMax) {
            AutocompileFailClass& c = s_fail_class[s_fail_class_count++];
            copy_cut(c.tag, sizeof c.tag, tag, n);
            c.count = 1;
            copy_cut(c.first, sizeof c.first, line, std::strlen(line));
            copy_cut(c.first_error, sizeof c.first_error, s_pending_error.data(), s_pending_error.size());
            std::fprintf(stderr, "tamarind: overlay compile: a unit failed and runs interpreted: %s%s%s\n", c.first,
                         c.first_error[0] ? " | " : "", c.first_error);
        } else {
            ++s_fail_lines_unclassed;
            if (!s_more_classes_noted) {
                s_more_classes_noted = true;
                std::fprintf(stderr, "tamarind: overlay compile: more than %d failure classes; later classes are "
                                     "counted, not named\n", kFailClassMax);
            }
        }
        // Only a line that names a unit uses up the compile error before it.
        s_pending_error.clear();
        s_after_compile_error = false;
    }
}

bool lies_in_cache(const std::string& path) {
    if (s_cache_dir.empty()) return false;
    char root[4096], real[4096];
    if (!overlay_path_canonicalize(s_cache_dir.c_str(), root, sizeof root)) return false;
    if (!overlay_path_canonicalize(path.c_str(), real, sizeof real)) return false;
    const size_t n = std::strlen(root);
    return std::strncmp(real, root, n) == 0 && real[n] == '/';
}

void handle_line(const std::string& text) {
    const char* line = skip_blanks(text.c_str());
    if (starts_with(line, "SHARD FAIL [")) {
        handle_fail_line(line);
    } else if (starts_with(line, "COMPILE ERROR") || starts_with(line, "TCC COMPILE ERROR")) {
        s_after_compile_error = true;
        const char* colon = std::strchr(line, ':');
        s_pending_error = colon ? std::string(skip_blanks(colon + 1)).substr(0, 239) : std::string();
    } else if (s_after_compile_error && *line) {
        if (s_pending_error.empty()) {
            s_pending_error = std::string(line).substr(0, 239);
        } else if (std::strstr(line, "error") && s_pending_error.find("error") == std::string::npos) {
            s_pending_error = std::string(line).substr(0, 239);
        }
    }
    uint32_t ok, failed, skipped;
    if (autocompile_parse_result_line(line, &ok, &failed, &skipped)) {
        s_shard_result_seen = true;
        s_shard_ok = ok;
        s_shard_fail = failed;
        s_shard_skipped = skipped;
        return;
    }
    if (!starts_with(line, "PSX_SHARD_PUBLISHED ")) return;
    const std::string path = line + std::strlen("PSX_SHARD_PUBLISHED ");
    // Only a library inside the shard cache is ever loaded: anything else the
    // child names is an unusable line.
    if (path.empty() || path.size() > kPublishPathMax || !lies_in_cache(path)) {
        ++s_parse_fail_run;
        return;
    }
    PublishItem* item = new (std::nothrow) PublishItem;
    if (!item) {
        ++s_drops_run;
        return;
    }
    item->path = path;
    if (s_raw_tail) s_raw_tail->next = item;
    else s_raw_head = item;
    s_raw_tail = item;
    s_publish_cv.notify_all();
}

void feed_output(const char* data, size_t size) {
    autocompile_read_output(data, size);
}

void read_output_locked(const char* data, size_t size) {
    s_out.append(data, size);
    if (s_out.size() > kTailMax) s_out.erase(0, s_out.size() - kTailMax);
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\r') continue;
        if (c != '\n') {
            if (s_child_line.size() < kLineMax) s_child_line += c;
            else s_child_line_overflow = true;
            continue;
        }
        if (s_child_line_overflow) ++s_parse_fail_run;
        else handle_line(s_child_line);
        s_child_line.clear();
        s_child_line_overflow = false;
    }
}

void watch_thread(std::vector<std::string> argv, std::vector<std::string> envp, std::string cwd) {
    Tamarind::platform::ProcessOptions options;
    options.working_dir = cwd;
    options.environment = std::move(envp);
    options.timeout = s_run_time_limit;
    options.output_limit = 1;  // the tail is kept by feed_output
    options.on_output = feed_output;
    options.cancel = &s_kill_child;
    // The compiler runs below normal priority: the game keeps its frames.
    options.nice = kCompilerNice;
    const uint64_t child_start = psx_diag_span_begin();
    const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process(argv, options);
    const int code = r.end == Tamarind::platform::ProcessEnd::exited ? r.exit_code : -1;
    psx_diag_span_end(PSX_SPAN_COMPILER_CHILD, child_start, code);
    std::lock_guard<std::mutex> lock(s_out_lock);
    if (!s_child_line.empty() || s_child_line_overflow) ++s_parse_fail_run;
    s_child_line.clear();
    s_child_line_overflow = false;
    s_exit_code.store(code);
    s_publish_input_done = true;
    s_publish_cv.notify_all();
}

void prepare_thread_main() {
    std::unique_lock<std::mutex> lock(s_out_lock);
    for (;;) {
        s_publish_cv.wait(lock, [] {
            return s_publish_stop || (s_raw_head && !s_ready && !s_publish_commit_active) ||
                   (!s_raw_head && s_publish_input_done);
        });
        if (s_publish_stop || !s_raw_head) break;
        PublishItem* item = s_raw_head;
        s_raw_head = item->next;
        if (!s_raw_head) s_raw_tail = nullptr;
        item->next = nullptr;
        ++s_publish_preparing;
        lock.unlock();
        const auto t0 = std::chrono::steady_clock::now();
        OverlayPrepared* prepared = nullptr;
        uint32_t retries = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                ++retries;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            const uint64_t prepare_start = psx_diag_span_begin();
            prepared = overlay_loader_prepare_published(item->path.c_str());
            psx_diag_span_end(PSX_SPAN_SHARD_PREPARE, prepare_start, attempt);
            if (prepared) break;
            std::lock_guard<std::mutex> stop(s_out_lock);
            if (s_publish_stop) break;
        }
        const uint64_t us = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
        lock.lock();
        --s_publish_preparing;
        ++s_prepare_count;
        s_prepare_retry += retries;
        s_prepare_total_us += us;
        s_prepare_last_us = us;
        s_prepare_max_us = std::max(s_prepare_max_us, us);
        if (!prepared) {
            ++s_prepare_fail;
            ++s_prepare_giveup;
            ++s_load_fail_run;
            delete item;
            continue;
        }
        item->prepared = prepared;
        s_publish_cv.wait(lock, [] { return s_publish_stop || (!s_ready && !s_publish_commit_active); });
        if (s_publish_stop) {
            overlay_loader_discard_prepared(prepared);
            delete item;
            return;
        }
        s_ready = item;
        s_publish_ready_count = 1;
        s_publish_ready_highwater = std::max<uint32_t>(s_publish_ready_highwater, 1);
    }
    if (!s_publish_stop) s_state.store(2);
}

// Frees every queued item, with s_out_lock held.
void free_queued_locked() {
    while (s_raw_head) {
        PublishItem* next = s_raw_head->next;
        delete s_raw_head;
        s_raw_head = next;
    }
    s_raw_tail = nullptr;
    if (s_ready) {
        overlay_loader_discard_prepared(s_ready->prepared);
        delete s_ready;
        s_ready = nullptr;
    }
    s_publish_ready_count = 0;
}

// Frees every queued item; false while one is being prepared or committed.
bool publish_discard_all() {
    std::lock_guard<std::mutex> lock(s_out_lock);
    if (s_publish_preparing || s_publish_commit_active) return false;
    free_queued_locked();
    return true;
}

void report_broken_once() {
    if (s_reported_broken || s_consecutive_fails <= 2) return;
    s_reported_broken = true;
    char reason[600];
    const int last = s_exit_code.load();
    std::snprintf(reason, sizeof reason,
                  "overlay autocompile failed %u consecutive runs (last exit %d); nothing is being compiled to native "
                  "code, so overlay execution stays in the interpreter. Check [runtime] overlay_autocompile_cmd in "
                  "game.toml: every path in it must resolve from the process working directory.",
                  s_consecutive_fails, last);
    set_degraded(reason);
    std::string tail;
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        tail = s_out.size() > 8191 ? s_out.substr(s_out.size() - 8191) : s_out;
    }
    if (tail.empty()) tail = "    (no output captured)\n";
    std::printf("tamarind: WARNING: overlay autocompile has failed %u consecutive runs (last exit %d).\n"
                "  Nothing is being compiled to native code, so overlay execution stays in the interpreter and\n"
                "  frame times will be far worse than this build is capable of.\n"
                "  Check [runtime] overlay_autocompile_cmd in game.toml: every path in it must resolve from the\n"
                "  process working directory, and the recompiler and tools/compile_overlays.py it names must exist.\n"
                "  Last compiler output:\n%s%s",
                s_consecutive_fails, last, tail.c_str(), tail.back() == '\n' ? "" : "\n");
}

void count_failed_run() {
    ++s_fails;
    if (s_consecutive_fails <= 30) ++s_consecutive_fails;
    const unsigned n = s_consecutive_fails;
    const uint64_t wait = n <= 1 ? 1000u : std::min<uint64_t>(1000ull << std::min(n - 1u, 20u), 300000u);
    s_retry_not_before_ms = now_ms() + wait;
    report_broken_once();
}

void join_threads() {
    if (s_prepare_thread.joinable()) s_prepare_thread.join();
    if (s_watch_thread.joinable()) s_watch_thread.join();
}

// The environment of one child: the runtime's own, with the tier's
// variables set and temporary files kept inside the shard cache.
std::vector<std::string> child_environment(const std::string& tmp_dir) {
    std::vector<std::pair<std::string, std::string>> set = {{"PSX_OVERLAY_LIVE_AUTOCOMPILE", "1"},
                                                            {"PSX_OVERLAY_FLAVOR", "4"},
                                                            {"PSX_OVERLAY_ARCH_ABI", "linux-x64"}};
    if (!s_cache_dir.empty()) set.emplace_back("PSX_OVERLAY_CACHE_DIR", s_cache_dir);
    if (!s_captures.empty()) set.emplace_back("PSX_OVERLAY_CAPTURES", s_captures);
    if (!tmp_dir.empty()) {
        for (const char* n : {"TMPDIR", "TEMP", "TMP"}) set.emplace_back(n, tmp_dir);
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        const std::string name(*e, static_cast<size_t>(eq - *e));
        const bool replaced =
            std::any_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) env.emplace_back(*e);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

// At configuration: does the command's program resolve, and do the paths it
// names for the recompiler and the runtime headers exist?
void check_command() {
    const std::string& program = g_config.command.front();
    const std::filesystem::path found = Tamarind::platform::find_program(program);
    if (found.empty()) {
        set_degraded("overlay autocompile interpreter \"" + program +
                     "\" does not resolve on PATH; every compile run will fail and overlay execution will stay in "
                     "the interpreter.");
        std::printf("tamarind: overlay autocompile interpreter '%s' does not resolve on PATH — every compile run "
                    "will fail.\n", program.c_str());
    } else {
        std::printf("tamarind: overlay autocompile interpreter: %s\n", found.c_str());
    }
    for (const char* option : {"--recompiler", "--runtime-include"}) {
        std::string value;
        const auto& cmd = g_config.command;
        for (size_t i = 0; i < cmd.size(); ++i) {
            if (cmd[i] == option && i + 1 < cmd.size()) value = cmd[i + 1];
            else if (cmd[i].rfind(std::string(option) + "=", 0) == 0) value = cmd[i].substr(std::strlen(option) + 1);
        }
        if (value.empty()) continue;
        std::string resolved = value;
        if (value[0] != '/' && !g_config.working_dir.empty()) resolved = g_config.working_dir + "/" + value;
        struct stat st;
        if (::stat(resolved.c_str(), &st) == 0) continue;
        set_degraded(std::string("overlay autocompile cannot start: ") + option + " \"" + value +
                     "\" does not exist (resolved to \"" + resolved +
                     "\"). Every compile will fail and overlay execution will stay in the interpreter. Fix the path "
                     "in [runtime] overlay_autocompile_cmd, or build the recompiler where it points.");
        std::printf("tamarind: WARNING: overlay autocompile %s \"%s\" does not exist (resolved to \"%s\").\n"
                    "  Every overlay compile will fail and execution will stay in the interpreter.\n"
                    "  Query the debug server's autocompile_status (\"degraded_reason\") to see this without a "
                    "console.\n", option, value.c_str(), resolved.c_str());
    }
}

// Adds a finished run's result to the session totals.
void account_result_locked() {
    if (!s_shard_result_seen) return;
    s_shard_fail_total += s_shard_fail;
    ++s_runs_with_result;
    s_units_ok_total += s_shard_ok;
    s_units_skipped_total += s_shard_skipped;
}

}  // namespace

void overlay_autocapture_set_enabled_config(int on) { g_config.autocapture = on != 0; }

void autocompile_note_capture_path(const std::string& path) { g_config.capture_path = path; }
void autocompile_note_capture_enabled(bool on) { g_config.capture_enabled = on; }
void autocompile_note_history(bool enabled, const char* dir, const char* game_id) {
    g_config.history_enabled = enabled;
    g_config.history_dir = dir ? dir : "";
    g_config.history_game_id = game_id ? game_id : "";
}

int autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash) {
    if (!include_dir || !*include_dir || runtime_hash == 0) return 1;
    // The header staged with the toolchain (the launcher reads the same one);
    // opened without blocking, so a pipe in its place cannot stall start-up.
    const std::string header = std::string(include_dir) + "/overlay_codegen_hash.h";
    const int fd = Tamarind::platform::open_regular_file(header, nullptr);
    if (fd < 0) return 1;
    char text[1024];
    size_t got = 0;
    while (got < sizeof text - 1) {
        const ssize_t n = ::read(fd, text + got, sizeof text - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text[got] = '\0';
    static const char kKey[] = "PSX_OVERLAY_CODEGEN_HASH";
    const char* at = std::strstr(text, kKey);
    if (!at) return 1;
    const char* digits = at + sizeof kKey - 1;
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits, &end, 0);
    if (end == digits) return 1;
    // A number wider than 32 bits is another hash, even where its low bits match.
    if (v == runtime_hash) return 1;
    char reason[1400];
    std::snprintf(reason, sizeof reason,
                  "stale overlay toolchain: %s names codegen hash 0x%08lx but this runtime was built with 0x%08x, so "
                  "compiled shards would land in a cache directory the runtime never reads and every overlay would "
                  "stay interpreted. Restage overlay_toolchain/ from the framework this runtime was built against "
                  "(tamarind_cli.py rebuild, or tools/release_stage.py).",
                  include_dir, v, runtime_hash);
    set_degraded(reason);
    return 0;
}

int autocompile_toolchain_available() {
    static const int found = [] {
        for (const char* name : {"gcc", "clang", "cc"}) {
            if (!Tamarind::platform::find_program(name).empty()) return 1;
        }
        return 0;
    }();
    return found;
}

void autocompile_set_cache_paths(const char* cache_dir, const char* captures_path) {
    if (s_session_interpreted) return;
    g_config.cache_dir = cache_dir ? cache_dir : "";
    g_config.captures_path = captures_path ? captures_path : "";
    s_cache_dir = g_config.cache_dir;
    s_captures = g_config.captures_path;
}

void autocompile_configure(const std::vector<std::string>& command, const char* working_dir) {
    if (s_session_interpreted) return;
    s_ever_configured = true;
    g_config.command = command;
    g_config.working_dir = working_dir ? working_dir : "";
    const size_t length = joined_command().size();
    if (length > kAutocompileCommandMax) {
        std::fprintf(stderr,
                     "tamarind: overlay autocompile command is %zu chars, over the %zu-char limit; autocompile "
                     "DISABLED. Shorten the command (an @file for long --force-interior lists) instead of relying on "
                     "truncation.\n",
                     length, kAutocompileCommandMax);
        g_config.command.clear();
        return;
    }
    if (!g_config.command.empty()) check_command();
}

void code_provider_note_init(const char* backend, int gcc_available) {
    g_config.provider_ready = true;
    g_config.provider_backend = backend ? backend : "";
    g_config.provider_gcc = gcc_available;
}

const AutocompileConfig& autocompile_config() { return g_config; }

void autocompile_set_clock_for_test(uint64_t (*now)()) { s_clock_for_test = now; }
void autocompile_set_run_time_limit_for_test(std::chrono::milliseconds limit) {
    s_run_time_limit = limit.count() > 0 ? limit : std::chrono::milliseconds(kRunTimeLimit);
}
std::mutex& autocompile_lock_for_test() { return s_out_lock; }

void autocompile_reset_for_test() {
    autocompile_shutdown();
    s_clock_for_test = nullptr;
    s_run_time_limit = kRunTimeLimit;
    publish_discard_all();
    g_config = AutocompileConfig{};
    s_cache_dir.clear();
    s_captures.clear();
    s_session_interpreted = false;
    s_degraded.clear();
    s_ever_configured = false;
    std::lock_guard<std::mutex> lock(s_out_lock);
    s_out.clear();
    s_exit_code.store(-1);
    s_shard_result_seen = false;
    s_shard_ok = s_shard_fail = s_shard_skipped = 0;
    s_fail_class_count = s_fail_lines = s_fail_lines_unclassed = 0;
    s_more_classes_noted = false;
    s_runs = s_fails = s_rescans = s_consecutive_fails = 0;
    s_retry_not_before_ms = 0;
    s_reported_broken = false;
    s_runs_with_result = s_runs_stopped_at_quit = 0;
    s_units_ok_total = s_units_skipped_total = s_shard_fail_total = 0;
    s_publish_ready_highwater = 0;
}

AutocompileRun autocompile_run(const std::vector<std::string>& extra_args, std::chrono::milliseconds time_limit,
                               size_t output_cap) {
    AutocompileRun run;
    if (g_config.command.empty()) {
        run.what = "no compile command";
        return run;
    }
    std::vector<std::string> argv = g_config.command;
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    Tamarind::platform::ProcessOptions options;
    options.working_dir = g_config.working_dir;
    options.timeout = time_limit;
    options.output_limit = output_cap;
    const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process(argv, options);
    run.started = r.end != Tamarind::platform::ProcessEnd::failed;
    run.ok = r.succeeded();
    run.timed_out = r.end == Tamarind::platform::ProcessEnd::timed_out;
    run.output_truncated = r.output_truncated;
    run.exit_code = r.exit_code;
    run.output = r.out + r.err;
    run.what = Tamarind::platform::describe(r);
    return run;
}

// ---- the live tier ----

int autocompile_parse_result_line(const char* line, uint32_t* ok, uint32_t* failed, uint32_t* skipped) {
    line = skip_blanks(line);
    unsigned a, b, c;
    int used = 0;
    if (std::sscanf(line, "PSX_SHARD_RESULT ok=%u failed=%u skipped=%u%n", &a, &b, &c, &used) != 3 || used == 0) {
        return 0;
    }
    const char* p = line + used;
    // A count runs on into the next token only through a digit; "skipped=3x"
    // is refused like any other stray text.
    if (std::isdigit(static_cast<unsigned char>(p[-1])) && (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) {
        return 0;
    }
    while (*p) {
        if (*p == ' ' || *p == '\t' || *p == '\r') {
            ++p;
            continue;
        }
        const char* name = p;
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
        if (p == name || *p != '=') return 0;
        ++p;
        const char* digits = p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        if (p == digits || (*p && *p != ' ' && *p != '\t' && *p != '\r')) return 0;
    }
    *ok = a;
    *failed = b;
    *skipped = c;
    return 1;
}

void autocompile_read_output(const char* data, size_t size) {
    std::lock_guard<std::mutex> lock(s_out_lock);
    read_output_locked(data, size);
}

int autocompile_configured() { return !s_session_interpreted && !g_config.command.empty(); }
int autocompile_busy() { return s_state.load() != 0; }
uint32_t autocompile_failure_count() { return s_fails; }
const char* autocompile_degraded_reason() { return s_degraded.empty() ? nullptr : s_degraded.c_str(); }
int autocompile_session_interpreted_sealed() { return s_session_interpreted ? 1 : 0; }
void autocompile_note_failure() { count_failed_run(); }

namespace {

int start_compile_run();

}  // namespace

// A run that started is timed as one span from here.
int autocompile_request() {
    const uint64_t start = psx_diag_span_begin();
    const int started = start_compile_run();
    if (started) psx_diag_span_end(PSX_SPAN_COMPILE_REQUEST, start, 0);
    return started;
}

namespace {

int start_compile_run() {
    if (!autocompile_configured() || s_state.load() != 0) return 0;
    if (s_retry_not_before_ms && now_ms() < s_retry_not_before_ms) return 0;
    if (!publish_discard_all()) return 0;
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        s_prepare_count = s_prepare_fail = s_prepare_retry = s_prepare_giveup = 0;
        s_prepare_total_us = s_prepare_max_us = s_prepare_last_us = 0;
        s_parse_fail_run = s_load_fail_run = s_drops_run = 0;
        s_publish_stop = s_publish_input_done = false;
        s_child_line.clear();
        s_child_line_overflow = false;
        s_out.clear();
        s_exit_code.store(-1);
        s_shard_result_seen = false;
        s_shard_ok = s_shard_fail = s_shard_skipped = 0;
        s_pending_error.clear();
        s_after_compile_error = false;
    }
    std::string tmp_dir;
    if (!s_cache_dir.empty()) {
        tmp_dir = s_cache_dir + "/tmp";
        struct stat st;
        if (tmp_dir.size() > 516 || (::mkdir(tmp_dir.c_str(), 0700) != 0 &&
                                     (::stat(tmp_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))) {
            count_failed_run();
            return 0;
        }
    }
    std::vector<std::string> envp = child_environment(tmp_dir);
    s_kill_child.store(false);
    s_state.store(1);
    ++s_runs;
    try {
        s_prepare_thread = std::thread(prepare_thread_main);
        s_watch_thread = std::thread(watch_thread, g_config.command, std::move(envp), g_config.working_dir);
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(s_out_lock);
            s_publish_stop = true;
        }
        s_publish_cv.notify_all();
        join_threads();
        s_state.store(0);
        count_failed_run();
        return 0;
    }
    return 1;
}

}  // namespace

void autocompile_poll_main() {
    if (s_session_interpreted || !s_ever_configured) return;
    PublishItem* item = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        if (s_ready) {
            item = s_ready;
            s_ready = nullptr;
            s_publish_ready_count = 0;
            ++s_publish_commit_active;
        }
    }
    if (item) {
        const int r = overlay_loader_commit_published(item->prepared);
        delete item;
        std::lock_guard<std::mutex> lock(s_out_lock);
        if (r <= 0 && r != -2) ++s_load_fail_run;
        --s_publish_commit_active;
        ++s_rescans;
        s_publish_cv.notify_all();
    }
    if (s_state.load() != 2) return;
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        if (s_raw_head || s_ready || s_publish_preparing || s_publish_commit_active) return;
    }
    const uint64_t close_start = psx_diag_span_begin();
    join_threads();
    psx_diag_span_end(PSX_SPAN_COMPILE_CLOSE, close_start, 0);
    bool good;
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        if (!s_shard_result_seen) {
            const size_t at = s_out.rfind("PSX_SHARD_RESULT");
            if (at != std::string::npos) {
                const size_t nl = s_out.find('\n', at);
                const std::string line = s_out.substr(at, std::min<size_t>(nl == std::string::npos ? s_out.size() - at
                                                                                                    : nl - at, 255));
                uint32_t ok, failed, skipped;
                if (autocompile_parse_result_line(line.c_str(), &ok, &failed, &skipped)) {
                    s_shard_result_seen = true;
                    s_shard_ok = ok;
                    s_shard_fail = failed;
                    s_shard_skipped = skipped;
                }
            }
        }
        account_result_locked();
        good = s_shard_result_seen && s_shard_fail == 0 && s_drops_run == 0 && s_load_fail_run == 0 &&
               s_parse_fail_run == 0 && s_exit_code.load() == 0;
    }
    s_state.store(0);
    overlay_loader_rescan();
    ++s_rescans;
    if (good) {
        s_consecutive_fails = 0;
        s_retry_not_before_ms = 0;
    } else {
        count_failed_run();
    }
}

void autocompile_shutdown() {
    if (!s_ever_configured) return;
    // A run whose compiler has ended (state 2) waits only for the poll to
    // close it: its result still counts, but it was not stopped.
    const int state = s_state.load();
    const bool was_running = state != 0;
    s_kill_child.store(true);
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        s_publish_stop = true;
    }
    s_publish_cv.notify_all();
    join_threads();
    {
        std::lock_guard<std::mutex> lock(s_out_lock);
        free_queued_locked();
        if (was_running) {
            if (state == 1) ++s_runs_stopped_at_quit;
            account_result_locked();
            s_shard_result_seen = false;
        }
    }
    s_state.store(0);
}

int autocompile_session_set_interpreted(int on) {
    const bool want = on != 0;
    if (s_session_interpreted == want) return 1;
    if (s_state.load() != 0 || s_watch_thread.joinable() || s_prepare_thread.joinable()) return 0;
    if (!s_ever_configured) {
        s_session_interpreted = want;
        return 1;
    }
    std::lock_guard<std::mutex> lock(s_out_lock);
    if (s_raw_head || s_ready || s_publish_preparing || s_publish_commit_active) return 0;
    s_session_interpreted = want;
    return 1;
}

AutocompileSnapshot autocompile_snapshot(bool try_only) {
    AutocompileSnapshot s;
    s.configured = s_ever_configured;
    s.state = s_state.load();
    s.runs = s_runs;
    s.fails = s_fails;
    s.rescans = s_rescans;
    s.consecutive_fails = s_consecutive_fails;
    s.last_exit = s_exit_code.load();
    const uint64_t now = now_ms();
    s.retry_ms = s_retry_not_before_ms > now ? s_retry_not_before_ms - now : 0;
    s.runs_stopped_at_quit = s_runs_stopped_at_quit;
    if (!s_ever_configured) return s;
    std::unique_lock<std::mutex> lock(s_out_lock, std::defer_lock);
    if (try_only) {
        s.consistent = lock.try_lock();
    } else {
        lock.lock();
    }
    s.shard_ok = s_shard_ok;
    s.shard_fail = s_shard_fail;
    s.shard_skipped = s_shard_skipped;
    s.shard_result_seen = s_shard_result_seen;
    s.shard_fail_total = s_shard_fail_total;
    s.runs_with_result = s_runs_with_result;
    s.units_ok_total = s_units_ok_total;
    s.units_skipped_total = s_units_skipped_total;
    s.publish_ready = s_publish_ready_count;
    s.publish_ready_highwater = s_publish_ready_highwater;
    s.publish_preparing = s_publish_preparing;
    s.prepare_count = s_prepare_count;
    s.prepare_fail = s_prepare_fail;
    s.prepare_retry = s_prepare_retry;
    s.prepare_giveup = s_prepare_giveup;
    s.prepare_total_us = s_prepare_total_us;
    s.prepare_max_us = s_prepare_max_us;
    s.prepare_last_us = s_prepare_last_us;
    s.fail_lines = s_fail_lines;
    s.fail_lines_unclassed = s_fail_lines_unclassed;
    s.fail_class_count = s_fail_class_count;
    std::memcpy(s.fail_class, s_fail_class, sizeof s_fail_class);
    // A torn read (lock busy) still never reads past the buffers.
    if (s.consistent) s.output = s_out;
    return s;
}
