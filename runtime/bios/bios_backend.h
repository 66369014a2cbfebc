/* The BIOS backend as the dispatch road reaches it: the built-in backend,
 * the registry and dispatch entries (psx_bios.h) and the native
 * kernel-service hook. */
#ifndef TAMARIND_BIOS_BACKEND_H
#define TAMARIND_BIOS_BACKEND_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/bios/psx_bios.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Its kernel tables come from the generated BIOS tables at start-up. */
extern PsxBiosBackend Zovirarodu_psx_bios_backend;
extern const PsxBiosImage Zovirarodu_psx_bios_image;

/* Native kernel services: nonzero when the address was served natively. */
typedef int (*PsxBiosHleHookFn)(CPUState* ctx, uint32_t physical);
extern PsxBiosHleHookFn g_psx_bios_hle_hook;
/* Answers the guest's vertical-blank query natively (1) or not (0). */
int psx_vsync_query_hle_try(CPUState* ctx, uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
