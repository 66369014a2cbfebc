#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "runtime/core/switches.h"
#include "psx_cycle_charge.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/icache.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace {

class CpuTiming : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        std::memset(&ctx, 0, sizeof ctx);
        ctx.load_pending_reg = PSX_LOAD_NO_REG;
        ctx.load_prev_reg = PSX_LOAD_NO_REG;
        psx_next_service_cycle = ~0ull;  // no device service in the way
    }
    void TearDown() override { MachineCoreTest::TearDown(); }
    // Guest time including cycles held in the batch.
    static uint64_t now() { return psx_get_cycle_count(); }
    static void env(PsxSwitchId id, const char* value) {
        psx_switch_set(id, value);
        psx_cpu_timing_reset_env_for_test();
    }
    CPUState ctx{};
};

// ---- Loads ----------------------------------------------------------------------

TEST_F(CpuTiming, AccessCostsByRegionAndWidth) {
    struct Case {
        uint32_t address;
        uint32_t word, half, byte;
    } cases[] = {
        {0x80001000, 5, 5, 5},   {0x00001000, 5, 5, 5},   {0xBFC00000, 2, 2, 2},   {0x1F000000, 2, 2, 2},
        {0x1F801C00, 38, 18, 18}, {0x1F801800, 26, 14, 8}, {0x1F801810, 3, 3, 3},   {0x1F801824, 3, 3, 3},
        {0x1F801000, 3, 3, 3},   {0x1F801044, 3, 3, 3},   {0x1F801070, 3, 3, 3},   {0x1F801100, 3, 3, 3},
        {0x1F801060, 2, 2, 2},   {0x1F802000, 2, 2, 2},   {0x00800000, 2, 2, 2},   {0xFFFE0130, 2, 2, 2},
        // Each range's last word and the word after it; the region is taken
        // with the top three bits cleared.
        {0x007FFFFC, 5, 5, 5},   {0xA07FFFFC, 5, 5, 5},   {0x1FC7FFFC, 2, 2, 2},   {0x1F7FFFFC, 2, 2, 2},
        {0x1F800400, 2, 2, 2},   {0x1F801020, 3, 3, 3},   {0x1F801024, 2, 2, 2},   {0x1F80105C, 3, 3, 3},
        {0x1F801074, 3, 3, 3},   {0x1F801078, 2, 2, 2},   {0x1F80113C, 3, 3, 3},   {0x1F801140, 2, 2, 2},
        {0x1F80180C, 26, 14, 8}, {0x1F801814, 3, 3, 3},   {0x1F801818, 2, 2, 2},   {0x1F801828, 2, 2, 2},
        {0x1F801BFC, 2, 2, 2},   {0x1F801FFC, 38, 18, 18}, {0x1F802FFC, 2, 2, 2},  {0x1F803000, 2, 2, 2},
        {0xBF801800, 26, 14, 8}, {0x9F801C00, 38, 18, 18},
    };
    for (const Case& c : cases) {
        const uint32_t expect[3] = {c.word, c.half, c.byte};
        for (int width = 0; width < 3; ++width) {
            ctx.load_pending_reg = 5;  // a load retires now: no issue surcharge
            ctx.load_absorb[0] = 1;  // the instruction step is absorbed
            ctx.load_absorb_index = 0;
            uint64_t t = now();
            if (width == 0) psx_cyc_load_word_timing_only(&ctx, c.address, 7, 0);
            if (width == 1) (void)psx_cyc_load_half_slow(&ctx, c.address & ~1u, 7, 0);
            if (width == 2) (void)psx_cyc_load_byte(&ctx, c.address, 7, 0);
            EXPECT_EQ(now() - t, expect[width]) << std::hex << c.address << " width " << width;
            EXPECT_EQ(ctx.load_pending_absorb, expect[width]);
        }
        ctx.load_prev_reg = 5;
        ctx.load_pending_reg = PSX_LOAD_NO_REG;
        uint64_t t = now();
        (void)psx_cyc_lwc2_read(&ctx, c.address);
        EXPECT_EQ(now() - t, c.word - 1) << std::hex << c.address << " lwc2";
    }
}

