// The kernel's exception path: entry through the vector, the register save,
// the handler chains in class order, the jump-buffer exit and the restore;
// the system-call handler and the chain services.
#include "bios_machine.h"

#include "runtime/interp/dirty_dispatch.h"

extern "C" {
void Zovirarodu_func_000029CC(CPUState* ctx);
}

namespace Tamarind::test {
namespace {

class KernelException : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        make_kernel_tables();
    }
    // The jump buffer leads back to the test's call with its stack.
    void arm_jump_buffer() {
        set_word(kJumpBuffer + 0, kSentinel);
        set_word(kJumpBuffer + 4, ctx.gpr[PSX_REG_SP]);
        for (uint32_t i = 2; i < 12; ++i) set_word(kJumpBuffer + 4 * i, 0x50000000u + i);
    }
    // An exception with the given Cause taken at epc, entered as the
    // delivery would enter it (SR stack pushed).
    Outcome take_exception(uint32_t cause, uint32_t epc) {
        ctx.cop0[PSX_COP0_CAUSE] = cause;
        ctx.cop0[PSX_COP0_EPC] = epc;
        const uint32_t sr = ctx.cop0[PSX_COP0_SR];
        ctx.cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu);
        return call(0x27ACu);
    }
    void fill_registers() {
        for (int i = 1; i < 32; ++i) ctx.gpr[i] = 0x11110000u + static_cast<uint32_t>(i);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        ctx.hi = 0x4848u;
        ctx.lo = 0x4C4Cu;
    }
};

TEST_F(KernelException, EmptyChainsLeaveThroughTheJumpBuffer) {
    fill_registers();
    arm_jump_buffer();
    CPUState before = ctx;
    before.gpr[PSX_REG_RA] = kSentinel;  // the test's call sets it
    set_word(0x80010000u, 0x4A180001u);  // a coprocessor-2 command at EPC
    Outcome o = take_exception(0x20u, 0x80010000u);
    ASSERT_TRUE(o.returned) << o.fatal;
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], kJumpBuffer);
    EXPECT_EQ(ctx.gpr[PSX_REG_FP], 0x50000002u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0 + 7], 0x5000000Au);
    EXPECT_EQ(ctx.gpr[PSX_REG_GP], 0x5000000Bu);
    EXPECT_EQ(ctx.gpr[PSX_REG_K0], kTcb0 + 8);
    // The save: every register but r0 and k0, hi, lo, SR, Cause, resume at
    // EPC (the command is skipped only for interrupts).
    for (int i = 1; i < 32; ++i) {
        if (i == PSX_REG_K0) continue;
        EXPECT_EQ(saved_reg(kTcb0, i), before.gpr[i]) << i;
    }
    EXPECT_EQ(saved_reg(kTcb0, PSX_REG_K0), 0u);
    EXPECT_EQ(word(kTcb0 + 0x88), 0x80010000u);
    EXPECT_EQ(word(kTcb0 + 0x8C), 0x4848u);
    EXPECT_EQ(word(kTcb0 + 0x90), 0x4C4Cu);
    EXPECT_EQ(word(kTcb0 + 0x98), 0x20u);
}

TEST_F(KernelException, InterruptAtACommandResumesAfterIt) {
    arm_jump_buffer();
    for (uint32_t w : {0x4A180001u, 0x4B000000u, 0x48000000u}) {
        set_word(0x80010000u, w);
        ASSERT_TRUE(take_exception(0, 0x80010000u).returned);
        EXPECT_EQ(word(kTcb0 + 0x88), ((w >> 24) & 0xFEu) == 0x4Au ? 0x80010004u : 0x80010000u) << std::hex << w;
    }
}

