// Machines that run the SDK interrupt manager itself rather than a
// stand-in: its words laid out, and calls that return to RAM.
#pragma once

#include "generated/game/game_machine.h"
#include "irq_manager_layout.h"

namespace Tamarind::test {

template <class Base>
class WithIrqManager : public Base {
protected:
    void lay_out_irq_manager() {
        this->idle_pc = 0x801F8000u;  // in RAM, so an interrupt can return there
        lay_out_irq_manager_words([this](uint32_t a, uint32_t v) { this->set_word(a, v); });
    }

    // Calls routine with a0..a3 and returns v0, as call_routine does, but
    // with a return address in RAM: once interrupts are taken, one may be
    // delivered at the routine's return, and the exception can only come
    // back to an address in RAM. The stand-in there goes on to the sentinel.
    uint32_t call_in_ram(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        CPUState& c = this->ctx;
        c.gpr[PSX_REG_A0] = a0;
        c.gpr[PSX_REG_A1] = a1;
        c.gpr[PSX_REG_A2] = a2;
        c.gpr[PSX_REG_A3] = a3;
        this->stub(kBack, [](CPUState& s) { s.gpr[PSX_REG_RA] = kSentinel; });
        const auto o = this->guarded(400'000'000, [&] {
            c.gpr[PSX_REG_RA] = kBack;
            psx_dispatch_call(&c, routine, kSentinel);
            return true;
        });
        EXPECT_TRUE(o.returned) << std::hex << routine << " " << o.fatal << (o.step_limit ? " step limit" : "");
        return c.gpr[PSX_REG_V0];
    }
    static constexpr uint32_t kBack = 0x801F8100u;
};

}  // namespace Tamarind::test
