// The ROM's event-table routines: set-up, open, enable, disable, close,
// test, and a wait that an interrupt ends.
#include "bios_machine.h"

namespace Tamarind::test {
namespace {

class RomEvents : public BiosMachine {
protected:
    static constexpr uint32_t kTable = 0x80130000u;
    void SetUp() override {
        BiosMachine::SetUp();
        stub(0xBFC04F64u, [this](CPUState& c) { printed_ = c.gpr[PSX_REG_A1]; });  // formatted print
        set_word(0x49CC, 0x8007C000u);                                              // B0 function 0x00
        stub(0x8007C000u, [this](CPUState& c) {
            requested_ = c.gpr[PSX_REG_A0];
            c.gpr[PSX_REG_V0] = allocation_;
        });
    }
    uint32_t rcall(uint32_t routine, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        return call_routine(routine, a0, a1, a2, a3);
    }
    uint32_t status(uint32_t i) const { return word(kTable + 28 * i + 4); }
    uint32_t open(uint32_t cls, uint32_t spec, uint32_t mode) { return rcall(0x1FC05648u, cls, spec, mode, 0); }

    uint32_t printed_ = 0, requested_ = 0, allocation_ = kTable;
};

TEST_F(RomEvents, SetUpAllocatesAndClearsStatusWords) {
    for (uint32_t i = 0; i < 16; ++i) set_word(kTable + 28 * i + 4, 0xEEEEu), set_word(kTable + 28 * i, 0xCCu);
    set_word(kTable + 28 * 16 + 4, 0xEEEEu);
    EXPECT_EQ(rcall(0x1FC05578u, 16), 448u);
    EXPECT_EQ(printed_, 16u);
    EXPECT_EQ(requested_, 448u);
    EXPECT_EQ(word(0x120), kTable);
    EXPECT_EQ(word(0x124), 448u);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(status(i), 0u) << i;
    EXPECT_EQ(word(kTable), 0xCCu);               // only the status words
    EXPECT_EQ(status(16), 0xEEEEu);               // nothing past the table
    // A failed allocation returns 0 and keeps the table words.
    allocation_ = 0;
    EXPECT_EQ(rcall(0x1FC05578u, 4), 0u);
    EXPECT_EQ(word(0x124), 448u);
}

TEST_F(RomEvents, HandlesAndStatusChanges) {
    rcall(0x1FC05578u, 3);
    EXPECT_EQ(open(0xF0000001u, 0x10, 0x2000), 0xF1000000u);
    EXPECT_EQ(open(0xF0000002u, 0x20, 0x1000), 0xF1000001u);
    EXPECT_EQ(open(0xF0000003u, 0x30, 0x2000), 0xF1000002u);
    EXPECT_EQ(word(kTable + 28 + 0), 0xF0000002u);
    EXPECT_EQ(word(kTable + 28 + 8), 0x20u);
    EXPECT_EQ(word(kTable + 28 + 12), 0x1000u);
    EXPECT_EQ(status(1), 0x1000u);
    EXPECT_EQ(open(1, 1, 1), 0xFFFFFFFFu);  // full
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0xFFFFFFFFu);
    EXPECT_EQ(rcall(0x1FC05724u, 0xF1000001u), 1u);  // close
    EXPECT_EQ(open(0xF0000004u, 0x40, 0x2000), 0xF1000001u);
    rcall(0x1FC05724u, 0xF1000001u);
    EXPECT_EQ(rcall(0x1FC056B4u, 0xF1000001u), 1u);  // enable a free record: stays free
    EXPECT_EQ(status(1), 0u);
    EXPECT_EQ(rcall(0x1FC056B4u, 0x00010002u), 1u);  // low 16 bits: record 2
    EXPECT_EQ(status(2), 0x2000u);
    EXPECT_EQ(rcall(0x1FC0574Cu, 0xF1000002u), 0u);  // test: enabled, not delivered
    EXPECT_EQ(status(2), 0x2000u);
    set_word(kTable + 28 * 2 + 4, 0x4000u);
    EXPECT_EQ(rcall(0x1FC0574Cu, 0xF1000002u), 1u);
    EXPECT_EQ(status(2), 0x2000u);
    EXPECT_EQ(rcall(0x1FC056ECu, 0xF1000002u), 1u);  // disable
    EXPECT_EQ(status(2), 0x1000u);
    EXPECT_EQ(rcall(0x1FC0578Cu, 0xF1000002u), 0u);  // wait on a disabled event
    set_word(kTable + 28 * 2 + 4, 0x4000u);
    EXPECT_EQ(rcall(0x1FC0578Cu, 0xF1000002u), 1u);  // already delivered
    EXPECT_EQ(status(2), 0x2000u);
}

TEST_F(RomEvents, WaitEndsWhenTheVerticalBlankIsDelivered) {
    // The kernel: exception path, root-counter elements in class 1.
    make_kernel_tables();
    install_rcnt_elements();
    rcall(0x1CE0u, 1);
    set_word(0x120, kTable);
    set_word(0x124, 28);
    set_word(kTable + 4, 0);
    ASSERT_EQ(open(0xF2000003u, 2, 0x2000), 0xF1000000u);
    rcall(0x1FC056B4u, 0xF1000000u);
    // A vertical blank is pending and enabled: the wait's first loop branch
    // takes it, the kernel delivers the event and the wait ends.
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    i_mask = 1;
    psx_irq_raise(0, 0);
    EXPECT_EQ(rcall(0x1FC0578Cu, 0xF1000000u), 1u);
    EXPECT_EQ(status(0), 0x2000u);
    EXPECT_EQ(i_stat & 1u, 0u);
}

}  // namespace
}  // namespace Tamarind::test
