// The routine frame on translated kernel routines: entry and resume points,
// block charges, traps, kernel calls through the vectors and tables, the
// memory fill and the counted delay.
#include "bios_machine.h"
#include "runtime/interp/precise.h"

extern "C" {
void Zovirarodu_func_00001E8C(CPUState* ctx);
void Zovirarodu_func_00001E8C_cont_BFC1FE84(CPUState* ctx);
void Zovirarodu_func_00002A80(CPUState* ctx);
void Zovirarodu_func_00000540(CPUState* ctx);
void Zovirarodu_func_00002B20(CPUState* ctx);
void Zovirarodu_func_000029CC(CPUState* ctx);
void Zovirarodu_func_000046A0(CPUState* ctx);
void Zovirarodu_func_1FC05858(CPUState* ctx);
}

namespace Tamarind::test {
namespace {

using KernelFrame = BiosMachine;

TEST_F(KernelFrame, EntryStoreAndResumeLadder) {
    // Clear counter: entry, a resume word that is no resume point of the
    // routine, and the resume point of its "return 0" block. Only a start at
    // the entry notes the routine as the one last entered.
    struct Case {
        uint32_t pc_word;
        uint32_t a0;
        uint32_t v0;
        uint32_t last_entry;
    } cases[] = {{0, 1, 1, 0x1E8Cu}, {0xDEADBEEFu, 1, 1, 0x1E8Cu}, {0xBFC1FE84u, 1, 0, 0x12345678u}};
    for (const Case& c : cases) {
        g_psx_last_fn_entry = 0x12345678u;
        ctx.gpr[PSX_REG_A0] = c.a0;
        ctx.gpr[PSX_REG_RA] = 0x1234u;
        ctx.pc = c.pc_word;
        const int32_t depth = g_psx_cyc_bb_defer;
        Zovirarodu_func_00001E8C(&ctx);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], c.v0) << std::hex << c.pc_word;
        EXPECT_EQ(ctx.pc, 0x1234u);
        EXPECT_EQ(g_psx_last_fn_entry, c.last_entry) << std::hex << c.pc_word;
        EXPECT_EQ(g_psx_cyc_bb_defer, depth);
    }
    // The re-entry thunk and the dispatch key of the same resume point agree.
    ctx.gpr[PSX_REG_A0] = 1;
    ctx.gpr[PSX_REG_RA] = 0x1234u;
    Zovirarodu_func_00001E8C_cont_BFC1FE84(&ctx);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    ctx.gpr[PSX_REG_A0] = 1;
    Outcome o = call(0x1EB0u);
    ASSERT_TRUE(o.returned);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
}

TEST_F(KernelFrame, StatedBlockCharges) {
    // Table dispatch: eight instructions with one load.
    ctx.gpr[9] = 5;
    set_word(0x200 + 4 * 5, 0x3000u);
    EXPECT_EQ(run_native(Zovirarodu_func_00002A80), 10u);
    // Delay: 11 + 40 x 10 + 2.
    ctx.gpr[PSX_REG_A0] = 40;
    ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
    EXPECT_EQ(run_native(Zovirarodu_func_00002B20), 413u);
    EXPECT_EQ(word(0x801FFE00u), 0xFFFFFFFFu);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0xFFFFFFFFu);
    ctx.gpr[PSX_REG_A0] = 0;
    EXPECT_EQ(run_native(Zovirarodu_func_00002B20), 13u);  // one pass
    EXPECT_EQ(word(0x801FFE00u), 0xFFFFFFFFu);
    // The fill's return at 0x0568 (1) with its delay slot 0x056C, which
    // begins a 15-instruction block with one load (17).
    ctx.gpr[PSX_REG_RA] = 0x80010000u;
    ctx.pc = 0x0568u + 0xBFC1DFD4u;
    EXPECT_EQ(run_native(Zovirarodu_func_00000540), 18u);
    EXPECT_EQ(ctx.pc, 0x80010000u);
    // The context restore: 45 instructions, 36 loads.
    make_kernel_tables();
    set_word(kTcb0 + 0x88, 0x80010000u);
    EXPECT_EQ(run_native(Zovirarodu_func_000029CC), 117u);
}

TEST_F(KernelFrame, AddOverflowTrapsAndKeepsTheDestination) {
    // t1 << 2 = 0x7FFFFFFC, plus the table base overflows in ADD t2, t2, t0.
    ctx.gpr[9] = 0x1FFFFFFFu;
    ctx.gpr[10] = 0x5555u;
    Outcome o = call(0xA0u);
    EXPECT_EQ(o.fatal, "OVERFLOW @ PC=0x00002A88");
    EXPECT_EQ(ctx.gpr[10], 0x7FFFFFFCu);
}

