/* The DMA controller as the bus, the scheduler and the rest of the machine
 * see it, and the stamp of the transfer in progress that the bus and the
 * memory helpers read. Registers at 0x1F801080..0x1F8010FF: MADR, BCR, CHCR
 * of channels 0..6 (16 bytes apart), DPCR at 0x1F8010F0, DICR at
 * 0x1F8010F4. Channels: 0 MDEC in, 1 MDEC out, 2 GPU, 3 CD-ROM, 4 SPU, 5 none,
 * 6 ordering-table clear. */
#ifndef TAMARIND_DMA_H
#define TAMARIND_DMA_H

#include <stdint.h>

#include "psx_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int32_t g_dma_cur_ch;       /* channel moving words, -1 when none */
extern uint32_t g_dma_cur_madr;
extern uint32_t g_dma_cur_bcr;
extern uint32_t g_dma_initiator_pc; /* guest PC of the store that started it */
/* g_dma_exec_depth (psx_memory.h) is raised while the controller moves words. */

void dma_init(void);
/* Tests: dma_init plus what a run never resets (statistics, the GPU hold
 * ring, the CD-ROM load log). */
void dma_reset_for_test(void);
uint32_t dma_read(uint32_t address);
void dma_write(uint32_t address, uint32_t value);
/* Partial write for byte and halfword stores: bits of value where mask is 1. */
void dma_write_masked(uint32_t address, uint32_t value, uint32_t mask);
void dma_advance(uint32_t cycles);
uint32_t dma_cycles_to_internal_event(void);
/* Both 0xFFFFFFFF when bit 3 of mask is clear. */
uint32_t dma_cycles_to_irq(uint32_t mask);
uint32_t dma_cycles_to_deliverable_irq(uint32_t mask);
uint32_t dma_get_dicr(void); /* as the guest reads it, bit 31 computed */
uint32_t dma_get_dpcr(void);
/* A CD-ROM transfer to RAM is armed, started and enabled. */
int dma_cdrom_transfer_active(void);
/* The paced GPU linked-list walker is running. */
int dma_gpu_linked_list_active(void);

/* The device ports the controller moves words through: the machine's own
 * devices unless another set is installed (tests install doubles); null
 * restores the machine's own. */
struct CdromDebugSnapshot;

typedef struct DmaDevicePorts {
    void (*gpu_write_gp0)(uint32_t word);
    void (*gpu_set_gp0_source)(uint32_t address);
    uint32_t (*gpu_read_gpuread)(void);
    void (*gpu_submit_gp0_node)(uint32_t address, uint32_t words, const uint32_t* values);
    void (*gpu_set_gp0_linked_list_node)(uint32_t address, uint32_t words);
    void (*gpu_timeline_note)(int kind, uint32_t a, uint32_t b);
    int (*mdec_dma_write_ready)(void);
    void (*mdec_dma_write_word)(uint32_t word);
    uint32_t (*mdec_dma_write_words)(const uint32_t* words, uint32_t count);
    int (*mdec_dma_read_ready)(void);
    uint32_t (*mdec_dma_read_word)(void);
    void (*mdec_debug_dma_in_start)(uint32_t address);
    void (*mdec_debug_dma_in_end)(uint32_t address, uint32_t words);
    void (*mdec_debug_dma_out_start)(uint32_t address);
    void (*mdec_debug_dma_out_end)(uint32_t address, uint32_t words);
    int (*cdrom_dma_ready)(void);
    uint32_t (*cdrom_dma_read)(void);
    int (*cdrom_dma_sector_word_count)(void);
    int (*cdrom_get_setloc_lba)(void);
    void (*spu_dma_write)(uint32_t word);
    uint32_t (*spu_dma_read)(void);
    void (*audio_trace_event)(int kind, uint32_t a, uint32_t b);
    /* The drive's debug record, for the CD-ROM transfer history (null: the
     * history leaves the sector fields unknown). */
    void (*cdrom_debug_snapshot)(struct CdromDebugSnapshot* out);
} DmaDevicePorts;

void dma_set_device_ports(const DmaDevicePorts* ports);
const DmaDevicePorts* dma_machine_device_ports(void);

/* What DMA tells the layers above about loads into guest RAM (physical
 * addresses), through what they install:
 * - the code marker, installed by guest execution (psx_execution_install):
 *   the loaded words may hold code that no longer runs from the static
 *   translation;
 * - the load observer, installed by overlay capture: before a CD-ROM or
 *   host load overwrites the bytes, and after it wrote them (data: the host
 *   copy in RAM).
 * Without them loads tell nothing. A DMA reset takes them away. */
void dma_set_code_marker(void (*mark_executable)(uint32_t address, uint32_t length));
typedef struct DmaLoadObserver {
    void (*before)(uint32_t address, uint32_t length);
    void (*loaded)(uint32_t address, uint32_t length, const uint8_t* data);
} DmaLoadObserver;
void dma_set_load_observer(const DmaLoadObserver* observer);

/* ---- GPU linked lists ------------------------------------------------------ */

/* Sets (size > 0) or clears (size 0) host draw range slot 0 or 1: a stretch
 * of the mod GPU-DMA arena that host code fills with packets; list nodes in
 * it are read from the host view and cost no guest time. 1 on success. */
