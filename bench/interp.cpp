// Guest MIPS of the interpreter on a compiled compute mix (CRC, sort, sieve).
// The program is built with the cross compiler when the benchmark starts;
// without it the benchmark reports an error and does nothing.
//
// Then the real run loop over untranslated RAM code: the dispatcher, the
// dynamic layer and the interpreter as they run code that has no
// translation, on the machine's own devices. A two-instruction spin that
// waits for the vertical blank (one iteration: one guest frame, ended by the
// interrupt handler), and a loop of about three hundred instructions with
// loads, stores and calls, each placed in the game's text (where homebrew
// runs: clean pages, every transfer a dispatch) and above it (where the game
// loads its overlays: pages the dynamic layer owns). Each reports guest MIPS,
// its ratio to the mix's figure and guest time against real time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "dispatch_machine.h"
#include "platform/process.h"
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"
#include "tests/runtime/interp/guest_program.h"
#include "tests/runtime/interp/mips_asm.h"

namespace {

using namespace Tamarind::test;

const GuestImage* mix_image() {
    static GuestImage img;
    static int state = -1;  // -1 not tried, 0 failed, 1 ready
    if (state < 0) {
        state = 0;
        char dir[] = "/tmp/bench_interp_XXXXXX";
        if (mkdtemp(dir)) {
            std::filesystem::path elf = std::filesystem::path(dir) / "bench_mix";
            // The compiler's complaints, if any, go to the console as they are.
            Tamarind::platform::ProcessOptions show;
            show.stdout_to = show.stderr_to = Tamarind::platform::ProcessOutput::inherit;
            const auto built = Tamarind::platform::run_process(program_build_command("bench_mix", elf), show);
            if (built.succeeded() && load_elf(elf, &img)) state = 1;
            std::filesystem::remove_all(dir);
        }
    }
    return state == 1 ? &img : nullptr;
}

// One run of the mix: instructions the driver stepped (a branch and its
// delay slot count once) and every guest instruction executed.
struct MixRun {
    uint64_t stepped = 0, all = 0;
    std::string error;
};

MixRun run_mix(const GuestImage& img) {
    // The machine as a run's start leaves it.
    static const bool reset = [] {
        psx_runtime_reset_all();
        return true;
    }();
    (void)reset;
    InterpMachine m;
    m.load(img);
    const uint64_t all_before = g_dirty_ram_insns_run;
    auto r = m.run(img, 100'000'000);
    return {r.instructions, g_dirty_ram_insns_run - all_before, r.error};
}

void BM_InterpreterMix(benchmark::State& state) {
    const GuestImage* img = mix_image();
    if (!img) {
        state.SkipWithError("the mipsel cross compiler is missing or failed");
        return;
    }
    uint64_t insns = 0, all = 0;
    for (auto _ : state) {
        const MixRun r = run_mix(*img);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        insns += r.stepped;
        all += r.all;
    }
    state.counters["guest_MIPS"] =
        benchmark::Counter(static_cast<double>(insns) / 1e6, benchmark::Counter::kIsRate);
    state.counters["guest_MIPS_all"] =
        benchmark::Counter(static_cast<double>(all) / 1e6, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(insns));
}
BENCHMARK(BM_InterpreterMix)->Unit(benchmark::kMillisecond);

// The mix's every-instruction rate, measured once in this process for the
// run-loop ratios (0 without the cross compiler).
double mix_mips_all() {
    static double mips = -1.0;
    if (mips >= 0.0) return mips;
    mips = 0.0;
    const GuestImage* img = mix_image();
    if (!img) return mips;
    uint64_t all = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) all += run_mix(*img).all;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    mips = static_cast<double>(all) / 1e6 / seconds;
    return mips;
}

// ---- The run loop over untranslated RAM code ----

namespace m = Tamarind::test::mips;

constexpr uint32_t kReturn = 0xBFC00300u, kHandler = bench::kVectorHandler;
constexpr uint32_t kInText = 0x80020000u, kAboveText = 0x800C0000u, kData = 0x80100000u;
constexpr uint32_t kPasses = 256;

// The vertical-blank handler: acknowledges I_STAT and resumes the guest at
// the run loop's return point, so that one dispatch waits one frame.
void frame_handler(CPUState* ctx) {
    bench::handler_acknowledge(ctx);
    bench::handler_return_from_exception(ctx);
    ctx->cop0[PSX_COP0_EPC] = kReturn;
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, kReturn);
    ctx->pc = kReturn;
    psx_cyc_bb_defer_end();
}

const PsxBiosDispatchEntry kRows[] = {{kHandler & 0x1FFFFFFFu, 0, frame_handler}};

struct RunMachine : bench::DispatchMachine<kRows, 1> {
    using DispatchMachine::DispatchMachine;
    void load(uint32_t at, const std::vector<uint32_t>& words) {
        for (uint32_t w : words) {
            psx_host_write_word(at, w);
            at += 4;
        }
    }
    void dispatch(uint32_t entry) {
        ctx.gpr[PSX_REG_RA] = kReturn;
        psx_dispatch_run(&kDispatcher, &ctx, entry, kReturn);
    }
};

// b . ; nop
std::vector<uint32_t> spin_code() { return {m::beq(0, 0, -1), m::NOP}; }