TEST_F(CpuTiming, SpuWordLoadWithAndWithoutALoadInFlight) {
    uint64_t t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0x1F801C00, 4, 0);
    EXPECT_EQ(now() - t, 1u + 38u + 2u);  // step, access, issue surcharge
    EXPECT_EQ(ctx.load_pending_absorb, 38u);
    EXPECT_EQ(ctx.load_pending_reg, 4);
    ctx.load_pending_reg = 5;
    t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0x1F801C00, 6, 0);
    EXPECT_EQ(now() - t, 1u + 38u);
    EXPECT_EQ(ctx.load_prev_reg, 5);
}

TEST_F(CpuTiming, SecondLoadIntoTheSameRegisterRetiresTheFirstIntoSlotZero) {
    ctx.load_pending_reg = 9;
    ctx.load_pending_absorb = 5;
    uint64_t t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0x80000100, 9, 0);
    EXPECT_EQ(ctx.load_prev_reg, 0);
    EXPECT_EQ(now() - t, 1u + 5u);  // no issue surcharge
}

TEST_F(CpuTiming, AbsorbedStepAndDependencyClearing) {
    ctx.load_absorb[3] = 4;
    ctx.load_absorb_index = 3;
    ctx.load_absorb[7] = 9;
    ctx.load_pending_reg = 1;
    uint64_t t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0x80000100, 2, (1u << 7) | 1u);
    EXPECT_EQ(now() - t, 5u);  // the step came out of register 3's counter
    EXPECT_EQ(ctx.load_absorb[7], 0);
    EXPECT_EQ(ctx.load_absorb_index, 0);
}

// With the index on the no-register counter and a load into r5 retiring,
// (index | r5) would name a counter past the 33 of the context: the retire
// step clears the no-register counter instead, and the fields after the
// counters keep their values.
TEST_F(CpuTiming, RetireStepKeepsTheAbsorbIndexOnTheCounters) {
    ctx.load_absorb_index = PSX_LOAD_NO_REG;
    ctx.load_absorb[PSX_LOAD_NO_REG] = 7;
    ctx.load_pending_reg = 5;
    ctx.load_pending_absorb = 3;
    uint64_t t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0x80000100, 6, 0);
    EXPECT_EQ(now() - t, 5u);  // the step came out of the no-register counter
    EXPECT_EQ(ctx.load_absorb[PSX_LOAD_NO_REG], 0);
    EXPECT_EQ(ctx.load_absorb[5], 3);
    EXPECT_EQ(ctx.load_absorb_index, 0);
    EXPECT_EQ(ctx.load_prev_reg, 5);
    EXPECT_EQ(ctx.load_pending_reg, 6);
    EXPECT_EQ(ctx.load_pending_absorb, 5u);
}

TEST_F(CpuTiming, ScratchpadLoadsCostOnlyTheStep) {
    for (uint32_t a : {0x9F800010u, 0xBF800010u}) {
        uint64_t t = now();
        (void)psx_cyc_load_word_slow(&ctx, a, 3, 0);
        EXPECT_EQ(now() - t, 1u);
        EXPECT_EQ(ctx.load_pending_absorb, 0u);
        EXPECT_EQ(ctx.load_pending_reg, 3);
    }
}

TEST_F(CpuTiming, LoadDelayOffOnlyByALeadingZero) {
    env(PSX_SW_LOAD_DELAY, "0");
    CPUState before = ctx;
    uint64_t t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0x1F801C00, 4, 0);
    EXPECT_EQ(now(), t);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof ctx), 0);
    EXPECT_EQ(psx_load_delay_enabled(), 0);
    env(PSX_SW_LOAD_DELAY, "false");
    EXPECT_EQ(psx_load_delay_enabled(), 1);
}

