/* The machine wiring: the one place that knows every device. It fills the
 * scheduler's device table and the bus's I/O range table
 * (runtime/core/machine_tables.h) and puts device timing into its power-on
 * state. ARCHITECTURE.md says how to register a new device. */
#ifndef TAMARIND_MACHINE_MACHINE_H
#define TAMARIND_MACHINE_MACHINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Installs this machine's device table and I/O range table, and the render
 * pass's screens on the bus (again: the tables are constant, so wiring twice
 * changes nothing). */
void psx_machine_wire(void);

/* The device timing of a freshly built machine: the machine wired, the
 * scheduler on its own devices, guest time at 0 with scale 1, and the DMA
 * controller, root counters, serial port, sound processor and interrupt
 * controller (with its vertical blank) at their start-up state. */
void psx_device_timing_reset(void);

/* Where the text the guest writes to the expansion-2 debug port goes (one
 * character per byte store to 0x1F802080: the BIOS's banner and reports).
 * The host installs it at start; without one the text is dropped. */
typedef void (*PsxGuestTextSink)(int ch);
void psx_machine_set_guest_text_sink(PsxGuestTextSink sink);

/* Where the next GP0 word written to the port comes from: a source address,
 * or the port itself (0x1F801810). Guest execution installs its rule
 * (psx_execution_install); without one every word comes from the port. */
typedef uint32_t (*PsxGp0SourceRule)(void);
void psx_machine_set_gp0_source_rule(PsxGp0SourceRule rule);

#ifdef __cplusplus
}
#endif

#endif