TEST_F(KernelException, ChainsRunInClassOrderWithTheirRules) {
    arm_jump_buffer();
    std::vector<std::string> order;
    auto handler = [&](const char* name, uint32_t result) {
        return [&order, name, result](CPUState& c) {
            order.push_back(name);
            c.gpr[PSX_REG_V0] = result;
        };
    };
    stub(0x80073000u, handler("c0 first", 0));   // returns 0: its second is not called
    stub(0x80073010u, handler("c0 second", 0));
    stub(0x80073020u, handler("c2 first", 7));   // returns 7: its second gets a0 = 7
    uint32_t second_a0 = 0;
    stub(0x80073030u, [&](CPUState& c) {
        order.push_back("c2 second");
        second_a0 = c.gpr[PSX_REG_A0];
    });
    stub(0x80073040u, handler("c3 skipped second", 0));
    stub(0x80073050u, handler("c3 first, linked first", 0));
    link_element(0, 0x7000, 0x80073000u, 0x80073010u);
    link_element(2, 0x7010, 0x80073020u, 0x80073030u);
    link_element(3, 0x7030, 0x80073050u, 0);
    link_element(3, 0x7020, 0, 0x80073040u);  // first handler 0: skipped
    // class 1 is empty
    ASSERT_TRUE(take_exception(0, 0x80010000u).returned);
    EXPECT_EQ(order, (std::vector<std::string>{"c0 first", "c2 first", "c2 second", "c3 first, linked first"}));
    EXPECT_EQ(second_a0, 7u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);  // left through the jump buffer
}

TEST_F(KernelException, InterruptReturnsWithEveryRegisterIntact) {
    // A class-1 handler acknowledges the vertical blank and ends the
    // exception in the kernel's restore.
    int handled = 0;
    stub(0x80073000u, [&](CPUState& c) {
        ++handled;
        i_stat = 0;
        psx_irq_refresh_cause_ip2();
        c.gpr[PSX_REG_RA] = 0x29CCu;  // tail call of the restore
    });
    link_element(1, 0x7000, 0x80073000u, 0);
    arm_jump_buffer();
    fill_registers();
    const CPUState before = ctx;
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    i_mask = 1;
    psx_irq_raise(0, 0);
    psx_check_interrupts_at(&ctx, 0x80010000u);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(i_stat, 0u);
    for (int i = 1; i < 32; ++i) {
        if (i == PSX_REG_K0 || i == PSX_REG_K1) continue;
        EXPECT_EQ(ctx.gpr[i], before.gpr[i]) << i;
    }
    EXPECT_EQ(ctx.hi, before.hi);
    EXPECT_EQ(ctx.lo, before.lo);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x3Fu, 0x01u);
    // The thread's record holds the interrupted state and resume address.
    EXPECT_EQ(word(kTcb0 + 0x88), 0x80010000u);
    EXPECT_EQ(saved_reg(kTcb0, PSX_REG_S0), before.gpr[PSX_REG_S0]);
}

TEST_F(KernelException, RestoreReloadsTheRunningRecord) {
    set_word(kProcess, kTcb1);
    for (int i = 1; i < 32; ++i) set_saved_reg(kTcb1, i, 0x22220000u + static_cast<uint32_t>(i));
    set_word(kTcb1 + 0x88, 0x80012340u);
    set_word(kTcb1 + 0x8C, 0x99u);
    set_word(kTcb1 + 0x90, 0x77u);
    set_word(kTcb1 + 0x94, 0x40Cu);  // pushed: restores as 0x403
    run_native(Zovirarodu_func_000029CC);
    EXPECT_EQ(ctx.pc, 0x80012340u);
    EXPECT_EQ(ctx.gpr[PSX_REG_K0], 0x80012340u);
    EXPECT_EQ(ctx.gpr[PSX_REG_K1], 0x2222001Bu);
    EXPECT_EQ(ctx.gpr[PSX_REG_AT], 0x22220001u);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0x2222001Fu);
    EXPECT_EQ(ctx.hi, 0x99u);
    EXPECT_EQ(ctx.lo, 0x77u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x403u);
    EXPECT_EQ(ctx.gpr[0], 0u);
}