TEST_F(CpuTiming, MmioWaitOffMakesDevicesCostTheBase) {
    env(PSX_SW_MMIO_WAIT, "0");
    ctx.load_pending_reg = 5;
    uint64_t t = now();
    (void)psx_cyc_load_half_slow(&ctx, 0x1F801800, 4, 0);
    EXPECT_EQ(now() - t, 1u + 2u);
    ctx.load_prev_reg = 5;
    t = now();
    (void)psx_cyc_lwc2_read(&ctx, 0x1F801800);
    EXPECT_EQ(now() - t, 1u);
}

TEST_F(CpuTiming, PollProofSurchargesRamLoadsOnly) {
    struct Case {
        const char* value;
        uint32_t extra;
    } cases[] = {{"8", 8}, {"+8", 8}, {"8 cycles", 8}, {"-3", 0}, {"abc", 0}, {"", 0}, {" 8", 0}, {"\t8", 0}};
    for (const Case& c : cases) {
        env(PSX_SW_POLL_PROOF, c.value);
        ctx.load_pending_reg = 5;
        uint64_t t = now();
        (void)psx_cyc_load_word_slow(&ctx, 0x80000010, 4, 0);
        EXPECT_EQ(now() - t, 1u + 5u + c.extra) << c.value;
    }
    env(PSX_SW_POLL_PROOF, "8");
    ctx.load_pending_reg = 5;
    uint64_t t = now();
    (void)psx_cyc_load_word_slow(&ctx, 0xBFC00000, 4, 0);
    EXPECT_EQ(now() - t, 1u + 2u);
    // A number past the signed 32-bit range is held there, not wrapped into
    // a small surcharge (2^32 + 8 would otherwise charge 8).
    env(PSX_SW_POLL_PROOF, "4294967304");
    EXPECT_EQ(psx_poll_proof_cycles(), 0x7FFFFFFFu);
}

TEST_F(CpuTiming, ByteLoadAboveKseg1IsTimedAsRamButReadThroughTheBus) {
    env(PSX_SW_POLL_PROOF, "8");
    ram[0x10] = 0x5A;
    ctx.load_pending_reg = 5;
    const uint64_t fast = psx_hr_runtime_fast_loads[0];
    uint64_t t = now();
    (void)psx_cyc_load_byte(&ctx, 0xC0000010, 4, 0);
    EXPECT_EQ(now() - t, 1u + 5u + 8u);
    EXPECT_EQ(psx_hr_runtime_fast_loads[0], fast);
    EXPECT_EQ(psx_cyc_load_byte(&ctx, 0x80000010, 4, 0), 0x5Au);
    EXPECT_EQ(psx_hr_runtime_fast_loads[0], fast + 1);
    g_dma_exec_depth = 1;
    psx_watch_refresh_for_test();
    EXPECT_EQ(psx_cyc_load_byte(&ctx, 0x80000010, 4, 0), 0x5Au);
    EXPECT_EQ(psx_hr_runtime_fast_loads[0], fast + 1);
    g_dma_exec_depth = 0;
    psx_watch_refresh_for_test();
}

TEST_F(CpuTiming, Lwc2NeverLeavesARegisterPending) {
    ctx.load_pending_reg = 6;
    (void)psx_cyc_lwc2_read(&ctx, 0x80000010);
    EXPECT_EQ(ctx.load_pending_reg, PSX_LOAD_NO_REG);
    (void)psx_cyc_lwc2_read(&ctx, 0x1F800010);
    EXPECT_EQ(ctx.load_pending_reg, PSX_LOAD_NO_REG);
    EXPECT_EQ(ctx.load_pending_absorb, 0u);
}

// ---- Instruction cache ---------------------------------------------------------------

TEST_F(CpuTiming, CacheLineFillAndHits) {
    psx_icache_reset();
    uint64_t t = now();
    psx_icache_fetch(&ctx, 0x80010000);
    EXPECT_EQ(now() - t, 7u);
    for (uint32_t a : {0x80010004u, 0x80010008u, 0x8001000Cu}) {
        t = now();
        psx_icache_fetch(&ctx, a);
        EXPECT_EQ(now(), t) << std::hex << a;
    }
}

