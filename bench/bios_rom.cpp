// The translated ROM services against the interpreter: string throughput
// (length and compare of a 1000-byte string) and formatted output in
// characters per second. The translated print is the ROM's whole road: the
// console print, the formatted output engine, the byte output through B0
// 0x3D and the kernel's table dispatch to the debug-port character output.
// The interpreted side runs the same routines as guest code (assembled) on
// the same ROM data, down to the same port; without the cross tools those
// benchmarks report an error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bios_bench.h"
#include "bios_print_guest.h"
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u, kA = 0x80120000u, kB = 0x80121000u, kFmt = 0x80122000u;
constexpr uint32_t kCode = 0x80020000u;

void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
void rom_word(uint32_t offset, uint32_t v) { std::memcpy(bios_rom + offset, &v, 4); }
void put(uint32_t a, const std::string& s) {
    std::memcpy(ram + (a & 0x1FFFFFu), s.data(), s.size());
    ram[(a & 0x1FFFFFu) + s.size()] = 0;
}

uint64_t g_port_bytes = 0;
std::string g_port_text;  // the first bytes written to the port
void count_port(uint32_t a, uint32_t v) {
    if ((a & 0x1FFFFFFFu) == 0x1F802080u && ++g_port_bytes <= 64) g_port_text.push_back(static_cast<char>(v));
    psx_write_byte(a, v);
}

struct RomMachine : Tamarind::bench::BiosBenchMachine {
    RomMachine() {
        ctx.write_byte = count_port;
        // The B0 vector and B0 0x3D: the debug-port character output.
        set_word(0xB0, 0x24082AA0u);
        set_word(0xB4, 0x01000008u);
        set_word(0x49CC + 4 * 0x3D, 0xBFC08360u);
        // The engine's ROM data: 'd', 'x', 's', 'c' and '%', padding spaces.
        std::memcpy(bios_rom + 0x9E00, "0123456789abcdef", 17);
        for (uint32_t i = 0; i < 52; ++i) bios_rom[0x1E278 + i] = ' ';
        const uint32_t cases[13] = {0xBFC08C9Cu, 0xBFC08FD4u, 0xBFC08F80u, 0xBFC08F64u};
        for (uint32_t i = 0; i < 13; ++i) rom_word(0x1E244 + 4 * i, cases[i] ? cases[i] : 0xBFC08C9Cu);
        const uint32_t entries[5][6] = {{'d', 10, 0xBFC09E00u, 1, 0, 0}, {'x', 16, 0xBFC09E00u, 0, 0, 0},
                                        {'s', 0, 0, 0, 0, 1},             {'c', 0, 0, 0, 0, 7},
                                        {'%', 0, 0, 0, 0, 3}};
        rom_word(0x1E244 + 4 * 7, 0xBFC08F80u);
        for (uint32_t n = 0; n < 22; ++n)
            for (uint32_t f = 0; f < 6; ++f)
                rom_word(0x1E2B0 + 24 * n + 4 * f, n < 5 ? entries[n][f] : (f ? 0 : 0xFFFF0000u));
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }

    uint32_t call(uint32_t target, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, target, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
    // Interprets the guest code in RAM from pc until it returns to the
    // sentinel; returns the steps.
    uint64_t interpret(uint32_t pc, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        return Tamarind::bench::interpret_until(ctx, pc, kSentinel);
    }
    void load(uint32_t at, const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) set_word(at + 4 * static_cast<uint32_t>(i), words[i]);
        dirty_ram_span_set(0, 0x200000);
    }
};

const std::string kText(1000, 'q');

