/* This machine's devices, as the scheduler steps them and as the bus reaches
 * their registers. Each device has one entry in s_devices (in stepping order)
 * and one or more in s_io_ranges; the adapters below turn the bus's
 * (address, width) accesses into each device's own register calls, keeping
 * the widths each register block answers (others are open bus). */
#include "runtime/machine/machine.h"

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/machine_tables.h"
#include "runtime/core/mod_arena.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gl/render_pass.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"


/* ---- Scheduler entries ------------------------------------------------------ */


/* Vertical blank: always observable by a waiting guest, an interrupt only
 * while line 0 is enabled. */
static uint32_t vblank_irq(uint32_t mask) { return (mask & 1u) ? interrupts_cycles_to_vblank() : PSX_NEVER_CYCLES; }
static uint32_t vblank_observable(uint32_t mask) {
    (void)mask;
    return interrupts_cycles_to_vblank();
}

/* Sound-processor sample events are serviced after every step and observable
 * only while line 9 is enabled. */
static void spu_sample_step(uint32_t cycles) {
    (void)cycles;
    psx_spu_sample_event_service();
}
static uint32_t spu_sample_observable(uint32_t mask) {
    return (mask & (1u << 9)) ? psx_spu_sample_event_cycles_to_next() : PSX_NEVER_CYCLES;
}
static uint32_t never_irq(uint32_t mask) {
    (void)mask;
    return PSX_NEVER_CYCLES;
}

static const PsxDeviceEntry s_devices[] = {
    /* name, deadline source, advance, service, next event, irq, observable */
    {"serial port", PSX_DEADLINE_SIO, sio_advance, 0, 0, sio_cycles_to_irq, 0},
    {"cd-rom", PSX_DEADLINE_CDROM, cdrom_advance, 0, 0, cdrom_cycles_to_irq, 0},
    {"dma", PSX_DEADLINE_DMA, dma_advance, 0, dma_cycles_to_internal_event, dma_cycles_to_irq,
     dma_cycles_to_deliverable_irq},
    {"timers", PSX_DEADLINE_TIMERS, timers_advance, 0, 0, timers_cycles_to_irq, 0},
    {"vblank", PSX_DEADLINE_VBLANK, interrupts_advance_cycles, interrupts_service_scheduled_events,
     interrupts_cycles_to_vblank, vblank_irq, vblank_observable},
    {"spu samples", PSX_DEADLINE_SPU_SAMPLE, spu_sample_step, 0, psx_spu_sample_event_cycles_to_next, never_irq,
     spu_sample_observable},
};

/* ---- I/O adapters ------------------------------------------------------------- */

/* The data port answers every width at 0x1F801040..43; the other registers
 * are halfwords: a byte access reaches its half of the register. */
static int sio_io_read(uint32_t a, unsigned n, uint32_t* v) {
    if (n == 1) {
        if (a - 0x1F801040u >= 0x10u) return 0;
        if (a - 0x1F801040u < 4u) *v = sio_read(0x1F801040u) & 0xFFu;
        else *v = (sio_read(a & ~1u) >> (8u * (a & 1u))) & 0xFFu;
    } else {
        *v = sio_read(a);
    }
    return 1;
}
static int sio_io_write(uint32_t a, uint32_t v, unsigned n) {
    psx_devices_note_change();
    if (n == 1 && a - 0x1F801040u < 4u) {
        sio_write(0x1F801040u, v & 0xFFu);
    } else if (n == 1) {
        const uint32_t reg = a & ~1u, shift = 8u * (a & 1u);
        const uint32_t old = (reg == 0x1F801044u) ? 0 : sio_read_register(reg);
        sio_write(reg, (old & ~(0xFFu << shift)) | ((v & 0xFFu) << shift));
    } else {
        sio_write(a, v);
    }
    return 1;
}

