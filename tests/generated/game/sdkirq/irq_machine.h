// The interrupt manager's machine: the game machine with the manager's data
// words pointing at the console's registers (I_STAT, I_MASK, DPCR, DICR,
// the DMA channels, timer 1, GPUSTAT), its service table with the installer
// and the start-up, the diagnostic prints noted, and guest time run until
// real vertical blanks have been counted.
#pragma once

#include <map>

#include "irq_manager_machine.h"
#include "psx_irq.h"
#include "runtime/dispatch/vsync_query.h"

namespace Tamarind::test {

class IrqMachine : public WithIrqManager<GameMachine> {
protected:
    static constexpr uint32_t kState = 0x8009C164u, kDispatching = 0x8009C166u, kEnabled = 0x8009C194u;
    static constexpr uint32_t kContextSp = 0x8009C1A0u, kUnserved = 0x8009D1FCu, kDmaSlots = 0x8009D208u;
    static constexpr uint32_t kVblankSlots = 0x8009D22Cu, kCount = 0x8009D24Cu, kEndLines = 0x8009D25Cu;
    static constexpr uint32_t kEndCount = 0x8009D260u;
    static constexpr uint32_t kTable = 0x801E1000u;
    static constexpr uint32_t kStartUp = 0x80068848u, kDispatcher = 0x80068924u, kStop = 0x80068C60u, kRestart = 0x80068D10u;
    static constexpr uint32_t kInstall = 0x800686E0u, kDmaSet = 0x80068710u, kVblankSet0 = 0x80068740u;
    static constexpr uint32_t kVblankSet = 0x80068774u, kDmaSetter = 0x80069020u, kDmaHandler = 0x80068E9Cu;
    static constexpr uint32_t kVsync = 0x80069220u, kCounterWait = 0x80069368u;
    static constexpr uint32_t kPortAck = 0x80058618u, kTimerAck = 0x80068DE4u, kReturnExc = 0x80068E04u;
    static constexpr uint32_t kCriticalEnter = 0x80058408u, kPuts = 0x8006765Cu;
    static constexpr uint32_t kIStat = 0x1F801070u, kIMask = 0x1F801074u, kDpcr = 0x1F8010F0u, kDicr = 0x1F8010F4u;
    static constexpr uint32_t kGpuStat = 0x1F801814u, kTimer1 = 0x1F801110u;
    // Test routines (outside the game text).
    static constexpr uint32_t kRoutineA = 0x80FE5000u, kRoutineB = 0x80FE5010u;

    struct Kernel {
        uint32_t fn, a0, a1;
        bool operator==(const Kernel&) const = default;
    };

    void SetUp() override {
        GameMachine::SetUp();
        lay_out_irq_manager();
        auto print = [this](CPUState& c) {
            prints.push_back({c.gpr[PSX_REG_A0], {c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]}});
        };
        stub(K_PRINTF_ADDR, print);
        stub(kPuts, print);
        ctx.cop0[PSX_COP0_SR] = 0x400u;
    }
    void TearDown() override {
        psx_vsync_query_reset();
        GameMachine::TearDown();
    }
    static constexpr uint32_t K_PRINTF_ADDR = 0x80058E6Cu;

    // The kernel settings the manager makes, logged instead of made.
    void log_kernel_settings() {
        stub(kPortAck, [this](CPUState& c) { kernel.push_back({0x5B, c.gpr[PSX_REG_A0], 0}); });
        stub(kTimerAck, [this](CPUState& c) { kernel.push_back({0x0A, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1]}); });
    }

    // Interrupts may be delivered at the routine's return.
    uint32_t call_routine(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        return call_in_ram(routine, a0, a1, a2, a3);
    }

    void start() {
        ASSERT_EQ(call_routine(kStartUp), kState);
        ASSERT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 1u);  // out of the critical section
    }
    uint32_t count() const { return word(kCount); }
    // Guest time until the count has grown by n (real vertical blanks).
    void blanks(uint32_t n) {
        const uint32_t target = count() + n;
        ASSERT_TRUE(idle_until([&] { return count() >= target; }, 600'000ull * (n + 2), 0));
    }
    // A test routine that notes its name, the vertical-blank count, I_STAT
    // and DICR when called.
    struct Seen {
        uint32_t who, count, istat, dicr;
    };
    void noting(uint32_t at, uint32_t who) {
        stub(at, [this, who](CPUState&) {
            seen.push_back({who, count(), psx_read_word(kIStat) & 0xFFFFu, psx_read_word(kDicr)});
        });
    }
    // Runs the dispatcher as the kernel's resumed context would, up to its
    // return from the exception.
    // The run's native frames are abandoned there, as the exception
    // return abandons them.
    void dispatch_once() {
        const int32_t defer = g_psx_cyc_bb_defer;
        stub(kReturnExc, [](CPUState&) { stop_run(); });
        EXPECT_TRUE(call(kDispatcher).stopped);
        unstub(kReturnExc);
        g_psx_cyc_bb_defer = defer;
        g_psx_dispatch_depth = 0;
    }

    std::vector<Kernel> kernel;
    std::vector<Seen> seen;
};

}  // namespace Tamarind::test
