#include "runtime/core/fatal.h"

#include "platform/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

constexpr int kMaxFlushHooks = 16;
PsxFatalFlushFn g_flush_hooks[kMaxFlushHooks];
int g_flush_hook_count = 0;
bool g_halted = false;
PsxFatalExitFn g_exit_fn = nullptr;
PsxFatalReportHooks g_report{};

char g_reason_text[1024];
std::atomic<const char*> g_reason{nullptr};
std::atomic<int> g_reason_claim{0};

[[noreturn]] void finish(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_exit_fn) {
        g_exit_fn(status);
    }
    _exit(status);
}

}  // namespace

/* Written beside the old report and renamed over it: a link at the name is
 * replaced rather than written through, and a pipe there cannot hold the
 * fatal stop waiting for a reader. */
extern "C" int psx_crash_txt_write(const char* text) {
    const std::string_view parts[] = {text ? text : "", "\n"};
    return Tamarind::platform::atomic_replace_file("psx_crash.txt", parts, nullptr, 0644) ? 0 : -1;
}

extern "C" int psx_fatal_register_flush(PsxFatalFlushFn fn) {
    if (!fn || g_flush_hook_count >= kMaxFlushHooks) return 0;
    for (int i = 0; i < g_flush_hook_count; ++i) {
        if (g_flush_hooks[i] == fn) return 1;
    }
    g_flush_hooks[g_flush_hook_count++] = fn;
    return 1;
}

extern "C" const char* psx_fatal_reason(void) { return g_reason.load(); }

extern "C" int psx_fatal_reason_claim(const char* reason) {
    int expected = 0;
    if (!g_reason_claim.compare_exchange_strong(expected, 1)) return 0;
    const char* text = reason ? reason : "(fatal)";
    size_t n = 0;
    while (text[n] && n + 1 < sizeof g_reason_text) {
        g_reason_text[n] = text[n];
        ++n;
    }
    g_reason_text[n] = '\0';
    g_reason.store(g_reason_text);
    return 1;
}

extern "C" void psx_fatal_set_report_hooks(const PsxFatalReportHooks* hooks) {
    g_report = hooks ? *hooks : PsxFatalReportHooks{};
}

// The first call records the reason, flushes the memory cards and the other
// hooks, writes the run report and the fatal freeze dump. With the debug
// server listening the process then stays alive for post-mortem queries;
// otherwise it ends with status 1 (the report is written, so no exit
// handler runs again).
extern "C" void psx_fatal_halt(const char* text) {
    if (g_halted) finish(1);
    g_halted = true;
    psx_fatal_reason_claim(text ? text : "(fatal)");
    const char* reason = psx_fatal_reason();
    for (int i = 0; i < g_flush_hook_count; ++i) {
        g_flush_hooks[i]();
    }
    if (g_report.write_report) g_report.write_report(reason);
    if (g_report.fatal_dump) g_report.fatal_dump(reason);
    unsigned port = 0;
    const bool listening = g_report.server_listening && g_report.server_listening(&port);
    if (!listening || g_exit_fn || !g_report.server_poll) {
        std::fprintf(stderr, "FATAL: %s\n", reason);
        finish(1);
    }
    std::fprintf(stderr,
                 "FATAL: %s \xE2\x80\x94 emulation halted; TCP debug server stays live on port %u for post-mortem "
                 "ring queries.\n",
                 reason, port);
    std::fflush(stderr);
    for (;;) {
        g_report.server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

extern "C" void psx_fatal_set_exit_for_test(PsxFatalExitFn fn) { g_exit_fn = fn; }

extern "C" void psx_fatal_reset_for_test(void) {
    g_flush_hook_count = 0;
    g_halted = false;
    g_reason.store(nullptr);
    g_reason_claim.store(0);
}