// A loop of eight groups of loads, ALU work, stores, a forward branch and a
// call to a leaf function, kPasses times, then back to the caller (s0).
std::vector<uint32_t> mixed_code(uint32_t at) {
    enum : uint32_t { T0 = 8, T1, T2, T3, T4, T5, T6, T7, S0 = 16, S1, S2, A0 = 4, A1, V0 = 2, V1, RA = 31 };
    std::vector<uint32_t> c;
    c.push_back(m::addu(S0, RA, 0));
    c.push_back(m::lui(S1, kData >> 16));
    c.push_back(m::ori(S2, 0, kPasses));
    const size_t loop = c.size();
    std::vector<size_t> calls;
    for (uint32_t g = 0; g < 8; ++g) {
        const int32_t o = static_cast<int32_t>(g * 32u);
        c.push_back(m::lw(T0, o, S1));
        c.push_back(m::lw(T1, o + 4, S1));
        c.push_back(m::addu(T2, T0, S2));
        c.push_back(m::r_type(0, T2, T3, 3, 0x00));   // sll t3, t2, 3
        c.push_back(m::r_type(T3, T1, T4, 0, 0x26));  // xor t4, t3, t1
        c.push_back(m::i_type(0x0C, T4, T5, 0xFF));   // andi t5, t4, 0xFF
        c.push_back(m::sw(T4, o + 8, S1));
        c.push_back(m::i_type(0x28, S1, T5, static_cast<uint32_t>(o + 12)));  // sb t5
        c.push_back(m::lh(T6, o + 16, S1));
        c.push_back(m::r_type(T6, T0, T7, 0, 0x25));  // or t7, t6, t0
        c.push_back(m::r_type(T7, T2, T1, 0, 0x2B));  // sltu t1, t7, t2
        c.push_back(m::beq(T1, 0, 2));
        c.push_back(m::addu(T7, T7, T1));
        c.push_back(m::addiu(T7, T7, 1));
        c.push_back(m::sw(T7, o + 20, S1));
        c.push_back(m::addu(A0, T7, 0));
        c.push_back(m::addu(A1, T3, 0));
        calls.push_back(c.size());
        c.push_back(0);  // jal leaf
        c.push_back(m::NOP);
        c.push_back(m::addu(T0, V0, V1));
        c.push_back(m::sw(T0, o + 24, S1));
        c.push_back(m::lb(T2, o + 12, S1));
        c.push_back(m::addu(T3, T2, T0));
        c.push_back(m::r_type(0, T3, T4, 2, 0x02));  // srl t4, t3, 2
        c.push_back(m::sw(T4, o + 28, S1));
        for (int k = 0; k < 12; ++k) c.push_back(m::addiu(T5 + (k & 1), T5 + (k & 1), k));
    }
    c.push_back(m::addiu(S2, S2, -1));
    c.push_back(m::i_type(0x05, S2, 0, static_cast<uint32_t>(static_cast<int32_t>(loop) - static_cast<int32_t>(c.size()) - 1)));  // bne s2, zero, loop
    c.push_back(m::NOP);
    c.push_back(m::jr(S0));
    c.push_back(m::NOP);
    const uint32_t leaf = at + 4u * static_cast<uint32_t>(c.size());
    c.push_back(m::addu(V0, A0, A1));
    c.push_back(m::jr(RA));
    c.push_back(m::r_type(0, V0, V1, 2, 0x00));  // sll v1, v0, 2 (in the delay slot)
    for (size_t i : calls) c[i] = m::jal(leaf);
    return c;
}

void report(benchmark::State& state, uint64_t instructions, uint64_t cycles) {
    const double mips = static_cast<double>(instructions) / 1e6;
    state.counters["guest_MIPS_all"] = benchmark::Counter(mips, benchmark::Counter::kIsRate);
    const double mix = mix_mips_all();
    if (mix > 0.0) state.counters["of_mix"] = benchmark::Counter(mips / mix, benchmark::Counter::kIsRate);
    // Guest time against the console's 33.8688 MHz clock.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(cycles) / 33868800.0, benchmark::Counter::kIsRate);
}

void BM_RunLoopSpin(benchmark::State& state) {
    mix_mips_all();
    const uint32_t at = state.range(0) ? kAboveText : kInText;
    RunMachine machine(1u);  // the vertical blank only
    machine.load(at, spin_code());
    const uint64_t insns = g_dirty_ram_insns_run, cycles = psx_cycle_count, blocks = g_dirty_ram_blocks_run;
    for (auto _ : state) machine.dispatch(at);
    report(state, g_dirty_ram_insns_run - insns, psx_cycle_count - cycles);
    // The run's guest instruction total, for host instruction counts per
    // guest instruction under an instruction-counting profiler.
    state.counters["guest_insns"] = static_cast<double>(g_dirty_ram_insns_run - insns);
    state.counters["dispatches_per_s"] =
        benchmark::Counter(static_cast<double>(g_dirty_ram_blocks_run - blocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunLoopSpin)->ArgName("above_text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RunLoopMixed(benchmark::State& state) {
    mix_mips_all();
    const uint32_t at = state.range(0) ? kAboveText : kInText;
    RunMachine machine(0u);
    machine.load(at, mixed_code(at));
    const uint64_t insns = g_dirty_ram_insns_run, cycles = psx_cycle_count;
    for (auto _ : state) machine.dispatch(at);
    report(state, g_dirty_ram_insns_run - insns, psx_cycle_count - cycles);
}
BENCHMARK(BM_RunLoopMixed)->ArgName("above_text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