void BM_StringLengthTranslated(benchmark::State& state) {
    RomMachine m;
    put(kA, kText);
    for (auto _ : state) benchmark::DoNotOptimize(m.call(0x1FC059CCu, kA));
    if (m.ctx.gpr[PSX_REG_V0] != kText.size()) state.SkipWithError("wrong length");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(BM_StringLengthTranslated);

// The length loop as the guest code has it: v0 counts, the byte at a0+v0.
void BM_StringLengthInterpreted(benchmark::State& state) {
    const std::vector<uint32_t> code = Tamarind::bench::assemble(
        "move $v0, $zero\n1: addu $v1, $a0, $v0\n lb $v1, 0($v1)\n nop\n bnez $v1, 2f\n nop\n jr $ra\n nop\n"
        "2: b 1b\n addiu $v0, $v0, 1\n");
    if (code.size() < 10) {
        state.SkipWithError("the mipsel cross assembler is missing or failed");
        return;
    }
    RomMachine m;
    m.load(kCode, code);
    put(kA, kText);
    for (auto _ : state) m.interpret(kCode, kA, 0);
    dirty_ram_span_set(0, 0);
    if (m.ctx.gpr[PSX_REG_V0] != kText.size()) state.SkipWithError("wrong length");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(BM_StringLengthInterpreted);

void BM_StringCompareTranslated(benchmark::State& state) {
    RomMachine m;
    put(kA, kText);
    put(kB, kText);
    for (auto _ : state) benchmark::DoNotOptimize(m.call(0x1FC05A44u, kA, kB));
    if (m.ctx.gpr[PSX_REG_V0] != 0) state.SkipWithError("the strings differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(BM_StringCompareTranslated);

// The compare loop through its own entry, as the guest code has it.
void BM_StringCompareInterpreted(benchmark::State& state) {
    const std::vector<uint32_t> code = Tamarind::bench::assemble(
        "1: lb $v0, 0($a0)\n lb $v1, 0($a1)\n addiu $a0, $a0, 1\n bne $v0, $v1, 2f\n nop\n"
        " bnez $v0, 1b\n addiu $a1, $a1, 1\n2: jr $ra\n subu $v0, $v0, $v1\n");
    if (code.size() < 9) {
        state.SkipWithError("the mipsel cross assembler is missing or failed");
        return;
    }
    RomMachine m;
    m.load(kCode, code);
    put(kA, kText);
    put(kB, kText);
    for (auto _ : state) m.interpret(kCode, kA, kB);
    dirty_ram_span_set(0, 0);
    if (m.ctx.gpr[PSX_REG_V0] != 0) state.SkipWithError("the strings differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kText.size()));
}
BENCHMARK(BM_StringCompareInterpreted);

const char kFormat[] = "x=%d y=%5x name=%-8s|%c%%\n";
// The text both sides print, by the host's snprintf.
std::string formatted_text() {
    char host[64];
    std::snprintf(host, sizeof host, kFormat, -1234, 0xBEEF, "ruckus", 'Z');
    return host;
}
const std::string kFormatted = formatted_text();

// Every run printed the host's text and returned its length.
void check_printed(benchmark::State& state, const CPUState& ctx) {
    const uint64_t n = kFormatted.size();
    const bool same = g_port_text.compare(0, n, kFormatted) == 0;
    if (!same || g_port_bytes != state.iterations() * n || ctx.gpr[PSX_REG_V0] != n)
        state.SkipWithError("the text differs");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_FormattedOutputTranslated(benchmark::State& state) {
    RomMachine m;
    put(kFmt, kFormat);
    put(kA, "ruckus");
    set_word(m.ctx.gpr[PSX_REG_SP] + 16, 'Z');
    g_port_bytes = 0;
    g_port_text.clear();
    for (auto _ : state) benchmark::DoNotOptimize(m.call(0x1FC04F64u, kFmt, 0xFFFFFB2Eu, 0xBEEF, kA));
    check_printed(state, m.ctx);
}
BENCHMARK(BM_FormattedOutputTranslated);

// The same print through the interpreter: the ROM's print, engine and
// byte output as guest code (bios_print_guest.h), on the same ROM data,
// arguments and stack, through the kernel's B0 dispatcher to the same port.
void BM_FormattedOutputInterpreted(benchmark::State& state) {
    using namespace Tamarind::bench;
    const std::vector<uint32_t> code = link_assembly(kPrintGuest, kPrintShadow);
    if (code.size() < kPrintShadowWords) {
        state.SkipWithError("the mipsel cross tools are missing or failed");
        return;
    }
    RomMachine m;
    m.load(kPrintShadow, code);
    for (uint32_t i = 0; i < 8; ++i) set_word(0x2AA0 + 4 * i, kStockB0Dispatcher[i]);
    // The code lives in RAM, so the code addresses in the ROM data lead there.
    set_word(0x49CC + 4 * 0x3D, print_shadow(0xBFC08360u));
    for (uint32_t i = 0; i < 13; ++i) {
        uint32_t piece;
        std::memcpy(&piece, bios_rom + 0x1E244 + 4 * i, 4);
        rom_word(0x1E244 + 4 * i, print_shadow(piece));
    }
    put(kFmt, kFormat);
    put(kA, "ruckus");
    set_word(m.ctx.gpr[PSX_REG_SP] + 16, 'Z');
    g_port_bytes = 0;
    g_port_text.clear();
    uint64_t steps = 0;
    for (auto _ : state) steps = m.interpret(print_shadow(0xBFC04F64u), kFmt, 0xFFFFFB2Eu, 0xBEEF, kA);
    dirty_ram_span_set(0, 0);
    check_printed(state, m.ctx);
    state.counters["guest_insns"] = static_cast<double>(steps);
}
BENCHMARK(BM_FormattedOutputInterpreted);

}  // namespace
