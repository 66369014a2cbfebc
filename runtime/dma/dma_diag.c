/* The DMA snapshot block and the diagnostic rings behind the debug server's
 * DMA commands. The rings are fixed arrays written in place; nothing here
 * influences emulation. */
#include <string.h>
#include <time.h>

#include "runtime/core/trace_context.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/byte_order.h"
#include "runtime/core/ring_clear.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/dma/dma_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws.h"

static DmaTraceRecord dma_trace_ring[DMA_TRACE_SIZE];
static uint64_t dma_trace_seq;
static DmaCdromHistoryEntry cdrom_dma_history[DMA_CDROM_HISTORY_SIZE];
static uint64_t cdrom_dma_history_seq;
static DmaCdromHistoryEntry cdrom_dma_active_entry;
static uint8_t cdrom_dma_history_active;
static DmaGpuHoldStats s_hold_stats;
static DmaGpuHoldRecord s_hold_ring[DMA_HOLD_RING_SIZE];

uint64_t dma_host_counter_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

void dma_diag_init(void) {
    dma_debug_clear_trace();
    dma_debug_clear_cdrom_history();
}

void dma_diag_reset_for_test(void) {
    dma_diag_init();
    PSX_RING_CLEAR_WRITTEN(s_hold_ring, s_hold_stats.count);
    memset(&s_hold_stats, 0, sizeof s_hold_stats);
}

/* ---- Trace ring ---------------------------------------------------------------- */

void dma_trace(uint32_t kind, int32_t ch, uint32_t words, uint32_t reg_value, uint32_t reg_mask,
               uint32_t dicr_before, uint32_t i_stat_before) {
    DmaTraceRecord* r = &dma_trace_ring[dma_trace_seq & (DMA_TRACE_SIZE - 1u)];
    memset(r, 0, sizeof *r);
    r->seq = dma_trace_seq++;
    r->frame = (uint32_t)s_frame_count;
    r->kind = kind;
    r->ch = ch;
    r->words = words;
    if (ch < 0) {
        r->reg_addr = 0x1F8010F4u;
        r->reg_value = reg_value;
        r->reg_mask = reg_mask;
    } else {
        r->madr = dma_channels[ch].madr;
        r->bcr = dma_channels[ch].bcr;
        r->chcr = dma_channels[ch].chcr;
    }
    r->dpcr = dma_dpcr;
    r->dicr_before = dicr_before;
    r->dicr_after = dma_get_dicr();
    r->i_stat_before = i_stat_before;
    r->i_stat_after = i_stat;
    r->func = g_debug_current_func_addr;
    r->pc = g_debug_last_store_pc;
}

uint64_t dma_debug_get_trace(const DmaTraceRecord** out) {
    if (out) *out = dma_trace_ring;
    return dma_trace_seq;
}

void dma_debug_clear_trace(void) {
    PSX_RING_CLEAR_WRITTEN(dma_trace_ring, dma_trace_seq);
    dma_trace_seq = 0;
}

/* ---- CD-ROM history ------------------------------------------------------------- */

/* The drive's debug record through the device ports; 0 without one. */
static int cdrom_snapshot(CdromDebugSnapshot* out) {
    if (!dma_dev->cdrom_debug_snapshot) return 0;
    memset(out, 0, sizeof *out);
    dma_dev->cdrom_debug_snapshot(out);
    return 1;
}

void dma_cdrom_history_open(uint32_t requested_words) {
    DmaCdromHistoryEntry* e = &cdrom_dma_active_entry;
    const DmaChannelRegs* c = &dma_channels[DMA_CDROM];
    memset(e, 0, sizeof *e);
    e->seq = cdrom_dma_history_seq++;
    e->frame_start = (uint32_t)s_frame_count;
    e->start_addr = e->final_addr = dma_ram_start(c->madr);
    e->requested_words = requested_words;
    e->bcr = c->bcr;
    e->chcr = c->chcr;
    e->dpcr = dma_dpcr;
    e->dicr_start = dma_get_dicr();
    e->i_stat_start = i_stat;
    e->func = g_debug_current_func_addr;
    e->pc = g_debug_last_store_pc;
    e->lba = -1;
    e->sector_size = -1;
    e->sector_read_pos_start = e->sector_read_pos_end = -1;
    CdromDebugSnapshot cd;
    if (cdrom_snapshot(&cd)) {
        e->lba = cd.last_lba;
        e->sector_size = cd.fifo_size > 0 ? cd.fifo_size : cd.last_size;
        e->sector_read_pos_start = cd.fifo_pos;
        e->mode = cd.last_mode ? cd.last_mode : cd.mode_reg;
        e->sector_available_start = (uint8_t)(cd.fifo_unread != 0);
    }
    cdrom_dma_history_active = 1;
}

