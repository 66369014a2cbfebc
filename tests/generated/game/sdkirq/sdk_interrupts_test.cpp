// The interrupt manager on the native kernel (its core on the translated
// kernel too) and the machine's interrupt controller, DMA, GPU and timers: start-up hooks the kernel's interrupt
// entry once, real vertical blanks are counted and reach the callbacks, the
// dispatcher's order and its count of causes nobody takes, the installer's
// kernel settings, stop and restart, the DMA completion service and the
// vertical-sync wait in each mode (with the load accelerator's shortcut
// giving the same guest state as the routine).
#include "irq_machine.h"

#include "runtime/dma/dma_internal.h"

namespace Tamarind::test {
namespace {

using IrqManager = IrqMachine;

// The manager's core on either kernel. On the translated one an interrupt
// goes through the kernel's exception path, which saves the interrupted
// registers, walks the (empty) handler chains and leaves through the jump
// buffer the manager hooked with B0:19 (its start-up's context saved by
// A0:13); the manager's B0:17 is the kernel's own return from the
// exception. There the kernel settings of the vertical-blank handler (B0:5B,
// C0:0A) are logged instead of made: the test kernel has no handler that
// would acknowledge a cause.
class IrqManagerOnEachKernel : public IrqMachine, public ::testing::WithParamInterface<bool> {
protected:
    void install_kernel() override {
        if (!GetParam()) return IrqMachine::install_kernel();
        make_kernel_tables();
        set_word(kJumpBuffer, 0x29CCu);
        set_word(kJumpBuffer + 4, kExcStack);
        set_word(0x200 + 4 * 0x13, 0xBFC066B0u);   // save a resume context
        set_word(0x49CC + 4 * 0x17, 0x29CCu);      // return from the exception
        set_word(0x49CC + 4 * 0x18, 0xBFC05B74u);  // the kernel's own interrupt exit
        set_word(0x49CC + 4 * 0x19, 0xBFC05B88u);  // hook a context into it
    }
    void SetUp() override {
        IrqMachine::SetUp();
        if (GetParam()) log_kernel_settings();
    }
};
INSTANTIATE_TEST_SUITE_P(Kernels, IrqManagerOnEachKernel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Translated" : "Native"; });

TEST_P(IrqManagerOnEachKernel, StartUpHooksTheEntryOnceAndStartsBothServices) {
    log_kernel_settings();
    psx_write_word(kIMask, 0x0004u);
    start();
    EXPECT_EQ(word(kContextSp), 0x8009D17Cu);
    // The translated kernel leaves an exception no handler ends through the
    // context hooked there.
    if (GetParam()) { EXPECT_EQ(word(0x4BF8), kContextSp - 4); }
    EXPECT_EQ(word(kTable + 0x14), 0x800691C8u);
    EXPECT_EQ(word(kTable + 0x04), kDmaSetter);
    EXPECT_EQ(half(kState), 1u);
    EXPECT_EQ(half(kEnabled), 0x0009u);
    EXPECT_EQ(psx_read_word(kIMask) & 0xFFFFu, 0x0009u);  // start-up's 0, then the two services
    EXPECT_EQ(psx_read_word(kDpcr), 0x33333333u);
    EXPECT_EQ(psx_read_word(kDicr) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(psx_read_word(0x1F801114u) & 0x3FFu, 0x107u);
    EXPECT_EQ(word(kDmaSlots + 28), 0u);
    EXPECT_EQ(word(kVblankSlots + 28), 0u);
    // The vertical-blank handler's settings: B0:5B(0), C0:0A(3, 0).
    EXPECT_EQ(kernel, (std::vector<Kernel>{{0x5B, 0, 0}, {0x0A, 3, 0}}));

    // A second start-up writes nothing.
    psx_write_word(kIMask, 0x0004u);
    psx_write_word(kDpcr, 0x01234567u);
    std::vector<uint8_t> record(ram + (kState & 0x1FFFFFu), ram + (kState & 0x1FFFFFu) + 4200);
    EXPECT_EQ(call_routine(kStartUp), 0u);
    EXPECT_EQ(psx_read_word(kIMask) & 0xFFFFu, 0x0004u);
    EXPECT_EQ(psx_read_word(kDpcr), 0x01234567u);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), ram + (kState & 0x1FFFFFu)));
}

// Real vertical blanks: each is counted once, the callbacks run after the
// count in slot order, and every dispatch leaves through the kernel's
// exception return, so the host stack does not grow.
TEST_P(IrqManagerOnEachKernel, TenThousandBlanksCountTenThousand) {
    start();
    EXPECT_EQ(call_routine(kVblankSet, 5, kRoutineB), 0u);
    EXPECT_EQ(call_routine(kVblankSet0, kRoutineA), 0u);
    EXPECT_EQ(word(kVblankSlots), kRoutineA);
    EXPECT_EQ(call_routine(kVblankSet, 5, kRoutineB), kRoutineB);  // the same again: kept
    uintptr_t first = 0, last = 0;
    stub(kRoutineA, [&](CPUState&) {
        int here = 0;
        last = reinterpret_cast<uintptr_t>(&here);
        if (!first) first = last;
        seen.push_back({0, count(), 0, 0});
    });
    noting(kRoutineB, 5);
    const uint64_t raised = psx_irq_raise_count(0);
    const uint32_t before = count();
    blanks(10000);
    EXPECT_EQ(count() - before, 10000u);
    EXPECT_EQ(psx_irq_raise_count(0) - raised, 10000u);
    ASSERT_EQ(seen.size(), 20000u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].who, i % 2 ? 5u : 0u) << i;
        EXPECT_EQ(seen[i].count, before + 1 + i / 2) << i;
    }
    EXPECT_NE(first, 0u);
    EXPECT_EQ(first, last);
    EXPECT_EQ(half(kDispatching), 0u);
}

