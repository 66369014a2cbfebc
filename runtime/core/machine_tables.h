/* The two tables through which the machine core reaches the devices: the
 * scheduler's device table and the bus's I/O range table. The core knows no
 * device by name; the machine wiring (runtime/machine) fills both tables and
 * installs them. Registering a device is one entry in each table there. */
#ifndef TAMARIND_CORE_MACHINE_TABLES_H
#define TAMARIND_CORE_MACHINE_TABLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_NEVER_CYCLES 0xFFFFFFFFu /* "no event" for every cycles_to_* query */

/* ---- Device table (scheduler) --------------------------------------------- */

/* One device as the scheduler drives it. Every step of k cycles calls each
 * entry's advance in table order; after every chunk of steps each service
 * runs, in table order. A null member does nothing or answers "never"
 * (cycles_to_event excepted, see there). */
typedef struct PsxDeviceEntry {
    const char* name;
    uint32_t deadline_source; /* PSX_DEADLINE_* reported when this entry sets the deadline */
    void (*advance)(uint32_t cycles);
    void (*service)(void);
    /* Cycles to the entry's next event of any kind (sets the deadline); null
     * asks cycles_to_irq with every line instead. */
    uint32_t (*cycles_to_event)(void);
    /* Cycles to the next interrupt it raises on a line in mask. */
    uint32_t (*cycles_to_irq)(uint32_t mask);
    /* Cycles to the next event a guest waiting with these lines enabled can
     * observe; null means the same as cycles_to_irq. */
    uint32_t (*cycles_to_observable)(uint32_t mask);
} PsxDeviceEntry;

#define PSX_MAX_DEVICES 16u

/* The machine's own devices (the wiring installs them; at most
 * PSX_MAX_DEVICES, copied). */
void psx_scheduler_set_machine_devices(const PsxDeviceEntry* entries, uint32_t count);
const PsxDeviceEntry* psx_scheduler_machine_devices(uint32_t* count);
/* The deadline sources (bit per PSX_DEADLINE_* code) whose machine entries
 * answer their event query the same until they are stepped or their device
 * calls psx_devices_note_change (psx_cycles.h): the scheduler keeps those
 * answers between deadline computations. Takes effect when the machine's
 * table is next installed or driven again; other tables are always asked. */
void psx_scheduler_set_settled_sources(uint32_t sources);
/* Drives another table instead (tests install recording doubles); null or
 * an empty table goes back to the machine's own. Copied. */
void psx_scheduler_set_devices(const PsxDeviceEntry* entries, uint32_t count);

/* ---- I/O range table (bus) ------------------------------------------------ */

#define PSX_IO_PAGE 0x1F801000u
#define PSX_IO_PAGE_SIZE 0x3000u

/* One register block of the I/O page. Width is 1, 2 or 4 and the address is
 * the accessed one, possibly unaligned; writes get the value cut to the
 * width, in the low bits. Each returns 0 when the block does not answer that
 * access, which the bus then counts as open bus (reads give 0). */
typedef struct PsxIoRange {
    uint32_t base; /* physical, 4-byte aligned, inside the I/O page */
    uint32_t size; /* bytes, a multiple of 4 */
    const char* name;
    int (*read)(uint32_t address, unsigned width, uint32_t* value);
    int (*write)(uint32_t address, uint32_t value, unsigned width);
} PsxIoRange;

#define PSX_MAX_IO_RANGES 32u

/* Installs the machine's I/O ranges (copied; at most PSX_MAX_IO_RANGES).
 * Memory control (0x1F801000..0x1F80103F) and the RAM size register
 * (0x1F801060) are the core's own and are never looked up here. Returns 0
 * and installs nothing when a range is misaligned, leaves the page or
 * overlaps another. */
int psx_bus_set_io_ranges(const PsxIoRange* ranges, uint32_t count);
/* The installed range holding a physical address, or null. */
const PsxIoRange* psx_bus_io_range_at(uint32_t address);

/* Lanes of a narrow I/O access inside its 32-bit register. */
static inline unsigned psx_io_shift(uint32_t address, unsigned width) {
    return width == 2 ? ((address & 2u) ? 16u : 0u) : width == 1 ? 8u * (address & 3u) : 0u;
}
static inline uint32_t psx_io_lane_mask(uint32_t address, unsigned width) {
    return width == 4 ? 0xFFFFFFFFu : (width == 2 ? 0xFFFFu : 0xFFu) << psx_io_shift(address, width);
}
/* The access's lanes of a register word. */
static inline uint32_t psx_io_lane(uint32_t word, uint32_t address, unsigned width) {
    uint32_t v = word >> psx_io_shift(address, width);
    return width == 4 ? v : v & ((1u << (8u * width)) - 1u);
}
/* A register word with the access's lanes replaced by value. */
static inline uint32_t psx_io_merge(uint32_t word, uint32_t value, uint32_t address, unsigned width) {
    uint32_t lane = psx_io_lane_mask(address, width);
    return (word & ~lane) | ((value << psx_io_shift(address, width)) & lane);
}

#ifdef __cplusplus
}
#endif

#endif
