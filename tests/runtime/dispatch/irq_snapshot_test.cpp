#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "mods/mod_hooks.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/interrupts/vblank_events.h"

namespace {

class IrqSnapshot : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        mod_runtime_install_hooks();  // the entry context is the mod runtime's
        clear_sites();
    }
    void TearDown() override {
        clear_sites();
        MachineCoreTest::TearDown();
    }
    static void clear_sites() {
        psx_snapshot_host_call_reset();
        g_cosim_dirty_pump_site = 0;
        g_dirty_safe_resume_pc = 0;
        g_psx_dispatch_depth = 0;
        g_call_unit_depth = 0;
        PsxModEntryContext none{};
        mod_runtime_function_entry_context_restore(&none);
    }
};

TEST_F(IrqSnapshot, HostCallDepthMakesEveryPointUnsafe) {
    EXPECT_EQ(psx_irq_resume_context_snapshot_safe_at(0x80010000), 1);
    psx_snapshot_host_call_begin();
    EXPECT_EQ(psx_snapshot_host_call_depth(), 1u);
    EXPECT_EQ(psx_irq_resume_context_snapshot_safe_at(0x80010000), 0);
    psx_snapshot_host_call_end();
    psx_snapshot_host_call_end();  // not below zero
    EXPECT_EQ(psx_snapshot_host_call_depth(), 0u);
    EXPECT_EQ(psx_irq_resume_context_snapshot_safe_at(0x80010000), 1);
}

TEST_F(IrqSnapshot, ModEntryHookMakesThePointUnsafe) {
    PsxModEntryContext active{{1, 0, 0, 0}};
    mod_runtime_function_entry_context_restore(&active);
    EXPECT_EQ(psx_irq_resume_context_snapshot_safe_at(0x80010000), 0);
}

TEST_F(IrqSnapshot, SafetyAtADirtyRamResumeSite) {
    EXPECT_EQ(psx_irq_resume_context_snapshot_safe_at(0), 1);  // no site: any pc
    struct Case {
        uint32_t site, resume_pc, pc, depth;
        int safe;
    } cases[] = {
        {1, 0x80010000, 0x80010000, 0, 1}, {4, 0x80010000, 0x00010000, 1, 1}, {6, 0x80010000, 0x80010000, 0, 1},
        {5, 0x80010000, 0x80010000, 0, 0}, {7, 0x80010000, 0x80010000, 0, 0}, {1, 0x80010000, 0x80010004, 0, 0},
        {1, 0, 0, 0, 0},                   {1, 0x80010002, 0x80010002, 0, 0}, {1, 0x80010000, 0x80010000, 2, 0},
    };
    for (const Case& c : cases) {
        g_cosim_dirty_pump_site = c.site;
        g_dirty_safe_resume_pc = c.resume_pc;
        g_psx_dispatch_depth = c.depth;
        EXPECT_EQ(psx_irq_resume_context_snapshot_safe_at(c.pc), c.safe) << c.site << " " << std::hex << c.pc;
    }
    g_cosim_dirty_pump_site = 2;
    g_dirty_safe_resume_pc = 0x80020000;
    g_psx_dispatch_depth = 0;
    EXPECT_EQ(psx_irq_resume_context_snapshot_safe(), 1);
    EXPECT_EQ(psx_irq_resume_context_snapshot_site(), 2u);
    EXPECT_EQ(psx_irq_resume_context_snapshot_pc(), 0x80020000u);
}

TEST_F(IrqSnapshot, ArmingTheResumePcSetsBothLatches) {
    psx_irq_arm_compiled_resume_pc(0x80010002);
    EXPECT_EQ(psx_compiled_irq_resume_pc(), 0u);
    psx_irq_arm_compiled_resume_pc(0x80010008);
    EXPECT_EQ(psx_compiled_irq_resume_pc(), 0x80010008u);
    EXPECT_EQ(psx_last_irq_check_pc(), 0x80010008u);
    psx_irq_clear_resume_latches();
    EXPECT_EQ(psx_compiled_irq_resume_pc(), 0u);
    EXPECT_EQ(psx_last_irq_check_pc(), 0u);
    EXPECT_EQ(psx_last_irq_check_cycle(), ~0ull);
}

TEST_F(IrqSnapshot, RestoreWithoutARecordResetsTheDeliveryState) {
    psx_irq_cooldown_put(5000);
    psx_irq_deferred_switch_put(0x100, 0x200, 1);
    psx_irq_arm_compiled_resume_pc(0x80010008);
    g_dirty_safe_resume_pc = 0x80010000;
    g_cosim_dirty_pump_site = 3;
    g_ls_suppress_record = 4;
    psx_cycle_count = 777;
    interrupts_resync_after_restore();
    EXPECT_EQ(psx_irq_cooldown_until(), 0u);
    uint32_t from = 1, to = 1, pending = 1;
    psx_irq_deferred_switch_get(&from, &to, &pending);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(psx_compiled_irq_resume_pc(), 0u);
    EXPECT_EQ(g_dirty_safe_resume_pc, 0u);
    EXPECT_EQ(g_cosim_dirty_pump_site, 0u);
    EXPECT_EQ(g_ls_suppress_record, 0);
    EXPECT_EQ(last_sio_progress_cycle, 777u);
    EXPECT_EQ(psx_interrupt_total_checks(), 0u);
}

