// What the BIOS benchmarks share: a cleared machine running the built-in
// translated BIOS over a test image record, and guest code for the
// interpreted side of the translated-versus-interpreted benchmarks, made
// with the MIPS cross tools at run time (an assembled sequence or a compiled
// C routine, as little-endian words; empty when the tools are missing or
// fail, and the benchmark then reports an error).
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "psx_cycle_charge.h"
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

namespace Tamarind::bench {

// A cleared machine whose active backend is the built-in one over a 512 KiB
// test image record (the ROM is whatever the benchmark puts there).
struct BiosBenchMachine {
    CPUState ctx{};
    PsxBiosImage image{};
    PsxBiosBackend backend{};

    BiosBenchMachine() {
        psx_runtime_reset_all();
        memory_init(nullptr);
        psx_cycles_reset_for_boot();
        interrupts_init();
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        image = *Zovirarodu_psx_bios_backend.image;
        image.size = 0x80000u;
        image.crc32 = 1;
        backend = Zovirarodu_psx_bios_backend;
        backend.image = &image;
        psx_bios_activate(&backend);
    }
    ~BiosBenchMachine() { psx_bios_set_active(nullptr); }
    BiosBenchMachine(const BiosBenchMachine&) = delete;
    BiosBenchMachine& operator=(const BiosBenchMachine&) = delete;

    static constexpr uint32_t kSentinel = 0x80FF0000u;
    static uint32_t word(uint32_t a) {
        uint32_t v;
        std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
        return v;
    }
    static void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
    // Calls a guest routine with ra = the sentinel; answers v0.
    uint32_t call(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, routine, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
};

// The kernel as its drivers need it: the exception and kernel-call vectors,
// one thread, the chain table, an empty event table, event delivery and
// reset and the return from an exception in the B0 table, an exception no
// handler ends returning to the interrupted code, interrupts on. The ROM's
// A0 functions the drivers call only return.
struct DriverBenchMachine : BiosBenchMachine {
    static constexpr uint32_t kIdlePc = 0x80070000u, kJumpBuffer = 0x4B4Cu;
    static constexpr uint32_t kChainTable = 0x6000u, kProcess = 0x6100u, kTcb0 = 0x6200u, kEvents = 0x7400u;

    static void set_rom_word(uint32_t a, uint32_t v) { std::memcpy(bios_rom + (a & 0x7FFFFu), &v, 4); }

