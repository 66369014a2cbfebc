#include "runtime/gpu/gpu_ll_walker.h"

#include <string.h>

void dma_gpu_ll_start(DmaGpuLinkedList* w, uint32_t address, uint32_t budget) {
    memset(w, 0, sizeof *w);
    w->active = 1;
    w->phase = GPU_LL_PHASE_HEADER;
    w->start = address;
    w->current = address;
    w->wait_cycles = 1;
    w->budget = budget;
    w->ot_rank = -1;
}

void dma_gpu_ll_cancel(DmaGpuLinkedList* w) { memset(w, 0, sizeof *w); }

uint32_t dma_gpu_ll_cycles_to_event(const DmaGpuLinkedList* w) {
    if (!w->active) return 0xFFFFFFFFu;
    return w->wait_cycles ? w->wait_cycles : 1u;
}

/* Only read_word is required; an absent resolve keeps the address, an
 * absent begin delivers, absent observers are skipped. */
static uint32_t resolve(const DmaGpuLinkedListOps* ops, void* user, uint32_t address) {
    return ops->resolve_address ? ops->resolve_address(user, address) : address;
}

static void finish(DmaGpuLinkedList* w, const DmaGpuLinkedListOps* ops, void* user) {
    w->active = 0;
    w->phase = 0;
    w->wait_cycles = 0;
    if (ops->complete) ops->complete(user, w->aborted);
}

/* After a node's last word (or an empty node): on to the next header, or
 * idle at the end marker. */
static void follow_next(DmaGpuLinkedList* w, const DmaGpuLinkedListOps* ops, void* user) {
    if (w->next == GPU_LL_END_MARKER) {
        finish(w, ops, user);
        return;
    }
    w->current = resolve(ops, user, w->next);
    w->phase = GPU_LL_PHASE_HEADER;
}

/* Phase 2: begin the node; an empty one counts as an ordering-table entry
 * and the walk moves straight on to the next node. */
static void begin_step(DmaGpuLinkedList* w, const DmaGpuLinkedListOps* ops, void* user) {
    w->deliver = ops->begin_node ? (uint8_t)(ops->begin_node(user, w->current, w->node_words) != 0) : 1;
    if (w->node_words == 0) {
        w->ot_rank++;
        follow_next(w, ops, user);
        return;
    }
    w->phase = GPU_LL_PHASE_WORDS;
}

/* Phase 1, going on to phase 2 in the same cycle. */
static void header_step(DmaGpuLinkedList* w, const DmaGpuLinkedListOps* ops, void* user) {
    uint32_t addr = resolve(ops, user, w->current);
    w->current = addr;
    uint32_t header = ops->read_word(user, addr);
    if (ops->observe_header) ops->observe_header(user, addr, header);
    w->nodes++;
    w->words++;
    w->next = header & 0xFFFFFFu;
    w->node_words = header >> 24;
    w->node_done = 0;
    w->phase = GPU_LL_PHASE_BEGIN;
    begin_step(w, ops, user);
}

static void word_step(DmaGpuLinkedList* w, const DmaGpuLinkedListOps* ops, void* user) {
    uint32_t addr = resolve(ops, user, w->current + 4u + 4u * w->node_done);
    /* A node its owner does not want delivered is stepped over unread. */
    if (w->deliver) {
        uint32_t word = ops->read_word(user, addr);
        if (ops->emit_word) ops->emit_word(user, addr, word);
    }
    w->words++;
    w->node_done++;
    if (w->node_done >= w->node_words) follow_next(w, ops, user);
}

void dma_gpu_ll_advance(DmaGpuLinkedList* w, uint32_t cycles, const DmaGpuLinkedListOps* ops, void* user) {
    if (!w->active || cycles == 0 || !ops || !ops->read_word) return;
    /* The cycles still owed before the next step are paid first. */
    if (cycles < w->wait_cycles) {
        w->wait_cycles -= cycles;
        return;
    }
    uint32_t remaining = cycles - w->wait_cycles;
    for (;;) {
        w->wait_cycles = 0;
        if (w->phase == GPU_LL_PHASE_WORDS) {
            word_step(w, ops, user);
        } else if (w->phase == GPU_LL_PHASE_BEGIN) {
            /* A record stopped between the header and the begin. */
            begin_step(w, ops, user);
        } else if (w->phase == GPU_LL_PHASE_HEADER) {
            header_step(w, ops, user);
        } else {
            /* A damaged record: end the walk as failed. */
            w->aborted = 1;
            finish(w, ops, user);
            return;
        }
        if (!w->active) return;
        w->wait_cycles = 1; /* every step is a cycle apart */
        if (remaining == 0) return;
        remaining--;
    }
}
