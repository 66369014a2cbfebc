// The boot program's routines on the BIOS test machine: they run from RAM
// 0x80030000 and are reached by their RAM addresses, which the dispatcher
// maps to their ROM rows. The fixture records what they write to the GPU
// ports and the sound processor, and gives Q24 helpers for the models.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "bios_machine.h"

namespace Tamarind::test {

// RAM address of the boot program's code or data at ROM 0x1FC0xxxx.
constexpr uint32_t boot_ram(uint32_t rom_low) { return 0x80025B00u + rom_low; }

inline int32_t q24_product(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>((static_cast<int64_t>(a) * b) >> 24));
}

struct PortWrite {
    uint32_t address, value;
    bool operator==(const PortWrite&) const = default;
};

class BootMachine : public BiosMachine {
protected:
    void SetUp() override {
        BiosMachine::SetUp();
        hook_ports();
        prepare();
    }
    // A cleared machine again inside a test (for tables of cases).
    void fresh() {
        reset_machine();
        gpu_writes.clear();
        spu_writes.clear();
        hook_ports();
        prepare();
    }
    // What a test class puts in place on every cleared machine.
    virtual void prepare() {}
    void TearDown() override {
        s_boot = nullptr;
        BiosMachine::TearDown();
    }

    void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + off(a), &v, 2); }
    void set_byte(uint32_t a, uint8_t v) { ram[off(a)] = v; }
    uint16_t half(uint32_t a) const {
        uint16_t v;
        std::memcpy(&v, ram + off(a), 2);
        return v;
    }
    int32_t sword(uint32_t a) const { return static_cast<int32_t>(word(a)); }
    void set_words(uint32_t a, const std::vector<uint32_t>& v) {
        for (size_t i = 0; i < v.size(); ++i) set_word(a + 4 * static_cast<uint32_t>(i), v[i]);
    }
    // A stack argument word of the next call (sp + 16 + 4 i).
    void stack_arg(uint32_t i, uint32_t v) { set_word(ctx.gpr[PSX_REG_SP] + 16u + 4u * i, v); }
    // The ROM byte the boot program reads for the region ('E': 50 frames).
    static void set_region(uint8_t b) { bios_rom[0x7FF52] = b; }

    // Why a run did not come back: the trap's text, or, at the step limit,
    // the device register that the routine last entered polls.
    static std::string why(const Outcome& o) {
        if (!o.step_limit) return o.fatal;
        struct Poll {
            uint32_t routine;
            const char* reg;
        };
        static const Poll polls[] = {
            {0x1FC0B928u, "GPU status 0x1F801814 bit 26"},
            {0x1FC0BAA8u, "GPU status 0x1F801814 bits 31 and 13, or I_STAT 0x1F801070 bit 0"},
            {0x1FC0CF90u, "sound processor status 0x1F801DAE"},
            {0x1FC0D588u, "sound processor control 0x1F801DAA or DMA 4 control 0x1F8010C8"},
        };
        for (const Poll& p : polls)
            if (g_psx_last_fn_entry == p.routine) return std::string("step limit, still polling ") + p.reg;
        char text[96];
        std::snprintf(text, sizeof text, "step limit in 0x%08X (CD-ROM flags 0x1F801803 at disc state %u)",
                      g_psx_last_fn_entry, static_cast<unsigned>(psx_read_word(0x80043D8Cu)));
        return text;
    }

    // Word writes to GP0/GP1 and halfword writes to the sound processor, in
    // order.
    std::vector<PortWrite> gpu_writes, spu_writes;
    std::vector<uint32_t> gp0() const {
        std::vector<uint32_t> out;
        for (const PortWrite& w : gpu_writes)
            if (w.address == 0x1F801810u) out.push_back(w.value);
        return out;
    }

private:
    void hook_ports() {
        s_boot = this;
        ctx.write_word = record_word;
        ctx.write_half = record_half;
    }
    static void record_word(uint32_t a, uint32_t v) {
        const uint32_t p = a & 0x1FFFFFFFu;
        if (s_boot && (p == 0x1F801810u || p == 0x1F801814u)) s_boot->gpu_writes.push_back({p, v});
        psx_write_word(a, v);
    }
    static void record_half(uint32_t a, uint32_t v) {
        const uint32_t p = a & 0x1FFFFFFFu;
        if (s_boot && p >= 0x1F801C00u && p < 0x1F801DC0u) s_boot->spu_writes.push_back({p, v & 0xFFFFu});
        psx_write_half(a, v);
    }
    static inline BootMachine* s_boot = nullptr;
};

}  // namespace Tamarind::test
