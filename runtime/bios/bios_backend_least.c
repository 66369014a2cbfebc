/* Smallest working form of the BIOS backend registry: one active record,
 * chosen by start-up (or a test), whose dispatcher entries psx_dispatch and
 * psx_dispatch_call jump through. The backend registry replaces this file. */
#include "runtime/bios/bios_backend.h"

const PsxBiosBackend* psx_bios_active;
const PsxKernelBody* psx_bios_kernel_bodies;
uint32_t psx_bios_kernel_body_count;
const PsxKernelPatchRange* psx_bios_kernel_patch_ranges;
uint32_t psx_bios_kernel_patch_range_count;
PsxBiosHleHookFn g_psx_bios_hle_hook;

void psx_bios_set_active(const PsxBiosBackend* backend) {
    psx_bios_active = backend;
    const PsxBiosTables* t = backend ? backend->tables : 0;
    psx_bios_kernel_bodies = t ? t->kernel_bodies : 0;
    psx_bios_kernel_body_count = t ? t->kernel_body_count : 0;
    psx_bios_kernel_patch_ranges = t ? t->patch_ranges : 0;
    psx_bios_kernel_patch_range_count = t ? t->patch_range_count : 0;
}

void psx_dispatch(CPUState* ctx, uint32_t target) {
    const PsxBiosBackend* b = psx_bios_active;
    if (b && b->dispatch) b->dispatch(ctx, target);
}

void psx_dispatch_call(CPUState* ctx, uint32_t target, uint32_t return_pc) {
    const PsxBiosBackend* b = psx_bios_active;
    if (b && b->dispatch_call) b->dispatch_call(ctx, target, return_pc);
}
