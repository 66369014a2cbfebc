// The game's entry, its kernel-call stubs and the new-card composite: what
// each leaves in the registers, what the start-up clears and passes, and the
// stubs' kernel calls answered by the native kernel.
#include "generated/game/game_machine.h"

extern "C" {
void func_8005832C(CPUState*);
void func_80058408(CPUState*);
void func_80058678(CPUState*);
}

namespace Tamarind::test {
namespace {

class GameStartup : public GameMachine {};

struct StubCase {
    uint32_t address, vector, function;
};
// Every vector stub of the game (A0:2F is the random number, B0:10 the
// thread switch, A0:49 the GP0 word of the graphics reset, ...).
const StubCase kVectorStubs[] = {
    {0x800583E8u, 0xB0, 0x09}, {0x800583F8u, 0xB0, 0x51}, {0x80058418u, 0xB0, 0x36}, {0x80058428u, 0xB0, 0x35},
    {0x80058438u, 0xB0, 0x0E}, {0x80058448u, 0xB0, 0x0C}, {0x80058458u, 0xB0, 0x41}, {0x800585E8u, 0xB0, 0x0F},
    {0x800585F8u, 0xB0, 0x0D}, {0x80058608u, 0xB0, 0x10}, {0x80058618u, 0xB0, 0x5B}, {0x80058628u, 0xA0, 0x39},
    {0x80058638u, 0xB0, 0x43}, {0x80058648u, 0xB0, 0x08}, {0x80058658u, 0xB0, 0x34}, {0x80058668u, 0xB0, 0x0B},
    {0x80058688u, 0xB0, 0x32}, {0x80058698u, 0xB0, 0x42}, {0x800586A8u, 0xA0, 0x28}, {0x800586B8u, 0xA0, 0x2A},
    {0x800586C8u, 0xA0, 0x2F}, {0x800586D8u, 0xA0, 0xAC}, {0x800586E8u, 0xA0, 0xAB}, {0x80058728u, 0xB0, 0x4E},
    {0x80058738u, 0xB0, 0x4A}, {0x80058748u, 0xB0, 0x4C}, {0x80058758u, 0xB0, 0x4B}, {0x80058768u, 0xA0, 0x70},
    {0x80058778u, 0xB0, 0x50}, {0x80058E6Cu, 0xA0, 0x3F}, {0x80058E7Cu, 0xB0, 0x38}, {0x8005C474u, 0xA0, 0x49},
};

TEST_F(GameStartup, VectorStubsLeaveTheVectorInPcAndTheFunctionInT1) {
    for (const StubCase& s : kVectorStubs) {
        for (int i = 1; i < 32; ++i) ctx.gpr[i] = 0x1000u + static_cast<uint32_t>(i);
        const CPUState before = ctx;
        // The stub runs through its dispatch row, as the game's call reaches it.
        const PsxGameDispatchEntry* row = psx_game_row_lookup(s.address);
        ASSERT_NE(row, nullptr) << std::hex << s.address;
        ctx.pc = 0;
        const uint64_t cycles = run_native(row->fn);
        EXPECT_EQ(ctx.pc, s.vector) << std::hex << s.address;
        EXPECT_EQ(ctx.gpr[9], s.function) << std::hex << s.address;
        EXPECT_EQ(ctx.gpr[10], s.vector) << std::hex << s.address;
        for (int i = 1; i < 32; ++i) {
            if (i == 9 || i == 10) continue;
            EXPECT_EQ(ctx.gpr[i], before.gpr[i]) << std::hex << s.address << " r" << std::dec << i;
        }
        EXPECT_EQ(cycles, 3u) << "three instructions, no load";
    }
}

TEST_F(GameStartup, SyscallStubsSwitchInterruptsAndReturnToRa) {
    ctx.cop0[PSX_COP0_SR] = 0x401u;
    ctx.gpr[PSX_REG_RA] = 0x80012340u;
    ctx.pc = 0;
    EXPECT_EQ(run_native(func_80058408), 4u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u) << "the previous enable bit";
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 0u);
    EXPECT_EQ(ctx.pc, 0x80012340u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 1u);

    // A vertical blank raised meanwhile is held until the enable's return,
    // where it is taken (EPC = the address execution continues at).
    i_mask = 1;
    psx_irq_raise(0, 0);
    ctx.cop0[PSX_COP0_EPC] = 0;
    psx_check_interrupts_at(&ctx, 0x80012344u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0u);
    ctx.gpr[PSX_REG_RA] = 0x80012350u;
    ctx.pc = 0;
    run_native(func_80058678);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x401u, 0x401u);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 2u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0x80012350u);
}

