// The guest cycle scale's record in the machine-state image (carried
// fraction, mod gate, RAM gate), restored under any configured scale, then
// the vertical-blank evaluation and the charges that read it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "psx_cycles.h"
#include "runtime/core/cycle_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    psx_guest_cycle_scale_reset();
    psx_guest_cycle_scale_set(in.u8());
    psx_guest_cycle_scale_set_gated(in.u8() & 1);
    PsxGuestCycleScaleSnapshot record;
    record.frac = in.u32();
    record.mod_gate_open = in.u32();
    record.ram_gate_open = in.u32();
    psx_guest_cycle_scale_restore(&record);
    const uint32_t scale = psx_guest_cycle_scale();
    if (scale < 1 || scale > PSX_GCS_MAX_SCALE || g_psx_gcs_frac > 0xFFFFu) {
        std::fprintf(stderr, "a restored scale or fraction out of range\n");
        std::abort();
    }
    PsxGuestCycleScaleSnapshot back;
    psx_guest_cycle_scale_snapshot(&back);
    psx_guest_cycle_scale_vblank();
    psx_guest_cycle_scale_restore(&back);
    psx_guest_cycle_scale_reset();
    return 0;
}
