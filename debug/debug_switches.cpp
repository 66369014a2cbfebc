#include "debug/debug_switches.h"

#include "runtime/core/switches.h"

namespace {

std::optional<std::string> sw(PsxSwitchId id) {
    if (const char* v = psx_switch(id)) return std::string(v);
    return std::nullopt;
}

DebugSwitches read_all() {
    DebugSwitches s;
    s.debug_server = sw(PSX_SW_DEBUG_SERVER);
    s.initial_pad_type = sw(PSX_SW_DEBUG_INITIAL_PAD_TYPE);
    s.record_frame = sw(PSX_SW_RECORD_FRAME);
    s.read_watch = sw(PSX_SW_READ_WATCH);
    s.nd_intro_probe = sw(PSX_SW_ND_INTRO_PROBE);
    s.pc_probe = sw(PSX_SW_PC_PROBE);
    s.cyc_watch = sw(PSX_SW_CYC_WATCH);
    s.cyc_watch_n = sw(PSX_SW_CYC_WATCH_N);
    s.fn_filter = sw(PSX_SW_FN_FILTER);
    s.wtrace_boot_ranges = sw(PSX_SW_WTRACE_BOOT_RANGES);
    s.dump_at_frame = sw(PSX_SW_DUMP_AT_FRAME);
    s.parity_trace = sw(PSX_SW_PARITY_TRACE);
    s.parity_tcb = sw(PSX_SW_PARITY_TCB);
    s.parity_trigger = sw(PSX_SW_PARITY_TRIGGER);
    s.parity_watch = sw(PSX_SW_PARITY_WATCH);
    s.devtrace = sw(PSX_SW_DEVTRACE);
    s.display_ring = sw(PSX_SW_DISPLAY_RING);
    s.fmv_quiet = sw(PSX_SW_DEBUG_FMV_QUIET);
    s.debug_dir = sw(PSX_SW_DEBUG_DIR);
    return s;
}

DebugSwitches& storage() {
    static DebugSwitches s = read_all();
    return s;
}

}  // namespace

const DebugSwitches& debug_switches() { return storage(); }

void debug_switches_reload_for_test() { storage() = read_all(); }
