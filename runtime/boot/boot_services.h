/* What the start-up uses of the BIOS services and boot: the BIOS phase
 * report, the native memory-card binding and the disc's boot executable for
 * the text image guard. */
#ifndef TAMARIND_RUNTIME_BOOT_BOOT_SERVICES_H
#define TAMARIND_RUNTIME_BOOT_BOOT_SERVICES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs once the BIOS phase report; later calls do nothing. */
void bios_phase_report_install(void);
/* Binds the native memory-card services to the context; null unbinds. */
void psx_native_card_bind(CPUState* ctx);

/* The boot executable's text (after its 2048-byte header) from the disc, as
 * a malloc'd buffer with its length and a short description of where it came
 * from (a static text); null when there is none. */
uint8_t* psx_read_disc_boot_image(const char* exe_path, const char* disc_path, uint32_t* length_out,
                                  const char** description_out);

#ifdef __cplusplus
}
#endif

#endif
