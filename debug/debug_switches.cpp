#include "debug/debug_switches.h"

#include <cstdlib>

namespace {

std::optional<std::string> env(const char* name) {
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

DebugSwitches read_all() {
    DebugSwitches s;
    s.debug_server = env("PSX_DEBUG_SERVER");
    s.initial_pad_type = env("PSX_DEBUG_INITIAL_PAD_TYPE");
    s.record_frame = env("PSX_RECORD_FRAME");
    s.read_watch = env("PSX_READ_WATCH");
    s.nd_intro_probe = env("PSX_ND_INTRO_PROBE");
    s.pc_probe = env("PSX_PC_PROBE");
    s.cyc_watch = env("PSX_CYC_WATCH");
    s.cyc_watch_n = env("PSX_CYC_WATCH_N");
    s.fntrace_arm = env("PSX_FNTRACE_ARM");
    s.fn_filter = env("PSX_FN_FILTER");
    s.wtrace_boot_ranges = env("PSX_WTRACE_BOOT_RANGES");
    s.dump_at_frame = env("PSX_DUMP_AT_FRAME");
    s.parity_trace = env("PSX_PARITY_TRACE");
    s.devtrace = env("PSX_DEVTRACE");
    s.fmv_quiet = env("PSX_DEBUG_FMV_QUIET");
    s.debug_dir = env("PSX_DEBUG_DIR");
    return s;
}

DebugSwitches& storage() {
    static DebugSwitches s = read_all();
    return s;
}

}  // namespace

const DebugSwitches& debug_switches() { return storage(); }

void debug_switches_reload_for_test() { storage() = read_all(); }
