// Game-start detection and function-trace arming.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <string>

#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/traps.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp_internal.h"
#include "support/sanitizers.h"
#include "tests/runtime/interp/interp_fixture.h"

namespace Tamarind::test {
namespace {

int g_entry_hook_calls, g_load_hook_calls;
void entry_hook() { g_entry_hook_calls++; }
void load_hook() { g_load_hook_calls++; }

class Fntrace : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        fntrace_set_game_range(0);
        fntrace_arm_clear();
        fntrace_reset_for_test();
        g_entry_hook_calls = g_load_hook_calls = 0;
        g_insn_log_frozen = 0;
        g_fntrace_game_entry_hook = entry_hook;
        g_fntrace_game_load_hook = load_hook;
    }
    void TearDown() override {
        g_fntrace_game_entry_hook = nullptr;
        g_fntrace_game_load_hook = nullptr;
        fntrace_set_game_range(0);
        fntrace_arm_clear();
        InterpTest::TearDown();
    }
};

TEST_F(Fntrace, EntryReachedThroughAnotherSegmentStartsTheGame) {
    fntrace_set_game_range(0x8005832Cu);
    fntrace_record(&m.ctx(), 0x80012345u);
    EXPECT_FALSE(fntrace_is_game_started());
    fntrace_record(&m.ctx(), 0xA005832Cu);
    EXPECT_TRUE(fntrace_is_game_started());
    EXPECT_EQ(g_entry_hook_calls, 1);
    EXPECT_EQ(g_load_hook_calls, 1);
    fntrace_record(&m.ctx(), 0x8005832Cu);  // once only
    fntrace_mark_game_started(&m.ctx());
    EXPECT_EQ(g_entry_hook_calls, 1);
}

// Both roads of the record apply the rule: the full one and the
// dispatcher's inline one. While the rule waits (which it can do for a
// whole run) the inline road stays open: the watch word sends no dispatch
// down the full record on its account.
TEST_F(Fntrace, TheRuleWaitsOnEitherRoadWithoutTheFullRecord) {
    using Record = void (*)(CPUState*, uint32_t);
    const struct {
        const char* road;
        Record record;
    } roads[] = {{"full", fntrace_record}, {"inline", [](CPUState* c, uint32_t t) { fntrace_record_fast(c, t); }}};
    for (const auto& r : roads) {
        fntrace_restore_game_started(0);
        g_entry_hook_calls = 0;
        fntrace_record(&m.ctx(), 0x80012345u);  // the record-all switch is read
        fntrace_set_game_range(0x8005832Cu);
        EXPECT_EQ(g_psx_watch & PSX_WATCH_DISPATCH_TRACE, 0u) << r.road;
        for (uint32_t target : {0x80012345u, 0x8005832Du, 0x0005832Cu | 0x10000000u, 0x00000540u}) {
            r.record(&m.ctx(), target);
            EXPECT_FALSE(fntrace_is_game_started()) << r.road << std::hex << " " << target;
        }
        r.record(&m.ctx(), 0x0005832Cu);  // KUSEG: the physical address is compared
        EXPECT_TRUE(fntrace_is_game_started()) << r.road;
        EXPECT_EQ(g_entry_hook_calls, 1) << r.road;
        r.record(&m.ctx(), 0x8005832Cu);
        EXPECT_EQ(g_entry_hook_calls, 1) << r.road;
    }
}

TEST_F(Fntrace, NoEntryAddressNeverStarts) {
    fntrace_record(&m.ctx(), 0x00000000u);
    fntrace_maybe_mark_game_started(&m.ctx(), 0x8005832Cu);
    EXPECT_FALSE(fntrace_is_game_started());
}

TEST_F(Fntrace, GameTextBeforeImageRegistrationDoesNotStart) {
    ASSERT_FALSE(dirty_ram_text_image_registered());
    fntrace_set_game_range(0x8005832Cu);
    fntrace_maybe_mark_game_started(&m.ctx(), 0x80011A0Cu);
    EXPECT_FALSE(fntrace_is_game_started());
}