void dma_cdrom_history_word(uint32_t word) {
    if (!cdrom_dma_history_active) return;
    DmaCdromHistoryEntry* e = &cdrom_dma_active_entry;
    e->moved_words++;
    if (e->first_count < 16) e->first_words[e->first_count++] = word;
    if (e->last_count < 16) {
        e->last_words[e->last_count++] = word;
    } else {
        memmove(e->last_words, e->last_words + 1, 15 * sizeof e->last_words[0]);
        e->last_words[15] = word;
    }
}

void dma_cdrom_history_close(int completed, uint32_t final_addr) {
    if (!cdrom_dma_history_active) return;
    DmaCdromHistoryEntry* e = &cdrom_dma_active_entry;
    e->frame_end = (uint32_t)s_frame_count;
    e->final_addr = final_addr & g_psx_ram_mask;
    e->dicr_end = dma_get_dicr();
    e->i_stat_end = i_stat;
    e->completed = (uint8_t)(completed != 0);
    CdromDebugSnapshot cd;
    if (cdrom_snapshot(&cd)) {
        e->sector_read_pos_end = cd.fifo_pos;
        e->sector_available_end = (uint8_t)(cd.fifo_unread != 0);
    }
    cdrom_dma_history[e->seq & (DMA_CDROM_HISTORY_SIZE - 1u)] = *e;
    cdrom_dma_history_active = 0;
}

uint64_t dma_debug_get_cdrom_history(const DmaCdromHistoryEntry** out) {
    if (out) *out = cdrom_dma_history;
    return cdrom_dma_history_seq;
}

void dma_debug_clear_cdrom_history(void) {
    PSX_RING_CLEAR_WRITTEN(cdrom_dma_history, cdrom_dma_history_seq);
    memset(&cdrom_dma_active_entry, 0, sizeof cdrom_dma_active_entry);
    cdrom_dma_history_active = 0;
    cdrom_dma_history_seq = 0;
}

/* ---- GPU statistics and holds ------------------------------------------------------ */

void dma_record_gpu_hold(uint64_t start_cycle, uint64_t start_counter, uint32_t start_words, uint32_t steps) {
    uint64_t host_us = (dma_host_counter_ns() - start_counter) / 1000u;
    uint32_t held = (uint32_t)(psx_cycle_count - start_cycle);
    uint32_t words = gpu_linked_list.words - start_words;
    int in_exc = psx_get_in_exception() != 0;
    DmaGpuHoldRecord* r = &s_hold_ring[s_hold_stats.count & (DMA_HOLD_RING_SIZE - 1u)];
    r->seq = s_hold_stats.count;
    r->cycle = start_cycle;
    r->held_cycles = held;
    r->words = words;
    r->steps = steps;
    r->host_us = host_us > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)host_us;
    r->frame = (uint32_t)s_frame_count;
    r->kick_pc = g_debug_last_store_pc;
    r->madr = dma_channels[DMA_GPU].madr;
    r->in_exc = (uint8_t)in_exc;
    r->still_active = gpu_linked_list.active;
    s_hold_stats.count++;
    s_hold_stats.held_cycles += held;
    s_hold_stats.host_us += host_us;
    s_hold_stats.words += words;
    s_hold_stats.steps += steps;
    if (in_exc) {
        s_hold_stats.exc_count++;
        s_hold_stats.exc_held_cycles += held;
        s_hold_stats.exc_host_us += host_us;
    }
}

void dma_debug_get_gpu_ot_stats(DmaGpuOtStats* out) {
    if (!out) return;
    *out = gpu_ot_stats;
    out->initiator_pc = s_dma_ch_initiator_pc[DMA_GPU];
    out->active = gpu_linked_list.active;
}

void dma_debug_get_gpu_native(DmaGpuNativeStats* out) {
    if (out) *out = s_native_stats;
}

void dma_debug_get_gpu_hold(DmaGpuHoldStats* out, const DmaGpuHoldRecord** ring) {
    if (out) *out = s_hold_stats;
    if (ring) *ring = s_hold_ring;
}

void dma_debug_get_state(DmaDebugState* out) {
    if (!out) return;
    out->dpcr = dma_dpcr;
    out->dicr = dma_get_dicr();
    for (uint32_t n = 0; n < 7; ++n) {
        DmaDebugChannel* d = &out->ch[n];
        d->madr = dma_channels[n].madr;
        d->bcr = dma_channels[n].bcr;
        d->chcr = dma_channels[n].chcr;
        const DmaStream* s = n < 2 ? &dma_mdec_async[n] : n == DMA_CDROM ? &dma_cdrom_async : NULL;
        if (s && s->active) {
            d->active = 1;
            d->remaining_words = s->remaining_words;
            d->cycles_accum = s->cycles_accum;
        } else if (n == DMA_GPU && gpu_linked_list.active) {
            d->active = 1;
            d->remaining_words = gpu_linked_list.node_words - gpu_linked_list.node_done;
            d->cycles_accum = gpu_linked_list.wait_cycles;
        } else {
            d->active = dma_delayed[n].pending ? 1u : 0u;
            d->remaining_words = dma_delayed[n].words;
            d->cycles_accum = dma_delayed[n].cycles_left;
        }
    }
}

