// A machine for benchmarks of the translated BIOS: the built-in backend
// active over a synthetic image record, the exception and kernel-call
// vectors, one thread record in the process block, the handler-chain table
// and the exception stack; guest RAM written and read directly.
#pragma once

#include <cstdint>
#include <cstring>

#include "psx_generated.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"

namespace Tamarind::bench {

inline constexpr uint32_t kSentinel = 0x80FF0000u, kRomKernel = 0x1E4D4u;
inline constexpr uint32_t kChainTable = 0x6000u, kProcess = 0x6100u, kTcb0 = 0x6200u, kEvents = 0x7400u;

inline uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
inline void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
// Kernel image words: in RAM and in the ROM's kernel copy alike.
inline void set_kernel_word(uint32_t a, uint32_t v) {
    set_word(a, v);
    std::memcpy(bios_rom + kRomKernel + (a - 0x500u), &v, 4);
}
// A ROM word of the image.
inline void set_rom_word(uint32_t a, uint32_t v) { std::memcpy(bios_rom + (a & 0x7FFFFu), &v, 4); }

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
        // Vectors: the exception stub and the kernel-call stubs.
        set_word(0x80, 0x3C1A0000u);
        set_word(0x84, 0x275A27ACu);
        set_word(0x88, 0x03400008u);
        const uint32_t tables[3] = {0x2A80u, 0x2AA0u, 0x2AC0u};
        for (uint32_t i = 0; i < 3; ++i) {
            set_word(0xA0 + 0x10 * i, 0x24080000u | tables[i]);
            set_word(0xA4 + 0x10 * i, 0x01000008u);
        }
        // One thread, the chain table, the exception stack.
        set_word(0x100, kChainTable);
        set_word(0x108, kProcess);
        set_word(kProcess, kTcb0);
        set_word(0x4B84, 0x7F00u);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }
    ~BiosBenchMachine() { psx_bios_set_active(nullptr); }
    BiosBenchMachine(const BiosBenchMachine&) = delete;
    BiosBenchMachine& operator=(const BiosBenchMachine&) = delete;

    // Calls a guest routine with ra = the sentinel; answers v0.
    uint32_t call(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, routine, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
};

}  // namespace Tamarind::bench