TEST_F(IrqSnapshot, RestoreWithARecordPutsTheResumeTimingBack) {
    PsxIrqResumeTiming saved{9000, 3, 1234, 0x100, 0x200, 7};
    interrupts_resume_timing_set(&saved);
    interrupts_resume_timing_set(nullptr);  // does nothing
    interrupts_resync_after_restore();
    PsxIrqResumeTiming now{};
    interrupts_resume_timing_get(&now);
    EXPECT_EQ(now.cooldown_until, 9000u);
    EXPECT_EQ(now.last_sio_seq_seen, 3u);
    EXPECT_EQ(now.last_sio_progress_cycle, 1234u);
    EXPECT_EQ(now.defer_switch_from, 0x100u);
    EXPECT_EQ(now.defer_switch_target, 0x200u);
    EXPECT_EQ(now.defer_switch_pending, 1u);
    // The record is used once: the next restore resets again.
    interrupts_resync_after_restore();
    interrupts_resume_timing_get(&now);
    EXPECT_EQ(now.defer_switch_pending, 0u);
    EXPECT_EQ(now.cooldown_until, 0u);
}

// Delivery records made directly, as the delivery makes them.
void fake_delivery(CPUState* ctx, bool vblank, uint32_t v0) {
    i_stat = vblank ? 1u : 4u;
    i_mask = 0xFFu;
    uint64_t seq = psx_irqctx_open(ctx);
    psx_irqctx_before_handler(seq, 0x80010000, 0x80010000);
    uint32_t saved[32] = {};
    saved[PSX_REG_V0] = v0 + 1;
    ctx->gpr[PSX_REG_V0] = v0;
    psx_irqctx_exit(seq, ctx, saved, 1, 1, 1);
}

TEST_F(IrqSnapshot, LogPrintsTheNewestVblankRecordWithinTheRing) {
    CPUState ctx{};
    for (int i = 0; i < 5000; ++i) fake_delivery(&ctx, i == 4989, uint32_t(i));
    testing::internal::CaptureStderr();
    interrupts_log_last_vblank_irqctx("t");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("tamarind: rb irqctx t vb seq="), std::string::npos) << out;
    EXPECT_NE(out.find("v0_exit=0000137d v0_saved=0000137e"), std::string::npos) << out;  // 4989
    for (int i = 0; i < 4096; ++i) fake_delivery(&ctx, false, 0);
    testing::internal::CaptureStderr();
    interrupts_log_last_vblank_irqctx(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

uint32_t probe_word_read(uint32_t address) { return address == 0x80079D44u ? 0x5A5A1234u : 0xDEAD0000u; }

TEST_F(IrqSnapshot, TheRecordReadsItsGuestWordThroughTheContextAndGivenNoReaderHoldsZero) {
    CPUState ctx{};
    ctx.read_word = probe_word_read;
    i_stat = 1;
    i_mask = 1;
    uint64_t seq = psx_irqctx_open(&ctx);
    EXPECT_EQ(g_irqctx_ring[seq % PSX_IRQCTX_RING_SIZE].word_80079d44, 0x5A5A1234u);
    ctx.read_word = nullptr;  // a context set up without its memory callbacks
    seq = psx_irqctx_open(&ctx);
    EXPECT_EQ(g_irqctx_ring[seq % PSX_IRQCTX_RING_SIZE].seq, seq);
    EXPECT_EQ(g_irqctx_ring[seq % PSX_IRQCTX_RING_SIZE].word_80079d44, 0u);
    i_stat = 0;
    i_mask = 0;
}

TEST_F(IrqSnapshot, TheResumeTimingGivenNoRecordWritesNothing) {
    interrupts_resume_timing_get(nullptr);
    psx_irq_cooldown_put(4321);
    PsxIrqResumeTiming now{};
    interrupts_resume_timing_get(&now);
    EXPECT_EQ(now.cooldown_until, 4321u);
    psx_irq_cooldown_put(0);
}

TEST_F(IrqSnapshot, CosimHashFoldsTheFrameAndProgressState) {
    interrupts_set_cycles_since_vblank(0x01020304);
    last_sio_progress_cycle = 0x1122334455667788ull;
    uint64_t h = 0xCBF29CE484222325ull;
    auto fold = [&h](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    };
    fold(0x01020304, 4);
    fold(0x1122334455667788ull, 8);
    fold(0, 1);
    EXPECT_EQ(interrupts_cosim_hash(0xCBF29CE484222325ull), h);
    uint32_t csv = 0, in_exc = 9;
    interrupts_cosim_dump(&csv, &in_exc);
    EXPECT_EQ(csv, 0x01020304u);
    EXPECT_EQ(in_exc, 0u);
}

TEST_F(IrqSnapshot, FreezeDiagnosticsReportTheCooldownLeft) {
    psx_cycle_count = 100;
    psx_irq_cooldown_put(150);
    uint32_t left = 0;
    psx_get_freeze_diag(nullptr, nullptr, nullptr, &left, nullptr, nullptr);
    EXPECT_EQ(left, 50u);
    psx_cycle_count = 200;
    psx_get_freeze_diag(nullptr, nullptr, nullptr, &left, nullptr, nullptr);
    EXPECT_EQ(left, 0u);
    psx_irq_cooldown_put(0);
}

}  // namespace
