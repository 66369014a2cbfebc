/* GPU linked-list DMA: ordering tables reach the GPU either at once (native
 * submission, the normal case) or paced one word per cycle by the walker
 * (starts made while devices are serviced, during replay or frozen time). A
 * start while a paced walk runs holds the CPU until the walk ends. */
#include <stdlib.h>
#include <string.h>

#include "runtime/core/diag_hooks.h"
#include "runtime/core/trace_context.h"
#include "runtime/core/fatal.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/mod_arena.h"
#include "runtime/dma/dma_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws.h"

/* A hold stops waiting for an endless paced walk after this many nodes. */
#define HOLD_NODE_LIMIT 0x7FFFFu

DmaGpuLinkedList gpu_linked_list;
DmaGpuOtStats gpu_ot_stats;
uint64_t gpu_ot_start_cycle;
uint32_t gpu_ot_polls_this_walk;
DmaGpuNativeStats s_native_stats;

typedef struct NativeNode {
    uint32_t address, header, first_word;
} NativeNode;

static NativeNode* s_native_nodes;
static uint32_t* s_native_words;
static uint32_t s_native_node_capacity;
static uint32_t s_native_word_capacity;

typedef struct HostDrawRange {
    uint32_t base, size;
} HostDrawRange;

static HostDrawRange s_host_draw[2];
static const uint8_t* s_host_draw_view[2];
static uint64_t s_host_draw_nodes, s_host_draw_words;

void dma_gpu_list_init(void) {
    free(s_native_nodes);
    free(s_native_words);
    s_native_nodes = NULL;
    s_native_words = NULL;
    s_native_node_capacity = s_native_word_capacity = 0;
    memset(&gpu_linked_list, 0, sizeof gpu_linked_list);
    memset(s_host_draw, 0, sizeof s_host_draw);
    memset(s_host_draw_view, 0, sizeof s_host_draw_view);
}

void dma_gpu_list_reset_for_test(void) {
    dma_gpu_list_init();
    memset(&gpu_ot_stats, 0, sizeof gpu_ot_stats);
    gpu_ot_start_cycle = 0;
    gpu_ot_polls_this_walk = 0;
    memset(&s_native_stats, 0, sizeof s_native_stats);
    s_host_draw_nodes = s_host_draw_words = 0;
}

/* ---- Host draw ranges ----------------------------------------------------------- */

static int host_draw_set(void) { return s_host_draw[0].size || s_host_draw[1].size; }

/* The slot whose range holds [address, address + bytes), or -1. */
static int host_draw_slot(uint32_t address, uint32_t bytes) {
    for (int i = 0; i < 2; ++i) {
        const HostDrawRange* r = &s_host_draw[i];
        if (!r->size || !s_host_draw_view[i]) continue;
        if (address >= r->base && (uint64_t)address + bytes <= (uint64_t)r->base + r->size) return i;
    }
    return -1;
}

int psx_mod_set_host_gpu_draw_range(uint32_t slot, uint32_t address, uint32_t size) {
    if (slot > 1 || address > 0xBFFFFFFFu || psx_host_output_scope()) return 0;
    if (size == 0) {
        s_host_draw[slot].base = address & 0xFFFFFFu;
        s_host_draw[slot].size = 0;
        s_host_draw_view[slot] = NULL;
        return 1;
    }
    if ((address & 3u) || (size & 3u)) return 0;
    if (!psx_mod_gpu_dma_memory_contains(address, size)) return 0;
    const uint8_t* view = psx_mod_gpu_dma_read_view(address, size);
    if (!view) return 0;
    s_host_draw[slot].base = address & 0xFFFFFFu;
    s_host_draw[slot].size = size;
    s_host_draw_view[slot] = view;
    return 1;
}

void dma_debug_host_draw(uint64_t* nodes, uint64_t* words) {
    if (nodes) *nodes = s_host_draw_nodes;
    if (words) *words = s_host_draw_words;
}

static uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* One list word at a resolved address: from a host draw range's view, else
 * through the bus (observed) or straight from RAM or the arena view. A
 * resolved address is word-aligned and inside RAM or the allocated arena, so
 * the direct read stays inside guest memory; an arena word without a view
 * goes through the bus, which bounds it. */
static uint32_t read_list_word(uint32_t address, int observed) {
    int slot = host_draw_slot(address, 4);
    if (slot >= 0) return le32(s_host_draw_view[slot] + (address - s_host_draw[slot].base));
    if (!observed) {
        if (address <= g_psx_ram_mask - 3u) return le32(ram + address);
        const uint8_t* view = psx_mod_gpu_dma_read_view(address, 4);
        if (view) return le32(view);
    }
    return psx_read_word(address);
}

