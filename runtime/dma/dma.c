/* DMA controller registers, channel starts and completions. Immediate
 * transfers move all their words through the bus at once; only their
 * completions wait, one countdown per channel, so the scheduler sleeps until
 * the next completion or streamed chunk. */
#include "runtime/dma/dma_internal.h"
#include "psx_cycles.h"
#include "runtime/core/bus_modes.h"

#include <stdio.h>
#include <string.h>

#include "runtime/core/diag_hooks.h"
#include "runtime/core/trace_context.h"
#include "runtime/core/fatal.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/mdec/mdec.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"

int32_t g_dma_cur_ch = -1;
uint32_t g_dma_cur_madr;
uint32_t g_dma_cur_bcr;
uint32_t g_dma_initiator_pc;

DmaChannelRegs dma_channels[7];
uint32_t dma_dpcr = 0x07654321u;
uint32_t dma_dicr;
DmaDelayedComplete dma_delayed[7];
uint32_t s_dma_ch_initiator_pc[7];

/* Longest block or multi-block transfer accepted, in words. */
#define DMA_MAX_TRANSFER_WORDS 0x80000u
#define NEVER 0xFFFFFFFFu

static char s_fatal_msg[160];

static const DmaDevicePorts s_machine_ports = {
    gpu_write_gp0,           gpu_set_gp0_source,       gpu_read_gpuread,          gpu_submit_gp0_node,
    gpu_set_gp0_linked_list_node, gpu_timeline_note,   mdec_dma_write_ready,      mdec_dma_write_word,
    mdec_dma_write_words,    mdec_dma_read_ready,      mdec_dma_read_word,        mdec_debug_dma_in_start,
    mdec_debug_dma_in_end,   mdec_debug_dma_out_start, mdec_debug_dma_out_end,    cdrom_dma_ready,
    cdrom_dma_read,          cdrom_dma_sector_word_count, cdrom_get_setloc_lba,   spu_dma_write,
    spu_dma_read,            audio_trace_event,        cdrom_debug_snapshot,
};

const DmaDevicePorts* dma_dev = &s_machine_ports;

void dma_set_device_ports(const DmaDevicePorts* ports) {
    psx_devices_note_change();
    dma_dev = ports ? ports : &s_machine_ports;
}
const DmaDevicePorts* dma_machine_device_ports(void) { return &s_machine_ports; }

uint32_t dma_ram_start(uint32_t madr) { return madr & g_psx_ram_mask & 0x7FFFFCu; }

uint32_t dma_ram_step(uint32_t a, uint32_t chcr) {
    a = (chcr & CHCR_STEP_BACK) ? a - 4u : a + 4u;
    return a & g_psx_ram_mask & 0x7FFFFFu;
}

static int master_flag(uint32_t dicr) {
    return (dicr & DICR_FORCE) || ((dicr & DICR_MASTER_ENABLE) && (dicr & DICR_FLAGS));
}

uint32_t dma_get_dicr(void) { return dma_dicr | (master_flag(dma_dicr) ? 0x80000000u : 0u); }
uint32_t dma_get_dpcr(void) { return dma_dpcr; }

void dma_init(void) {
    psx_devices_note_change();
    memset(dma_channels, 0, sizeof dma_channels);
    memset(dma_delayed, 0, sizeof dma_delayed);
    dma_dpcr = 0x07654321u;
    dma_dicr = 0;
    g_dma_cur_ch = -1;
    g_dma_exec_depth = 0;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    dma_stream_init();
    dma_gpu_list_init();
    dma_diag_init();
}

void dma_reset_for_test(void) {
    psx_devices_note_change();
    dma_init();
    g_dma_cur_madr = g_dma_cur_bcr = g_dma_initiator_pc = 0;
    memset(s_dma_ch_initiator_pc, 0, sizeof s_dma_ch_initiator_pc);
    dma_gpu_list_reset_for_test();
    dma_stream_reset_for_test();
    dma_diag_reset_for_test();
}

/* ---- Completion ------------------------------------------------------------ */

