// The reset vector, the start-up after reset, the BIOS main program, the
// exit routine and the fatal halts on a synthetic ROM. The ROM routines they
// call (cache set-up, runtime start-up, print, terminate, boot) are
// stand-ins that record what they were given.
#include "rom_machine.h"

#include <utility>
#include <vector>

namespace Tamarind::test {
namespace {

constexpr uint32_t kKernelBytes = 0x46A0u;

std::vector<std::pair<uint32_t, uint32_t>>* g_io = nullptr;
void io_word(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) >= 0x1F801000u && (a & 0x1FFFFFFFu) < 0x1F803000u && g_io) g_io->push_back({a & 0x1FFFFFFFu, v});
    psx_write_word(a, v);
}
void io_byte(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) >= 0x1F802000u && (a & 0x1FFFFFFFu) < 0x1F803000u && g_io)
        g_io->push_back({a & 0x1FFFFFFFu, v & 0xFFu});
    psx_write_byte(a, v);
}

class RomReset : public RomMachine {
protected:
    void SetUp() override {
        RomMachine::SetUp();
        g_io = &io_;
        ctx.write_word = io_word;
        ctx.write_byte = io_byte;
    }
    void TearDown() override {
        g_io = nullptr;
        RomMachine::TearDown();
    }
    std::vector<std::pair<uint32_t, uint32_t>> io_;
};

TEST_F(RomReset, ResetCopiesTheKernelClearsItsVariablesAndSetsMemoryControl) {
    for (uint32_t i = 0; i < kKernelBytes; i += 4) rom_word(kKernelRomOffset + i, 0x5A000000u ^ (i * 2654435761u));
    std::memset(ram + 0x4BA0, 0xAA, 0xB15C - 0x4BA0);
    std::memset(ram + 0x500, 0xCC, kKernelBytes);
    ctx.gpr[13] = 0x1234u;
    std::vector<uint32_t> regs_at_cache_setup;
    stub(0xBFC057F0u, [&](CPUState& c) { regs_at_cache_setup.assign(c.gpr + 1, c.gpr + 31); });
    bool checked = false;
    stub(0xBFC0912Cu, [&](CPUState& c) {
        // The state before the runtime start-up.
        EXPECT_EQ(c.gpr[PSX_REG_RA], 0xBFC00380u);
        EXPECT_EQ(c.gpr[PSX_REG_SP], 0x801FFF00u);
        EXPECT_EQ(c.gpr[30], 0x801FFF00u);
        EXPECT_EQ(c.cop0[PSX_COP0_SR], 0x40000000u);
        EXPECT_EQ(c.cop0[PSX_COP0_CAUSE], 0u);
        EXPECT_EQ(std::memcmp(ram + 0x500, bios_rom + kKernelRomOffset, kKernelBytes), 0);
        uint32_t nonzero = 0;
        for (uint32_t a = 0x4BA0; a < 0xB15C; ++a) nonzero += ram[a] != 0;
        EXPECT_EQ(nonzero, 0u);
        EXPECT_EQ(word(0x60), 2u);
        checked = true;
        psx_fatal_halt("runtime start-up");
    });
    const Outcome o = call(0xBFC00000u, 1000000);
    ASSERT_EQ(o.fatal, "runtime start-up");
    ASSERT_TRUE(checked);
    EXPECT_EQ(regs_at_cache_setup, std::vector<uint32_t>(30, 0u)) << "at .. fp cleared";
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x1F801010u, 0x0013243Fu}, {0x1F801060u, 0x00000B88u}, {0x1F801020u, 0x00031125u},
        {0x1F801000u, 0x1F000000u}, {0x1F801004u, 0x1F802000u}, {0x1F801008u, 0x0013243Fu},
        {0x1F801014u, 0x200931E1u}, {0x1F801018u, 0x00020843u}, {0x1F80100Cu, 0x00003022u},
        {0x1F80101Cu, 0x00080777u}, {0x1F801060u, 0x00000B88u}};
    EXPECT_EQ(io_, expected);
    EXPECT_EQ(psx_read_word(0x1F801060u), 0x00000B88u);
    EXPECT_EQ(psx_read_word(0x1F801014u), 0x200931E1u);
}

TEST_F(RomReset, TheReturnOfTheRuntimeStartUpWritesTheExpansionBytesAndSpins) {
    stub(0xBFC057F0u, [](CPUState&) {});
    // The runtime start-up returns; the interrupt is taken at the next check.
    stub(0xBFC0912Cu, [this](CPUState&) { interrupt_next_check(); });
    ctx.gpr[PSX_REG_T0] = 0xB154u;  // the clear loop resumed near its end
    ctx.gpr[9] = 0xB15Cu;
    set_word(0xB154, 7), set_word(0xB158, 7), set_word(0xB15C, 7);
    io_.clear();
    // The resume piece of the clear loop continues with the current t0, t1.
    const Outcome o = call(0xBFC00348u, 100000);
    EXPECT_EQ(o.fatal, kInterrupted);
    EXPECT_EQ(word(0xB154), 0u);
    EXPECT_EQ(word(0xB158), 0u);
    EXPECT_EQ(word(0xB15C), 7u) << "the loop stops at t1";
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0xBFC00394u) << "the final loop";
    const std::vector<std::pair<uint32_t, uint32_t>> tail = {
        {0x1F801060u, 0xB88u}, {0x1F802080u, 0x0Au}, {0x1F802081u, 0x0Au}};
    EXPECT_EQ(io_, tail);
    no_interrupts();
}