TEST_F(Fntrace, RestoringTheFlag) {
    fntrace_set_game_range(0x8005832Cu);
    fntrace_restore_game_started(1);  // 0 -> 1 runs the load hook
    EXPECT_TRUE(fntrace_is_game_started());
    EXPECT_EQ(g_load_hook_calls, 1);
    fntrace_restore_game_started(1);  // already started: no hook
    EXPECT_EQ(g_load_hook_calls, 1);
    EXPECT_EQ(g_entry_hook_calls, 0);
    fntrace_restore_game_started(0);
    EXPECT_FALSE(fntrace_is_game_started());
}

TEST_F(Fntrace, ArmingFromAListOfTargets) {
    fntrace_arm_from_text("0x80011A0C, 0x8005832C;all");
    ASSERT_EQ(fntrace_arm_count(), 2u);
    EXPECT_EQ(fntrace_arm_get(0), 0x80011A0Cu);
    EXPECT_EQ(fntrace_arm_get(1), 0x8005832Cu);
    EXPECT_EQ(fntrace_arm_get(2), 0u);
    // Record-all is on: any target is traced.
    uint64_t seq = g_fntrace_seq;
    fntrace_record(&m.ctx(), 0x80040000u);
    EXPECT_EQ(g_fntrace_seq, seq + 1);

    fntrace_arm_from_text("0");
    EXPECT_EQ(fntrace_arm_count(), 0u);
    fntrace_record(&m.ctx(), 0x80040000u);
    EXPECT_EQ(g_fntrace_seq, seq + 1);

    fntrace_arm_from_text("junk 010 ALLx");  // octal 8; "ALLx" is no number
    ASSERT_EQ(fntrace_arm_count(), 1u);
    EXPECT_EQ(fntrace_arm_get(0), 8u);
}

// A number is a number however many leading zeros it is written with; a
// long token that is no number is still skipped.
TEST_F(Fntrace, ALongNumberIsStillANumber) {
    const std::string zeros(40, '0');
    const std::string text = "0x" + zeros + "80011A0C " + std::string(40, 'x') + " " + zeros + "17";
    fntrace_arm_from_text(text.c_str());
    ASSERT_EQ(fntrace_arm_count(), 2u);
    EXPECT_EQ(fntrace_arm_get(0), 0x80011A0Cu);
    EXPECT_EQ(fntrace_arm_get(1), 017u);  // a leading 0 reads octal
}

// A number is written with digits alone: a token with a sign or a leading
// blank the number reader would skip, or one past 32 bits, names no target.
TEST_F(Fntrace, ATokenWithASignOrPastThirtyTwoBitsIsNoNumber) {
    fntrace_arm_from_text("+5 -5 \v7 \f0x10 0x100000010 4294967296 9 0xFFFFFFFE");
    ASSERT_EQ(fntrace_arm_count(), 2u);
    EXPECT_EQ(fntrace_arm_get(0), 9u);
    EXPECT_EQ(fntrace_arm_get(1), 0xFFFFFFFEu);
    fntrace_arm_from_text("+0xFFFFFFFF -0");  // neither sets record-all nor clears
    EXPECT_EQ(fntrace_arm_count(), 2u);
    uint64_t seq = g_fntrace_seq;
    fntrace_record(&m.ctx(), 0x80040000u);
    EXPECT_EQ(g_fntrace_seq, seq) << "record-all stayed off";
}

