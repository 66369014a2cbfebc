// Interrupt state as a machine-state image carries it: I_STAT and I_MASK,
// the cycles since the vertical blank, the resume timing (cool-down, serial
// progress marks, a deferred thread switch) and the snapshot host-call depth.
// After the restore, the interrupt checks of the running guest follow, on the
// test program's machine with its handler and two threads; a check that
// leaves for the run loop lands back here.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "guest_machine.h"
#include "harness.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"

namespace {

class Machine : public Tamarind::test::InterruptMachine {
public:
    void TestBody() override {}
    void begin() {
        SetUp();
        make_threads();
    }
    CPUState& cpu() { return ctx; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Machine m;
    m.begin();
    i_stat = in.u16() & 0x7FFu;
    i_mask = in.u16() & 0x7FFu;
    interrupts_set_cycles_since_vblank(in.u32());
    PsxIrqResumeTiming timing;
    timing.cooldown_until = in.u64();
    timing.last_sio_seq_seen = in.u32();
    timing.last_sio_progress_cycle = in.u64();
    timing.defer_switch_from = in.u32();
    timing.defer_switch_target = in.u32();
    timing.defer_switch_pending = in.u32();
    psx_snapshot_host_call_restore(in.u8());
    interrupts_resume_timing_set(&timing);
    interrupts_resync_after_restore();

    PsxIrqResumeTiming back{};
    interrupts_resume_timing_get(&back);
    if (back.cooldown_until != timing.cooldown_until || back.defer_switch_from != timing.defer_switch_from ||
        back.defer_switch_target != timing.defer_switch_target ||
        back.defer_switch_pending != (timing.defer_switch_pending ? 1u : 0u)) {
        std::fprintf(stderr, "the restored resume timing reads back changed\n");
        std::abort();
    }
    (void)psx_irq_resume_context_snapshot_safe();

    static const uint32_t kResume[] = {TP_MAIN_LOOP, TP_MAIN_AFTER_CALL, TP_THREAD0_R1, TP_THREAD1_R1};
    g_in_scheduler_run = 1;
    if (setjmp(g_scheduler_jmpbuf) == 0) {
        for (int step = 0; step < 16 && in.left(); ++step) {
            const uint8_t op = in.u8();
            m.cpu().cop0[PSX_COP0_SR] = (op & 1) ? 0x401u : (op & 2) ? 0x400u : 0x1u;
            if (op & 4) i_stat |= 1u << (op >> 4 & 7);
            psx_cycle_count += in.u16();
            interrupts_advance_cycles(in.u16());
            psx_check_interrupts_at(&m.cpu(), kResume[op >> 3 & 3]);
            (void)psx_interrupt_total_checks();
        }
    }
    g_in_scheduler_run = 0;
    return 0;  // the next input's machine starts with a whole reset
}
