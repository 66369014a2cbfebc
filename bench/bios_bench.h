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
#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"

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
};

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
        made = p::run_process({"mipsel-linux-gnu-gcc", "-O2", "-march=r3000", "-mabi=32", "-mfp32", "-msoft-float", "-mno-abicalls", "-fno-pic",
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

}  // namespace Tamarind::bench