// The debug server arms from the switch of the environment variable it
// names; an unknown or unset name arms nothing.
TEST_F(Fntrace, ArmingFromTheEnvironmentSwitch) {
    psx_switch_set(PSX_SW_FNTRACE_ARM, "0x80011A0C 0x8005832C");
    fntrace_arm_from_env("PSX_FNTRACE_NO_SUCH_SWITCH");
    EXPECT_EQ(fntrace_arm_count(), 0u);
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    ASSERT_EQ(fntrace_arm_count(), 2u);
    EXPECT_EQ(fntrace_arm_get(1), 0x8005832Cu);
    fntrace_arm_clear();
    psx_switch_set(PSX_SW_FNTRACE_ARM, nullptr);
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    fntrace_arm_from_env(nullptr);
    EXPECT_EQ(fntrace_arm_count(), 0u);
}

TEST_F(Fntrace, ArmedTargetsAreRecordedWithTheirArguments) {
    fntrace_arm(0x80011A0Cu);
    fntrace_arm(0x80011A0Cu);  // no duplicate
    EXPECT_EQ(fntrace_arm_count(), 1u);
    m.ctx().gpr[PSX_REG_A0] = 0x1234;
    m.ctx().gpr[PSX_REG_SP] = 0x801FFF00u;
    fntrace_record(&m.ctx(), 0x80022222u);
    EXPECT_EQ(g_fntrace_seq, 0u);
    fntrace_record(&m.ctx(), 0x80011A0Cu);
    ASSERT_EQ(g_fntrace_seq, 1u);
    EXPECT_EQ(g_fntrace_ring[0][1], 0x80011A0Cu);
    EXPECT_EQ(g_fntrace_ring[0][3], 0x1234u);
    EXPECT_EQ(g_fntrace_ring[0][8], 0x801FFF00u);
}

// The function trace's ring is taken from the host on the first call that
// records: a run that traces nothing never holds it, and a call for which it
// cannot be had records nothing and leaves the run going. Run in a fresh
// process, where no earlier test has taken the ring yet.
TEST_F(Fntrace, TheRingIsTakenByTheFirstRecordAndItsLackDropsOnlyThatRecord) {
    if (TAMARIND_TEST_ADDRESS_SANITIZER)
        GTEST_SKIP() << "the address sanitizer's allocator ends the process when memory runs out";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int bad = g_fntrace_ring != nullptr ? 1 : 0;
            fntrace_arm(0x80011A0Cu);
            fntrace_record(&m.ctx(), 0x80022222u);  // not armed: nothing taken
            bad |= g_fntrace_ring != nullptr ? 2 : 0;
            // Address space for the process as it stands, with far less
            // room than the ring needs.
            struct rlimit limit;
            getrlimit(RLIMIT_AS, &limit);
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
            bad |= setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 4;
            fntrace_record(&m.ctx(), 0x80011A0Cu);
            bad |= g_fntrace_ring != nullptr || g_fntrace_seq != 0 ? 8 : 0;
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_AS, &limit);
            fntrace_record(&m.ctx(), 0x80011A0Cu);
            bad |= g_fntrace_ring == nullptr || g_fntrace_seq != 1 || g_fntrace_ring[0][1] != 0x80011A0Cu ? 16 : 0;
            std::fflush(stdout);
            std::_Exit(bad);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(Fntrace, DispatchIntoTheVectorsFreezesTheTrace) {
    fntrace_arm(0xFFFFFFFFu);
    fntrace_record(&m.ctx(), 0x80000080u);  // above 0x40: traced
    EXPECT_EQ(g_fntrace_seq, 1u);
    fntrace_record(&m.ctx(), 0x80000000u);  // freezes; the freezing call is still traced
    fntrace_record(&m.ctx(), 0x80010000u);
    EXPECT_EQ(g_fntrace_seq, 2u);
    EXPECT_EQ(g_insn_log_frozen, 1u);
}