TEST_F(CpuTiming, PartialLineFillMissesEarlierWords) {
    psx_icache_reset();
    uint64_t t = now();
    psx_icache_fetch(&ctx, 0x8001000C);
    EXPECT_EQ(now() - t, 4u);
    t = now();
    psx_icache_fetch(&ctx, 0x80010000);
    EXPECT_EQ(now() - t, 7u);
}

TEST_F(CpuTiming, UncachedFetchesAlwaysCostFour) {
    psx_icache_reset();
    uint32_t tags[PSX_ICACHE_ENTRIES];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    for (int i = 0; i < 2; ++i) {
        uint64_t t = now();
        psx_icache_fetch(&ctx, 0xBFC00000);
        EXPECT_EQ(now() - t, 4u);
    }
    EXPECT_EQ(std::memcmp(tags, g_psx_icache_tv, sizeof tags), 0);
}

TEST_F(CpuTiming, KusegAndKseg0NeverHitForEachOther) {
    psx_icache_reset();
    psx_icache_fetch(&ctx, 0x00010000);
    uint64_t t = now();
    psx_icache_fetch(&ctx, 0x80010000);
    EXPECT_EQ(now() - t, 7u);
}

TEST_F(CpuTiming, MissClearsTheSelectedAbsorbCounter) {
    psx_icache_reset();
    ctx.load_absorb[5] = 3;
    ctx.load_absorb_index = 5;
    psx_icache_fetch(&ctx, 0x80020000);
    EXPECT_EQ(ctx.load_absorb[5], 0);
    EXPECT_EQ(ctx.load_absorb_index, 0);
}

// An absorb index past the no-register counter (the vertical-blank query's
// replay can leave 33 to 63) is read as the no-register counter on a miss:
// the timing fields after the counters keep their values.
TEST_F(CpuTiming, MissKeepsAnIndexPastTheCountersOnTheCounters) {
    psx_icache_reset();
    ctx.load_absorb_index = 37;
    ctx.load_absorb[PSX_LOAD_NO_REG] = 3;
    ctx.load_pending_absorb = 0x12345678u;
    psx_icache_fetch(&ctx, 0x80010000);
    EXPECT_EQ(ctx.load_absorb[PSX_LOAD_NO_REG], 0);
    EXPECT_EQ(ctx.load_absorb_index, 0);
    EXPECT_EQ(ctx.load_pending_absorb, 0x12345678u);
}

TEST_F(CpuTiming, IsolatedStoresInvalidateOrValidateALine) {
    psx_icache_reset();
    psx_icache_fetch(&ctx, 0x80030000);
    psx_icache_isc_store(0x804, 0x80030004, 0);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(g_psx_icache_tv[((0x80030000u >> 2) & 0x3FF) + k], 0x80030002u + 4 * k);
    psx_icache_isc_store(0x80F, 0x80030004, 0xF);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(g_psx_icache_tv[((0x80030000u >> 2) & 0x3FF) + k], 0x80030000u + 4 * k);
    uint32_t tags[PSX_ICACHE_ENTRIES];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    psx_icache_isc_store(0x004, 0x80030000, 0);  // cache not enabled
    psx_icache_isc_store(0x800, 0x80030000, 0);  // no mode bit
    EXPECT_EQ(std::memcmp(tags, g_psx_icache_tv, sizeof tags), 0);
}

