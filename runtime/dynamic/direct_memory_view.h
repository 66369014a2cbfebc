/* The host view handed to compiled overlay shards: pointers to the live
 * memory, bus-mode and validity state they read and update directly. */
#ifndef TAMARIND_DYNAMIC_DIRECT_MEMORY_VIEW_H
#define TAMARIND_DYNAMIC_DIRECT_MEMORY_VIEW_H

#include <stdint.h>

#include "psx_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 216 bytes; the layout is fixed. */
typedef struct PsxDirectMemoryHostView {
    uint32_t size;    /* 216 */
    uint32_t version; /* 1 */
    uint64_t reserved;
    uint8_t** ram;
    uint8_t** scratchpad;
    uint32_t* ram_mask;
    uint32_t* text_write_lo;
    uint32_t* text_write_hi;
    uint32_t** sr_ptr;
    uint32_t* parity_trace_armed;
    uint32_t* card_data_write_armed;
    uint32_t* host_store_depth;
    uint32_t* dma_exec_depth;
    uint32_t* render_pass_active;
    uint32_t* ls_mode;
    uint32_t* ls_replay_active;
    uint32_t* ds_recording;
    uint32_t* ram_read_watch_active;
    uint64_t* guest_store_count;
    uint32_t* track_last_store;
    uint32_t* guest_last_store_addr;
    uint32_t* guest_last_store_val;
    PsxDirectMemoryStats* direct_memory_stats;
    uint32_t* overlay_watch_bitmap;
    uint32_t* dirty_ram_exec_page_bitmap;
    void (**overlay_flush_pending_cycles)(void);
    PsxMemoryWidthStats* memory_width_stats;
    void (*trace_write_check)(uint32_t address, uint32_t old_value, uint32_t new_value, int width);
} PsxDirectMemoryHostView;

const PsxDirectMemoryHostView* psx_direct_memory_host_view(void);

#ifdef __cplusplus
}
#endif

#endif