// The instruction log freezes at a target whose physical address lies below
// 0x40, through any segment and on either record road; 0x40 itself does not.
TEST_F(Fntrace, TheLogFreezesBelowPhysical0x40OnEitherRoad) {
    using Record = void (*)(CPUState*, uint32_t);
    const Record roads[] = {fntrace_record, [](CPUState* c, uint32_t t) { fntrace_record_fast(c, t); }};
    const struct {
        uint32_t target;
        bool freezes;
    } cases[] = {{0x80000040u, false}, {0xA0000040u, false}, {0x8000003Cu, true}, {0xA0000020u, true},
                 {0x00000010u, true},  {0x80010000u, false}};
    for (Record record : roads) {
        for (const auto& c : cases) {
            g_insn_log_frozen = 0;
            record(&m.ctx(), c.target);
            EXPECT_EQ(g_insn_log_frozen != 0, c.freezes) << std::hex << c.target;
        }
    }
    g_insn_log_frozen = 0;
}

// The mod runtime hears of dispatches first: an observer that waits for one
// address is told on the dispatcher's short road only there (through any
// segment), one that watches every dispatch is told of each.
int g_mod_dispatches = 0;
TEST_F(Fntrace, TheModRuntimeHearsOfTheDispatchesItWaitsFor) {
    fntrace_record(&m.ctx(), 0x80012345u);  // the record-all switch is read
    PsxModExecHooks hooks{};
    hooks.on_dispatch = [](uint32_t) { ++g_mod_dispatches; };
    hooks.on_dispatch_one_address = 1;
    hooks.on_dispatch_address = 0x8005832Cu;
    psx_set_mod_exec_hooks(&hooks);
    g_mod_dispatches = 0;
    fntrace_record_fast(&m.ctx(), 0x80012345u);
    EXPECT_EQ(g_mod_dispatches, 0);
    fntrace_record_fast(&m.ctx(), 0xA005832Cu);
    EXPECT_EQ(g_mod_dispatches, 1);
    hooks.on_dispatch_one_address = 0;
    psx_set_mod_exec_hooks(&hooks);
    for (uint32_t t : {0x80012345u, 0x80012348u}) {
        // Every dispatch: the watch word sends the short road to the full record.
        if ((g_psx_watch & PSX_WATCH_DISPATCH_TRACE) != 0) fntrace_record_fast(&m.ctx(), t);
        else ADD_FAILURE() << "an observer of every dispatch is not in the watch word";
    }
    EXPECT_EQ(g_mod_dispatches, 3);
    psx_set_mod_exec_hooks(nullptr);
}

TEST_F(Fntrace, AThirtyThirdTargetIsIgnored) {
    for (uint32_t i = 1; i <= 33; i++) fntrace_arm(0x80010000u + i * 4);
    EXPECT_EQ(fntrace_arm_count(), 32u);
    EXPECT_EQ(fntrace_arm_get(31), 0x80010000u + 32 * 4);
    fntrace_arm(0xFFFFFFFFu);
    EXPECT_EQ(fntrace_arm_count(), 32u);
}

// A bail the dispatcher counted since the last record is reported once,
// with the current function, the stack pointer, the target and ra; on
// either road.
TEST_F(Fntrace, ANewBailIsReportedOnceWithTheDispatch) {
    using Record = void (*)(CPUState*, uint32_t);
    const Record roads[] = {fntrace_record, [](CPUState* c, uint32_t t) { fntrace_record_fast(c, t); }};
    uint64_t reported = 0;
    for (Record record : roads) {
        g_psx_bail_flattened++;
        g_debug_current_func_addr = 0x80020000u;
        m.ctx().gpr[PSX_REG_SP] = 0x801FFE00u;
        m.ctx().gpr[PSX_REG_RA] = 0x80020044u;
        record(&m.ctx(), 0x80030000u);
        record(&m.ctx(), 0x80030000u);  // no new bail: not reported again
        reported++;
        uint32_t site = 0, wild = 0, sp = 0, ra = 0, unique = 0;
        uint64_t count = 0;
        psx_bail_ledger_top(&site, &wild, &sp, &ra, &count, &unique);
        EXPECT_EQ(site, 0x80020000u);
        EXPECT_EQ(wild, 0x80030000u);
        EXPECT_EQ(sp, 0x801FFE00u);
        EXPECT_EQ(ra, 0x80020044u);
        EXPECT_EQ(count, reported);
    }
    g_debug_current_func_addr = 0;
}