    DriverBenchMachine() {
        set_word(0x80, 0x3C1A0000u);
        set_word(0x84, 0x275A27ACu);
        set_word(0x88, 0x03400008u);
        const uint32_t tables[3] = {0x2A80u, 0x2AA0u, 0x2AC0u};
        for (uint32_t i = 0; i < 3; ++i) {
            set_word(0xA0 + 0x10 * i, 0x24080000u | tables[i]);
            set_word(0xA4 + 0x10 * i, 0x01000008u);
        }
        set_word(0x100, kChainTable);
        set_word(0x108, kProcess);
        set_word(kProcess, kTcb0);
        set_word(0x4B84, 0x7F00u);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(0x120, kEvents);
        set_word(0x124, 0);
        set_word(0x49CC + 4 * 0x07, 0x2610u);
        set_word(0x49CC + 4 * 0x17, 0x29CCu);
        set_word(0x49CC + 4 * 0x20, 0x26E4u);
        for (uint32_t n : {0x3Fu, 0x44u, 0xA7u, 0xA8u, 0xA9u, 0xAAu}) set_word(0x200 + 4 * n, 0x2C10u);
        set_word(0x4BF8, kJumpBuffer);
        set_word(kJumpBuffer, 0x29CCu);
        set_word(kJumpBuffer + 4, 0x7F00u);
        ctx.cop0[PSX_COP0_SR] = 0x401u;
    }
    // The guest's idle loop; false when max_cycles passed first.
    template <class Done>
    bool idle_until(Done done, uint64_t max_cycles) {
        const uint64_t end = psx_cycle_count + max_cycles;
        while (!done()) {
            if (psx_cycle_count >= end) return false;
            psx_cpu_charge(16);
            psx_cyc_batch_flush();
            psx_check_interrupts_at(&ctx, kIdlePc);
        }
        return true;
    }
    static void link_element(uint32_t cls, uint32_t element, uint32_t first, uint32_t second) {
        set_word(element, word(kChainTable + 8 * cls));
        set_word(element + 4, second);
        set_word(element + 8, first);
        set_word(kChainTable + 8 * cls, element);
    }
    // The card service started as a program does it (B0 0x4A, 0x4B), with
    // the image's hook into the card data phase and the read and write step
    // tables.
    void start_card_service() {
        set_rom_word(0xBFC076F4u, 0x3C020000u);
        set_rom_word(0xBFC076F8u, 0x34423554u);
        set_rom_word(0xBFC076FCu, 0x0040F809u);
        const uint32_t read_steps[13] = {0x2BAC, 0x2C18, 0x2C4C, 0x2CF8, 0x2D2C, 0x2D60, 0x2D74,
                                         0x2D88, 0x2DB8, 0x2DCC, 0x2E28, 0x2E74, 0x2ED0};
        const uint32_t write_steps[10] = {0x2F9C, 0x3014, 0x3048, 0x30EC, 0x3120,
                                          0x3168, 0x31BC, 0x31E4, 0x31F8, 0x3228};
        for (uint32_t i = 0; i < 13; ++i) set_rom_word(0xBFC0A324u + 4 * i, read_steps[i]);
        for (uint32_t i = 0; i < 10; ++i) set_rom_word(0xBFC0A358u + 4 * i, write_steps[i]);
        call(0x4278, 0);
        call(0x435C);
    }
};

// Interprets the guest code in RAM from pc until it jumps to sentinel;
// returns the instructions run.
inline uint64_t interpret_until(CPUState& ctx, uint32_t pc, uint32_t sentinel) {
    uint64_t steps = 0;
    while (pc != sentinel) {
        uint32_t next = 0, insn;
        std::memcpy(&insn, ram + (pc & 0x1FFFFCu), 4);
        const int t = exec_one_fetched(&ctx, pc, insn, &next);
        pc = t ? ctx.pc : next;
        ++steps;
    }
    dirty_ram_ld_delay_flush(&ctx);
    return steps;
}

inline std::vector<uint32_t> guest_words(const std::string& source, const std::string& suffix, uint32_t address) {
    std::vector<uint32_t> words;
    char dir[] = "/tmp/bench_guest_XXXXXX";
    if (!mkdtemp(dir)) return words;
    const std::filesystem::path d(dir);
    {
        std::ofstream(d / ("code" + suffix)) << source;
    }
    namespace p = Tamarind::platform;
    const std::string src = (d / ("code" + suffix)).string(), obj = (d / "code.o").string();
    const std::string bin = (d / "code.bin").string();
    bool made;
    if (suffix == ".s") {
        made = p::run_process({"mipsel-linux-gnu-as", "-EL", "-march=r3000", "-o", obj, src}).succeeded() &&
               p::run_process({"mipsel-linux-gnu-objcopy", "-O", "binary", "-j", ".text", obj, bin}).succeeded();
    } else {
        const std::string elf = (d / "code.elf").string();
        char text_at[32];
        std::snprintf(text_at, sizeof text_at, "-Wl,-Ttext=0x%08X", address);
        made = p::run_process({"mipsel-linux-gnu-gcc", "-O2", "-march=r3000", "-mabi=32", "-mfp32", "-msoft-float", "-mno-abicalls", "-fno-pic", "-no-pie",
                               "-G0", "-ffreestanding", "-fno-builtin", "-fno-jump-tables", "-mno-check-zero-division",
                               "-nostdlib", "-Wl,-e,guest_entry", text_at, "-o", elf, src})
                   .succeeded() &&
               p::run_process({"mipsel-linux-gnu-objcopy", "-O", "binary", "-j", ".text", elf, bin}).succeeded();
    }
    if (made) {
        std::ifstream f(bin, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        words.resize(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    }
    std::filesystem::remove_all(d);
    return words;
}

// An assembled sequence (no reordering, no assembler temporary).
inline std::vector<uint32_t> assemble(const std::string& body) {
    return guest_words(".set noreorder\n.set noat\n.text\n" + body, ".s", 0);
}

// A C routine named guest_entry, linked to run at address.
inline std::vector<uint32_t> compile_c(const std::string& source, uint32_t address) {
    return guest_words(source, ".c", address);
}

// Preprocessed assembly linked to run at address (the assembler fills the
// branch and load delay slots); it defines guest_entry.
inline std::vector<uint32_t> link_assembly(const std::string& source, uint32_t address) {
    return guest_words(".set reorder\n.text\n" + source, ".S", address);
}

}  // namespace Tamarind::bench