int psx_mod_set_host_gpu_draw_range(uint32_t slot, uint32_t address, uint32_t size);
void dma_debug_host_draw(uint64_t* nodes, uint64_t* words);

/* ---- Streamed transfers ---------------------------------------------------- */

/* Stores length bytes from host memory into guest RAM as channel 3 would,
 * without touching channel 3. 1 when stored, 0 when refused (misaligned,
 * outside RAM, too long, null data). */
int dma_host_cdrom_write(uint32_t address, const void* data, uint32_t length, int32_t lba);
uint32_t cd_dma_log_get_total(void);
/* Writes only lba = -1 when entry n is no longer (or not yet) in the log. */
void cd_dma_log_get_entry(uint32_t n, int32_t* lba, uint32_t* addr, uint32_t* len);

/* ---- Snapshot -------------------------------------------------------------- */

#define DMA_SNAPSHOT_BYTES 253u

uint32_t dma_snapshot_bytes(void);
/* Writes the block; a null buffer only counts. */
void dma_snapshot_write(uint8_t* buffer);
/* 1 when the block has the right size and holds a state the controller can
 * be in; nothing changes either way. */
int dma_snapshot_validate(const uint8_t* buffer, uint32_t size);
/* 1 when restored; 0 (nothing changed) for a wrong size, a null buffer or a
 * damaged block. */
int dma_snapshot_read(const uint8_t* buffer, uint32_t size);

/* ---- Diagnostics ----------------------------------------------------------- */

typedef struct DmaDebugChannel {
    uint32_t madr, bcr, chcr, active, remaining_words, cycles_accum;
} DmaDebugChannel;

typedef struct DmaDebugState {
    uint32_t dpcr, dicr;
    DmaDebugChannel ch[7];
} DmaDebugState;

enum { DMA_TRACE_START = 83, DMA_TRACE_COMPLETE = 67, DMA_TRACE_WRITE = 87 };
#define DMA_TRACE_SIZE 16384u

typedef struct DmaTraceRecord {
    uint64_t seq;
    uint32_t frame;
    uint32_t kind;
    int32_t ch;
    uint32_t words;
    uint32_t reg_addr, reg_value, reg_mask;
    uint32_t madr, bcr, chcr;
    uint32_t dpcr;
    uint32_t dicr_before, dicr_after;
    uint32_t i_stat_before, i_stat_after;
    uint32_t func;
    uint32_t pc;
} DmaTraceRecord;

#define DMA_CDROM_HISTORY_SIZE 8192u

typedef struct DmaCdromHistoryEntry {
    uint64_t seq;
    uint32_t frame_start, frame_end;
    uint32_t start_addr, final_addr;
    uint32_t requested_words, moved_words;
    uint32_t bcr, chcr, dpcr;
    uint32_t dicr_start, dicr_end;
    uint32_t i_stat_start, i_stat_end;
    uint32_t func, pc;
    int32_t lba;
    int32_t sector_size;
    int32_t sector_read_pos_start, sector_read_pos_end;
    uint8_t mode;
    uint8_t sector_available_start, sector_available_end;
    uint8_t completed;
    uint8_t first_count, last_count;
    uint32_t first_words[16];
    uint32_t last_words[16];
} DmaCdromHistoryEntry;

typedef struct DmaGpuOtCancel {
    uint32_t pc, chcr, nodes, words, cycles, polls;
} DmaGpuOtCancel;

typedef struct DmaGpuOtStats {
    uint64_t starts, starts_dropped, completes, cancels;
    uint32_t nodes_last, nodes_max, words_last, words_max;
    uint64_t cycles_last, cycles_max;
    uint8_t active;
    uint64_t reads_total, reads_in_walk;
    uint32_t initiator_pc;
    uint32_t cancel_ring_count;
    DmaGpuOtCancel cancel_ring[8];
} DmaGpuOtStats;

typedef struct DmaGpuNativeStats {
    uint64_t native_lists, native_nodes, native_words, native_direct_words, native_observed_words,
        native_service_requests, native_fallbacks;
} DmaGpuNativeStats;

typedef struct DmaGpuHoldStats {
    uint64_t count, held_cycles, host_us, words, steps, exc_count, exc_held_cycles, exc_host_us;
} DmaGpuHoldStats;

#define DMA_HOLD_RING_SIZE 4096u

typedef struct DmaGpuHoldRecord {
    uint64_t seq;
    uint64_t cycle;
    uint32_t held_cycles, words, steps, host_us, frame, kick_pc, madr;
    uint8_t in_exc, still_active;
} DmaGpuHoldRecord;

void dma_debug_get_state(DmaDebugState* out);
uint64_t dma_debug_get_trace(const DmaTraceRecord** out);
void dma_debug_clear_trace(void);
uint64_t dma_debug_get_cdrom_history(const DmaCdromHistoryEntry** out);
void dma_debug_clear_cdrom_history(void);
void dma_debug_get_gpu_ot_stats(DmaGpuOtStats* out);
void dma_debug_get_gpu_native(DmaGpuNativeStats* out);
void dma_debug_get_gpu_hold(DmaGpuHoldStats* out, const DmaGpuHoldRecord** ring);

#ifdef __cplusplus
}
#endif

#endif