TEST_F(KernelFrame, KernelCallsReachTheirRoutines) {
    struct Case {
        uint32_t vector, table, letter, number;
    } cases[] = {{0xA0u, 0x200u, 0xA0u, 0x3Fu}, {0xB0u, 0x49CCu, 0xB0u, 0x20u}, {0xC0u, 0x494Cu, 0xC0u, 0x0Au}};
    for (const Case& c : cases) {
        const uint32_t routine = 0x80070000u + c.vector;
        set_word(c.table + 4 * c.number, routine);
        CPUState seen{};
        stub(routine, [&seen](CPUState& s) { seen = s; });
        ctx.gpr[9] = c.number;
        ctx.gpr[PSX_REG_A0] = 0xA0A0u;
        Outcome o = call(c.vector);
        ASSERT_TRUE(o.returned) << std::hex << c.vector;
        EXPECT_EQ(seen.gpr[PSX_REG_T0], c.letter);
        EXPECT_EQ(seen.gpr[10], routine);
        EXPECT_EQ(seen.gpr[PSX_REG_RA], kSentinel);
        EXPECT_EQ(seen.gpr[PSX_REG_A0], 0xA0A0u);
    }
    // The fourth table keeps its base in t0.
    set_word(0x4B7C + 4, 0x80071000u);
    CPUState seen{};
    stub(0x80071000u, [&seen](CPUState& s) { seen = s; });
    ctx.gpr[9] = 1;
    ASSERT_TRUE(call(0x2AE0u).returned);
    EXPECT_EQ(seen.gpr[PSX_REG_T0], 0x4B7Cu);
}

TEST_F(KernelFrame, UnimplementedCallsReachTheReporter) {
    set_word(0x49CC + 4 * 0x33, 0x2AFCu);
    CPUState seen{};
    stub(0xBFC05C8Cu, [&seen](CPUState& s) { seen = s; });
    ctx.gpr[9] = 0x33;
    ASSERT_TRUE(call(0xB0u).returned);
    EXPECT_EQ(seen.gpr[PSX_REG_A0], 0xB0u);
    EXPECT_EQ(seen.gpr[PSX_REG_A1], 0x33u);
    EXPECT_EQ(seen.gpr[PSX_REG_A2], kSentinel);
    // The forwarder reaches A0 function 0x3F with the caller's arguments.
    set_word(0x200 + 4 * 0x3F, 0x80072000u);
    set_word(0x200 + 4 * 0x50, 0x2B14u);
    stub(0x80072000u, [&seen](CPUState& s) { seen = s; });
    ctx.gpr[9] = 0x50;
    ctx.gpr[PSX_REG_A1] = 0x77u;
    ASSERT_TRUE(call(0xA0u).returned);
    EXPECT_EQ(seen.gpr[9], 0x3Fu);
    EXPECT_EQ(seen.gpr[PSX_REG_A1], 0x77u);
    EXPECT_EQ(seen.gpr[PSX_REG_RA], kSentinel);
}

TEST_F(KernelFrame, UntranslatedKernelAddressFollowsItsImageCode) {
    // The kernel copy in ROM holds JR RA at 0x46A0: an empty routine.
    set_kernel_word(0x46A0, 0x03E00008u);
    set_kernel_word(0x46A4, 0);
    set_word(0x200 + 4 * 0x10, 0x46A0u);
    ctx.gpr[9] = 0x10;
    Outcome o = call(0xA0u);
    EXPECT_TRUE(o.returned) << o.fatal;
}

// The fill's head-byte table: a0 AND 3 = 0 stores no head byte, 1 three,
// 2 two, 3 one, so the block stores are aligned.
constexpr uint32_t kHeadTable[4] = {0x05D0u, 0x05B8u, 0x05C0u, 0x05C8u};
uint32_t head_bytes(uint32_t target) { return (0x05D0u - target) / 8u; }