// In tag test mode the stored value's low four bits, shifted by the store's
// byte offset, choose the line's valid words; outside an icache replay the
// cache is frozen while load/store replay runs.
TEST_F(CpuTiming, TagTestBitsFollowTheStoresByteOffsetAndReplayFreezesTheCache) {
    struct Case {
        uint32_t address, value;
        uint32_t valid;  // bit k: word k stays valid
    };
    for (const Case& c : {Case{0x80030000, 0x5, 0x5}, Case{0x80030004, 0xA, 0xA}, Case{0x80030001, 0x1, 0x0},
                          Case{0x80030001, 0x100, 0x0}, Case{0x80030003, 0x0, 0x0}, Case{0x80030000, 0xF0, 0x0}}) {
        SCOPED_TRACE(c.address);
        SCOPED_TRACE(c.value);
        psx_icache_reset();
        psx_icache_isc_store(0x804, c.address, c.value);
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(g_psx_icache_tv[((0x80030000u >> 2) & 0x3FF) + k],
                      0x80030000u + 4 * k + ((c.valid >> k) & 1 ? 0u : 2u));
        }
    }
    psx_icache_reset();
    uint32_t tags[PSX_ICACHE_ENTRIES];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    g_ls_replay_active = 1;
    psx_watch_refresh_for_test();
    const uint64_t t = now();
    psx_icache_fetch(&ctx, 0x80060000);
    psx_icache_isc_store(0x804, 0x80060000, 0);
    g_ls_replay_active = 0;
    psx_watch_refresh_for_test();
    EXPECT_EQ(now(), t) << "a frozen cache charges nothing";
    EXPECT_EQ(std::memcmp(tags, g_psx_icache_tv, sizeof tags), 0);
}

TEST_F(CpuTiming, IsolatedStoreThroughTheBusReachesTheTags) {
    psx_icache_reset();
    psx_icache_fetch(&ctx, 0x80040000);
    uint32_t sr = 0x10000;  // cache isolated
    g_psx_memory_sr_ptr = &sr;
    cache_ctrl = 0x804;
    psx_write_word(0x80040000, 0);
    g_psx_memory_sr_ptr = nullptr;
    EXPECT_EQ(g_psx_icache_tv[(0x80040000u >> 2) & 0x3FF], 0x80040002u);
}

TEST_F(CpuTiming, CacheSwitchedOffIsFree) {
    psx_switch_set(PSX_SW_ICACHE, "0");
    psx_icache_reset_env_for_test();
    psx_icache_reset();
    EXPECT_EQ(psx_icache_enabled(), 0);
    uint64_t t = now();
    psx_icache_fetch(&ctx, 0x80010000);
    EXPECT_EQ(now(), t);
    uint32_t tags[PSX_ICACHE_ENTRIES];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    psx_icache_isc_store(0x804, 0x80010000, 0);
    EXPECT_EQ(std::memcmp(tags, g_psx_icache_tv, sizeof tags), 0);
}

TEST_F(CpuTiming, ShadowReplayStartsFromTheRecordedStateAndLeavesNoTrace) {
    psx_icache_reset();
    EXPECT_EQ(psx_icache_shadow_replay_begin(), 0);
    psx_icache_shadow_replay_end();  // outside a replay: nothing
    ASSERT_EQ(psx_icache_shadow_record_begin(), 1);
    EXPECT_EQ(psx_icache_shadow_record_begin(), 0);
    psx_icache_fetch(&ctx, 0x80050000);  // the recorded run fills a line
    uint32_t live[PSX_ICACHE_ENTRIES];
    std::memcpy(live, g_psx_icache_tv, sizeof live);
    ASSERT_EQ(psx_icache_shadow_replay_begin(), 1);
    const uint32_t entry = (0x80050000u >> 2) & 0x3FF;
    EXPECT_EQ(g_psx_icache_tv[entry], 1u);  // the replay starts from the recorded (cold) state
    g_ls_replay_active = 1;
    psx_watch_refresh_for_test();
    psx_icache_fetch(&ctx, 0x80050000);  // and the cache runs although replay is active
    g_ls_replay_active = 0;
    psx_watch_refresh_for_test();
    EXPECT_EQ(g_psx_icache_tv[entry], 0x80050000u);
    psx_icache_shadow_replay_end();
    EXPECT_EQ(std::memcmp(live, g_psx_icache_tv, sizeof live), 0);
}

// ---- Multiply/divide and GTE ------------------------------------------------------------