/* GP0 packet length of a polygon command (0x20..0x3F). */
static uint32_t polygon_words(uint32_t cmd) {
    uint32_t vertices = (cmd & 0x08u) ? 4u : 3u;
    uint32_t per_vertex = (cmd & 0x04u) ? 2u : 1u;
    uint32_t words = 1u + vertices * per_vertex;
    if (cmd & 0x10u) words += vertices - 1u;
    return words;
}

/* A node that host code filled: inside a host draw range and made only of
 * polygon packets and drawing-setting commands that fill it exactly. */
static int host_draw_node(uint32_t address, uint32_t words) {
    int slot = host_draw_slot(address, 4u + 4u * words);
    if (slot < 0) return 0;
    const uint8_t* view = s_host_draw_view[slot] + (address - s_host_draw[slot].base);
    uint32_t i = 0;
    while (i < words) {
        uint32_t cmd = le32(view + 4u + 4u * i) >> 24;
        uint32_t len;
        if (cmd >= 0x20u && cmd <= 0x3Fu) len = polygon_words(cmd);
        else if (cmd >= 0xE1u && cmd <= 0xE6u) len = 1;
        else return 0;
        i += len;
    }
    return i == words;
}

/* ---- Walker operations --------------------------------------------------------- */

static void gpu_ll_complete(void* user, int aborted);

static uint32_t gpu_ll_resolve_address(void* user, uint32_t address) {
    (void)user;
    return psx_mod_gpu_dma_resolve_address(address);
}
static uint32_t gpu_ll_read_word(void* user, uint32_t address) {
    (void)user;
    return read_list_word(address, 1);
}
static void gpu_ll_observe_header(void* user, uint32_t address, uint32_t header) {
    (void)user;
    gpu_ws_validate_linked_list_header(address, header);
}
static int gpu_ll_begin_node(void* user, uint32_t address, uint32_t words) {
    (void)user;
    gpu_ws_validate_linked_list_node(address, words);
    dma_dev->gpu_set_gp0_linked_list_node(address, words);
    return 1;
}
static void gpu_ll_emit_word(void* user, uint32_t address, uint32_t word) {
    (void)user;
    dma_dev->gpu_set_gp0_source(address);
    dma_dev->gpu_write_gp0(word);
}

static const DmaGpuLinkedListOps gpu_ll_ops = {
    gpu_ll_resolve_address, gpu_ll_read_word, gpu_ll_observe_header,
    gpu_ll_begin_node,      gpu_ll_emit_word, gpu_ll_complete,
};

static uint32_t saturate32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v; }

static void note_walk_end(void) {
    const DmaGpuLinkedList* w = &gpu_linked_list;
    gpu_ot_stats.nodes_last = w->nodes;
    gpu_ot_stats.words_last = w->words;
    if (w->nodes > gpu_ot_stats.nodes_max) gpu_ot_stats.nodes_max = w->nodes;
    if (w->words > gpu_ot_stats.words_max) gpu_ot_stats.words_max = w->words;
    gpu_ot_stats.cycles_last = psx_get_cycle_count() - gpu_ot_start_cycle;
    if (gpu_ot_stats.cycles_last > gpu_ot_stats.cycles_max) gpu_ot_stats.cycles_max = gpu_ot_stats.cycles_last;
}

static void gpu_ll_complete(void* user, int aborted) {
    (void)user;
    gpu_ot_stats.completes++;
    note_walk_end();
    dma_dev->gpu_timeline_note(5, gpu_linked_list.nodes, gpu_linked_list.words);
    dma_channels[DMA_GPU].madr = aborted ? gpu_linked_list.current : GPU_LL_END_MARKER;
    gpu_ws_end_linked_list();
    dma_complete_transfer(DMA_GPU);
}

void dma_gpu_list_cancel(void) {
    const DmaGpuLinkedList* w = &gpu_linked_list;
    gpu_ot_stats.cancels++;
    note_walk_end();
    DmaGpuOtCancel* rec = &gpu_ot_stats.cancel_ring[gpu_ot_stats.cancel_ring_count & 7u];
    rec->pc = g_debug_last_store_pc;
    rec->chcr = dma_channels[DMA_GPU].chcr;
    rec->nodes = w->nodes;
    rec->words = w->words;
    rec->cycles = saturate32(gpu_ot_stats.cycles_last);
    rec->polls = gpu_ot_polls_this_walk;
    gpu_ot_stats.cancel_ring_count++;
    gpu_ws_end_linked_list();
    dma_gpu_ll_cancel(&gpu_linked_list);
}

