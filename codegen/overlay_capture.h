/* Capture of code the game loads at run time, told of every DMA load into
 * guest RAM through the load observer it hands DMA (runtime/dma/dma.h).
 * Addresses are physical. */
#ifndef TAMARIND_CODEGEN_OVERLAY_CAPTURE_H
#define TAMARIND_CODEGEN_OVERLAY_CAPTURE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Before a DMA overwrites length bytes at address. */
void overlay_capture_before_dma(uint32_t address, uint32_t length);
/* After a CD-ROM or host load wrote length bytes at address (data: the host
 * copy in RAM). */
void overlay_capture_on_dma(uint32_t address, uint32_t length, const uint8_t* data);
/* Hands the two above to DMA as its load observer (start-up calls it). */
void overlay_capture_install(void);

#ifdef __cplusplus
}
#endif

#endif
