// The interpreter's straight-line runs: each program runs as it does one
// instruction at a time (same results, guest time, load pipeline, memory,
// access counts and executed-code marks), stores taken inline leave what the
// bus's store leaves, each stop condition hands back the instruction it
// names, the one-cycle steps open their batch as the batching charge does,
// and the plain interrupt checks at the interpreter's transfers, taken
// inline while nothing can be due, count as the full checks would.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/process.h"
#include "psx_cycle_charge.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/icache.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/runtime_reset.h"
#include "support/temp_dir.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"

extern "C" {
extern const PsxGameTables k_test_game_tables;
}

namespace Tamarind::test {
namespace {

// Everything a run leaves that the timing model, the load pipeline, the
// bus and code validity account for.
struct Outcome {
    InterpMachine::Result result;
    std::array<uint32_t, 32> gpr{}, cop0{};
    uint32_t hi = 0, lo = 0;
    uint64_t cycles = 0;
    uint32_t batch = 0, batch_limit = 0;
    std::array<uint8_t, 33> load_absorb{};
    std::array<uint32_t, 4> load_state{};
    std::vector<uint8_t> ram_bytes, executed;
    std::vector<uint32_t> icache;
    PsxMemoryWidthStats widths{};
    uint64_t stores = 0;
    std::array<uint64_t, 3> fast_loads{};
    std::array<uint32_t, 64> dirty{};
};

enum class Road { runs, one_at_a_time, runs_stores_through_the_bus };

// Callbacks that are not the bus's own, so that each store goes the bus's
// whole way.
void bus_word(uint32_t a, uint32_t v) { psx_write_word(a, v); }
void bus_half(uint32_t a, uint32_t v) { psx_write_half(a, v); }
void bus_byte(uint32_t a, uint32_t v) { psx_write_byte(a, v); }

Outcome run_program(const GuestImage& img, Road road) {
    psx_runtime_reset_all();
    InterpMachine m;
    m.load(img);
    if (road == Road::runs_stores_through_the_bus) {
        m.ctx().write_word = bus_word;
        m.ctx().write_half = bus_half;
        m.ctx().write_byte = bus_byte;
    }
    Outcome o;
    o.result = m.run(img, 50'000'000, road == Road::one_at_a_time);
    const CPUState& c = m.ctx();
    std::copy(c.gpr, c.gpr + 32, o.gpr.begin());
    std::copy(c.cop0, c.cop0 + 32, o.cop0.begin());
    o.hi = c.hi;
    o.lo = c.lo;
    o.cycles = psx_get_cycle_count();
    o.batch = g_psx_cyc_batch;
    o.batch_limit = g_psx_cyc_batch_limit;
    std::copy(c.load_absorb, c.load_absorb + 33, o.load_absorb.begin());
    o.load_state = {c.load_absorb_index, c.load_prev_reg, c.load_pending_reg, c.load_pending_absorb};
    o.ram_bytes.assign(ram, ram + 0x200000u);
    o.executed.assign(g_dirty_ram_exec_pc_bitmap, g_dirty_ram_exec_pc_bitmap + sizeof g_dirty_ram_exec_pc_bitmap);
    o.icache.assign(g_psx_icache_tv, g_psx_icache_tv + PSX_ICACHE_ENTRIES);
    o.widths = g_psx_memory_width_stats;
    o.stores = g_guest_store_count;
    std::copy(psx_hr_runtime_fast_loads, psx_hr_runtime_fast_loads + 3, o.fast_loads.begin());
    std::copy(dirty_ram_bitmap, dirty_ram_bitmap + 64, o.dirty.begin());
    psx_runtime_reset_all();
    return o;
}

void expect_same(const Outcome& a, const Outcome& b, const char* what) {
    EXPECT_EQ(a.result.output, b.result.output) << what;
    EXPECT_EQ(a.result.exit_code, b.result.exit_code) << what;
    EXPECT_EQ(a.result.instructions, b.result.instructions) << what;
    EXPECT_EQ(a.result.error, b.result.error) << what;
    EXPECT_EQ(a.gpr, b.gpr) << what;
    EXPECT_EQ(a.cop0, b.cop0) << what;
    EXPECT_EQ(a.hi, b.hi) << what;
    EXPECT_EQ(a.lo, b.lo) << what;
    EXPECT_EQ(a.cycles, b.cycles) << what << ": guest time";
    EXPECT_EQ(a.batch, b.batch) << what;
    EXPECT_EQ(a.batch_limit, b.batch_limit) << what;
    EXPECT_EQ(a.load_absorb, b.load_absorb) << what;
    EXPECT_EQ(a.load_state, b.load_state) << what;
    EXPECT_TRUE(a.ram_bytes == b.ram_bytes) << what << ": guest RAM";
    EXPECT_TRUE(a.executed == b.executed) << what << ": executed-code marks";
    EXPECT_TRUE(a.icache == b.icache) << what << ": instruction cache";
    EXPECT_EQ(std::memcmp(&a.widths, &b.widths, sizeof a.widths), 0) << what << ": access counts by width";
    EXPECT_EQ(a.stores, b.stores) << what;
    EXPECT_EQ(a.fast_loads, b.fast_loads) << what;
    EXPECT_EQ(a.dirty, b.dirty) << what;
}

class InterpRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(InterpRuns, RunAsOneInstructionAtATimeDoes) {
    if (platform::find_program("mipsel-linux-gnu-gcc").empty()) GTEST_SKIP() << "mipsel-linux-gnu-gcc not installed";
    TempDir dir;
    const auto elf = dir / GetParam();
    const platform::ProcessResult cc = platform::run_process(program_build_command(GetParam(), elf));
    ASSERT_EQ(cc.exit_code, 0) << platform::describe(cc) << "\n" << cc.err;
    GuestImage img;
    ASSERT_TRUE(load_elf(elf, &img));

