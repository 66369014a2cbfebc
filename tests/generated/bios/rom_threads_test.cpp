// The ROM's process, thread and handler-chain tables and thread records.
#include "bios_machine.h"

#include <vector>

namespace Tamarind::test {
namespace {

class RomThreads : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        stub(0xBFC04F64u, [](CPUState&) {});  // formatted print
        stub(0xBFC06084u, [](CPUState& c) {  // guarded clear
            for (uint32_t i = 0; i < c.gpr[PSX_REG_A1]; ++i) ram[off(c.gpr[PSX_REG_A0] + i)] = 0;
        });
        set_word(0x49CC, 0x8007E000u);  // B0 function 0x00: a bump allocator
        stub(0x8007E000u, [this](CPUState& c) {
            requests_.push_back(c.gpr[PSX_REG_A0]);
            if (fail_) {
                c.gpr[PSX_REG_V0] = 0;
                return;
            }
            c.gpr[PSX_REG_V0] = next_;
            next_ += (c.gpr[PSX_REG_A0] + 0xFu) & ~0xFu;
        });
    }
    template <typename... Args>
    uint32_t rcall(uint32_t routine, Args... args) {
        return call_routine(routine, static_cast<uint32_t>(args)...);
    }
    uint32_t tcb(uint32_t n) const { return word(0x110) + 192 * n; }

    std::vector<uint32_t> requests_;
    uint32_t next_ = 0x8000u;
    bool fail_ = false;
};

TEST_F(RomThreads, TablesForOneProcessAndFourThreads) {
    std::memset(ram + 0x8000, 0xEE, 0x400);
    EXPECT_EQ(rcall(0x1FC06A38u), 0x100u);
    EXPECT_EQ(word(0x104), 0x20u);
    const uint32_t chains = word(0x100);
    for (uint32_t i = 0; i < 32; i += 4) EXPECT_EQ(word(chains + i), 0u);
    const uint32_t s3 = ctx.gpr[PSX_REG_S0 + 3] = 0x3333u;
    EXPECT_EQ(rcall(0x1FC06728u, 1, 4), 772u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0 + 3], s3);
    EXPECT_EQ(requests_, (std::vector<uint32_t>{0x20, 4, 768}));
    EXPECT_EQ(word(0x10C), 4u);
    EXPECT_EQ(word(0x114), 768u);
    EXPECT_EQ(word(tcb(0)), 0x4000u);
    for (uint32_t n = 1; n < 4; ++n) EXPECT_EQ(word(tcb(n)), 0x1000u) << n;
    EXPECT_EQ(word(word(0x108)), word(0x110));  // thread 0 is current
}

TEST_F(RomThreads, FailedAllocationsReturnZero) {
    fail_ = true;
    set_word(0x100, 0x1234u);
    EXPECT_EQ(rcall(0x1FC06A38u), 0u);
    EXPECT_EQ(word(0x100), 0x1234u);
    EXPECT_EQ(rcall(0x1FC06728u, 1, 2), 0u);
    EXPECT_EQ(word(0x10C), 4u);  // the size word is written first
}

TEST_F(RomThreads, OpenFreeAndSwitch) {
    rcall(0x1FC06728u, 1, 4);
    EXPECT_EQ(rcall(0x1FC06834u), 1u);
    EXPECT_EQ(rcall(0x1FC0688Cu, 0x80012000u, 0x801F0000u, 0x8009F000u), 0xFF000001u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0xFF000000u);
    EXPECT_EQ(word(tcb(1)), 0x4000u);
    EXPECT_EQ(word(tcb(1) + 4), 0x1000u);
    EXPECT_EQ(word(tcb(1) + 0x7C), 0x801F0000u);
    EXPECT_EQ(word(tcb(1) + 0x80), 0x801F0000u);
    EXPECT_EQ(word(tcb(1) + 0x88), 0x80012000u);
    EXPECT_EQ(word(tcb(1) + 0x78), 0x8009F000u);
    rcall(0x1FC0688Cu, 1, 2, 3);
    rcall(0x1FC0688Cu, 1, 2, 3);
    EXPECT_EQ(rcall(0x1FC06834u), 0xFFFFFFFFu);  // all four in use
    EXPECT_EQ(rcall(0x1FC0688Cu, 1, 2, 3), 0xFFFFFFFFu);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0xFFFFFFFFu);
    EXPECT_EQ(rcall(0x1FC068F8u, 0xFF000001u), 1u);
    EXPECT_EQ(word(tcb(1)), 0x1000u);
    EXPECT_EQ(rcall(0x1FC0688Cu, 1, 2, 3), 0xFF000001u);
    // Switching to the running thread's own record (the low 16 bits of the
    // handle name it) hands system call 3 that record and returns. A switch
    // to another thread leaves through the run loop's scheduler, outside
    // this fixture.
    rcall(0x1FC06924u, 0x00010000u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 3u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A1], tcb(0));
    EXPECT_EQ(word(word(0x108)), tcb(0));
}

}  // namespace
}  // namespace Tamarind::test