static int irq_io_read(uint32_t a, unsigned n, uint32_t* v) {
    uint32_t off = a - 0x1F801070u; /* 0..7 */
    uint32_t reg = off < 4u ? 0u : 4u;
    if (n == 4 ? off != reg : n == 2 ? off - reg > 2u : 0) return 0;
    *v = psx_io_lane(reg ? i_mask : psx_irq_read_istat(), a, n);
    return 1;
}
static int irq_io_write(uint32_t a, uint32_t v, unsigned n) {
    uint32_t off = a - 0x1F801070u;
    uint32_t reg = off < 4u ? 0u : 4u;
    if (n == 4 ? off != reg : n == 2 ? off - reg > 2u : 0) return 0;
    uint32_t shifted = v << psx_io_shift(a, n), lane = psx_io_lane_mask(a, n);
    if (reg) {
        interrupt_write_mask_masked(shifted, lane, (int32_t)(8u * n));
    } else {
        psx_irq_ack(shifted, lane);
    }
    return 1;
}

static int dma_io_read(uint32_t a, unsigned n, uint32_t* v) {
    *v = n == 4 ? dma_read(a) : psx_io_lane(dma_read(a & ~3u), a, n);
    return 1;
}
static int dma_io_write(uint32_t a, uint32_t v, unsigned n) {
    if (n == 4) dma_write(a, v);
    else dma_write_masked(a & ~3u, v << psx_io_shift(a, n), psx_io_lane_mask(a, n));
    return 1;
}

/* Byte reads of the root counters are open bus; byte writes merge into the
 * register word. */
static int timers_io_read(uint32_t a, unsigned n, uint32_t* v) {
    if (n == 1) return 0;
    *v = timers_read(a);
    return 1;
}
static int timers_io_write(uint32_t a, uint32_t v, unsigned n) {
    if (n == 1) timers_write(a & ~3u, psx_io_merge(timers_read(a & ~3u), v, a, n));
    else timers_write(a, v);
    return 1;
}

/* The drive's four byte ports repeat over 16 bytes; halfword accesses are
 * open bus. */
static int cdrom_io_read(uint32_t a, unsigned n, uint32_t* v) {
    if (n == 2) return 0;
    *v = cdrom_read(0x1F801800u + (a & 3u));
    return 1;
}
static int cdrom_io_write(uint32_t a, uint32_t v, unsigned n) {
    if (n == 2) return 0;
    cdrom_write(0x1F801800u + (a & 3u), v);
    return 1;
}

static PsxGp0SourceRule s_gp0_source;

void psx_machine_set_gp0_source_rule(PsxGp0SourceRule rule) { s_gp0_source = rule; }

static uint32_t gp0_source(void) { return s_gp0_source ? s_gp0_source() : 0x1F801810u; }

/* GP0 and GP1 take word accesses only. */
static int gpu_io_read(uint32_t a, unsigned n, uint32_t* v) {
    if (n != 4) return 0;
    psx_devices_note_change();
    if (a == 0x1F801810u) *v = gpu_read_gpuread();
    else if (a == 0x1F801814u) *v = gpu_read_gpustat();
    else return 0;
    return 1;
}
static int gpu_io_write(uint32_t a, uint32_t v, unsigned n) {
    if (n != 4) return 0;
    /* The display mode sets the video timing and the command FIFO paces the
     * linked-list DMA: both reach kept event answers. */
    psx_devices_note_change();
    if (a == 0x1F801810u) {
        gpu_set_gp0_source(gp0_source());
        gpu_write_gp0(v);
    } else if (a == 0x1F801814u) {
        gpu_write_gp1(v);
    } else {
        return 0;
    }
    return 1;
}

/* Narrow writes merge into the register word. */
static int mdec_io_read(uint32_t a, unsigned n, uint32_t* v) {
    if (n == 4 && a != 0x1F801820u && a != 0x1F801824u) return 0;
    *v = n == 4 ? mdec_read(a) : psx_io_lane(mdec_read(a & ~3u), a, n);
    return 1;
}
static int mdec_io_write(uint32_t a, uint32_t v, unsigned n) {
    if (n == 4) {
        if (a != 0x1F801820u && a != 0x1F801824u) return 0;
        mdec_write(a, v);
    } else {
        mdec_write(a & ~3u, psx_io_merge(mdec_read(a & ~3u), v, a, n));
    }
    return 1;
}

