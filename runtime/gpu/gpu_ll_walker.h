/* The GPU linked-list walker: steps through an ordering table in guest
 * memory one system cycle at a time, the way the console's DMA feeds GP0.
 * Each node starts with a header word (bits 24..31: packet words that
 * follow, bits 0..23: next node); 0xFFFFFF ends the list.
 *
 * The walker only walks. Where words come from and where they go is the
 * caller's business, through the operations table; the DMA controller owns
 * the record and drives it. It never stops an endless list by itself: the
 * caller bounds the walk (budget, node limits). */
#ifndef TAMARIND_GPU_LL_WALKER_H
#define TAMARIND_GPU_LL_WALKER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GPU_LL_END_MARKER 0xFFFFFFu

enum {
    GPU_LL_PHASE_HEADER = 1, /* read the next header */
    GPU_LL_PHASE_BEGIN = 2,  /* begin the node */
    GPU_LL_PHASE_WORDS = 3   /* send the node's words, one per cycle */
};

typedef struct DmaGpuLinkedList {
    uint8_t active;
    uint8_t phase;
    uint8_t deliver; /* the current node's words are sent */
    uint8_t aborted; /* the walk stopped before the end marker */
    uint32_t start;
    uint32_t current;    /* address of the node being walked */
    uint32_t next;       /* its header's bits 0..23 */
    uint32_t node_words; /* its header's bits 24..31 */
    uint32_t node_done;  /* words of the node already sent */
    uint32_t wait_cycles;
    uint32_t nodes;  /* headers read */
    uint32_t budget; /* stored for the caller */
    uint32_t words;  /* headers and packet words handled */
    int32_t ot_rank; /* index of the last empty node, -1 before the first */
} DmaGpuLinkedList;

typedef struct DmaGpuLinkedListOps {
    uint32_t (*resolve_address)(void* user, uint32_t address);
    uint32_t (*read_word)(void* user, uint32_t address);
    void (*observe_header)(void* user, uint32_t address, uint32_t header);
    /* Returns nonzero when the node's words are to be delivered. */
    int (*begin_node)(void* user, uint32_t address, uint32_t words);
    void (*emit_word)(void* user, uint32_t address, uint32_t word);
    void (*complete)(void* user, int aborted);
} DmaGpuLinkedListOps;

/* Active in phase 1 at address, one cycle to the first step. */
void dma_gpu_ll_start(DmaGpuLinkedList* walker, uint32_t address, uint32_t budget);
/* One step per cycle until the cycles run out or the walk ends. */
void dma_gpu_ll_advance(DmaGpuLinkedList* walker, uint32_t cycles, const DmaGpuLinkedListOps* ops, void* user);
/* 0xFFFFFFFF when idle, else the cycles to the next step (at least 1). */
uint32_t dma_gpu_ll_cycles_to_event(const DmaGpuLinkedList* walker);
/* Zeroes the record. */
void dma_gpu_ll_cancel(DmaGpuLinkedList* walker);

#ifdef __cplusplus
}
#endif

#endif
