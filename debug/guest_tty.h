/* The guest TTY: the text the guest writes to its console, kept in a ring
 * for the debug server and echoed line by line to standard error. The
 * machine's guest text sink (psx_machine_set_guest_text_sink) is
 * psx_guest_tty_putchar. Emulation thread only. */
#ifndef TAMARIND_DEBUG_GUEST_TTY_H
#define TAMARIND_DEBUG_GUEST_TTY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_GUEST_TTY_RING 65536u
void psx_guest_tty_putchar(int ch);
/* The newest min(size, 65536, total) bytes in order (none copied for a null
 * buffer); *total receives the bytes ever written. */
size_t psx_guest_tty_snapshot(char* buf, size_t size, uint64_t* total);
void psx_guest_tty_reset(void);

#ifdef __cplusplus
}
#endif

#endif