// Clearing restarts the function trace: its count goes back to 0 and the
// next record takes the first slot; the armed targets stay.
TEST_F(Fntrace, ClearingRestartsTheTraceAndKeepsTheTargets) {
    fntrace_arm(0x80011A0Cu);
    fntrace_record(&m.ctx(), 0x80011A0Cu);
    fntrace_record(&m.ctx(), 0x80011A0Cu);
    ASSERT_EQ(g_fntrace_seq, 2u);
    fntrace_clear();
    EXPECT_EQ(g_fntrace_seq, 0u);
    EXPECT_EQ(fntrace_arm_count(), 1u);
    m.ctx().gpr[PSX_REG_A0] = 0xA0A0u;
    fntrace_record(&m.ctx(), 0x80011A0Cu);
    ASSERT_EQ(g_fntrace_seq, 1u);
    EXPECT_EQ(g_fntrace_ring[0][1], 0x80011A0Cu);
    EXPECT_EQ(g_fntrace_ring[0][3], 0xA0A0u);
}

TEST_F(Fntrace, DispatchTailAndStackSwitchRings) {
    uint64_t tail = g_disp_tail_seq, sw = g_spdom_seq;
    m.ctx().gpr[PSX_REG_SP] = 0x801FFF00u;
    fntrace_record(&m.ctx(), 0x80010000u);
    m.ctx().gpr[PSX_REG_SP] = 0x801FFE00u;  // same 64 KiB: not a stack switch
    fntrace_record(&m.ctx(), 0x80010004u);
    m.ctx().gpr[PSX_REG_SP] = 0x800F0000u;  // another stack
    fntrace_record(&m.ctx(), 0x80010008u);
    EXPECT_EQ(g_disp_tail_seq, tail + 3);
    EXPECT_EQ(g_disp_tail[(tail + 2) % FNTRACE_DISP_TAIL].target, 0x80010008u);
    ASSERT_GE(g_spdom_seq, sw + 1);
    const auto& rec = g_spdom_ring[(g_spdom_seq - 1) % FNTRACE_SPDOM_RING];
    EXPECT_EQ(rec.new_sp, 0x800F0000u);
    EXPECT_EQ(rec.prev_sp, 0x801FFF00u);  // the last stack seen switching
    EXPECT_EQ(rec.target, 0x80010008u);
    // The record names the current thread: the kernel's process block (word
    // 0x108) and, read at its physical address, the thread it names.
    m.poke(0x80000108u, 0x80000200u);
    m.poke(0x80000200u, 0x8000E0C0u);
    m.ctx().gpr[PSX_REG_RA] = 0x80012340u;
    m.ctx().gpr[PSX_REG_SP] = 0x801FFF00u;
    fntrace_record(&m.ctx(), 0x8001000Cu);
    const auto& named = g_spdom_ring[(g_spdom_seq - 1) % FNTRACE_SPDOM_RING];
    EXPECT_EQ(named.thread, 0x8000E0C0u);
    EXPECT_EQ(named.ra, 0x80012340u);
    EXPECT_EQ(named.prev_sp, 0x800F0000u);
    EXPECT_EQ(named.seq, g_spdom_seq - 1);
    m.poke(0x80000108u, 0);
    m.ctx().gpr[PSX_REG_SP] = 0x800F0000u;
    fntrace_record(&m.ctx(), 0x80010010u);
    EXPECT_EQ(g_spdom_ring[(g_spdom_seq - 1) % FNTRACE_SPDOM_RING].thread, 0u) << "no process block";
}

}  // namespace
}  // namespace Tamarind::test