/* ---- Snapshot block -------------------------------------------------------------- */

enum { SNAP_STREAMS = 92, SNAP_WALKER = 146, SNAP_DELAYED = 190, STREAM_BYTES = 18, DELAYED_BYTES = 9 };

static DmaStream* snapshot_stream(int i) { return i < 2 ? &dma_mdec_async[i] : &dma_cdrom_async; }

uint32_t dma_snapshot_bytes(void) { return DMA_SNAPSHOT_BYTES; }

void dma_snapshot_write(uint8_t* b) {
    if (!b) return;
    for (uint32_t n = 0; n < 7; ++n) {
        psx_put_le32(b + 12 * n, dma_channels[n].madr);
        psx_put_le32(b + 12 * n + 4, dma_channels[n].bcr);
        psx_put_le32(b + 12 * n + 8, dma_channels[n].chcr);
    }
    psx_put_le32(b + 84, dma_dpcr);
    psx_put_le32(b + 88, dma_dicr);
    for (int i = 0; i < 3; ++i) {
        const DmaStream* s = snapshot_stream(i);
        uint8_t* p = b + SNAP_STREAMS + STREAM_BYTES * i;
        p[0] = s->active;
        p[1] = s->armed;
        psx_put_le32(p + 2, s->requested_words);
        psx_put_le32(p + 6, s->remaining_words);
        psx_put_le32(p + 10, s->cycles_accum);
        psx_put_le32(p + 14, s->start_addr);
    }
    const DmaGpuLinkedList* w = &gpu_linked_list;
    uint8_t* p = b + SNAP_WALKER;
    p[0] = w->active;
    p[1] = w->phase;
    p[2] = w->deliver;
    p[3] = w->aborted;
    const uint32_t fields[10] = {w->start,       w->current, w->next,   w->node_words, w->node_done,
                                 w->wait_cycles, w->nodes,   w->budget, w->words,      (uint32_t)w->ot_rank};
    for (int i = 0; i < 10; ++i) psx_put_le32(p + 4 + 4 * i, fields[i]);
    for (uint32_t n = 0; n < 7; ++n) {
        uint8_t* d = b + SNAP_DELAYED + DELAYED_BYTES * n;
        d[0] = dma_delayed[n].pending;
        psx_put_le32(d + 1, dma_delayed[n].words);
        psx_put_le32(d + 5, dma_delayed[n].cycles_left);
    }
}

/* A resolved list address: 24 bits, word-aligned. */
static int list_address(uint32_t a) { return a <= 0xFFFFFCu && (a & 3u) == 0; }

/* The walker as a running machine can hold it: idle with phase and wait 0,
 * or active in phase 1..3 one cycle from its next step with the budget of a
 * start; a node of at most 255 words, not yet finished in phase 3 and not
 * begun in phase 2; counts that only grow together. */
static int walker_valid(const uint8_t* p) {
    const uint32_t active = p[0], phase = p[1], deliver = p[2], aborted = p[3];
    const uint32_t start = psx_get_le32(p + 4), current = psx_get_le32(p + 8), next = psx_get_le32(p + 12);
    const uint32_t node_words = psx_get_le32(p + 16), node_done = psx_get_le32(p + 20), wait = psx_get_le32(p + 24);
    const uint32_t nodes = psx_get_le32(p + 28), budget = psx_get_le32(p + 32), words = psx_get_le32(p + 36);
    const int32_t ot_rank = (int32_t)psx_get_le32(p + 40);
    if (active > 1 || deliver > 1 || aborted > 1) return 0;
    if (!list_address(start) || !list_address(current) || next > GPU_LL_END_MARKER) return 0;
    if (node_words > 0xFFu || node_done > node_words) return 0;
    if (budget != 0 && budget != DMA_LIST_NODE_LIMIT) return 0;
    /* A walker that never started holds rank 0 with no nodes (its reset
     * state); one that ran holds -1 or the index of a node it walked. */
    const int never_ran = ot_rank == 0 && nodes == 0;
    if (ot_rank < -1 || (!never_ran && (uint32_t)ot_rank + 1u > nodes) || words < nodes) return 0;
    if (!active) return phase == 0 && wait == 0;
    if (phase < GPU_LL_PHASE_HEADER || phase > GPU_LL_PHASE_WORDS || wait != 1 || budget != DMA_LIST_NODE_LIMIT) return 0;
    if (phase == GPU_LL_PHASE_BEGIN && node_done != 0) return 0;
    return phase != GPU_LL_PHASE_WORDS || node_done < node_words;
}