void dma_complete_transfer(uint32_t n) {
    uint32_t dicr_before = dma_get_dicr();
    uint32_t i_stat_before = i_stat;
    dma_channels[n].chcr &= ~(CHCR_BUSY | CHCR_TRIGGER);
    if ((dma_dicr & (1u << (16 + n))) && (dma_dicr & DICR_MASTER_ENABLE)) {
        int was_master = master_flag(dma_dicr);
        dma_dicr |= 1u << (24 + n);
        if (!was_master) psx_irq_raise(3, (int)((dma_dicr >> 24) & 0x7Fu));
    }
    dma_trace(DMA_TRACE_COMPLETE, (int32_t)n, 0, 0, 0, dicr_before, i_stat_before);
    psx_diag_event_aux(6, n, dma_channels[n].chcr);
    psx_diag_event_aux(10, n + 1u, dma_channels[n].chcr);
}

void dma_delay_completion(uint32_t n, uint32_t words, uint32_t cycles) {
    if (g_psx_render_pass_active) {
        dma_complete_transfer(n);
        return;
    }
    dma_delayed[n].pending = 1;
    dma_delayed[n].words = words;
    dma_delayed[n].cycles_left = cycles;
    psx_diag_event_aux(8, n, dma_channels[n].chcr);
}

/* ---- Channel actions --------------------------------------------------------- */

static uint32_t block_size(uint32_t bcr) {
    uint32_t size = bcr & 0xFFFFu;
    return size ? size : 0x10000u;
}

/* The transfer length the records and the length guard use. */
static uint32_t start_length(uint32_t n) {
    const DmaChannelRegs* c = &dma_channels[n];
    if (n == DMA_CDROM && (c->bcr & 0xFFFFu) == 0) {
        int words = dma_dev->cdrom_dma_sector_word_count();
        return words > 0 ? (uint32_t)words : 0u;
    }
    uint64_t len = block_size(c->bcr);
    if (dma_sync_mode(c->chcr) == 1) {
        uint32_t count = c->bcr >> 16;
        len *= count ? count : 1u;
    }
    return len > NEVER ? NEVER : (uint32_t)len;
}

static void gpu_block_to_gpu(DmaChannelRegs* c) {
    uint32_t mode = dma_sync_mode(c->chcr);
    uint32_t words = mode == 1 ? (c->bcr >> 16) * (c->bcr & 0xFFFFu) : block_size(c->bcr);
    uint32_t a = dma_ram_start(c->madr);
    for (uint32_t i = 0; i < words; ++i) {
        uint32_t w = psx_read_word(a);
        dma_dev->gpu_set_gp0_source(a);
        dma_dev->gpu_write_gp0(w);
        a = dma_ram_step(a, c->chcr);
    }
    c->madr = a;
    if (words == 0) dma_complete_transfer(DMA_GPU);
    else dma_delay_completion(DMA_GPU, words, words);
}

static void gpu_block_from_gpu(DmaChannelRegs* c) {
    /* Only mode 1 reads back; the others move nothing and keep MADR. */
    if (dma_sync_mode(c->chcr) != 1) {
        dma_complete_transfer(DMA_GPU);
        return;
    }
    uint32_t words = (c->bcr >> 16) * (c->bcr & 0xFFFFu);
    uint32_t a = dma_ram_start(c->madr);
    for (uint32_t i = 0; i < words; ++i) {
        psx_write_word(a, dma_dev->gpu_read_gpuread());
        a = dma_ram_step(a, c->chcr);
    }
    c->madr = a;
    if (words == 0) dma_complete_transfer(DMA_GPU);
    else dma_delay_completion(DMA_GPU, words, words);
}

