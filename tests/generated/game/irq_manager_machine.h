// The SDK interrupt manager's words as the game's data lays them out (its
// table of services, the device register addresses it reads from RAM, and
// service slots holding leftovers until the services start), for machines
// that run the manager itself rather than a stand-in.
#pragma once

#include "game_machine.h"

namespace Tamarind::test {

namespace irqm {
constexpr uint32_t kState = 0x8009C164u, kTable = 0x801E1000u, kStartUp = 0x80068848u;
constexpr uint32_t kDmaSlots = 0x8009D208u, kVblankSlots = 0x8009D22Cu;
constexpr uint32_t kIStat = 0x1F801070u, kIMask = 0x1F801074u, kDpcr = 0x1F8010F0u, kDicr = 0x1F8010F4u;
constexpr uint32_t kGpuStat = 0x1F801814u, kTimer1 = 0x1F801110u;
}  // namespace irqm

template <class Base>
class WithIrqManager : public Base {
protected:
    void lay_out_irq_manager() {
        using namespace irqm;
        this->idle_pc = 0x801F8000u;  // in RAM, so an interrupt can return there
        this->set_word(0x8009D1ECu, kTable);
        for (uint32_t s = 0; s < 7; ++s) this->set_word(kTable + 4 * s, 0);
        this->set_word(kTable + 0x08, 0x80068B0Cu);
        this->set_word(kTable + 0x0C, kStartUp);
        const std::pair<uint32_t, uint32_t> words[] = {
                {0x8009D1F0u, kIStat},   {0x8009D1F4u, kIMask},      {0x8009D1F8u, kDpcr},
                {0x8009D204u, kDicr},    {0x8009D228u, 0x1F801080u}, {0x8009D250u, 0x1F801114u},
                {0x8009D254u, kGpuStat}, {0x8009D258u, kTimer1},     {0x8009D200u, 0}};
        for (auto [a, v] : words) this->set_word(a, v);
        for (uint32_t i = 0; i < 8; ++i) {
            this->set_word(kDmaSlots + 4 * i, 0xEEEEEEEEu);
            this->set_word(kVblankSlots + 4 * i, 0xEEEEEEEEu);
        }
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