    const Outcome runs = run_program(img, Road::runs);
    const Outcome single = run_program(img, Road::one_at_a_time);
    const Outcome bus = run_program(img, Road::runs_stores_through_the_bus);
    ASSERT_EQ(runs.result.error, "");
    ASSERT_FALSE(runs.result.output.empty());
    EXPECT_GT(runs.stores, 100u) << "the program stores";
    EXPECT_GT(runs.cycles, runs.result.instructions) << "and its instructions took guest time";
    expect_same(runs, single, "runs against one instruction at a time");
    expect_same(runs, bus, "stores inline against the bus's whole way");
}

INSTANTIATE_TEST_SUITE_P(Programs, InterpRuns, ::testing::Values("control", "arith", "packed", "bench_mix"));

// The cycle scale switched on by a store in the middle of a run: the run,
// which took the mode checks as decided, asks them again after the store
// and times every later instruction as one instruction at a time does.
// Without the switch the guest time differs, so the scale took hold mid-run.
uint32_t g_scale_after_stores;
void scaling_word(uint32_t a, uint32_t v) {
    psx_write_word(a, v);
    if (g_scale_after_stores && --g_scale_after_stores == 0) psx_guest_cycle_scale_set(2);
}

TEST(InterpRunModes, ScaleSwitchedOnMidRunTimesTheRestAsOneAtATime) {
    if (platform::find_program("mipsel-linux-gnu-gcc").empty()) GTEST_SKIP() << "mipsel-linux-gnu-gcc not installed";
    TempDir dir;
    const auto elf = dir / "arith";
    const platform::ProcessResult cc = platform::run_process(program_build_command("arith", elf));
    ASSERT_EQ(cc.exit_code, 0) << platform::describe(cc) << "\n" << cc.err;
    GuestImage img;
    ASSERT_TRUE(load_elf(elf, &img));

    struct Seen {
        uint64_t cycles = 0;
        uint32_t batch = 0;
        std::vector<uint8_t> executed;
    };
    const auto run = [&](Road road, uint32_t after) {
        psx_runtime_reset_all();
        InterpMachine m;
        m.load(img);
        m.ctx().write_word = scaling_word;
        g_scale_after_stores = after;
        const InterpMachine::Result r = m.run(img, 50'000'000, road == Road::one_at_a_time);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(g_scale_after_stores, 0u) << "the program made the stores";
        Seen s;
        s.cycles = psx_get_cycle_count();
        s.batch = g_psx_cyc_batch;
        s.executed.assign(g_dirty_ram_exec_pc_bitmap, g_dirty_ram_exec_pc_bitmap + sizeof g_dirty_ram_exec_pc_bitmap);
        psx_guest_cycle_scale_set(1);
        g_scale_after_stores = 0;
        psx_runtime_reset_all();
        return s;
    };
    const Seen runs = run(Road::runs, 40), single = run(Road::one_at_a_time, 40), never = run(Road::runs, 0);
    EXPECT_EQ(runs.cycles, single.cycles) << "guest time";
    EXPECT_EQ(runs.batch, single.batch);
    EXPECT_TRUE(runs.executed == single.executed) << "executed-code marks";
    EXPECT_NE(runs.cycles, never.cycles) << "the scale changed the timing";
}

namespace m = mips;

// Where a run stops, with the successor checks of the dispatch fallback.
class InterpRunStops : public InterpTest {};

TEST_F(InterpRunStops, EachConditionHandsBackTheInstructionItNames) {
    enum : uint32_t { T0 = 8 };
    constexpr uint32_t kDirty = 0x80100000u;   // above the overlay floor: the dynamic layer's
    constexpr uint32_t kClean = 0x80040FF8u;   // the last two words of a clean page
    const uint32_t kEntry = 0x80011100u;       // a function entry of the test tables' text
    const uint32_t kTextPage = 0x80011FF8u;    // two words before a text page without entries
    struct Case {
        const char* name;
        uint32_t at;
        std::vector<uint32_t> code;
        uint32_t stop_pc, in_text, limit;
        int code_expected;
        uint32_t last_pc;
        uint64_t insns;
        int res;
    } cases[] = {
        {"a control transfer", kDirty, {m::addiu(T0, T0, 1), m::beq(0, 0, 3), m::NOP}, 0, 0, 100, INTERP_RAN,
         kDirty + 4, 2, 1},
        {"a system call is not run", kDirty, {m::addiu(T0, T0, 1), 0x0000000Cu}, 0, 0, 100, INTERP_NOT_RUN,
         kDirty + 4, 1, 0},
        {"a breakpoint is not run", kDirty, {m::addiu(T0, T0, 1), 0x0000000Du}, 0, 0, 100, INTERP_NOT_RUN,
         kDirty + 4, 1, 0},
        {"the limit", kDirty, {m::NOP, m::NOP, m::NOP, m::NOP}, 0, 0, 2, INTERP_NOT_RUN, kDirty + 8, 2, 0},
        {"Status written", kDirty, {m::NOP, m::mtc0(0, PSX_COP0_SR), m::NOP}, 0, 0, 100, INTERP_RAN, kDirty + 4, 2,
         0},
        {"the stop PC next", kDirty, {m::NOP, m::NOP, m::NOP}, kDirty + 8, 0, 100, INTERP_RAN, kDirty + 4, 2, 0},
        {"the kernel's 64 KiB next", 0x8000FFF0u, {m::NOP, m::NOP}, 0, 0, 100, INTERP_RAN, 0x8000FFF0u, 1, 0},
        {"a function entry next from the text", kEntry - 8, {m::NOP, m::NOP}, 0, 1, 100, INTERP_RAN, kEntry - 4,
         2, 0},
        {"a function entry is no stop from elsewhere", kEntry - 8, {m::NOP, m::NOP}, 0, 0, 3, INTERP_NOT_RUN,
         kEntry + 4, 3, 0},
        {"a clean page outside the text next", kClean, {m::NOP, m::NOP}, 0, 0, 100, INTERP_RAN, kClean + 4, 2, 0},
        {"a clean text page without entries next", kTextPage, {m::NOP, m::NOP, m::NOP, m::NOP}, 0, 0, 4,
         INTERP_NOT_RUN, kTextPage + 16, 4, 0},
        {"an unsupported instruction", kDirty, {m::NOP, 0xFC000000u}, 0, 0, 100, INTERP_UNSUPPORTED, kDirty + 4, 1,
         1},
    };
    for (const Case& c : cases) {
        psx_runtime_reset_all();
        g_psx_icache_active = 0;
        psx_game_tables_install(&k_test_game_tables);
        std::memset(ram, 0, 0x200000u);
        for (size_t i = 0; i < c.code.size(); ++i) m.poke(c.at + 4u * static_cast<uint32_t>(i), c.code[i]);
        InterpFlow flow{};
        flow.limit = c.limit;
        flow.checks = 1;
        flow.stop_pc = c.stop_pc;
        flow.in_text = c.in_text;
        flow.page = (c.at & 0x1FFFFFFFu) >> 12;
        flow.page_dirty = 1;
        const uint64_t counted = g_dirty_ram_insns_run;
        InterpLast last{};
        const int code_got = interp_run_straight(&ctx(), c.at, &flow, &last);
        EXPECT_EQ(code_got, c.code_expected) << c.name;
        EXPECT_EQ(last.pc, c.last_pc) << c.name;
        EXPECT_EQ(flow.insns, c.insns) << c.name;
        EXPECT_EQ(last.res, c.res) << c.name;
        EXPECT_EQ(g_dirty_ram_insns_run - counted, c.insns + (c.res && c.code_expected == INTERP_RAN))
            << c.name << ": the delay slot is counted too";
        EXPECT_EQ(last.word, m.peek(c.last_pc)) << c.name;
        if (c.code_expected == INTERP_RAN && !c.res) {
            EXPECT_EQ(last.next, c.last_pc + 4) << c.name;
        }
        if (c.code_expected == INTERP_UNSUPPORTED) {
            EXPECT_TRUE(g_unsupported_seen) << c.name;
        }
        g_unsupported_seen = 0;
        if (std::string(c.name) == "a clean text page without entries next") {
            EXPECT_EQ(flow.page, 0x12u) << "the page tested is noted";
            EXPECT_EQ(flow.page_dirty, 0u);
        }
        if (std::string(c.name) == "a clean page outside the text next") {
            EXPECT_EQ(flow.page, 0x40u) << "the caller tests the page itself";
        }
    }
}

// The first one-cycle step after a flush: what the interpreter leaves is
// what the batching charge leaves for every distance to the device deadline
// and with the block-end deferral on.
TEST_F(InterpRunStops, FirstStepOpensTheBatchAsTheBatchingChargeDoes) {
    struct State {
        uint64_t cycles, batch_limit;
        uint32_t batch;
    };
    const auto state = [] { return State{psx_cycle_count, g_psx_cyc_batch_limit, g_psx_cyc_batch}; };
    for (uint64_t gap : {1ull, 2ull, 63ull, 64ull, 65ull, 100000ull}) {
        for (int32_t defer : {0, 1}) {
            State expected{}, got{};
            for (int interpreted = 0; interpreted < 2; ++interpreted) {
                psx_runtime_reset_all();
                g_psx_icache_active = 0;
                psx_cycle_count = 1000;
                psx_next_service_cycle = 1000 + gap;
                g_psx_cyc_bb_defer = defer;
                m.poke(0x80100000u, m::NOP);
                if (interpreted) {
                    uint32_t next = 0;
                    exec_one_fetched(&ctx(), 0x80100000u, m::NOP, &next);
                    got = state();
                } else {
                    psx_cyc_charge(1);
                    expected = state();
                }
            }
            EXPECT_EQ(got.cycles, expected.cycles) << gap << " " << defer;
            EXPECT_EQ(got.batch, expected.batch) << gap << " " << defer;
            EXPECT_EQ(got.batch_limit, expected.batch_limit) << gap << " " << defer;
        }
    }
    g_psx_cyc_bb_defer = 0;
}

// A spin interpreted until the instruction guard ends the dispatch, once
// with the interrupt checks' inline road allowed and once with every check
// made in full: the check counts by road, the periodic maintenance and
// guest time come out the same.
TEST_F(InterpRunStops, InlinePlainChecksCountAsFullChecks) {
    struct Counts {
        std::array<uint64_t, 6> path{};
        uint64_t at_calls = 0, inline_checks = 0, cycles = 0, insns = 0;
        uint32_t maintenance = 0;
    };
    const auto spin = [this](const char* fast_checks) {
        psx_runtime_reset_all();
        psx_switch_set(PSX_SW_IRQ_FAST_CHECK, fast_checks);
        psx_interrupts_reset_env_for_test();
        ctx().cop0[PSX_COP0_SR] = 0x401u;
        code({m::beq(0, 0, -1), m::NOP}, 0x80100000u);
        const uint64_t insns = g_dirty_ram_insns_run;
        EXPECT_EQ(dirty_ram_dispatch(&ctx(), 0x80100000u, 0), 1);
        Counts c;
        psx_interrupt_check_path_diag(&c.path[0], &c.path[1], &c.path[2], &c.path[3], &c.path[4], &c.path[5]);
        c.at_calls = psx_interrupt_at_calls();
        c.inline_checks = psx_interrupt_inline_checks();
        c.maintenance = psx_interrupt_fast_maintenance();
        c.cycles = psx_get_cycle_count();
        c.insns = g_dirty_ram_insns_run - insns;
        psx_switch_set(PSX_SW_IRQ_FAST_CHECK, nullptr);
        psx_interrupts_reset_env_for_test();
        return c;
    };
    const Counts fast = spin(nullptr), full = spin("0");
    EXPECT_GE(fast.insns, 1000000u) << "the guard ended the spin";
    EXPECT_GT(fast.path[0], 400000u) << "each pass made a check";
    EXPECT_EQ(fast.path, full.path) << "checks by road";
    EXPECT_EQ(fast.at_calls, full.at_calls);
    EXPECT_EQ(fast.inline_checks, full.inline_checks);
    EXPECT_EQ(fast.maintenance, full.maintenance);
    EXPECT_EQ(fast.cycles, full.cycles);
    EXPECT_EQ(fast.insns, full.insns);
}

}  // namespace
}  // namespace Tamarind::test
