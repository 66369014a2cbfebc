// The BIOS machine with the helpers the ROM service tests share: texts and
// words of the synthetic ROM, guest strings, and the kernel's A0/B0/C0
// tables pointed at translated routines or at native stand-ins.
#pragma once

#include <string>
#include <vector>

#include "bios_machine.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"

namespace Tamarind::test {

class RomMachine : public BiosMachine {
protected:
    void rom_word(uint32_t offset, uint32_t v) { std::memcpy(bios_rom + (offset & 0x7FFFFu), &v, 4); }
    void rom_text(uint32_t offset, const std::string& t) {
        std::memcpy(bios_rom + (offset & 0x7FFFFu), t.c_str(), t.size() + 1);
    }
    uint8_t guest_byte(uint32_t a) const {
        return (a & 0x1FFFFFFFu) >= 0x1FC00000u ? bios_rom[a & 0x7FFFFu] : ram[off(a)];
    }
    // A guest string, at most limit bytes (a missing terminator ends it).
    std::string cstring(uint32_t a, size_t limit = 4096) const {
        std::string s;
        for (uint8_t c; s.size() < limit && (c = guest_byte(a + static_cast<uint32_t>(s.size()))) != 0;)
            s.push_back(static_cast<char>(c));
        return s;
    }
    void put(uint32_t at, const std::string& s) {
        uint32_t i = 0;
        for (char ch : s) ram[off(at + i++)] = static_cast<uint8_t>(ch);
        ram[off(at + i)] = 0;
    }
    std::vector<uint8_t> bytes(uint32_t at, uint32_t n) const {
        return std::vector<uint8_t>(ram + off(at), ram + off(at) + n);
    }

    // Routines that spin for ever: the next interrupt check delivers the
    // vertical blank, and the exception entry (a stand-in) ends the run with
    // this text; EPC then names where the guest was.
    static constexpr const char* kInterrupted = "interrupt taken";
    void interrupt_next_check() {
        ctx.cop0[PSX_COP0_SR] |= 0x401u;
        i_mask |= 1u;
        psx_irq_cooldown_put(0);
        psx_irq_raise(0, 0);
        stub(0x27ACu, [](CPUState&) { psx_fatal_halt(kInterrupted); });
    }
    // After such a run: interrupts off, and the delivery that the run left
    // through the fatal path forgotten.
    void no_interrupts() {
        ctx.cop0[PSX_COP0_SR] &= ~0x401u;
        i_mask = 0;
        i_stat = 0;
        psx_irq_delivery_reset();
        psx_fatal_reset_for_test();
    }

    // Kernel function n behind vector 0xA0, 0xB0 or 0xC0.
    static uint32_t table_of(uint32_t vector) { return vector == 0xA0u ? 0x200u : vector == 0xB0u ? 0x49CCu : 0x494Cu; }
    // The A0 table is also written in its template at RAM 0x464C, which the
    // start-up copies over it.
    void kernel_fn(uint32_t vector, uint32_t n, uint32_t target) {
        set_word(table_of(vector) + 4 * n, target);
        if (vector == 0xA0u) set_word(0x464Cu + 4 * n, target);
    }
    // A native stand-in for kernel function n.
    void kernel_stub(uint32_t vector, uint32_t n, std::function<void(CPUState&)> fn) {
        const uint32_t at = 0x80070000u + (vector << 8) + 4 * n;
        kernel_fn(vector, n, at);
        stub(at, std::move(fn));
    }
};

}  // namespace Tamarind::test
