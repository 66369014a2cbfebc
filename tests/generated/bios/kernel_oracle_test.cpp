// Translated kernel routines against their guest instruction sequences: the
// sequence is assembled with the cross assembler and run by the interpreter
// from the same state; registers, memory and the number of interrupt-check
// points (one per branch or jump executed) must agree. Skipped when the
// assembler is missing.
#include "bios_machine.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/process.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

extern "C" {
void Zovirarodu_func_00002A80(CPUState* ctx);
void Zovirarodu_func_00002B20(CPUState* ctx);
void Zovirarodu_func_000029CC(CPUState* ctx);
}

namespace Tamarind::test {
namespace {

using platform::ProcessResult;
using platform::run_process;

// The table dispatcher of A0.
const char* const kTableDispatch = R"(
    addiu $t0, $zero, 0x200
    sll   $t2, $t1, 2
    add   $t2, $t2, $t0
    lw    $t2, 0($t2)
    nop
    nop
    jr    $t2
    addiu $t0, $zero, 0xA0
)";

// The busy-wait delay.
const char* const kDelay = R"(
    sw    $a0, 0($sp)
    lw    $v0, 0($sp)
    lw    $v1, 0($sp)
    nop
    addiu $v1, $v1, -1
    beq   $v0, $zero, 2f
    sw    $v1, 0($sp)
1:  lw    $v0, 0($sp)
    lw    $v1, 0($sp)
    nop
    addiu $v1, $v1, -1
    bne   $v0, $zero, 1b
    sw    $v1, 0($sp)
2:  jr    $ra
    move  $v0, $zero
)";

// The return from exception: 45 instructions, 36 loads.
std::string restore_sequence() {
    std::string s = R"(
    lw    $k1, 0x108($zero)
    nop
    lw    $k1, 0($k1)
    nop
    lw    $k0, 0x90($k1)
    lw    $at, 0x8C($k1)
    mtlo  $k0
    mthi  $at
    addi  $k1, $k1, 8
    lw    $k0, 0x80($k1)
    lw    $at, 0x8C($k1)
    nop
    mtc0  $at, $12
    lw    $at, 4($k1)
)";
    for (int r : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31})
        s += "    lw    $" + std::to_string(r) + ", " + std::to_string(4 * r) + "($k1)\n";
    s += "    lw    $k1, 108($k1)\n    jr    $k0\n    rfe\n";
    return s;
}