TEST_P(IrqManagerOnEachKernel, CausesPendingTogetherAreTakenInAscendingOrder) {
    start();
    EXPECT_EQ(call_routine(kInstall, 3, kRoutineB), kDmaHandler);
    EXPECT_EQ(call_routine(kInstall, 0, kRoutineA), 0x8006914Cu);
    noting(kRoutineA, 0);
    noting(kRoutineB, 3);
    ctx.cop0[PSX_COP0_SR] &= ~1u;
    psx_irq_raise(3, 0);
    psx_irq_raise(0, 0);
    ctx.cop0[PSX_COP0_SR] |= 1u;
    ASSERT_TRUE(idle_until([&] { return seen.size() >= 2; }, 1000));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].who, 0u);
    EXPECT_EQ(seen[0].istat & 9u, 8u);  // cause 0 acknowledged alone
    EXPECT_EQ(seen[1].who, 3u);
    EXPECT_EQ(seen[1].istat & 9u, 0u);
}

// The installer through its forwarder: the previous handler back, the
// kernel's settings of the causes it also serves, nothing before start-up
// or for the handler already there.
TEST_F(IrqManager, InstallerMakesTheKernelSettingsOfItsCause) {
    log_kernel_settings();
    EXPECT_EQ(call_routine(kInstall, 4, kRoutineA), 0u);  // not started: nothing
    EXPECT_EQ(word(0x8009C168u + 16), 0u);
    EXPECT_TRUE(kernel.empty());
    start();
    struct Case {
        uint32_t cause;
        std::vector<Kernel> on, off;
    };
    const Case cases[] = {
        {0, {{0x5B, 0, 0}, {0x0A, 3, 0}}, {{0x5B, 1, 0}, {0x0A, 3, 1}}},
        {4, {{0x0A, 0, 0}}, {{0x0A, 0, 1}}},
        {5, {{0x0A, 1, 0}}, {{0x0A, 1, 1}}},
        {6, {{0x0A, 2, 0}}, {{0x0A, 2, 1}}},
        {2, {}, {}},
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        const uint32_t old = word(0x8009C168u + 4 * c.cause);
        kernel.clear();
        EXPECT_EQ(call_routine(kInstall, c.cause, kRoutineA), old) << c.cause;
        EXPECT_EQ(kernel, c.on) << c.cause;
        EXPECT_EQ(psx_read_word(kIMask) >> c.cause & 1u, 1u) << c.cause;
        EXPECT_EQ(half(kEnabled) >> c.cause & 1u, 1u) << c.cause;
        // The same handler again: returned, nothing written.
        psx_write_word(kIMask, psx_read_word(kIMask) | 0x0400u);
        kernel.clear();
        EXPECT_EQ(call_routine(kInstall, c.cause, kRoutineA), kRoutineA) << c.cause;
        EXPECT_TRUE(kernel.empty()) << c.cause;
        EXPECT_EQ(psx_read_word(kIMask) & 0x0400u, 0x0400u) << c.cause;
        psx_write_word(kIMask, psx_read_word(kIMask) & ~0x0400u);
        EXPECT_EQ(call_routine(kInstall, c.cause, 0), kRoutineA) << c.cause;
        EXPECT_EQ(kernel, c.off) << c.cause;
        EXPECT_EQ(psx_read_word(kIMask) >> c.cause & 1u, 0u) << c.cause;
        EXPECT_EQ(half(kEnabled) >> c.cause & 1u, 0u) << c.cause;
    }
}