TEST_F(KernelFrame, FillStoresWhatTheCountSays) {
    for (uint32_t i = 0; i < 4; ++i) set_kernel_word(0x5A8 + 4 * i, kHeadTable[i]);
    const uint32_t base = 0x80040000u;
    struct Case {
        uint32_t misalign, count;
    } cases[] = {{0, 0}, {0, 1}, {0, 31}, {0, 32}, {0, 256}, {0, 1000}, {1, 300}, {2, 40}, {3, 257}};
    for (const Case& c : cases) {
        std::memset(ram + off(base), 0xEE, 0x1000);
        const uint32_t dst = base + 0x10 + c.misalign;
        ctx.gpr[PSX_REG_A0] = dst;
        ctx.gpr[PSX_REG_A1] = 0x5A;
        ctx.gpr[PSX_REG_A2] = c.count;
        Outcome o = call(0x540u);
        ASSERT_TRUE(o.returned) << o.fatal;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], dst);
        // Reference: head bytes per the table, then the count less a0 AND 3.
        uint32_t n = c.count;
        if (c.count >= 32) {
            const uint32_t rest = c.count - c.misalign;
            n = head_bytes(kHeadTable[c.misalign]) + (rest & ~0xFFu) + (rest & 0xFFu);
        }
        uint32_t stored = 0;
        for (uint32_t a = base; a < base + 0x1000; ++a) stored += byte(a) == 0x5A;
        EXPECT_EQ(stored, n) << c.misalign << "/" << c.count;
        EXPECT_EQ(byte(dst - 1), 0xEE);
        if (n) {
            EXPECT_EQ(byte(dst + n - 1), 0x5A);
        }
        EXPECT_EQ(byte(dst + n), 0xEE);
    }
}

TEST_F(KernelFrame, UnknownDispatchStubForwardsBothAddressForms) {
    // The stub has no frame: no entry store, no charge.
    g_psx_last_fn_entry = 0x55;
    std::memcpy(bios_rom + kKernelRomOffset + (0x46A0 - 0x500), "\x08\x00\xE0\x03", 4);  // jr ra
    ctx.gpr[PSX_REG_RA] = 0x80010000u;
    EXPECT_EQ(run_native(Zovirarodu_func_000046A0), 0u);
    EXPECT_EQ(ctx.pc, 0x80010000u);
    EXPECT_EQ(g_psx_last_fn_entry, 0x55u);
}

// A ROM block costs five cycles an instruction (each fetch from the uncached
// ROM costs four more) and runs natively even when every block would be
// sliced: the interpreter fetches from RAM only. The routine is the ROM's
// upper-case conversion.
TEST_F(KernelFrame, RomBlocksChargeTheirFetchesAndAreNeverSliced) {
    ctx.gpr[PSX_REG_RA] = 0x1234u;
    ctx.gpr[PSX_REG_A0] = 'a';
    EXPECT_EQ(run_native(Zovirarodu_func_1FC05858), 40u);  // all eight instructions
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], static_cast<uint32_t>('A'));
    ctx.gpr[PSX_REG_A0] = 'A';
    EXPECT_EQ(run_native(Zovirarodu_func_1FC05858), 30u);  // the branch passes two
    psx_switch_set(PSX_SW_PRECISE_ALWAYS, "1");
    g_psx_precise_slice = 1;
    const uint64_t fired = g_slice_fired;
    ctx.gpr[PSX_REG_A0] = 'b';
    ctx.pc = 0;
    const uint64_t charged = run_native(Zovirarodu_func_1FC05858);
    psx_precise_reset();
    psx_switch_set(PSX_SW_PRECISE_ALWAYS, nullptr);
    EXPECT_EQ(charged, 40u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], static_cast<uint32_t>('B'));
    EXPECT_EQ(ctx.pc, 0x1234u);
    EXPECT_EQ(g_slice_fired, fired);
}

// The kernel's routines in RAM run their blocks natively with every block
// to be sliced, as the ROM's do: translated BIOS code asks no slice
// question. The routine is the kernel's table dispatcher.
TEST_F(KernelFrame, KernelBlocksAreNeverSlicedEither) {
    psx_switch_set(PSX_SW_PRECISE_ALWAYS, "1");
    g_psx_precise_slice = 1;
    const uint64_t fired = g_slice_fired;
    ctx.gpr[9] = 5;
    set_word(0x200 + 4 * 5, 0x3000u);
    const uint64_t charged = run_native(Zovirarodu_func_00002A80);
    psx_precise_reset();
    psx_switch_set(PSX_SW_PRECISE_ALWAYS, nullptr);
    EXPECT_EQ(charged, 10u);
    EXPECT_EQ(g_slice_fired, fired);
}

}  // namespace
}  // namespace Tamarind::test
