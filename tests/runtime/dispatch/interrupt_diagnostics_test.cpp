// The delivery records and counters kept for every interrupt the guest takes.
#include "guest_machine.h"
#include "runtime/dispatch/irq_snapshot.h"

namespace Tamarind::test {
namespace {

using InterruptDiagnostics = InterruptMachine;

TEST_F(InterruptDiagnostics, ADeliveryIsCountedAndRecordedFromEntryToExit) {
    i_mask = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_A0] = 200;
    ctx.gpr[PSX_REG_RA] = 0;
    CountdownDevice::remaining = 100;
    psx_devices_recompute_deadline();
    const uint64_t deliveries = g_irq_deliver_count, seq = g_irqctx_seq, exits = g_exc_exits_total;
    const uint64_t timer_src = g_exc_src_deliveries[4], vblanks = g_vblank_deliver_count;
    psx_dispatch(&ctx, TP_MAIN);
    ASSERT_EQ(g_irq_deliver_count, deliveries + 1);
    EXPECT_EQ(g_vblank_deliver_count, vblanks);
    EXPECT_EQ(g_exc_exits_total, exits + 1);
    EXPECT_EQ(g_exc_src_deliveries[4], timer_src + 1);
    ASSERT_EQ(g_irqctx_seq, seq + 1);
    const PsxIrqCtxRecord& r = g_irqctx_ring[seq & (PSX_IRQCTX_RING_SIZE - 1)];
    EXPECT_EQ(r.seq, seq);
    EXPECT_EQ(r.i_stat & 0x10u, 0x10u);
    EXPECT_EQ(r.i_mask, 0x10u);
    EXPECT_EQ(r.sr, 0x401u);
    EXPECT_EQ(r.epc, ctx.cop0[PSX_COP0_EPC]);
    EXPECT_EQ(r.vblank, 0u);
    EXPECT_GE(r.exit_cycle, r.entry_cycle);
    EXPECT_EQ(r.restored, 1u);
    // The exit fields hold the registers as the handler left them (it sets
    // v0), beside the values the interrupted code gets back.
    EXPECT_EQ(r.v0_exit, 0xBEEFu);
    EXPECT_NE(r.v0_saved, 0xBEEFu);
    EXPECT_EQ(r.ra_exit, r.ra_saved);
    uint64_t path_eval = 0, delivered = 0;
    psx_interrupt_check_path_diag(nullptr, nullptr, nullptr, nullptr, &path_eval, &delivered);
    EXPECT_GE(path_eval, 1u);
    EXPECT_EQ(delivered, g_irq_deliver_count);
}

}  // namespace
}  // namespace Tamarind::test