void dma_gpu_list_note_chcr_read(void) {
    gpu_ot_stats.reads_total++;
    if (gpu_linked_list.active) {
        gpu_ot_stats.reads_in_walk++;
        gpu_ot_polls_this_walk++;
    }
}

void dma_gpu_list_advance(uint32_t cycles) {
    if (!gpu_linked_list.active || !(dma_channels[DMA_GPU].chcr & CHCR_BUSY) || !dma_channel_enabled(DMA_GPU)) return;
    dma_gpu_ll_advance(&gpu_linked_list, cycles, &gpu_ll_ops, NULL);
}

/* ---- Starts ---------------------------------------------------------------------- */

static void walk_started(uint32_t address, uint64_t start_cycle) {
    dma_dev->gpu_timeline_note(4, address, 0);
    psx_diag_event_aux(8, DMA_GPU, dma_channels[DMA_GPU].chcr);
    gpu_ot_stats.starts++;
    gpu_ot_polls_this_walk = 0;
    gpu_ot_start_cycle = start_cycle;
}

static void paced_start(void) {
    s_native_stats.native_fallbacks++;
    uint32_t address = psx_mod_gpu_dma_resolve_address(dma_channels[DMA_GPU].madr);
    gpu_ws_begin_linked_list();
    gpu_ws_prepass_linked_list(address);
    dma_gpu_ll_start(&gpu_linked_list, address, DMA_LIST_NODE_LIMIT);
    walk_started(address, psx_get_cycle_count());
}

/* Charges c guest cycles (plus the taken-out cycle batch) while the CPU is
 * held, then services the devices for the DMA. */
static void held_charge(uint32_t c) {
    uint32_t batch = g_psx_cyc_batch;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    uint64_t total = (uint64_t)c + batch;
    while (total) {
        uint32_t part = saturate32(total);
        total -= part;
        if (g_ls_replay_active || g_event_step_conservative) {
            psx_advance_cycles_slow(part);
        } else {
            psx_cycle_count += part;
            if (psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
        }
    }
    psx_devices_service_to_now_cause(PSX_SERVICE_DMA);
}

static void hold_depth_lower(void) {
    if (psx_hr_gpu_hold_depth) psx_hr_gpu_hold_depth--;
}

static void grow(void** buffer, uint32_t* capacity, uint64_t needed, size_t element) {
    if (needed <= *capacity) return;
    uint64_t cap = *capacity ? *capacity : 1024u;
    while (cap < needed) cap *= 2;
    void* p = cap > 0xFFFFFFFFu ? NULL : realloc(*buffer, (size_t)cap * element);
    if (!p) psx_fatal_halt("Native GPU submission allocation failed");
    *buffer = p;
    *capacity = (uint32_t)cap;
}

static void native_submission(void) {
    const uint64_t start_cycle = psx_get_cycle_count();
    const uint64_t start_counter = dma_host_counter_ns();
    const int observed = g_ls_mode || g_ds_recording || g_ram_read_watch_active;
    const uint32_t start = psx_mod_gpu_dma_resolve_address(dma_channels[DMA_GPU].madr);
    gpu_ws_native_list_begin();
    int32_t ot_rank = -1;
    uint64_t guest_words = 0, packet_words = 0;
    uint32_t nodes = 0, header = 0, address = start;
    int aborted = 0;
    for (;;) {
        const uint32_t h = read_list_word(address, observed);
        uint32_t n = h >> 24;
        if (packet_words + n + 1u > DMA_LIST_WORD_LIMIT) {
            aborted = 1; /* endless nodes of many words: stop at the unread node */
            break;
        }
        header = h;
        grow((void**)&s_native_nodes, &s_native_node_capacity, (uint64_t)nodes + 1, sizeof *s_native_nodes);
        grow((void**)&s_native_words, &s_native_word_capacity, packet_words + n + 1, sizeof *s_native_words);
        s_native_nodes[nodes] = (NativeNode){address, header, (uint32_t)packet_words};
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t wa = psx_mod_gpu_dma_resolve_address(address + 4u + 4u * i);
            s_native_words[packet_words + i] = read_list_word(wa, observed);
        }
        gpu_ws_native_list_node(address, header, n);
        if (host_draw_set() && host_draw_node(address, n)) {
            s_host_draw_nodes++;
            s_host_draw_words += n + 1u;
        } else {
            guest_words += n + 1u;
        }
        if (n == 0) ot_rank++;
        nodes++;
        packet_words += n;
        uint32_t next = header & 0xFFFFFFu;
        if (next == GPU_LL_END_MARKER) break;
        address = psx_mod_gpu_dma_resolve_address(next);
        if (nodes >= DMA_LIST_NODE_LIMIT) {
            aborted = 1; /* an endless list */
            break;
        }
    }
    gpu_ws_native_list_end();
    gpu_ws_begin_linked_list();
    dma_gpu_ll_start(&gpu_linked_list, start, DMA_LIST_NODE_LIMIT);
    walk_started(start, start_cycle);

    for (uint32_t i = 0; i < nodes; ++i) {
        const NativeNode* nd = &s_native_nodes[i];
        dma_dev->gpu_submit_gp0_node(nd->address, nd->header >> 24, s_native_words + nd->first_word);
    }

    DmaGpuLinkedList* w = &gpu_linked_list;
    w->active = 0;
    w->phase = 0;
    w->wait_cycles = 0;
    w->nodes = nodes;
    w->aborted = (uint8_t)aborted;
    w->current = aborted ? address : s_native_nodes[nodes - 1].address;
    w->next = header & 0xFFFFFFu;
    w->node_words = header >> 24;
    w->node_done = w->node_words;
    w->words = (uint32_t)(packet_words + nodes);
    w->ot_rank = ot_rank;
    w->deliver = 1;

    s_native_stats.native_lists++;
    s_native_stats.native_nodes += nodes;
    s_native_stats.native_words += packet_words + nodes;
    if (observed) s_native_stats.native_observed_words += packet_words + nodes;
    else s_native_stats.native_direct_words += packet_words + nodes;

    psx_hr_gpu_hold_depth++;
    uint32_t c = saturate32(guest_words);
    int charged = c > 0 || g_psx_cyc_batch > 0;
    held_charge(c);
    hold_depth_lower();
    s_native_stats.native_service_requests++;
    gpu_ll_complete(NULL, aborted);
    dma_record_gpu_hold(start_cycle, start_counter, 0, charged ? 1u : 0u);
}

