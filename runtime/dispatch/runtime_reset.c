#include "runtime/dispatch/runtime_reset.h"

#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/machine/machine.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"

void psx_runtime_reset_all(void) {
    psx_machine_wire();
    psx_store_bookkeeping_install();
    sio_reset_all();
    memcard_reset_all();
}