TEST_F(GameStartup, StubKernelCallsAreAnsweredByTheNativeKernel) {
    // A0:2A copies, A0:28 zero-fills, A0:2F draws numbers: each returns to
    // the caller of the stub.
    for (uint32_t i = 0; i < 8; ++i) set_word(0x80100000u + 4 * i, 0xA0B0C0D0u + i);
    call_routine(0x800586B8u, 0x80100100u, 0x80100000u, 32);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(word(0x80100100u + 4 * i), 0xA0B0C0D0u + i);
    call_routine(0x800586A8u, 0x80100100u, 12);
    EXPECT_EQ(word(0x80100100u), 0u);
    EXPECT_EQ(word(0x80100108u), 0u);
    EXPECT_EQ(word(0x8010010Cu), 0xA0B0C0D3u);
    const uint32_t r1 = call_routine(0x800586C8u), r2 = call_routine(0x800586C8u);
    EXPECT_NE(r1, r2) << "the kernel's random numbers";
}

TEST_F(GameStartup, NewCardCompositeCallsB050ThenB04EWithThePort) {
    std::vector<std::vector<uint32_t>> calls;
    for (uint32_t stub_address : {0x80058778u, 0x80058728u})
        stub(stub_address, [&calls, stub_address](CPUState& c) {
            calls.push_back({stub_address, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
            c.gpr[PSX_REG_V0] = stub_address == 0x80058728u ? 7u : 0u;
            c.gpr[PSX_REG_A0] = 0xDEADu;  // the composite reloads its argument
        });
    const uint32_t sp = ctx.gpr[PSX_REG_SP];
    EXPECT_EQ(call_routine(0x800586F8u, 0x10, 0x55, 0x66), 7u);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<uint32_t>{0x80058778u, 0x10, 0x55, 0x66}));
    EXPECT_EQ(calls[1], (std::vector<uint32_t>{0x80058728u, 0x10, 0x3F, 0}));
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    EXPECT_EQ(word(sp), 0x10u) << "a0 in the caller's argument slot";
}

class GameEntry : public GameStartup {
protected:
    void SetUp() override {
        GameStartup::SetUp();
        set_text_word(0x800583DCu, 0x00200000u);  // top of RAM
        set_word(0x8009D264u, 0x8000u);          // stack size
        stub(0x80011A0Cu, [this](CPUState& c) {
            main_regs = c;
            c.gpr[PSX_REG_RA] = kSentinel;  // main does not return: end the test there
        });
        stub(0x80058628u, [this](CPUState& c) { heap = {c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]}; });
    }
    CPUState main_regs{};
    std::pair<uint32_t, uint32_t> heap{};
};

TEST_F(GameEntry, ClearsTheBssSetsStackAndHeapAndEntersMain) {
    for (uint32_t a = 0x8009DDB4u; a < 0x8012B370u; a += 0x1234u) set_word(a & ~3u, 0xFFFFFFFFu);
    set_word(0x8012B36Cu, 0xFFFFFFFFu);
    set_word(0x8012B370u, 0x13572468u);
    ctx.gpr[PSX_REG_SP] = 0x80200000u;  // the call ends at the stack depth it began
    Outcome o = call(0x8005832Cu, 1000);
    ASSERT_TRUE(o.returned) << o.fatal;
    uint32_t nonzero = 0;
    for (uint32_t a = 0x8009DDB4u; a < 0x8012B370u; a += 4)
        if (word(a) != 0 && a != 0x8009DDC4u) ++nonzero;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(word(0x8012B370u), 0x13572468u) << "the word after the BSS stays";
    EXPECT_EQ(heap.first, 0x8012B374u);
    EXPECT_EQ(heap.second, 0x000CCC90u);
    EXPECT_EQ(main_regs.gpr[PSX_REG_SP], 0x80200000u);
    EXPECT_EQ(main_regs.gpr[PSX_REG_FP], 0x80200000u);
    EXPECT_EQ(main_regs.gpr[PSX_REG_GP], 0x8009DCC8u);
    EXPECT_EQ(main_regs.gpr[PSX_REG_RA], 0x800583D4u);
    EXPECT_EQ(word(0x8009DDC4u), kSentinel) << "the entry's ra in its save slot";
}

TEST_F(GameEntry, AfterMainRunsOnIntoTheCloseEventStubOnlyWhileItsTextIsIntact) {
    // main returned: the entry goes on at its last block.
    ctx.gpr[9] = 0x0Fu;
    ctx.pc = 0x800583D4u;
    EXPECT_EQ(run_native(func_8005832C), 5u + 3u) << "its block, then the stub's";
    EXPECT_EQ(ctx.pc, 0xB0u);
    EXPECT_EQ(ctx.gpr[9], 0x09u);

    // The stub's text changed by a guest store: the dispatcher is left to go
    // on at the stub.
    guest_store(0x800583ECu, 0);
    ctx.gpr[9] = 0x0Fu;
    ctx.pc = 0x800583D4u;
    EXPECT_EQ(run_native(func_8005832C), 5u);
    EXPECT_EQ(ctx.pc, 0x800583E8u);
    EXPECT_EQ(ctx.gpr[9], 0x0Fu);
}

}  // namespace
}  // namespace Tamarind::test
