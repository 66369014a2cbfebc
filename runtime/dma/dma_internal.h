/* State and helpers shared by the DMA controller's files: registers and
 * completion (dma.c), GPU linked lists (dma_gpu_list.c), streamed transfers
 * (dma_stream.c) and the snapshot and diagnostics (dma_diag.c). */
#ifndef TAMARIND_DMA_INTERNAL_H
#define TAMARIND_DMA_INTERNAL_H

#include <stdint.h>

#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_ll_walker.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CHCR_FROM_RAM (1u << 0)
#define CHCR_STEP_BACK (1u << 1)
#define CHCR_BUSY (1u << 24)
#define CHCR_TRIGGER (1u << 28)
#define DICR_FORCE (1u << 15)
#define DICR_MASTER_ENABLE (1u << 23)
#define DICR_FLAGS 0x7F000000u
#define DICR_WRITABLE 0x00FF807Fu
#define DMA_LIST_NODE_LIMIT 0x40000u
/* Packet words a native submission gathers before it takes the list for an
 * endless one too (0x40000 nodes of 255 words would need a quarter of a
 * gigabyte; a real frame sends a few hundred thousand). */
#define DMA_LIST_WORD_LIMIT 0x400000u

enum { DMA_MDEC_IN = 0, DMA_MDEC_OUT = 1, DMA_GPU = 2, DMA_CDROM = 3, DMA_SPU = 4, DMA_CH5 = 5, DMA_OTC = 6 };

typedef struct DmaChannelRegs {
    uint32_t madr, bcr, chcr;
} DmaChannelRegs;

typedef struct DmaDelayedComplete {
    uint8_t pending;
    uint32_t words;
    uint32_t cycles_left;
} DmaDelayedComplete;

typedef struct DmaStream {
    uint8_t active;
    uint8_t armed;
    uint32_t requested_words;
    uint32_t remaining_words;
    uint32_t cycles_accum;
    uint32_t start_addr;
} DmaStream;

extern const DmaDevicePorts* dma_dev; /* the ports in use */
extern DmaChannelRegs dma_channels[7];
extern uint32_t dma_dpcr;
extern uint32_t dma_dicr;
extern DmaDelayedComplete dma_delayed[7];
extern DmaStream dma_mdec_async[2];
extern DmaStream dma_cdrom_async;
extern DmaGpuLinkedList gpu_linked_list;
extern uint32_t s_dma_ch_initiator_pc[7];
extern DmaGpuOtStats gpu_ot_stats;
extern uint64_t gpu_ot_start_cycle;
extern uint32_t gpu_ot_polls_this_walk;
extern DmaGpuNativeStats s_native_stats;

static inline int dma_channel_enabled(uint32_t n) { return (dma_dpcr >> (4u * n + 3u)) & 1u; }
static inline uint32_t dma_sync_mode(uint32_t chcr) { return (chcr >> 9) & 3u; }
/* Word-aligned physical RAM offset where a transfer starts. */
uint32_t dma_ram_start(uint32_t madr);
/* The next word's RAM offset. */
uint32_t dma_ram_step(uint32_t a, uint32_t chcr);

void dma_complete_transfer(uint32_t n);
/* Completion delayed by cycles (at once during a render pass). */
void dma_delay_completion(uint32_t n, uint32_t words, uint32_t cycles);

/* GPU linked lists. */
void dma_gpu_list_start(void);
void dma_gpu_list_advance(uint32_t cycles);
void dma_gpu_list_cancel(void);
void dma_gpu_list_init(void);
void dma_gpu_list_reset_for_test(void); /* the statistics too */
void dma_gpu_list_note_chcr_read(void);

/* Streamed transfers. */
void dma_stream_arm(uint32_t n, uint32_t length);
void dma_stream_cancel(uint32_t n);
void dma_mdec_step(uint32_t n, uint32_t cycles);
void dma_cdrom_step(uint32_t cycles);
void dma_stream_init(void);
void dma_stream_reset_for_test(void); /* the CD-ROM load log too */
uint32_t dma_mdec_cycles_to_event(uint32_t n);

/* Diagnostics. */
void dma_trace(uint32_t kind, int32_t ch, uint32_t words, uint32_t reg_value, uint32_t reg_mask,
               uint32_t dicr_before, uint32_t i_stat_before);
void dma_diag_init(void);
void dma_diag_reset_for_test(void); /* the hold totals and ring too */
void dma_cdrom_history_open(uint32_t requested_words);
void dma_cdrom_history_word(uint32_t word);
void dma_cdrom_history_close(int completed, uint32_t final_addr);
void dma_record_gpu_hold(uint64_t start_cycle, uint64_t start_counter, uint32_t start_words, uint32_t steps);
uint64_t dma_host_counter_ns(void);

#ifdef __cplusplus
}
#endif

#endif