TEST_F(KernelException, ChangedPatchRangeRunsInTheInterpreter) {
    // A hook written over the four NOPs at 0x281C: it sets t9 to 0x1234.
    arm_jump_buffer();
    ctx.write_word(0x281C, 0x24191234u);  // addiu t9, zero, 0x1234, stored by the guest
    const uint64_t interpreted = g_dirty_ram_insns_run;
    Outcome o = take_exception(0x20u, 0x80010000u);
    ASSERT_TRUE(o.returned) << o.fatal;
    // The range's four words ran interpreted; translation took over at 0x282C.
    EXPECT_EQ(g_dirty_ram_insns_run - interpreted, 4u);
    EXPECT_EQ(saved_reg(kTcb0, PSX_REG_T9), 0x1234u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
}

// System calls reach the handler through the class-0 element.
class SystemCall : public KernelException {
protected:
    void SetUp() override {
        KernelException::SetUp();
        set_word(0x463C + 8, 0x1F6Cu);
        set_word(0x100, kChainTable);
        ctx.gpr[PSX_REG_A0] = 0;
        ASSERT_TRUE(call(0x207Cu).returned);  // links 0x463C into class 0
        EXPECT_EQ(word(kChainTable), 0x463Cu);
        arm_jump_buffer();
    }
    // SYSCALL n at kSentinel - 4: the thread resumes after it, at the
    // sentinel, with the registers of the running record.
    Outcome syscall(uint32_t n, uint32_t sr) {
        ctx.gpr[PSX_REG_A0] = n;
        ctx.cop0[PSX_COP0_SR] = sr;
        // take_exception pushes the SR stack; the saved SR is what we pass.
        ctx.cop0[PSX_COP0_CAUSE] = 0x20u;
        ctx.cop0[PSX_COP0_EPC] = kSentinel - 4;
        ctx.gpr[PSX_REG_RA] = 0;
        ctx.pc = 0;
        return call_exception();
    }
    Outcome call_exception() {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        Outcome o = call(0x27ACu);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        return o;
    }
};

TEST_F(SystemCall, CriticalSectionCallsChangeTheSavedStatus) {
    struct Case {
        uint32_t n, sr, v0, saved_sr;
    } cases[] = {{1, 0x0405u, 1, 0x0001u}, {1, 0x0004u, 0, 0x0000u}, {1, 0x40404u, 1, 0x40000u},
                 {2, 0x0001u, 0x5555u, 0x0405u}, {0, 0x0400u, 0x5555u, 0x0400u}};
    for (const Case& c : cases) {
        ctx.gpr[PSX_REG_V0] = 0x5555u;
        Outcome o = syscall(c.n, c.sr);
        ASSERT_TRUE(o.returned) << c.n << " " << o.fatal;
        EXPECT_EQ(word(kTcb0 + 0x94), c.saved_sr) << c.n << "/" << std::hex << c.sr;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], c.v0) << c.n << "/" << std::hex << c.sr;
        EXPECT_EQ(word(kTcb0 + 0x88), kSentinel);  // resumed after the SYSCALL
    }
}

TEST_F(SystemCall, ThreadSwitchAndOtherNumbers) {
    // 3 with a1 = the running record: the same thread, v0 = 1.
    ctx.gpr[PSX_REG_A1] = kTcb0;
    ASSERT_TRUE(syscall(3, 0x401u).returned);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(word(kProcess), kTcb0);
    // 3 with the other record: it resumes instead (at the sentinel too).
    set_word(kTcb1 + 0x88, kSentinel);
    set_saved_reg(kTcb1, PSX_REG_SP, ctx.gpr[PSX_REG_SP]);
    set_saved_reg(kTcb1, PSX_REG_S0, 0xABCDu);
    ctx.gpr[PSX_REG_A1] = kTcb1;
    ASSERT_TRUE(syscall(3, 0x401u).returned);
    EXPECT_EQ(word(kProcess), kTcb1);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0xABCDu);
    EXPECT_EQ(saved_reg(kTcb0, PSX_REG_V0), 1u);
    // 4 and above: event 0xF0000010 / 0x4000 to an enabled record.
    set_word(kProcess, kTcb0);
    make_kernel_tables(1);
    set_word(0x100, kChainTable);
    set_word(kEventTable + 0, 0xF0000010u);
    set_word(kEventTable + 4, 0x2000u);
    set_word(kEventTable + 8, 0x4000u);
    set_word(kEventTable + 12, 0x2000u);
    ASSERT_TRUE(syscall(9, 0x401u).returned);
    EXPECT_EQ(word(kEventTable + 4), 0x4000u);
}