TEST_F(CpuTiming, MultiplyLatencies) {
    struct Case {
        int32_t operand;
        uint32_t latency;
    } cases[] = {{0x7FF, 7}, {0x800, 10}, {0xFFFFF, 10}, {0x100000, 14}, {-1, 7}, {-0x800, 7}, {-0x801, 10}};
    for (const Case& c : cases) EXPECT_EQ(psx_mult_latency_s(c.operand), c.latency) << c.operand;
    EXPECT_EQ(psx_mult_latency_u(0xFFFFFFFF), 14u);
    EXPECT_EQ(psx_mult_latency_u(0x7FF), 7u);
}

TEST_F(CpuTiming, DivisionStallsOnlyWhenTheResultIsNotReady) {
    psx_muldiv_set(&ctx, PSX_DIV_LATENCY);
    psx_cycle_count += 30;
    uint64_t t = now();
    psx_muldiv_stall(&ctx);
    EXPECT_EQ(now() - t, 7u);
    psx_muldiv_set(&ctx, PSX_DIV_LATENCY);
    psx_cycle_count += 36;
    t = now();
    psx_muldiv_stall(&ctx);
    EXPECT_EQ(now(), t);
    EXPECT_EQ(ctx.muldiv_ready_cycle, psx_cycle_count);
}

// A multiply or divide issued while the previous one still runs does not
// wait for it: its ready cycle replaces the old one, even an earlier one.
TEST_F(CpuTiming, ANewMultiplyReplacesTheRunningOneWithoutWaiting) {
    psx_muldiv_set(&ctx, PSX_DIV_LATENCY);
    const uint64_t t = now();
    psx_muldiv_set(&ctx, psx_mult_latency_s(0x7FF));
    EXPECT_EQ(now(), t) << "no stall at issue";
    EXPECT_EQ(ctx.muldiv_ready_cycle, psx_cycle_count + 7);
    psx_cycle_count += 5;
    psx_muldiv_stall(&ctx);
    EXPECT_EQ(now() - t, 7u) << "the stall waits for the multiply, not the division";
}

// The GTE's interlock has no free one-cycle wait and leaves the absorb
// counters alone.
TEST_F(CpuTiming, GteStallChargesEvenOneCycleAndKeepsTheAbsorbCounters) {
    ctx.load_absorb_index = 2;
    ctx.load_absorb[2] = 9;
    ctx.gte_ready_cycle = psx_cycle_count + 1;
    uint64_t t = now();
    psx_gte_stall(&ctx);
    EXPECT_EQ(now() - t, 1u);
    EXPECT_EQ(ctx.gte_ready_cycle, psx_cycle_count) << "the ready cycle stays where it was";
    ctx.gte_ready_cycle = psx_cycle_count + 5;
    t = now();
    psx_gte_stall(&ctx);
    EXPECT_EQ(now() - t, 5u);
    EXPECT_EQ(ctx.load_absorb[2], 9);
}

TEST_F(CpuTiming, StallLowersTheSelectedAbsorbCounter) {
    struct Case {
        uint8_t counter, left;
    } cases[] = {{3, 0}, {9, 4}};
    for (const Case& c : cases) {
        ctx.muldiv_ready_cycle = psx_cycle_count + 5;
        ctx.load_absorb_index = 2;
        ctx.load_absorb[2] = c.counter;
        uint64_t t = now();
        psx_muldiv_stall(&ctx);
        EXPECT_EQ(now() - t, 5u);
        EXPECT_EQ(ctx.load_absorb[2], c.left);
    }
}

// A stall with an absorb index past the counters lowers the no-register
// counter: the timing fields after the counters keep their values.
TEST_F(CpuTiming, StallKeepsAnIndexPastTheCountersOnTheCounters) {
    ctx.muldiv_ready_cycle = psx_cycle_count + 5;
    ctx.load_absorb_index = 37;
    ctx.load_absorb[PSX_LOAD_NO_REG] = 9;
    ctx.load_pending_absorb = 0x12345678u;
    uint64_t t = now();
    psx_muldiv_stall(&ctx);
    EXPECT_EQ(now() - t, 5u);
    EXPECT_EQ(ctx.load_absorb[PSX_LOAD_NO_REG], 4);
    EXPECT_EQ(ctx.load_pending_absorb, 0x12345678u);
}

