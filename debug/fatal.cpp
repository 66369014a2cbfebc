#include "debug/psx_fatal.h"

#include "debug/crash_trace.h"
#include "debug/debug_server.h"
#include "debug/freeze_heartbeat.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kMaxFlushHooks = 16;
PsxFatalFlushFn g_flush_hooks[kMaxFlushHooks];
int g_flush_hook_count = 0;
bool g_halted = false;
PsxFatalExitFn g_exit_fn = nullptr;

[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_exit_fn) {
        g_exit_fn(status);
    }
    _exit(status);
}

}  // namespace

extern "C" int psx_crash_txt_write(const char* text) {
    FILE* f = std::fopen("psx_crash.txt", "wb");
    if (!f) return -1;
    std::fprintf(f, "%s\n", text ? text : "");
    return std::fclose(f) == 0 ? 0 : -1;
}

extern "C" int psx_fatal_register_flush(PsxFatalFlushFn fn) {
    if (!fn || g_flush_hook_count >= kMaxFlushHooks) return 0;
    for (int i = 0; i < g_flush_hook_count; ++i) {
        if (g_flush_hooks[i] == fn) return 1;
    }
    g_flush_hooks[g_flush_hook_count++] = fn;
    return 1;
}

// The first call records the reason, flushes the memory cards and the other
// hooks, writes the run report and the fatal freeze dump. With the debug
// server listening the process then stays alive for post-mortem queries;
// otherwise it ends with status 1 (the report is written, so no exit
// handler runs again).
extern "C" void psx_fatal_halt(const char* text) {
    if (g_halted) finish(1);
    g_halted = true;
    const char* reason = text ? text : "(fatal)";
    psx_fatal_reason_claim(reason);
    reason = psx_fatal_reason();
    for (int i = 0; i < g_flush_hook_count; ++i) {
        g_flush_hooks[i]();
    }
    psx_crash_trace_dump(reason, nullptr);
    freeze_heartbeat_fatal_dump(reason);
    int listening = 0;
    unsigned port = 0;
    debug_server_get_status(&listening, &port, nullptr);
    if (!listening || g_exit_fn) {
        std::fprintf(stderr, "FATAL: %s\n", reason);
        finish(1);
    }
    std::fprintf(stderr,
                 "FATAL: %s \xE2\x80\x94 emulation halted; TCP debug server stays live on port %u for post-mortem "
                 "ring queries.\n",
                 reason, port);
    std::fflush(stderr);
    for (;;) {
        debug_server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

extern "C" void psx_fatal_set_exit_for_test(PsxFatalExitFn fn) { g_exit_fn = fn; }

extern "C" void psx_fatal_reset_for_test(void) {
    g_flush_hook_count = 0;
    g_halted = false;
    psx_crash_trace_reset_for_test();
}