/* The audio trace gets (words, end address) of each block. */
static void spu_transfer(DmaChannelRegs* c, uint32_t words) {
    uint32_t a = dma_ram_start(c->madr);
    int to_spu = (c->chcr & CHCR_FROM_RAM) != 0;
    for (uint32_t i = 0; i < words; ++i) {
        if (to_spu) dma_dev->spu_dma_write(psx_read_word(a));
        else psx_write_word(a, dma_dev->spu_dma_read());
        a = dma_ram_step(a, c->chcr);
    }
    dma_dev->audio_trace_event(to_spu ? 8 : 11, words, a);
    c->madr = a;
    uint64_t cycles = 48ull * words;
    dma_delay_completion(DMA_SPU, words, cycles > NEVER ? NEVER : (uint32_t)cycles);
}

static void channel5_transfer(DmaChannelRegs* c, uint32_t words) {
    uint32_t a = dma_ram_start(c->madr);
    for (uint32_t i = 0; i < words; ++i) {
        if (c->chcr & CHCR_FROM_RAM) (void)psx_read_word(a);
        else psx_write_word(a, 0);
        a = dma_ram_step(a, c->chcr);
    }
    c->madr = a;
    dma_complete_transfer(DMA_CH5);
}

/* Each entry points at the one below it; the last is the end marker. */
static void ordering_table_clear(const DmaChannelRegs* c) {
    uint32_t count = block_size(c->bcr);
    uint32_t a = dma_ram_start(c->madr);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        uint32_t below = (a - 4u) & 0xFFFFFFu;
        psx_write_word(a, below);
        a = (a - 4u) & g_psx_ram_mask & 0x7FFFFFu;
    }
    psx_write_word(a, GPU_LL_END_MARKER);
    dma_complete_transfer(DMA_OTC);
}

static void run_channel(uint32_t n, uint32_t length) {
    DmaChannelRegs* c = &dma_channels[n];
    switch (n) {
    case DMA_MDEC_IN:
    case DMA_MDEC_OUT:
        if (!dma_mdec_async[n].active) dma_stream_arm(n, length);
        break;
    case DMA_GPU:
        if (!(c->chcr & CHCR_FROM_RAM)) gpu_block_from_gpu(c);
        else if (dma_sync_mode(c->chcr) == 2) dma_gpu_list_start();
        else gpu_block_to_gpu(c);
        break;
    case DMA_CDROM:
        if (c->chcr & CHCR_FROM_RAM) {
            c->chcr &= ~(CHCR_BUSY | CHCR_TRIGGER);
        } else if (!dma_cdrom_async.active) {
            dma_stream_arm(n, length);
        }
        break;
    case DMA_SPU: spu_transfer(c, length); break;
    case DMA_CH5: channel5_transfer(c, length); break;
    default: ordering_table_clear(c); break;
    }
}

static void start_channel(uint32_t n) {
    DmaChannelRegs* c = &dma_channels[n];
    if (!(c->chcr & CHCR_BUSY) || !dma_channel_enabled(n)) return;
    if (n == DMA_OTC && !(c->chcr & CHCR_TRIGGER)) return;
    uint32_t dicr_before = dma_get_dicr();
    uint32_t i_stat_before = i_stat;
    c->chcr &= ~CHCR_TRIGGER;
    uint32_t length = start_length(n);
    dma_trace(DMA_TRACE_START, (int32_t)n, length, 0, 0, dicr_before, i_stat_before);
    psx_diag_event_aux(5, n, c->chcr);
    psx_diag_event_aux(9, n + 1u, length);

    int guarded = (n == DMA_CDROM && (c->bcr & 0xFFFFu) == 0) || dma_sync_mode(c->chcr) == 1;
    if (guarded && length > DMA_MAX_TRANSFER_WORDS) {
        snprintf(s_fatal_msg, sizeof s_fatal_msg,
                 "DMA ch%d insane transfer length 0x%X words (MADR=0x%08X BCR=0x%08X CHCR=0x%08X)", (int)n, length,
                 c->madr, c->bcr, c->chcr);
        psx_fatal_halt(s_fatal_msg);
    }

    s_dma_ch_initiator_pc[n] = g_debug_last_store_pc;
    g_dma_initiator_pc = g_debug_last_store_pc;
    g_dma_cur_ch = (int32_t)n;
    g_dma_cur_madr = c->madr;
    g_dma_cur_bcr = c->bcr;
    g_dma_exec_depth++;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    run_channel(n, length);
    g_dma_exec_depth--;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    g_dma_cur_ch = -1;
}