TEST_F(CpuTiming, ScaledLatencyCarriesTheFraction) {
    g_psx_gcs_recip_q16 = 0x8000;
    g_psx_gcs_frac = 0;
    psx_muldiv_set(&ctx, PSX_DIV_LATENCY);
    EXPECT_EQ(ctx.muldiv_ready_cycle - psx_cycle_count, 18u);
    EXPECT_EQ(g_psx_gcs_frac, 0x8000u);
    g_psx_gcs_recip_q16 = 0x10000;
    g_psx_gcs_frac = 0;
}

TEST_F(CpuTiming, SynchronisationTakesInTheBatchFirst) {
    psx_muldiv_set(&ctx, PSX_DIV_LATENCY);
    g_psx_cyc_batch = 30;  // charged but not yet added
    uint64_t t = psx_cycle_count;
    psx_muldiv_stall(&ctx);
    EXPECT_EQ(psx_cycle_count - t, 37u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
}

// The latency table by command number: the commands that take time, every
// other number 0.
TEST(GteLatencyTable, EachCommandNumberHasItsLatencyLessOne) {
    const std::map<unsigned, unsigned> busy = {
        {0x00, 14}, {0x01, 14}, {0x06, 7},  {0x0C, 5},  {0x10, 7},  {0x11, 7},  {0x12, 7},  {0x13, 18},
        {0x14, 12}, {0x16, 43}, {0x1A, 7},  {0x1B, 16}, {0x1C, 10}, {0x1E, 13}, {0x20, 29}, {0x28, 4},
        {0x29, 7},  {0x2A, 16}, {0x2D, 4},  {0x2E, 4},  {0x30, 22}, {0x3D, 4},  {0x3E, 4},  {0x3F, 38}};
    for (unsigned n = 0; n < 64; ++n) {
        const auto it = busy.find(n);
        EXPECT_EQ(PSX_GTE_LAT_M1[n], it == busy.end() ? 0u : it->second) << std::hex << n;
        EXPECT_EQ(psx_gte_cmd_latency(0x4A000000u | n), PSX_GTE_LAT_M1[n]) << std::hex << n;
    }
}

TEST_F(CpuTiming, BackToBackGteCommandsWaitForEachOther) {
    EXPECT_EQ(psx_gte_cmd_latency(0x30), 22u);
    EXPECT_EQ(psx_gte_cmd_latency(0x02), 0u);
    EXPECT_EQ(psx_gte_cmd_latency(0x4A00002E), 4u);
    psx_gte_set(&ctx, psx_gte_cmd_latency(0x30));
    uint64_t t = now();
    psx_gte_set(&ctx, psx_gte_cmd_latency(0x30));
    EXPECT_EQ(now() - t, 22u);
    EXPECT_EQ(ctx.gte_ready_cycle, psx_cycle_count + 22);
    psx_cycle_count += 30;
    t = now();
    psx_gte_set(&ctx, 0);
    EXPECT_EQ(now(), t);
    EXPECT_EQ(ctx.gte_ready_cycle, psx_cycle_count);
}

// The inline start of a GTE command handles the usual state itself and
// hands the rest to the general form; both must leave the machine alike.
TEST_F(CpuTiming, InlineGteSetAgreesWithTheGeneralForm) {
    struct Case {
        const char* name;
        uint64_t ready_ahead;  // GTE ready cycle minus now
        uint32_t batch, local, deadline_in, recip;
        bool local_acc, conservative, in_service;
    } cases[] = {
        {"idle coprocessor", 0, 0, 0, 1000, 0x10000, false, false, false},
        {"busy coprocessor", 17, 0, 0, 1000, 0x10000, false, false, false},
        {"wait reaches the deadline", 17, 0, 0, 5, 0x10000, false, false, false},
        {"wait of 2^32 cycles truncates to none", 1ull << 32, 0, 0, 1000, 0x10000, false, false, false},
        {"held-back batch", 17, 9, 0, 1000, 0x10000, false, false, false},
        {"published accumulator, empty", 17, 0, 0, 1000, 0x10000, true, false, false},
        {"published accumulator, holding cycles", 17, 0, 6, 1000, 0x10000, true, false, false},
        {"scaled guest time", 17, 0, 0, 1000, 0x8000, false, false, false},
        {"conservative stepping", 17, 0, 0, 1000, 0x10000, false, true, false},
        {"inside device service", 17, 0, 0, 5, 0x10000, false, false, true},
    };
    struct Outcome {
        int64_t result;
        uint64_t ready, count, services;
        uint32_t batch, local, frac;
    };
    auto run = [this](const Case& c, int64_t (*set)(CPUState*, unsigned)) {
        Tamarind::test::reset_machine_core();
        std::memset(&ctx, 0, sizeof ctx);
        uint32_t local = c.local;
        psx_cycle_count = 1000;
        psx_next_service_cycle = psx_cycle_count + c.deadline_in;
        ctx.gte_ready_cycle = psx_cycle_count + c.ready_ahead;
        g_psx_cyc_batch = c.batch;
        g_psx_cyc_batch_limit = c.batch ? PSX_CYC_BATCH_MAX : 0;
        g_psx_cyc_local_acc = c.local_acc ? &local : nullptr;
        g_psx_gcs_recip_q16 = c.recip;
        g_psx_gcs_frac = 0x4000;
        g_event_step_conservative = c.conservative;
        psx_in_device_service = c.in_service;
        const uint64_t services = psx_device_service_calls;
        Outcome o{};
        o.result = set(&ctx, 22);
        o.ready = ctx.gte_ready_cycle;
        o.count = psx_cycle_count;
        o.services = psx_device_service_calls - services;
        o.batch = g_psx_cyc_batch;
        o.local = local;
        o.frac = g_psx_gcs_frac;
        g_psx_cyc_local_acc = nullptr;
        psx_in_device_service = 0;
        return o;
    };
    for (const Case& c : cases) {
        const Outcome inl = run(c, [](CPUState* x, unsigned l) { return psx_gte_set(x, l); });
        const Outcome gen = run(c, psx_gte_set_slow);
        EXPECT_EQ(inl.result, gen.result) << c.name;
        EXPECT_EQ(inl.ready, gen.ready) << c.name;
        EXPECT_EQ(inl.count, gen.count) << c.name;
        EXPECT_EQ(inl.services, gen.services) << c.name;
        EXPECT_EQ(inl.batch, gen.batch) << c.name;
        EXPECT_EQ(inl.local, gen.local) << c.name;
        EXPECT_EQ(inl.frac, gen.frac) << c.name;
    }
    // The table reaches both a wait and a device service.
    const Outcome due = run(cases[2], psx_gte_set_slow);
    EXPECT_EQ(due.count, 1017u);
    EXPECT_EQ(due.services, 1u);
}

TEST_F(CpuTiming, GteReadBehavesLikeALoadInFlight) {
    ctx.gte_ready_cycle = psx_cycle_count + 10;
    uint64_t t = now();
    psx_gte_read(&ctx, 12);
    EXPECT_EQ(now() - t, 10u);
    EXPECT_EQ(ctx.load_pending_reg, 12);
    EXPECT_EQ(ctx.load_pending_absorb, 10u);
    psx_gte_read(&ctx, 13);
    EXPECT_EQ(ctx.load_pending_reg, 13);
    EXPECT_EQ(ctx.load_pending_absorb, 0u);
    ctx.gte_ready_cycle = psx_cycle_count + 3;
    t = now();
    psx_gte_stall(&ctx);
    EXPECT_EQ(now() - t, 3u);
}

}  // namespace