/* Steps the walker needs to finish the node it is at, when that node is a
 * host-draw node; 0 otherwise. */
static uint32_t host_draw_steps(void) {
    const DmaGpuLinkedList* w = &gpu_linked_list;
    if (w->phase == GPU_LL_PHASE_HEADER) {
        uint32_t address = psx_mod_gpu_dma_resolve_address(w->current);
        uint32_t n = read_list_word(address, 1) >> 24;
        return host_draw_node(address, n) ? 1u + n : 0u;
    }
    if (!host_draw_node(w->current, w->node_words)) return 0;
    return (w->phase == GPU_LL_PHASE_BEGIN ? 1u : 0u) + (w->node_words - w->node_done);
}

static void hold_until_walk_ends(void) {
    DmaGpuLinkedList* w = &gpu_linked_list;
    const uint64_t start_cycle = psx_get_cycle_count();
    const uint64_t start_counter = dma_host_counter_ns();
    const uint32_t start_words = w->words;
    uint32_t steps = 0;
    psx_hr_gpu_hold_depth++;
    /* An endless list gives up after as many nodes, or as many words, as a
       native submission gathers at most: nodes of 255 words would otherwise
       hold the CPU for over a hundred million words. */
    while (w->active && (dma_channels[DMA_GPU].chcr & CHCR_BUSY) && dma_channel_enabled(DMA_GPU) &&
           w->nodes <= HOLD_NODE_LIMIT && w->words - start_words < DMA_LIST_WORD_LIMIT) {
        steps++;
        uint32_t words_before = w->words;
        uint32_t skip = host_draw_set() ? host_draw_steps() : 0u;
        if (skip) {
            /* Host-filled packets cost the guest nothing. */
            dma_gpu_ll_advance(w, skip, &gpu_ll_ops, NULL);
            s_host_draw_nodes++;
            s_host_draw_words += w->words - words_before;
            continue;
        }
        held_charge(dma_gpu_ll_cycles_to_event(w));
        if (w->words == words_before) break;
    }
    hold_depth_lower();
    dma_record_gpu_hold(start_cycle, start_counter, start_words, steps);
}

static int must_pace(void) { return psx_in_device_service || g_ls_replay_active || g_psx_guest_time_frozen; }

void dma_gpu_list_start(void) {
    if (gpu_linked_list.active) {
        gpu_ot_stats.starts_dropped++;
        s_native_stats.native_fallbacks++;
    } else if (must_pace()) {
        paced_start();
    } else {
        native_submission();
        return;
    }
    /* A render pass always sees the whole list at once. */
    while (gpu_linked_list.active && g_psx_render_pass_active)
        dma_gpu_ll_advance(&gpu_linked_list, 0xFFFFFFFFu, &gpu_ll_ops, NULL);
    if (!must_pace()) hold_until_walk_ends();
}
