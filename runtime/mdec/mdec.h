/* The movie decoder as the bus, the DMA controller, the machine-state image
 * and the debug server see it. */
#ifndef TAMARIND_MDEC_H
#define TAMARIND_MDEC_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Clears the decoder; run once while the machine is built. */
void mdec_init(void);

uint32_t mdec_read(uint32_t address);             /* 0x1F801820 data, 0x1F801824 status */
void mdec_write(uint32_t address, uint32_t value); /* 0x1F801820 command/param, 0x1F801824 control */

/* Decode commands executed since start (never reset). */
uint32_t mdec_get_decode_count(void);
/* True while the last colour decode lies at most n hundredths of a second
 * (plus half of one) of guest time back: a movie is playing. */
bool mdec_recently_active(uint32_t n);
/* Guest cycles since the last colour decode; -1 when there was none. */
int64_t mdec_color_age_cycles(void);

/* DMA channel 0 (into the decoder) and channel 1 (out of it). The channels
 * poll the ready calls and never block. */
int mdec_dma_write_ready(void);
void mdec_dma_write_word(uint32_t word);
uint32_t mdec_dma_write_words(const uint32_t* words, uint32_t count); /* returns words taken */
int mdec_dma_read_ready(void);
uint32_t mdec_dma_read_word(void);
uint32_t mdec_dma_read_words(uint32_t* dst, uint32_t count); /* returns words stored */
void mdec_debug_dma_in_start(uint32_t address);
void mdec_debug_dma_in_end(uint32_t address, uint32_t words);
void mdec_debug_dma_out_start(uint32_t address);
void mdec_debug_dma_out_end(uint32_t address, uint32_t words);

/* Diagnostics for the debug server. */
typedef struct MdecDebugState {
    uint32_t command;
    uint32_t expected_halfwords;
    uint32_t input_count;
    uint32_t output_size;
    uint32_t output_pos;
    uint32_t output_depth;
    uint32_t output_signed;
    uint32_t output_bit15;
    uint32_t busy;
    uint32_t input_full;
    uint32_t enable_dma_in;
    uint32_t enable_dma_out;
    uint32_t last_status;
    uint32_t decode_macroblocks;
    uint32_t decode_blocks;
    uint32_t decode_stop_reason;
    uint32_t decode_input_pos;
    uint32_t decode_input_end;
    uint32_t dma_in_words;
    uint32_t dma_out_words;
    uint32_t dma_read_underflows;
} MdecDebugState;

/* Event kinds of the trace ring, as the debug server names them. */
enum {
    MDEC_EV_RESET = 1,
    MDEC_EV_CTRL_WRITE = 2,
    MDEC_EV_CMD_BEGIN = 3,
    MDEC_EV_CMD_DONE = 4,
    MDEC_EV_DECODE_DONE = 5,
    MDEC_EV_DMA_IN_START = 6,
    MDEC_EV_DMA_IN_END = 7,
    MDEC_EV_DMA_OUT_START = 8,
    MDEC_EV_DMA_OUT_END = 9,
    MDEC_EV_OUTPUT_DRAINED = 10,
    MDEC_EV_READ_UNDERFLOW = 11
};

typedef struct MdecTraceEntry {
    uint64_t seq;
    uint32_t frame;
    uint32_t kind;
    uint32_t value;
    uint32_t command;
    uint32_t input_count;
    uint32_t expected_halfwords;
    uint32_t output_size;
    uint32_t output_pos;
    uint32_t macroblocks;
    uint32_t blocks;
    uint32_t stop_reason;
    uint32_t underruns;
} MdecTraceEntry;

#define MDEC_TRACE_ENTRIES 4096u

MdecDebugState* mdec_debug_get_state(MdecDebugState* out); /* null in, null out */
uint64_t mdec_debug_get_event_total(void);
uint32_t mdec_debug_copy_events(uint64_t from, uint64_t to, MdecTraceEntry* items, uint32_t count);
void mdec_debug_clear(void);
/* Printed name of an event kind ("unknown" for others). */
const char* mdec_event_kind_name(uint32_t kind);

/* Snapshot block for the machine-state image and the netplay digests. A block
 * is checked whole before any of it is applied; a refused block changes
 * nothing. */
#define MDEC_SNAPSHOT_HEADER_BYTES 340u
uint64_t mdec_snapshot_bytes(void); /* 0 when the block would not fit in 32 bits */
void mdec_snapshot_write(void* dst);
int mdec_snapshot_validate(const void* src, uint64_t length); /* 1 good, 0 refused */
int mdec_snapshot_read(const void* src, uint64_t length);     /* 1 applied, 0 refused */

#ifdef __cplusplus
}
#endif

#endif
