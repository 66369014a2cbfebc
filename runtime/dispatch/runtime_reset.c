#include "runtime/dispatch/runtime_reset.h"

#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/machine/machine.h"

void psx_runtime_reset_all(void) {
    psx_machine_wire();
    psx_store_bookkeeping_install();
    cdrom_reset_all();
}
