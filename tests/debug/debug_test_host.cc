// A stand-in emulation for the debug server's whole-process tests: it
// installs the exit and crash handlers, starts the server, and runs an
// "emulation thread" loop that polls the server and advances the frame
// counter, until its mode makes it block, wedge, crash or exit.
//
//   debug_test_host PORT MODE [MS]
//   serve  MS   run (poll every millisecond) for MS milliseconds, then exit 0
//   block  MS   serve 300 ms, then stop polling (the emulation thread is
//               stuck) until a "release" file appears or MS pass, then serve
//               MS more (a "quit" request ends it sooner)
//   segv / abort / exit   serve 300 ms, then crash or exit normally
//   term / hup / int   serve 300 ms, then send itself SIGTERM, SIGHUP or
//               SIGINT and wait for it
//   wedge  MS   start the freeze heartbeat, then spin without frames until
//               a "release" file appears or MS pass
//   fatal       serve 300 ms, then halt fatally (the server stays up)
//   fast   MS   poll without pausing for MS milliseconds (request floods)
#include "debug/crash_trace.h"
#include "debug/debug_hooks.h"
#include "debug/debug_server.h"
#include "debug/frame_history.h"
#include "debug/freeze_heartbeat.h"
#include "runtime/core/fatal.h"
#include "runtime/dispatch/debug_observers.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/present/gl_presentation.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

CPUState g_cpu;
volatile uint32_t g_sink = 0;

using Clock = std::chrono::steady_clock;

void serve_for(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    int ticks = 0;
    while (Clock::now() < end) {
        debug_server_poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (++ticks % 16 == 0) debug_server_record_frame();  // the next frame, into the history
    }
}

// The emulation thread stuck in guest code: the frame counter stands still.
__attribute__((noinline)) void test_wedged_emulation_loop(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (unsigned n = 1; Clock::now() < end; ++n) {
        for (int i = 0; i < 100000; ++i) g_sink = g_sink * 1664525u + 1013904223u;
        if (n % 64 == 0 && access("release", F_OK) == 0) break;
    }
}

__attribute__((noinline)) void crash_by_null_write() {
    volatile int* volatile p = nullptr;  // opaque to the compiler, so the store really faults
    *p = 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc < 3) {
        std::fprintf(stderr, "usage: debug_test_host PORT MODE [MS]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string mode = argv[2];
    const int ms = argc > 3 ? std::atoi(argv[3]) : 2000;
    psx_crash_trace_install_handlers();
    debug_install_runtime_hooks();
    g_cpu.pc = 0x80010000u;
    g_cpu.gpr[31] = 0x80012340u;
    debug_server_set_cpu(&g_cpu);
    debug_server_request(1);
    debug_server_apply_request(port);
    std::printf("host: started mode=%s\n", mode.c_str());
    std::fflush(stdout);
    if (mode == "serve") {
        serve_for(ms);
    } else if (mode == "block") {
        serve_for(300);
        // Stuck until the test lets go (a "release" file in the working
        // folder) or MS pass; "blocked" tells the test the block began.
        std::fclose(std::fopen("blocked", "w"));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (std::FILE* f = std::fopen("release", "r")) {
                std::fclose(f);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        serve_for(ms);
    } else if (mode == "segv") {
        serve_for(300);
        crash_by_null_write();
    } else if (mode == "abort") {
        serve_for(300);
        std::abort();
    } else if (mode == "exit") {
        serve_for(300);
        psx_crash_trace_set_exit_origin("test_exit");
    } else if (mode == "term" || mode == "hup" || mode == "int") {
        serve_for(300);
        kill(getpid(), mode == "term" ? SIGTERM : mode == "hup" ? SIGHUP : SIGINT);
        serve_for(ms);
    } else if (mode == "wedge") {
        // The dump's stack sample is what the test reads: on a loaded
        // machine the main thread may answer late, never not at all.
        freeze_heartbeat_set_stack_sample_ms_for_test(20000);
        freeze_heartbeat_start("psx-runtime");
        serve_for(300);
        test_wedged_emulation_loop(ms);
    } else if (mode == "fast") {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            debug_server_poll();
            std::this_thread::yield();
        }
    } else if (mode == "fatal") {
        serve_for(300);
        // A thread switch and an exception return reported the way the
        // runtime reports them; the fatal dump's traces stay empty.
        g_psx_exec_diag.thread_event(8, &g_cpu, 0x800E0000u, 0x800E00C0u, 0x80010040u);
        g_psx_exec_diag.restore_event(1, 0x80010080u, 2);
        // Two slow presents noted by the host frame, after which it gave up
        // on the driver's vsync.
        psx_present_note_slow();
        psx_present_note_slow();
        psx_present_disable_vsync();
        psx_fatal_halt("test fatal stop");
    }
    debug_server_shutdown();
    return 0;
}
