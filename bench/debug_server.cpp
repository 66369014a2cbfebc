// The debug server's answer time and what the samplers cost the guest.
//
// BM_PingRoundTrip: connect, send the quoted ping, read until close (the I/O
// thread answers it). BM_CommandRoundTrip: the same for "frame", which goes
// through an emulation thread that polls without pause. Both report round
// trips per second and the 99th percentile in microseconds.
//
// BM_GuestMips/samplers_on:0 and :1: the interpreter's compute mix alone,
// then with the host thread sampler (1,000 interruptions a second) and the
// freeze heartbeat (10 ticks a second) watching the bench thread. The
// samplers cannot be stopped once started, so compare the two in separate
// processes: --benchmark_filter='BM_GuestMips/samplers_on:0/' and ':1/'.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "debug/debug_server.h"
#include "debug/freeze_heartbeat.h"
#include "debug/host_sampler.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "tests/runtime/interp/guest_program.h"

namespace {

using namespace Tamarind::platform;
using Clock = std::chrono::steady_clock;

uint16_t server_port() {
    static uint16_t port = 0;
    if (!port) {
        port = tcp_free_loopback_port();
        debug_server_init(port);
    }
    return port;
}

void round_trips(benchmark::State& state, const std::string& line) {
    const uint16_t port = server_port();
    std::atomic<bool> polling{true};
    std::thread emulation([&] {
        while (polling.load()) {
            debug_server_poll();
            std::this_thread::yield();
        }
    });
    std::vector<double> micros;
    char buf[4096];
    for (auto _ : state) {
        const auto t0 = Clock::now();
        SocketHandle s = tcp_connect_loopback(port, 5000);
        if (s == kInvalidSocket) {
            state.SkipWithError("no connection");
            break;
        }
        socket_send_all(s, line.data(), line.size(), 65536, 2000, 2000, nullptr, nullptr);
        while (socket_receive(s, buf, sizeof buf) > 0) {
        }
        socket_close(s);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    polling.store(false);
    emulation.join();
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["p50_us"] = micros[micros.size() / 2];
}

void BM_PingRoundTrip(benchmark::State& state) { round_trips(state, "{\"cmd\":\"ping\"}\n"); }
BENCHMARK(BM_PingRoundTrip)->MinTime(2.0)->UseRealTime();

void BM_CommandRoundTrip(benchmark::State& state) { round_trips(state, "{\"cmd\":\"frame\",\"id\":1}\n"); }
BENCHMARK(BM_CommandRoundTrip)->MinTime(2.0)->UseRealTime();

const Tamarind::test::GuestImage* mix_image() {
    static Tamarind::test::GuestImage img;
    static int state = -1;
    if (state < 0) {
        state = 0;
        char dir[] = "/tmp/bench_debug_XXXXXX";
        if (mkdtemp(dir)) {
            std::filesystem::path elf = std::filesystem::path(dir) / "bench_mix";
            ProcessOptions show;
            show.stdout_to = show.stderr_to = ProcessOutput::inherit;
            if (run_process(Tamarind::test::program_build_command("bench_mix", elf), show).succeeded() &&
                Tamarind::test::load_elf(elf, &img)) {
                state = 1;
            }
            std::filesystem::remove_all(dir);
        }
    }
    return state == 1 ? &img : nullptr;
}

void BM_GuestMips(benchmark::State& state) {
    const Tamarind::test::GuestImage* img = mix_image();
    if (!img) {
        state.SkipWithError("the mipsel cross compiler is missing or failed");
        return;
    }
    if (state.range(0)) {
        // The samplers watch the thread that runs the guest, as they watch
        // the emulation thread in the game.
        host_sampler_start();
        freeze_heartbeat_start("bench");
    }
    uint64_t insns = 0;
    const uint64_t samples_before = host_sampler_seq();
    for (auto _ : state) {
        Tamarind::test::InterpMachine m;
        m.load(*img);
        auto r = m.run(*img, 100'000'000);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        insns += r.instructions;
    }
    state.counters["guest_MIPS"] = benchmark::Counter(static_cast<double>(insns) / 1e6, benchmark::Counter::kIsRate);
    state.counters["samples"] = static_cast<double>(host_sampler_seq() - samples_before);
}
BENCHMARK(BM_GuestMips)->ArgName("samplers_on")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