class KernelOracle : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        if (platform::find_program("mipsel-linux-gnu-as").empty() ||
            platform::find_program("mipsel-linux-gnu-objcopy").empty())
            GTEST_SKIP() << "mipsel-linux-gnu-as not installed";
    }

    std::vector<uint32_t> assemble(const std::string& body) {
        write_file(dir_ / "seq.s", ".set noreorder\n.set noat\n.text\n" + body);
        ProcessResult as = run_process({"mipsel-linux-gnu-as", "-EL", "-march=r3000", "-o",
                                        (dir_ / "seq.o").string(), (dir_ / "seq.s").string()});
        EXPECT_EQ(as.exit_code, 0) << as.err;
        ProcessResult oc = run_process({"mipsel-linux-gnu-objcopy", "-O", "binary", "-j", ".text",
                                        (dir_ / "seq.o").string(), (dir_ / "seq.bin").string()});
        EXPECT_EQ(oc.exit_code, 0) << oc.err;
        std::ifstream f(dir_ / "seq.bin", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
        while (!words.empty() && words.back() == 0) words.pop_back();  // section alignment
        return words;
    }

    static bool is_transfer(uint32_t w) {
        const uint32_t op = w >> 26, funct = w & 0x3Fu;
        return (op >= 1 && op <= 7) || (op == 0 && (funct == 8 || funct == 9));
    }

    // Interprets from entry until control reaches stop; returns the number
    // of branches and jumps executed.
    uint64_t interpret(uint32_t entry, uint32_t stop) {
        dirty_ram_span_set(0, 0x200000);
        uint32_t pc = entry;
        uint64_t transfers = 0;
        for (int n = 0; n < 100000 && pc != stop; ++n) {
            uint32_t next = 0;
            transfers += is_transfer(word(pc));
            const int t = exec_one_fetched(&ctx, pc, word(pc), &next);
            EXPECT_EQ(g_unsupported_seen, 0u) << g_unsupported_reason;
            pc = t ? ctx.pc : next;
        }
        dirty_ram_ld_delay_flush(&ctx);
        dirty_ram_span_set(0, 0);
        EXPECT_EQ(pc, stop);
        ctx.pc = pc;
        return transfers;
    }

    // Runs the translation and the assembled sequence from the same state
    // and compares registers, hi/lo, SR and the given memory words.
    void compare(void (*fn)(CPUState*), const std::vector<uint32_t>& code, uint32_t at, uint32_t stop,
                 const std::vector<uint32_t>& watch) {
        const CPUState start = ctx;
        std::vector<uint8_t> ram_before(ram, ram + 0x200000);
        const uint64_t checks_before = psx_interrupt_at_calls();
        fn(&ctx);
        psx_cyc_batch_flush();
        const uint64_t checks = psx_interrupt_at_calls() - checks_before;
        const CPUState translated = ctx;
        std::vector<uint32_t> mem_translated;
        for (uint32_t a : watch) mem_translated.push_back(word(a));

        std::memcpy(ram, ram_before.data(), ram_before.size());
        ctx = start;
        for (size_t i = 0; i < code.size(); ++i) set_word(at + 4 * static_cast<uint32_t>(i), code[i]);
        EXPECT_EQ(interpret(at, stop), checks);
        for (int i = 1; i < 32; ++i) EXPECT_EQ(ctx.gpr[i], translated.gpr[i]) << "r" << i;
        EXPECT_EQ(ctx.hi, translated.hi);
        EXPECT_EQ(ctx.lo, translated.lo);
        EXPECT_EQ(ctx.cop0[PSX_COP0_SR], translated.cop0[PSX_COP0_SR]);
        EXPECT_EQ(ctx.pc, translated.pc);
        for (size_t i = 0; i < watch.size(); ++i) EXPECT_EQ(word(watch[i]), mem_translated[i]) << std::hex << watch[i];
    }
};

TEST_F(KernelOracle, TableDispatch) {
    const auto code = assemble(kTableDispatch);
    ASSERT_EQ(code.size(), 8u);
    set_word(0x200 + 4 * 0x17, 0x80073000u);
    ctx.gpr[9] = 0x17;
    ctx.gpr[PSX_REG_RA] = 0x80010000u;
    compare(Zovirarodu_func_00002A80, code, 0x2A80, 0x80073000u, {});
}

TEST_F(KernelOracle, Delay) {
    const auto code = assemble(kDelay);
    ASSERT_EQ(code.size(), 15u);
    for (uint32_t count : {0u, 1u, 7u}) {
        ctx.gpr[PSX_REG_A0] = count;
        ctx.gpr[PSX_REG_SP] = 0x801FFE00u;
        ctx.gpr[PSX_REG_RA] = 0x80010000u;
        compare(Zovirarodu_func_00002B20, code, 0x2B20, 0x80010000u, {0x801FFE00u});
    }
}

TEST_F(KernelOracle, ReturnFromException) {
    const auto code = assemble(restore_sequence());
    ASSERT_EQ(code.size(), 45u);
    make_kernel_tables();
    for (int i = 1; i < 32; ++i) set_saved_reg(kTcb0, i, 0x33330000u + static_cast<uint32_t>(i));
    set_word(kTcb0 + 0x88, 0x80012340u);
    set_word(kTcb0 + 0x8C, 0x1111u);
    set_word(kTcb0 + 0x90, 0x2222u);
    set_word(kTcb0 + 0x94, 0x40Cu);
    compare(Zovirarodu_func_000029CC, code, 0x29CC, 0x80012340u, {});
}

}  // namespace
}  // namespace Tamarind::test
