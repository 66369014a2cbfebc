#include "debug/psx_fatal.h"

#include "debug/crash_trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMaxFlushHooks = 16;
PsxFatalFlushFn g_flush_hooks[kMaxFlushHooks];
int g_flush_hook_count = 0;
std::string g_fatal_reason;
bool g_fatal_recorded = false;
bool g_fatal_in_progress = false;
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

extern "C" const char* psx_fatal_reason(void) {
    return g_fatal_recorded ? g_fatal_reason.c_str() : nullptr;
}

extern "C" void psx_fatal_halt(const char* text) {
    if (g_fatal_in_progress) {
        finish(1);
    }
    g_fatal_in_progress = true;
    if (!g_fatal_recorded) {
        g_fatal_reason = text ? text : "(fatal)";
        g_fatal_recorded = true;
    }
    std::fprintf(stderr, "FATAL: %s\n", g_fatal_reason.c_str());
    for (int i = 0; i < g_flush_hook_count; ++i) {
        g_flush_hooks[i]();
    }
    psx_crash_trace_dump(g_fatal_reason.c_str(), nullptr);
    finish(1);
}

extern "C" void psx_fatal_set_exit_for_test(PsxFatalExitFn fn) { g_exit_fn = fn; }

extern "C" void psx_fatal_reset_for_test(void) {
    g_flush_hook_count = 0;
    g_fatal_reason.clear();
    g_fatal_recorded = false;
    g_fatal_in_progress = false;
}
