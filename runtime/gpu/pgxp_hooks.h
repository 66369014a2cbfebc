/* The precision shadow as guest stores see it. */
#ifndef TAMARIND_GPU_PGXP_HOOKS_H
#define TAMARIND_GPU_PGXP_HOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Drops the precise value kept for the guest word at address. */
void pgxp_invalidate_word(uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
