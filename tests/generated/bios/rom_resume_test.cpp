// Resume entries of the ROM service routines: the generated forwarders
// continue their routine at the resume point (a resume is no start at the
// entry, so the routine last entered stays the one noted), a word that is
// no resume point starts the routine at its entry, the dispatch rows reach
// the resume entries in every address form, and blocks only the resume
// ladder reaches run as the guest code has them.
#include "rom_machine.h"

extern "C" {
void Zovirarodu_func_1FC04168(CPUState* ctx);
void Zovirarodu_func_1FC04168_cont_BFC041A0(CPUState* ctx);
void Zovirarodu_func_1FC04168_cont_BFC041AC(CPUState* ctx);
void Zovirarodu_func_1FC088F0_cont_BFC08958(CPUState* ctx);
void Zovirarodu_func_1FC08C58_cont_BFC08C84(CPUState* ctx);
}

namespace Tamarind::test {
namespace {

class RomResume : public RomMachine {};

TEST_F(RomResume, ForwardersContinueTheirRoutine) {
    // The device list at its print: a2 from the record, the format kept at
    // sp+16, the call to the print stub with its return point.
    ctx.gpr[PSX_REG_S0] = 0x5F18u;
    ctx.gpr[PSX_REG_S1] = 0x6238u;  // the table's end
    set_word(0x5F18 + 12, 0xABCDu);
    ctx.gpr[PSX_REG_A0] = 0xBFC09704u;
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    g_psx_last_fn_entry = 0x1FC06990u;  // the caller's callee, entered last
    run_native(Zovirarodu_func_1FC04168_cont_BFC041A0);
    EXPECT_EQ(g_psx_last_fn_entry, 0x1FC06990u);
    EXPECT_EQ(ctx.pc, 0xBFC06990u);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], 0xBFC041ACu);
    EXPECT_EQ(ctx.gpr[PSX_REG_A2], 0xABCDu);
    EXPECT_EQ(word(0x801FFE00u + 16), 0xBFC09704u);
    // The forwarder of the print's return point goes on with the next record:
    // no other device is named, so the list ends and returns to the frame's
    // ra.
    set_word(0x801FFE00u + 36, 0x80012340u);
    g_psx_last_fn_entry = 0x1FC06990u;
    run_native(Zovirarodu_func_1FC04168_cont_BFC041AC);
    EXPECT_EQ(g_psx_last_fn_entry, 0x1FC06990u);
    EXPECT_EQ(ctx.pc, 0x80012340u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFE00u + 40);
}

TEST_F(RomResume, AWordThatIsNoResumePointStartsAtTheEntryAndIsCleared) {
    ctx.gpr[PSX_REG_RA] = 0x80012340u;
    ctx.pc = 0xBFC041A4u;
    g_psx_last_fn_entry = 0;
    run_native(Zovirarodu_func_1FC04168);
    EXPECT_EQ(g_psx_last_fn_entry, 0x1FC04168u);
    EXPECT_EQ(ctx.pc, 0x80012340u);  // ran the whole list (no device) and returned
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
}

TEST_F(RomResume, DispatchRowsReachResumeEntriesInEveryForm) {
    const PsxBiosTables& t = Zovirarodu_psx_bios_tables;
    auto row_fn = [&](uint32_t key) -> void (*)(CPUState*) {
        for (uint32_t i = 0; i < t.dispatch_count; ++i)
            if (t.dispatch[i].key == key) return t.dispatch[i].fn;
        return nullptr;
    };
    EXPECT_EQ(row_fn(0x1FC08958u), &Zovirarodu_func_1FC088F0_cont_BFC08958);
    EXPECT_EQ(row_fn(0x1FC08C84u), &Zovirarodu_func_1FC08C58_cont_BFC08C84);
    EXPECT_EQ(row_fn(0x1FC08390u) != nullptr, true);
    // The engine's scan loop entered through its KSEG0 form: an empty format
    // returns the count through the engine's epilogue.
    const uint32_t frame = 0x801FFE00u;
    for (uint32_t i = 0; i < 10; ++i) set_word(frame + 144 + 4 * i, 0x100 + i);
    set_word(frame + 180, 0x80FE0000u);
    stub(0x80FE0000u, [](CPUState&) { psx_fatal_halt("back at the frame's ra"); });
    put(0x80120000u, "");
    ctx.gpr[PSX_REG_SP] = frame;
    ctx.gpr[PSX_REG_S1] = 0x80120000u;
    ctx.gpr[30] = 17;  // fp: the count so far
    EXPECT_EQ(call(0x9FC08958u).fatal, "back at the frame's ra");
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 17u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], frame + 184);
    EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x101u);
}

TEST_F(RomResume, UnknownLetterPieceStepsBackOnAZeroLetter) {
    const uint32_t frame = 0x801FFE00u;
    ctx.gpr[PSX_REG_SP] = frame;
    ctx.gpr[PSX_REG_S1] = 0x80120005u;
    ctx.gpr[30] = 10;
    set_word(frame + 132, 1);
    set_word(frame + 136, 0);
    run_native(Zovirarodu_func_1FC08C58_cont_BFC08C84);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x80120004u);
    EXPECT_EQ(ctx.gpr[30], 11u);
    EXPECT_EQ(ctx.pc, 0xBFC08E3Cu);
    set_word(frame + 136, 'q');
    ctx.gpr[PSX_REG_S1] = 0x80120005u;
    run_native(Zovirarodu_func_1FC08C58_cont_BFC08C84);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x80120005u);
}

TEST_F(RomResume, BlocksOnlyTheLadderReaches) {
    // The divide check after a division by 10 whose test the translation
    // folded away.
    Outcome o = call(0x1FC08D28u);
    EXPECT_NE(o.fatal.find("BREAK @ PC=0xBFC08D28, code=0x01C00"), std::string::npos) << o.fatal;
    // The kernel's divide guard reports the same code as every other one.
    psx_fatal_reset_for_test();
    o = call(0x0FD4u);
    EXPECT_NE(o.fatal.find("BREAK @ PC=0x00000FD4, code=0x01C00"), std::string::npos) << o.fatal;
    // The block after the second wait's unconditional jump calls the card
    // data-phase routine with the next routine's entry as its return.
    std::vector<uint32_t> seen;
    stub(0x3554u, [&](CPUState& c) {
        seen.push_back(c.gpr[PSX_REG_RA]);
        c.gpr[PSX_REG_RA] = kSentinel;
    });
    EXPECT_TRUE(call(0x1FC076F4u).returned);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0xBFC07704u}));
}

}  // namespace
}  // namespace Tamarind::test
