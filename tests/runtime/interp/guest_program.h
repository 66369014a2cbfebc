// Freestanding MIPS test programs: built with the cross compiler, run under
// qemu-mipsel as the reference CPU, and run through the interpreter on the
// machine with a system-call double (write, exit). Header-only so the
// interpreter benchmark can use it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu_state.h"
#include "psx_memory.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/machine/machine.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

namespace Tamarind::test {

inline std::filesystem::path program_source_dir() {
    return std::filesystem::path(TAMARIND_SOURCE_DIR) / "tests/runtime/interp/programs";
}

// The cross-compiler command that builds programs/<name>.c into elf.
inline std::vector<std::string> program_build_command(const std::string& name, const std::filesystem::path& elf) {
    auto dir = program_source_dir();
    return {"mipsel-linux-gnu-gcc", "-march=r3000", "-msoft-float", "-mno-abicalls", "-fno-pic", "-G0",
            "-ffreestanding", "-nostdlib", "-static", "-O2", "-mno-check-zero-division", "-Wl,--build-id=none",
            "-T", (dir / "link.ld").string(), "-o", elf.string(), (dir / "start.S").string(),
            (dir / (name + ".c")).string()};
}

struct GuestImage {
    uint32_t entry = 0;
    uint32_t lo = 0xFFFFFFFFu, hi = 0;  // loaded address range
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;  // address, bytes (bss zero-filled)
};

// Reads the loadable segments of a little-endian 32-bit ELF executable.
inline bool load_elf(const std::filesystem::path& path, GuestImage* img) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t o) { return static_cast<uint32_t>(d[o] | d[o + 1] << 8); };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | d[o + 3] << 24); };
    if (d.size() < 52 || memcmp(d.data(), "\x7f" "ELF\x01\x01", 6) != 0) return false;
    img->entry = u32(24);
    uint32_t phoff = u32(28), phentsize = u16(42), phnum = u16(44);
    for (uint32_t i = 0; i < phnum; i++) {
        size_t ph = phoff + static_cast<size_t>(i) * phentsize;
        if (ph + 32 > d.size() || u32(ph) != 1) continue;  // PT_LOAD only
        uint32_t off = u32(ph + 4), vaddr = u32(ph + 8), filesz = u32(ph + 16), memsz = u32(ph + 20);
        if (static_cast<size_t>(off) + filesz > d.size() || filesz > memsz) return false;
        std::vector<uint8_t> bytes(memsz, 0);
        std::memcpy(bytes.data(), d.data() + off, filesz);
        img->segments.emplace_back(vaddr, std::move(bytes));
        img->lo = std::min(img->lo, vaddr);
        img->hi = std::max(img->hi, vaddr + memsz);
    }
    return !img->segments.empty();
}

// The machine's own 2 MiB RAM with the context's callbacks on the bus.
class InterpMachine {
public:
    InterpMachine() {
        // What a started machine has: its device tables, the store
        // bookkeeping and the dispatcher's fast paths decided, as its first
        // dispatch decides them (fixtures reset the rest with
        // psx_runtime_reset_all).
        psx_machine_wire();
        psx_store_bookkeeping_install();
        g_psx_dispatch_fast = 1;
        psx_watch_refresh_for_test();
        std::memset(ram, 0, sizeof ram);
        g_psx_ram_mask = 0x1FFFFF;
        g_psx_ram_size = 0x200000;
        psx_cpu_context_reset(&ctx_);
    }

    CPUState& ctx() { return ctx_; }

    void load(const GuestImage& img) {
        for (const auto& [addr, bytes] : img.segments) std::memcpy(ram + offset(addr), bytes.data(), bytes.size());
    }
    uint8_t* ram_at(uint32_t addr) { return ram + offset(addr); }
    void poke(uint32_t addr, uint32_t word) { std::memcpy(ram + offset(addr), &word, 4); }
    uint32_t peek(uint32_t addr) {
        uint32_t w;
        std::memcpy(&w, ram + offset(addr), 4);
        return w;
    }

    struct Result {
        std::string output;
        int exit_code = -1;
        uint64_t instructions = 0;
        std::string error;  // set when the run stopped for another reason
    };

    // Interprets from entry with the program's own range as the run span, so
    // calls are plain jumps. SYSCALL goes to the double: v0 4004 write(fd,
    // buf, n), v0 4001 exit(code). Straight-line code runs in the
    // interpreter's runs (interp_run_straight); with one_at_a_time every instruction
    // goes through exec_one_fetched instead, the reference the runs match.
    Result run(const GuestImage& img, uint64_t max_insns, bool one_at_a_time = false) {
        Result res;
        dirty_ram_span_set(img.lo & 0x1FFFFFFFu, img.hi & 0x1FFFFFFFu);
        uint32_t pc = img.entry;
        uint32_t* r = ctx_.gpr;
        InterpFlow flow{};
        flow.limit = max_insns;
        while (res.instructions < max_insns) {
            if (!one_at_a_time) {
                flow.insns = res.instructions;
                InterpLast last{};
                const int ran = interp_run_straight(&ctx_, pc, &flow, &last);
                res.instructions = flow.insns;
                pc = last.pc;
                if (ran == INTERP_UNSUPPORTED) {
                    res.instructions++;
                    res.error = std::string("unsupported instruction: ") + g_unsupported_reason;
                    g_unsupported_seen = 0;
                    break;
                }
                if (ran == INTERP_RAN) {
                    pc = last.res ? ctx_.pc : last.next;
                    continue;
                }
                if (res.instructions >= max_insns) break;
                // A system call or breakpoint word: taken below.
            }
            uint32_t w = peek(pc);
            if ((w & 0xFC00003Fu) == 0x0000000Cu) {
                dirty_ram_ld_delay_flush(&ctx_);
                if (r[2] == 4001) {
                    res.exit_code = static_cast<int>(r[4]);
                    break;
                }
                if (r[2] != 4004) {
                    res.error = "unexpected system call " + std::to_string(r[2]);
                    break;
                }
                for (uint32_t i = 0; i < r[6]; i++) res.output += static_cast<char>(psx_read_byte(r[5] + i));
                r[2] = r[6];
                r[7] = 0;
                pc += 4;
                continue;
            }
            uint32_t next;
            int t = exec_one_fetched(&ctx_, pc, w, &next);
            res.instructions++;
            if (g_unsupported_seen) {
                res.error = std::string("unsupported instruction: ") + g_unsupported_reason;
                g_unsupported_seen = 0;
                break;
            }
            pc = t ? ctx_.pc : next;
        }
        if (res.instructions >= max_insns) res.error = "instruction limit";
        dirty_ram_span_set(0, 0);
        return res;
    }

private:
    static uint32_t offset(uint32_t a) { return a & 0x1FFFFFFFu & g_psx_ram_mask; }
    CPUState ctx_;
};

}  // namespace Tamarind::test
