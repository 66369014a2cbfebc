#include "runtime/dispatch/runtime_reset.h"

#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/machine/machine.h"
#include "runtime/spu/spu.h"

void psx_runtime_reset_all(void) {
    spu_reset();
    cdrom_audio_reset();
    psx_machine_wire();
    psx_store_bookkeeping_install();
}