TEST_P(IrqManagerOnEachKernel, StopAndRestartRestoreMaskAndDpcr) {
    start();
    int entered = 0;
    counting_stub(kCriticalEnter, &entered, 0);
    psx_write_word(kIMask, 0x000Du);
    psx_write_word(kDpcr, 0x9876D432u);
    EXPECT_EQ(call_routine(kStop), kState);
    EXPECT_EQ(entered, 1);
    if (GetParam()) { EXPECT_EQ(word(0x4BF8), kJumpBuffer); }  // the kernel's own exit again
    EXPECT_EQ(half(kState), 0u);
    EXPECT_EQ(psx_read_word(kIMask) & 0xFFFFu, 0u);
    EXPECT_EQ(psx_read_word(kDpcr), 0x9876D432u & 0x77777777u);
    EXPECT_EQ(call_routine(kStop), 0u);  // not started: no critical section
    EXPECT_EQ(entered, 1);
    // Stopped, no blank is counted.
    const uint32_t before = count();
    idle(2'000'000);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(call_routine(kRestart), kState);
    EXPECT_EQ(call_routine(kRestart), 0u);
    EXPECT_EQ(half(kState), 1u);
    EXPECT_EQ(psx_read_word(kIMask) & 0xFFFFu, 0x000Du);
    EXPECT_EQ(psx_read_word(kDpcr), 0x9876D432u);
    // Counting goes on from the same value (a blank held pending meanwhile
    // is taken at once).
    EXPECT_LE(count(), before + 1);
    blanks(3);
}

TEST_F(IrqManager, DispatcherBeforeStartUpOnlyReports) {
    psx_irq_raise(0, 0);
    dispatch_once();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x80011624u);
    EXPECT_EQ(prints[0].args[0] & 1u, 1u);
    EXPECT_EQ(psx_read_word(kIStat) & 1u, 1u);  // nothing acknowledged
}

// A cause with its I_MASK bit set that no handler takes is counted per
// dispatcher run; the run that finds 2049 reports it and clears I_STAT.
TEST_F(IrqManager, CauseNobodyTakesIsReportedAfter2050Runs) {
    set_half(kState, 1);
    set_half(kEnabled, 0);
    psx_write_word(kIMask, 0x0400u);
    psx_irq_raise(10, 0);
    for (int run = 1; run <= 2049; ++run) dispatch_once();
    EXPECT_EQ(word(kUnserved), 2049u);
    EXPECT_TRUE(prints.empty());
    EXPECT_EQ(half(kDispatching), 0u);
    dispatch_once();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x80011640u);
    EXPECT_EQ(prints[0].args, (std::vector<uint32_t>{0x0400u, 0x0400u}));
    EXPECT_EQ(word(kUnserved), 0u);
    EXPECT_EQ(psx_read_word(kIStat) & 0xFFFFu, 0u);
    // Nothing pending: the count starts again from 0.
    set_word(kUnserved, 7);
    dispatch_once();
    EXPECT_EQ(word(kUnserved), 0u);
}

TEST_F(IrqManager, DmaSetterKeepsFlagsAndSetsEnables) {
    set_word(kDmaSlots + 8, 0);
    psx_write_word(kDicr, 0);
    EXPECT_EQ(call_routine(kDmaSetter, 2, kRoutineA), 0u);
    EXPECT_EQ(psx_read_word(kDicr), 0x00840000u);
    psx_write_word(kDicr, 0);
    EXPECT_EQ(call_routine(kDmaSetter, 2, kRoutineA), kRoutineA);  // the same: DICR untouched
    EXPECT_EQ(psx_read_word(kDicr), 0u);
    // Removing channel 2's routine with its completion pending: the enable
    // goes, the flag stays.
    psx_write_word(kDicr, 0x00840000u);
    dma_complete_transfer(2);
    EXPECT_EQ(call_routine(kDmaSetter, 2, 0), kRoutineA);
    EXPECT_EQ(psx_read_word(kDicr) & 0x7FFFFFFFu, 0x04800000u);
    EXPECT_EQ(word(kDmaSlots + 8), 0u);
}

TEST_P(IrqManagerOnEachKernel, DmaCompletionsAreServedInChannelOrder) {
    start();
    EXPECT_EQ(call_routine(kDmaSet, 3, kRoutineB), 0u);
    EXPECT_EQ(call_routine(kDmaSet, 2, kRoutineA), 0u);
    noting(kRoutineA, 2);
    noting(kRoutineB, 3);
    ctx.cop0[PSX_COP0_SR] &= ~1u;
    dma_complete_transfer(3);
    dma_complete_transfer(2);
    ctx.cop0[PSX_COP0_SR] |= 1u;
    ASSERT_TRUE(idle_until([&] { return seen.size() >= 2; }, 1000));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].who, 2u);
    EXPECT_EQ(seen[0].dicr >> 24 & 0x7Fu, 0x08u);  // 2 acknowledged, 3 still flagged
    EXPECT_EQ(seen[1].who, 3u);
    EXPECT_EQ(seen[1].dicr >> 24 & 0x7Fu, 0u);
    EXPECT_TRUE(prints.empty());
}