TEST_F(SystemCall, OtherExceptionsRaiseTheirEventAndCallA0Function40) {
    make_kernel_tables(1);
    set_word(kEventTable + 0, 0xF0000010u);
    set_word(kEventTable + 4, 0x2000u);
    set_word(kEventTable + 8, 0x1000u);
    set_word(kEventTable + 12, 0x2000u);
    int a0_40 = 0;
    set_word(0x200 + 4 * 0x40, 0x80074000u);
    counting_stub(0x80074000u, &a0_40, 0);
    ctx.cop0[PSX_COP0_CAUSE] = 0x10u;  // address error on load
    ctx.cop0[PSX_COP0_EPC] = 0x80010000u;
    Outcome o = call(0x27ACu);
    ASSERT_TRUE(o.returned) << o.fatal;
    EXPECT_EQ(word(kEventTable + 4), 0x4000u);
    EXPECT_EQ(a0_40, 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);  // the walk went on to the jump buffer
}

TEST_F(KernelException, LinkAndUnlink) {
    auto link = [&](uint32_t cls, uint32_t el) {
        ctx.gpr[PSX_REG_A0] = cls;
        ctx.gpr[PSX_REG_A1] = el;
        EXPECT_TRUE(call(0x1EB8u).returned);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    };
    auto unlink = [&](uint32_t cls, uint32_t el) {
        ctx.gpr[PSX_REG_A0] = cls;
        ctx.gpr[PSX_REG_A1] = el;
        EXPECT_TRUE(call(0x1EDCu).returned);
        return ctx.gpr[PSX_REG_V0];
    };
    auto chain = [&](uint32_t cls) {
        std::vector<uint32_t> out;
        for (uint32_t e = word(kChainTable + 8 * cls); e && out.size() < 8; e = word(e)) out.push_back(e);
        return out;
    };
    EXPECT_EQ(unlink(1, 0x7000), 0u);  // empty class
    link(1, 0x7000);
    link(1, 0x7010);
    link(1, 0x7020);
    EXPECT_EQ(chain(1), (std::vector<uint32_t>{0x7020, 0x7010, 0x7000}));
    EXPECT_EQ(unlink(1, 0x7030), 0u);  // not in the chain
    EXPECT_EQ(unlink(1, 0), 0u);       // the end marker is no element
    EXPECT_EQ(chain(1), (std::vector<uint32_t>{0x7020, 0x7010, 0x7000}));
    EXPECT_EQ(unlink(1, 0x7010), 0x7010u);
    EXPECT_EQ(chain(1), (std::vector<uint32_t>{0x7020, 0x7000}));
    EXPECT_EQ(unlink(1, 0x7020), 0x7020u);  // the head: its successor leads
    EXPECT_EQ(chain(1), (std::vector<uint32_t>{0x7000}));
    EXPECT_EQ(unlink(1, 0x7000), 0x7000u);
    EXPECT_TRUE(chain(1).empty());
}

TEST_F(KernelException, CounterServicesOfTheSystemCallBlock) {
    // Clearing counter 3 or above returns 0 and writes nothing.
    ctx.gpr[PSX_REG_A0] = 0x10003u;
    ASSERT_TRUE(call(0x1E8Cu).returned);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    // Masking: I_MASK loses the bits of the counter's ROM table word.
    std::memcpy(bios_rom + 0xA2CC + 4 * 2, "\x40\x00\x00\x00", 4);
    i_mask = 0x75;
    ctx.gpr[PSX_REG_A0] = 0x30002u;
    ASSERT_TRUE(call(0x1E58u).returned);
    EXPECT_EQ(i_mask, 0x35u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
}

}  // namespace
}  // namespace Tamarind::test