TEST_F(RomReset, MainProgramPostCodesAndTheBootWithItsReturnIntoTheNextRoutine) {
    std::vector<uint32_t> order;
    stub(0xBFC069F4u, [&](CPUState&) { order.push_back(0x69F4); });
    stub(0xBFC0742Cu, [&](CPUState&) { order.push_back(0x742C); });
    stub(0xBFC07424u, [&](CPUState&) { order.push_back(0x7424); });
    int boots = 0;
    stub(0xBFC07390u, [&](CPUState& c) {
        EXPECT_EQ(c.gpr[PSX_REG_RA], 0xBFC0019Cu);
        if (++boots == 1) return;  // returns into 0x1FC0019C once
        psx_fatal_halt("boot");
    });
    set_word(0x4B88, 0x80001000u);
    set_word(0x1000, 0x77);
    set_word(0x68, 1), set_word(0x64, 1), set_word(0x4C68, 1);
    // 0x1FC0019C returns to its own entry (ra is still 0xBFC0019C), so the
    // guest stays there.
    const Outcome o = call(0x1FC00144u, 300);
    EXPECT_TRUE(o.step_limit);
    EXPECT_EQ(order, (std::vector<uint32_t>{0x69F4, 0x742C, 0x7424}));
    EXPECT_EQ(word(0x68), 0xFFu);
    EXPECT_EQ(word(0x64), 0u);
    EXPECT_EQ(word(0x4C68), 0u);
    EXPECT_EQ(word(0x1000), 0u) << "0x1FC0019C cleared the word RAM 0x4B88 names";
    EXPECT_EQ(io_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1F802041u, 0x0Fu}, {0x1F802041u, 0x0Eu}}));
    EXPECT_EQ(boots, 1);
}

TEST_F(RomReset, ExitRunsTheHandlersInIndexOrderThenTerminates) {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (uint32_t h : {0x80071000u, 0x80071100u})
        stub(h, [&calls, h](CPUState& c) { calls.push_back({h, c.gpr[PSX_REG_A0]}); });
    uint32_t status = 0;
    int terminates = 0;
    stub(0xBFC09108u, [&](CPUState& c) {
        status = c.gpr[PSX_REG_A0];
        ++terminates;
        psx_fatal_halt("terminated");
    });
    // No handler: the terminate routine at once, with the status.
    ram[0xB154] = 0;
    ctx.gpr[PSX_REG_A0] = 0x55u;
    EXPECT_EQ(call(0x1FC00084u).fatal, "terminated");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(status, 0x55u);
    // Two handlers: index 0, then 1, each with its argument word.
    set_word(0xB0D4, 0x80071000u), set_word(0xB054, 11);
    set_word(0xB0D8, 0x80071100u), set_word(0xB058, 22);
    ram[0xB154] = 2;
    ctx.gpr[PSX_REG_A0] = 3;
    EXPECT_EQ(call(0x1FC00084u).fatal, "terminated");
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0x80071000u, 11u}, {0x80071100u, 22u}}));
    EXPECT_EQ(status, 3u);
    EXPECT_EQ(terminates, 2);
}

TEST_F(RomReset, FatalHaltsPrintTheirCallerWritePostCodeZeroAndSpin) {
    struct Case {
        uint32_t routine, text, loop;
        uint32_t a2;  // 0: the caller's return address
    };
    for (const Case& k : {Case{0x1FC01A44u, 0xBFC09684u, 0xBFC01A7Cu, 0}, Case{0x1FC02554u, 0xBFC096C8u, 0xBFC0258Cu, 0},
                          Case{0x1FC0153Cu, 0xBFC09620u, 0xBFC01568u, 5}}) {
        std::vector<std::vector<uint32_t>> prints;
        uint64_t after_print = 0, at_interrupt = 0;
        stub(0xBFC091ECu, [&](CPUState& c) {
            prints.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
            if (prints.size() < 2) return;
            // The interrupt is taken at the loop's first pass.
            interrupt_next_check();
            stub(0x27ACu, [&](CPUState&) {
                psx_cyc_batch_flush();
                at_interrupt = psx_cycle_count;
                psx_fatal_halt(kInterrupted);
            });
            psx_cyc_batch_flush();
            after_print = psx_cycle_count;
        });
        io_.clear();
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        const Outcome o = call(k.routine);
        EXPECT_EQ(o.fatal, kInterrupted);
        const uint32_t a2 = k.a2 ? k.a2 : kSentinel;
        ASSERT_EQ(prints.size(), 2u);
        EXPECT_EQ(prints[0], (std::vector<uint32_t>{k.routine == 0x1FC0153Cu ? 0xBFC09638u : 0xBFC09690u, k.text, a2}));
        EXPECT_EQ(prints[1][0], 0xBFC09670u);
        if (!k.a2) {
            EXPECT_EQ(word(sp - 24 + 20), kSentinel) << "ra kept in the frame";
        }
        EXPECT_EQ(io_, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1F802081u, 0u}}));
        EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], k.loop);
        // The post-code block and one pass of the loop block, 10 each.
        EXPECT_EQ(at_interrupt - after_print, 20u) << std::hex << k.routine;
        no_interrupts();
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }
}

}  // namespace
}  // namespace Tamarind::test