/* A streamed transfer: idle records are all zero; an active one has no more
 * words left than it asked for, and only the CD-ROM's keeps a start address
 * (word-aligned, inside RAM). */
static int stream_valid(const uint8_t* p, int cdrom) {
    const uint32_t requested = psx_get_le32(p + 2), remaining = psx_get_le32(p + 6), start = psx_get_le32(p + 14);
    if (p[0] > 1) return 0;
    if (!p[0]) return p[1] == 0 && requested == 0 && remaining == 0 && psx_get_le32(p + 10) == 0 && start == 0;
    if (p[1] != (cdrom ? 0u : 1u) || remaining > requested) return 0;
    return cdrom ? start == (start & 0x7FFFFCu) : start == 0;
}

/* A delayed completion: pending 0 or 1, nothing counted when not pending. */
static int delayed_valid(const uint8_t* d) {
    if (d[0] > 1) return 0;
    return d[0] || (psx_get_le32(d + 1) == 0 && psx_get_le32(d + 5) == 0);
}

/* The whole block is checked before anything is applied, so a refused block
 * leaves the controller exactly as it was. */
static int snapshot_block_valid(const uint8_t* b) {
    if (psx_get_le32(b + 88) & ~(DICR_WRITABLE | DICR_FLAGS)) return 0; /* stored without its master flag */
    for (int i = 0; i < 3; ++i)
        if (!stream_valid(b + SNAP_STREAMS + STREAM_BYTES * i, i == 2)) return 0;
    for (int n = 0; n < 7; ++n)
        if (!delayed_valid(b + SNAP_DELAYED + DELAYED_BYTES * n)) return 0;
    return walker_valid(b + SNAP_WALKER);
}

int dma_snapshot_validate(const uint8_t* b, uint32_t size) {
    return b && size == DMA_SNAPSHOT_BYTES && snapshot_block_valid(b);
}

int dma_snapshot_read(const uint8_t* b, uint32_t size) {
    psx_devices_note_change();
    if (!b || size != DMA_SNAPSHOT_BYTES || !snapshot_block_valid(b)) return 0;
    int was_walking = gpu_linked_list.active != 0;
    for (uint32_t n = 0; n < 7; ++n) {
        dma_channels[n].madr = psx_get_le32(b + 12 * n);
        dma_channels[n].bcr = psx_get_le32(b + 12 * n + 4);
        dma_channels[n].chcr = psx_get_le32(b + 12 * n + 8);
    }
    dma_dpcr = psx_get_le32(b + 84);
    dma_dicr = psx_get_le32(b + 88) & 0x7FFFFFFFu;
    for (int i = 0; i < 3; ++i) {
        DmaStream* s = snapshot_stream(i);
        const uint8_t* p = b + SNAP_STREAMS + STREAM_BYTES * i;
        s->active = p[0];
        s->armed = p[1];
        s->requested_words = psx_get_le32(p + 2);
        s->remaining_words = psx_get_le32(p + 6);
        s->cycles_accum = psx_get_le32(p + 10);
        s->start_addr = psx_get_le32(p + 14);
    }
    DmaGpuLinkedList* w = &gpu_linked_list;
    const uint8_t* p = b + SNAP_WALKER;
    w->active = p[0];
    w->phase = p[1];
    w->deliver = p[2];
    w->aborted = p[3];
    w->start = psx_get_le32(p + 4);
    w->current = psx_get_le32(p + 8);
    w->next = psx_get_le32(p + 12);
    w->node_words = psx_get_le32(p + 16);
    w->node_done = psx_get_le32(p + 20);
    w->wait_cycles = psx_get_le32(p + 24);
    w->nodes = psx_get_le32(p + 28);
    w->budget = psx_get_le32(p + 32);
    w->words = psx_get_le32(p + 36);
    w->ot_rank = (int32_t)psx_get_le32(p + 40);
    for (uint32_t n = 0; n < 7; ++n) {
        const uint8_t* d = b + SNAP_DELAYED + DELAYED_BYTES * n;
        dma_delayed[n].pending = d[0];
        dma_delayed[n].words = psx_get_le32(d + 1);
        dma_delayed[n].cycles_left = psx_get_le32(d + 5);
    }
    if (was_walking) gpu_ws_end_linked_list();
    if (w->active) {
        gpu_ws_begin_linked_list();
        gpu_ws_prepass_linked_list(w->start);
        gpu_ws_restore_linked_list_rank(w->ot_rank);
    }
    return 1;
}
