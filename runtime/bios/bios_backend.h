/* The BIOS backend as the dispatch road reaches it: the built-in backend,
 * the registry and dispatch entries (psx_bios.h) and the native
 * kernel-service hook (runtime/bios/native_kernel.h). */
#ifndef TAMARIND_BIOS_BACKEND_H
#define TAMARIND_BIOS_BACKEND_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/bus_modes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Its kernel tables come from the generated BIOS tables at start-up. */
extern PsxBiosBackend Zovirarodu_psx_bios_backend;
extern const PsxBiosImage Zovirarodu_psx_bios_image;

/* The ROM's sector read (guest 0xBFC03A78) runs natively in place of its
 * translation, which takes the resume points the replacement leaves; the
 * statistics count reads begun, returns, failed returns, idle skips and the
 * guest cycles skipped. */
void Zovirarodu_func_1FC03A78(CPUState* ctx);
void psx_lle_Zovirarodu_func_1FC03A78(CPUState* ctx);
extern uint64_t g_psx_zovirarodu_read_jobs[5];
void psx_zovirarodu_read_jobs_reset(void);

/* Native kernel services: nonzero when the address was served natively;
 * the dispatcher goes on at the next guest PC the hook left (the caller's
 * return address when it left none). */
typedef int (*PsxBiosHleHookFn)(CPUState* ctx, uint32_t physical);
extern PsxBiosHleHookFn g_psx_bios_hle_hook;
/* Installs the hook (null takes it away) and notes it in the watch word. */
static inline void psx_set_bios_hle_hook(PsxBiosHleHookFn hook) {
    g_psx_bios_hle_hook = hook;
    psx_watch_note(PSX_WATCH_BIOS_HLE, hook != 0);
}

#ifdef __cplusplus
}
#endif

#endif