/* Halfword registers: a word access is two halfwords, bytes are open bus. */
static int spu_io_read(uint32_t a, unsigned n, uint32_t* v) {
    if (n == 1) return 0;
    *v = n == 4 ? (uint32_t)spu_read(a) | ((uint32_t)spu_read(a + 2u) << 16) : spu_read(a);
    return 1;
}
static int spu_io_write(uint32_t a, uint32_t v, unsigned n) {
    if (n == 1) return 0;
    psx_devices_note_change();
    spu_write(a, (uint16_t)(v & 0xFFFFu));
    if (n == 4) spu_write(a + 2u, (uint16_t)(v >> 16));
    return 1;
}

/* Expansion region 2 has nothing attached: word and byte accesses read 0 and
 * are ignored; halfword accesses are open bus. */
static int expansion2_read(uint32_t a, unsigned n, uint32_t* v) {
    (void)a;
    if (n == 2) return 0;
    *v = 0;
    return 1;
}
static PsxGuestTextSink s_guest_text;

void psx_machine_set_guest_text_sink(PsxGuestTextSink sink) { s_guest_text = sink; }

static int expansion2_write(uint32_t a, uint32_t v, unsigned n) {
    if (n == 1 && a == 0x1F802080u && s_guest_text) s_guest_text((int)(v & 0xFFu));
    return n != 2;
}

static const PsxIoRange s_io_ranges[] = {
    {0x1F801040u, 0x20u, "serial port", sio_io_read, sio_io_write},
    {0x1F801070u, 0x08u, "interrupt controller", irq_io_read, irq_io_write},
    {0x1F801080u, 0x80u, "dma", dma_io_read, dma_io_write},
    {0x1F801100u, 0x30u, "timers", timers_io_read, timers_io_write},
    {0x1F801800u, 0x10u, "cd-rom", cdrom_io_read, cdrom_io_write},
    {0x1F801810u, 0x08u, "gpu", gpu_io_read, gpu_io_write},
    {0x1F801820u, 0x08u, "mdec", mdec_io_read, mdec_io_write},
    {0x1F801C00u, 0x400u, "spu", spu_io_read, spu_io_write},
    {0x1F802000u, 0x1000u, "expansion 2", expansion2_read, expansion2_write},
};

/* The render pass's screens of the bus's stores and I/O reads. */
static const PsxRenderPassOps s_render_pass = {render_pass_store_to, render_pass_mmio_read_allowed};

#define COUNT(t) ((uint32_t)(sizeof(t) / sizeof((t)[0])))

/* Entries whose answers move only with their own stepping or a change their
 * device notes. The serial port's countdown moves at interrupt-controller
 * reads and the sample events follow the counter itself: both are asked
 * every time. */
#define SETTLED(source) (1u << (source))
static const uint32_t s_settled = SETTLED(PSX_DEADLINE_VBLANK) | SETTLED(PSX_DEADLINE_TIMERS) |
                                  SETTLED(PSX_DEADLINE_CDROM) | SETTLED(PSX_DEADLINE_DMA);

void psx_machine_wire(void) {
    psx_scheduler_set_settled_sources(s_settled);
    psx_scheduler_set_machine_devices(s_devices, COUNT(s_devices));
    psx_bus_set_io_ranges(s_io_ranges, COUNT(s_io_ranges));
    psx_bus_set_render_pass_ops(&s_render_pass);
}

void psx_device_timing_reset(void) {
    psx_machine_wire();
    psx_scheduler_set_devices(0, 0);
    psx_cycles_reset_for_boot();
    psx_guest_cycle_scale_reset();
    dma_set_device_ports(0);
    dma_init();
    timers_init();
    sio_init();
    spu_init();
    psx_irq_controller_reset();
    interrupts_vblank_events_init();
    cdrom_init(0);
}