TEST_F(IrqManager, DmaErrorStateIsReportedPerChannel) {
    psx_write_word(kDicr, 0x00008000u);  // bit 15: the master flag without a channel's
    for (uint32_t n = 0; n < 7; ++n) psx_write_word(0x1F801080u + 16 * n, 0x1000u * (n + 1));
    call_routine(kDmaHandler);
    ASSERT_EQ(prints.size(), 8u);
    EXPECT_EQ(prints[0].format, 0x8001165Cu);
    EXPECT_EQ(prints[0].args[0], psx_read_word(kDicr));
    for (uint32_t n = 0; n < 7; ++n) {
        EXPECT_EQ(prints[1 + n].format, 0x80011678u);
        EXPECT_EQ(prints[1 + n].args, (std::vector<uint32_t>{n, 0x1000u * (n + 1)})) << n;
    }
}

// The vertical-sync wait over real blanks and timer 1.
TEST_F(IrqManager, VsyncWaitModes) {
    start();
    blanks(2);
    // -1: the count, nothing waited for or stored.
    set_word(kEndLines, 0x1234u);
    set_word(kEndCount, 0x5678u);
    EXPECT_EQ(call_routine(kVsync, 0xFFFFFFFFu), count());
    EXPECT_EQ(word(kEndLines), 0x1234u);
    EXPECT_EQ(word(kEndCount), 0x5678u);
    set_word(kEndCount, count());
    // 0: the next blank, twice.
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = count();
        call_routine(kVsync, 0);
        EXPECT_EQ(count(), c + 1);
        EXPECT_EQ(word(kEndCount), c + 1);
        EXPECT_EQ(word(kEndLines), psx_read_word(kTimer1) & 0xFFFFu);
    }
    // 1: the lines since the last wait, without waiting.
    idle(100'000);
    const uint32_t c = count();
    const uint32_t lines = call_routine(kVsync, 1);
    EXPECT_EQ(count(), c);
    EXPECT_GT(lines, 0u);
    EXPECT_LE(lines, (psx_read_word(kTimer1) - word(kEndLines)) & 0xFFFFu);
    // n = 3: the third blank after the last wait; when more have passed
    // already, the next one.
    const uint32_t last = word(kEndCount);
    call_routine(kVsync, 3);
    EXPECT_EQ(count(), last + 3);
    blanks(5);
    const uint32_t now = count();
    call_routine(kVsync, 3);
    EXPECT_EQ(count(), now + 1);
}

// In 480-line interlaced output the wait also waits for the field flag.
TEST_F(IrqManager, InterlacedWaitEndsAfterTheFieldChanges) {
    start();
    psx_write_word(kGpuStat, 0x08000024u);  // 480 lines, interlaced
    blanks(1);
    ASSERT_NE(psx_read_word(kGpuStat) & 0x80000u, 0u);
    for (int i = 0; i < 3; ++i) {
        const uint32_t field = psx_read_word(kGpuStat) >> 31;
        call_routine(kVsync, 0);
        EXPECT_NE(psx_read_word(kGpuStat) >> 31, field) << i;
    }
}

TEST_F(IrqManager, CounterWaitTimesOutWithItsKernelSettings) {
    log_kernel_settings();
    set_word(kCount, 10);
    call_routine(kCounterWait, 12, 0);  // budget 0: the first pass times out
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, 0x80011688u);
    EXPECT_EQ(kernel, (std::vector<Kernel>{{0x5B, 0, 0}, {0x0A, 3, 0}}));
    prints.clear();
    call_routine(kCounterWait, 10, 0);  // reached: no poll, no time-out
    EXPECT_TRUE(prints.empty());
}

// The load accelerator's shortcut for the count query leaves the guest
// state the routine leaves.
TEST_F(IrqManager, VsyncQueryShortcutMatchesTheRoutine) {
    start();
    blanks(1);
    set_word(kEndLines, 0x2222u);
    auto run = [&](bool shortcut) {
        psx_vsync_query_hle_configure(shortcut ? kVsync : 0, kCount, 0x8009D254u, 0x8009D258u, kEndLines);
        ctx.gpr[PSX_REG_S0] = 0x51u;
        ctx.gpr[PSX_REG_S1] = 0x52u;
        ctx.gpr[PSX_REG_V1] = 0x53u;
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(kVsync, 0xFFFFFFFFu);
        std::vector<uint32_t> state(ctx.gpr, ctx.gpr + 32);
        for (uint32_t a = sp - 32; a < sp; a += 4) state.push_back(word(a));
        return state;
    };
    const auto routine = run(false), served = run(true);
    EXPECT_EQ(served, routine);
    EXPECT_EQ(routine[PSX_REG_V0], count());
    EXPECT_EQ(routine[PSX_REG_V1], 0x2222u);
}

}  // namespace
}  // namespace Tamarind::test