/* A CHCR write without the start bit drops whatever the channel had going. */
static void cancel_channel(uint32_t n) {
    if (n == DMA_GPU && gpu_linked_list.active) dma_gpu_list_cancel();
    if (n == DMA_MDEC_IN || n == DMA_MDEC_OUT || n == DMA_CDROM) dma_stream_cancel(n);
    memset(&dma_delayed[n], 0, sizeof dma_delayed[n]);
}

/* ---- Register access ----------------------------------------------------------- */

static void write_dicr(uint32_t value, uint32_t mask) {
    uint32_t dicr_before = dma_get_dicr();
    uint32_t i_stat_before = i_stat;
    uint32_t old = dma_dicr;
    uint32_t v = value & mask;
    uint32_t now = (old & ~(DICR_WRITABLE & mask)) | (v & DICR_WRITABLE);
    now &= ~(v & DICR_FLAGS);
    dma_dicr = now;
    if (!master_flag(old) && master_flag(now)) psx_irq_raise(3, (int)((now >> 24) & 0x7Fu));
    dma_trace(DMA_TRACE_WRITE, -1, 0, value, mask, dicr_before, i_stat_before);
}

uint32_t dma_read(uint32_t address) {
    if (address == 0x1F8010F0u) return dma_dpcr;
    if (address == 0x1F8010F4u) return dma_get_dicr();
    if (address >= 0x1F801080u && address <= 0x1F8010EFu) {
        uint32_t n = (address - 0x1F801080u) / 16u;
        const DmaChannelRegs* c = &dma_channels[n];
        switch (address & 0xFu) {
        case 0x0: return c->madr;
        case 0x4: return c->bcr;
        case 0x8:
            if (n == DMA_GPU) dma_gpu_list_note_chcr_read();
            return c->chcr;
        case 0xC: return 0;
        default: break;
        }
    }
    g_io_openbus_reads++;
    return 0;
}

static void write_register(uint32_t address, uint32_t value, uint32_t mask) {
    psx_devices_note_change();
    if (address == 0x1F8010F0u) {
        dma_dpcr = (dma_dpcr & ~mask) | (value & mask);
        return;
    }
    if (address == 0x1F8010F4u) {
        write_dicr(value, mask);
        return;
    }
    if (address >= 0x1F801080u && address <= 0x1F8010EFu) {
        uint32_t n = (address - 0x1F801080u) / 16u;
        DmaChannelRegs* c = &dma_channels[n];
        switch (address & 0xFu) {
        case 0x0: c->madr = (c->madr & ~mask) | (value & mask); return;
        case 0x4: c->bcr = (c->bcr & ~mask) | (value & mask); return;
        case 0x8:
            c->chcr = (c->chcr & ~mask) | (value & mask);
            if (!(mask & CHCR_BUSY)) return;
            if (c->chcr & CHCR_BUSY) start_channel(n);
            else cancel_channel(n);
            return;
        case 0xC: return;
        default: break;
        }
    }
    g_io_openbus_writes++;
}

void dma_write(uint32_t address, uint32_t value) { write_register(address, value, 0xFFFFFFFFu); }
void dma_write_masked(uint32_t address, uint32_t value, uint32_t mask) { write_register(address, value, mask); }

/* ---- Time ---------------------------------------------------------------------- */

/* Nothing moves in a step: no stream, walk or completion under way. */
static int dma_idle(void) {
    if (dma_mdec_async[0].active | dma_mdec_async[1].active | dma_cdrom_async.active | gpu_linked_list.active) return 0;
    uint32_t pending = 0;
    for (uint32_t n = 0; n < 7; ++n) pending |= dma_delayed[n].pending;
    return !pending;
}

