// The switches of the debug server and diagnostics, taken from the program's
// switches record at first use.
#pragma once

#include <optional>
#include <string>

struct DebugSwitches {
    std::optional<std::string> debug_server;        // PSX_DEBUG_SERVER
    std::optional<std::string> initial_pad_type;    // PSX_DEBUG_INITIAL_PAD_TYPE
    std::optional<std::string> record_frame;        // PSX_RECORD_FRAME
    std::optional<std::string> read_watch;          // PSX_READ_WATCH
    std::optional<std::string> nd_intro_probe;      // PSX_ND_INTRO_PROBE
    std::optional<std::string> pc_probe;            // PSX_PC_PROBE
    std::optional<std::string> cyc_watch;           // PSX_CYC_WATCH
    std::optional<std::string> cyc_watch_n;         // PSX_CYC_WATCH_N
    std::optional<std::string> fn_filter;           // PSX_FN_FILTER
    std::optional<std::string> wtrace_boot_ranges;  // PSX_WTRACE_BOOT_RANGES
    std::optional<std::string> dump_at_frame;       // PSX_DUMP_AT_FRAME
    std::optional<std::string> parity_trace;        // PSX_PARITY_TRACE
    std::optional<std::string> parity_tcb;          // PSX_PARITY_TCB
    std::optional<std::string> parity_trigger;      // PSX_PARITY_TRIGGER
    std::optional<std::string> parity_watch;        // PSX_PARITY_WATCH
    std::optional<std::string> devtrace;            // PSX_DEVTRACE
    std::optional<std::string> display_ring;        // PSX_DISPLAY_RING
    std::optional<std::string> fmv_quiet;           // PSX_DEBUG_FMV_QUIET
    std::optional<std::string> debug_dir;           // PSX_DEBUG_DIR: folder of files named by commands
};

// The switches as read at first use.
const DebugSwitches& debug_switches();
// Tests change the switches record and read it again.
void debug_switches_reload_for_test();
