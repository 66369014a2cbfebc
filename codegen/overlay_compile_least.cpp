// Smallest working form of the overlay capture and live compile settings:
// every setting is stored as given and the compile command can be run once
// on request; the capture itself and the background compile queue belong to
// native code production proper.
#include "codegen/overlay_compile.h"

#include "platform/process.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

AutocompileConfig g_config;

constexpr size_t kCapturePathLimit = 768;

}  // namespace

int overlay_capture_set_path(const char* path) {
    const size_t n = path ? std::strlen(path) : 0;
    if (n >= kCapturePathLimit) {
        std::printf("tamarind: overlay capture path is too long (%zu bytes)\n", n);
        return 0;
    }
    g_config.capture_path = n ? path : "overlay_captures.json";
    return 1;
}

void overlay_capture_set_enabled(int on) { g_config.capture_enabled = on != 0; }

void overlay_capture_configure_history(int enabled, const char* dir, const char* game_id) {
    g_config.history_enabled = enabled != 0;
    g_config.history_dir = dir ? dir : "";
    g_config.history_game_id = game_id ? game_id : "";
}

void overlay_autocapture_set_enabled(int on) { g_config.autocapture = on != 0; }

int autocompile_check_toolchain_hash(const char* include_dir, uint32_t runtime_hash) {
    std::ifstream in(std::string(include_dir ? include_dir : "") + "/tamarind_codegen_hash.h");
    std::string line;
    const char* key = "#define TAMARIND_CODEGEN_HASH";
    while (in && std::getline(in, line)) {
        if (line.compare(0, std::strlen(key), key) != 0) continue;
        const unsigned long v = std::strtoul(line.c_str() + std::strlen(key), nullptr, 0);
        if (static_cast<uint32_t>(v) != runtime_hash) {
            g_config.degraded = true;
            return 0;
        }
        return 1;
    }
    return 1;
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
    g_config.cache_dir = cache_dir ? cache_dir : "";
    g_config.captures_path = captures_path ? captures_path : "";
}

void autocompile_configure(const std::vector<std::string>& command, const char* working_dir) {
    g_config.command = command;
    g_config.working_dir = working_dir ? working_dir : "";
}

void code_provider_init(const char* backend, int gcc_available) {
    g_config.provider_ready = true;
    g_config.provider_backend = backend ? backend : "";
    g_config.provider_gcc = gcc_available;
}

const AutocompileConfig& autocompile_config() { return g_config; }
void autocompile_reset_for_test() { g_config = AutocompileConfig{}; }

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
