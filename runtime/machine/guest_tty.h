/* The text the guest writes to the expansion-2 debug port (one byte per
 * store to 0x1F802080: the BIOS's banner and its reports), shown on the
 * host's standard error a line at a time while PSX_GUEST_TTY is on. Guest
 * bytes never reach the terminal as they are: control characters and bytes
 * outside printable ASCII are replaced, and a line is cut at its bound. */
#ifndef TAMARIND_MACHINE_GUEST_TTY_H
#define TAMARIND_MACHINE_GUEST_TTY_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest line shown; a longer one goes out in pieces of this size. */
#define PSX_GUEST_TTY_LINE 256u

/* One byte from the port: a line feed ends the line, a carriage return is
 * dropped, anything else joins the line. */
void psx_guest_tty_put(uint32_t byte);
/* The printable form of one guest byte: itself for 0x20..0x7E, a space for
 * a tab, '?' for anything else. */
char psx_guest_tty_char(uint8_t byte);
/* The line so far (tests). */
const char* psx_guest_tty_pending(void);
void psx_guest_tty_reset(void);

#ifdef __cplusplus
}
#endif

#endif
