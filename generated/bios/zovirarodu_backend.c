/* The built-in BIOS backend: the dispatcher over the translated BIOS's
 * generated table, with the windows of the image it was translated from.
 * Kernel RAM 0x500..0x4B9F is copied from ROM 0x1FC1E4D4; the boot program
 * runs in RAM 0x30000..0x43D43 and is keyed by its ROM image address. */
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"

extern const PsxBiosTables Zovirarodu_psx_bios_tables;

static PsxBiosDispatcher s_dispatcher = {
    0, 0,
    0x500u, 0x4BA0u,
    0x1FC1E4D4u, 0x1FC22B74u,
    0x30000u, 0x43D44u,
    0x1FBDA500u, 0x60425B00u,
};

static const PsxBiosDispatcher* dispatcher(void) {
    s_dispatcher.table = Zovirarodu_psx_bios_tables.dispatch;
    s_dispatcher.count = Zovirarodu_psx_bios_tables.dispatch_count;
    return &s_dispatcher;
}

void psx_dispatch_impl(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    psx_dispatch_run(dispatcher(), ctx, target, return_pc);
}

void Zovirarodu_psx_dispatch(CPUState* ctx, uint32_t target) { psx_dispatch_impl(ctx, target, 0); }

void Zovirarodu_psx_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    psx_dispatch_impl(ctx, target, return_pc);
}

/* The ROM image the translation was made from. Its CRC-32, word sum and
 * SHA-256 arrive with the translated BIOS code; until then they are 0 and
 * empty, so no BIOS file is mistaken for it. */
const PsxBiosImage Zovirarodu_psx_bios_image = {
    0x500u, 0x4BA0u, 0x1E4D4u, 0x30000u, 0u, 0x80000u, 0u, 0u, "", "ZOVIRARODU", 1u,
};

PsxBiosBackend Zovirarodu_psx_bios_backend = {
    &Zovirarodu_psx_bios_image,
    Zovirarodu_psx_dispatch,
    Zovirarodu_psx_dispatch_call,
    0, 0, 0, 0,
};

/* Runs before main: translated BIOS code returns the next PC to the loop,
 * and the backend takes its kernel tables from the generated ones (another
 * object's constants cannot initialise it statically). */
__attribute__((constructor)) static void psx_cps_mark_bios_ctor(void) {
    g_psx_cps_mode = 1;
    Zovirarodu_psx_bios_backend.kernel_bodies = Zovirarodu_psx_bios_tables.kernel_bodies;
    Zovirarodu_psx_bios_backend.kernel_body_count = Zovirarodu_psx_bios_tables.kernel_body_count;
    Zovirarodu_psx_bios_backend.kernel_patch_ranges = Zovirarodu_psx_bios_tables.patch_ranges;
    Zovirarodu_psx_bios_backend.kernel_patch_range_count = Zovirarodu_psx_bios_tables.patch_range_count;
}