void dma_advance(uint32_t cycles) {
    if (cycles == 0) return;
    if (dma_idle()) {
        /* What a step over idle channels leaves behind. */
        psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
        g_dma_cur_ch = -1;
        return;
    }
    g_dma_exec_depth++;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    if (dma_mdec_async[0].active) dma_mdec_step(DMA_MDEC_IN, cycles);
    if (dma_mdec_async[1].active) dma_mdec_step(DMA_MDEC_OUT, cycles);
    dma_gpu_list_advance(cycles);
    if (dma_cdrom_async.active) dma_cdrom_step(cycles);
    for (uint32_t n = 0; n < 7; ++n) {
        DmaDelayedComplete* d = &dma_delayed[n];
        if (!d->pending) continue;
        if (d->cycles_left <= cycles) {
            memset(d, 0, sizeof *d);
            dma_complete_transfer(n);
        } else {
            d->cycles_left -= cycles;
        }
    }
    g_dma_exec_depth--;
    psx_watch_note(PSX_WATCH_DMA_EXEC, g_dma_exec_depth != 0);
    g_dma_cur_ch = -1;
}

static int walker_running(void) {
    return gpu_linked_list.active && (dma_channels[DMA_GPU].chcr & CHCR_BUSY) && dma_channel_enabled(DMA_GPU);
}

static uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t dma_cycles_to_internal_event(void) {
    uint32_t m = NEVER;
    /* An inactive stream has no event: pass it without the call. */
    for (uint32_t n = 0; n < 2; ++n) {
        if (dma_mdec_async[n].active) m = min_u32(m, dma_mdec_cycles_to_event(n));
    }
    const DmaStream* cd = &dma_cdrom_async;
    const DmaChannelRegs* c3 = &dma_channels[DMA_CDROM];
    if (cd->active && cd->remaining_words && (c3->chcr & CHCR_BUSY) && dma_channel_enabled(DMA_CDROM)) {
        if ((c3->chcr & CHCR_FROM_RAM) || dma_dev->cdrom_dma_ready()) m = min_u32(m, 1);
    }
    if (walker_running()) m = min_u32(m, dma_gpu_ll_cycles_to_event(&gpu_linked_list));
    for (uint32_t n = 0; n < 7; ++n) {
        if (dma_delayed[n].pending) m = min_u32(m, dma_delayed[n].cycles_left);
    }
    return m;
}

static uint32_t stream_estimate(const DmaStream* s) {
    if (!s->active || !s->remaining_words) return NEVER;
    return s->cycles_accum >= s->remaining_words ? 0u : s->remaining_words - s->cycles_accum;
}

/* Early estimate of the next completion; only_flagging counts channels whose
 * completion would set a DICR flag. */
static uint32_t cycles_to_completion(uint32_t mask, int only_flagging) {
    if (!(mask & (1u << 3))) return NEVER;
    uint32_t m = NEVER;
    for (uint32_t n = 0; n < 7; ++n) {
        if (only_flagging && !((dma_dicr & (1u << (16 + n))) && (dma_dicr & DICR_MASTER_ENABLE))) continue;
        if (n < 2) m = min_u32(m, stream_estimate(&dma_mdec_async[n]));
        if (n == DMA_CDROM) m = min_u32(m, stream_estimate(&dma_cdrom_async));
        if (n == DMA_GPU && gpu_linked_list.active) m = min_u32(m, dma_gpu_ll_cycles_to_event(&gpu_linked_list));
        if (dma_delayed[n].pending) m = min_u32(m, dma_delayed[n].cycles_left);
    }
    return m;
}

uint32_t dma_cycles_to_irq(uint32_t mask) { return cycles_to_completion(mask, 0); }
uint32_t dma_cycles_to_deliverable_irq(uint32_t mask) { return cycles_to_completion(mask, 1); }

int dma_cdrom_transfer_active(void) {
    const DmaChannelRegs* c = &dma_channels[DMA_CDROM];
    return dma_cdrom_async.active && (c->chcr & CHCR_BUSY) && dma_channel_enabled(DMA_CDROM) &&
           !(c->chcr & CHCR_FROM_RAM);
}

int dma_gpu_linked_list_active(void) { return gpu_linked_list.active != 0; }
