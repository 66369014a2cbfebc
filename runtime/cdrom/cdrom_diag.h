/* What the drive records of itself, for the debug server and timing
 * problems: a trace of every register access and event, command and sector
 * histories, a timing record per due sector, read bursts and counters. All
 * passive: nothing here changes the drive's behaviour. Rings are fixed-size
 * and indexed by sequence number modulo their size. */
#ifndef TAMARIND_CDROM_DIAG_H
#define TAMARIND_CDROM_DIAG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CDROM_TRACE_SIZE 65536u
#define CDROM_COMMAND_HISTORY_SIZE 8192u
#define CDROM_SECTOR_HISTORY_SIZE 8192u
#define CDROM_TIMING_SIZE 4096u
#define CDROM_BURSTS 128u

/* Interrupt-overwrite counters: a raised interrupt replaced by another before
 * the guest acknowledged it. No path of the drive counts these today, so
 * they read 0; the debug server reports them. */
extern uint32_t g_cd_overwrite_count;
extern uint8_t g_cd_overwrite_first_prev, g_cd_overwrite_first_new;
extern uint32_t g_cd_overwrite_first_frame;
extern uint8_t g_cd_overwrite_last_prev, g_cd_overwrite_last_new;
extern uint32_t g_cd_overwrite_last_frame;

typedef struct CdromTraceEntry {
    uint64_t seq;
    uint32_t argument, value;
    uint32_t func_addr, last_store_pc;
    uint32_t frame, i_stat;
    uint8_t kind, detail;
    uint8_t index_reg, stat_reg, irq_enable, irq_flag;
    uint8_t param_count, response_read, response_count, fifo_unread;
    uint8_t request_reg, mode_reg, pending_cmd, pending_active, reading, read_cmd;
    uint32_t fifo_pos, fifo_size;
    uint32_t pending_cycles; /* until the second response; 0 none or reached */
    int32_t read_delay;
} CdromTraceEntry;

typedef struct CdromCommandEntry {
    uint64_t seq, cycle;
    uint32_t frame, func_addr, last_store_pc, i_stat;
    uint8_t kind; /* 'C' executed, 'Q' queued */
    uint8_t command, param_count;
    uint8_t params[16];
    uint8_t stat, request, irq_enable, irq_flag, mode;
    uint8_t setloc_min, setloc_sec, setloc_sect, read_min, read_sec, read_sect, read_cmd;
    uint8_t reading, pending_cmd, pending_active, queued_cmd, queued;
    uint8_t response_count;
    uint8_t response[16];
} CdromCommandEntry;

typedef struct CdromSectorEntry {
    uint64_t seq;
    int32_t lba, length;
    uint32_t frame;
    uint8_t mode_reg, have_raw, raw_mode, file, channel, submode, coding;
    uint8_t stored, played, not_stored;
    uint16_t bytes_copied;
    uint8_t bytes[128];
} CdromSectorEntry;

enum {
    CDROM_TIMING_DATA = 0x01,
    CDROM_TIMING_DMA_REFILL = 0x02,
    CDROM_TIMING_HELD = 0x04,
    CDROM_TIMING_LOST = 0x08,
    CDROM_TIMING_ARMED = 0x10,
    CDROM_TIMING_RAISED = 0x20
};

typedef struct CdromTimingRecord {
    uint64_t seq;
    uint64_t scheduled, actual, armed, raised;
    uint32_t frame;
    int32_t lba;
    uint8_t flags;
} CdromTimingRecord;

typedef struct CdromBurst {
    uint32_t first_frame, last_frame;
    uint64_t start_tick, last_tick; /* host milliseconds */
    uint32_t sectors, rate, divisor;
} CdromBurst;

typedef struct CdromDebugSnapshot {
    uint64_t trace_seq;
    uint8_t index_reg, stat_reg, request_reg, irq_enable, irq_flag, mode_reg;
    uint8_t setloc_min, setloc_sec, setloc_sect, pending_cmd, queued_cmd, queued;
    int32_t queued_param_count, has_disc;
    int32_t param_count, response_read, response_count;
    int32_t fifo_pos, fifo_unread, fifo_size, reading;
    int32_t read_min, read_sec, read_sect;
    uint8_t read_cmd, filter_file, filter_channel, muted;
    int32_t read_delay;
    int32_t present_cycles, pending_active, pending_cycles, pending_phase, speed_divisor;
    uint32_t i_stat;
    int32_t last_lba, last_size;
    uint32_t last_frame;
    uint8_t last_mode, last_have_raw;
    uint64_t read_hold_waits, read_hold_cycles; /* left 0 */
    uint64_t int1_pended, int1_lost, ring_starved, ring_dropped, accel_waits, accel_wait_cycles;
    uint8_t dataready_held;
} CdromDebugSnapshot;

typedef struct CdromLastSectorSummary {
    int32_t fifo_unread, fifo_pos, fifo_size, last_lba, last_size;
    uint32_t last_frame;
    uint8_t last_mode, have_raw;
} CdromLastSectorSummary;

uint64_t cdrom_debug_get_trace(const CdromTraceEntry** out);
void cdrom_debug_clear_trace(void);
uint64_t cdrom_debug_get_command_history(const CdromCommandEntry** out);
void cdrom_debug_clear_command_history(void);
uint64_t cdrom_debug_get_sector_history(const CdromSectorEntry** out);
void cdrom_debug_clear_sector_history(void);
void cdrom_debug_snapshot(CdromDebugSnapshot* out);
int cdrom_debug_copy_last_sector(int32_t offset, int32_t length, uint8_t* dst, CdromLastSectorSummary* summary);
uint64_t cdrom_timing_total(void);
int cdrom_timing_record(uint64_t n, CdromTimingRecord* out);
void cdrom_timing_reset(void);
void cdrom_timing_stats_json(char* buffer, int size);
int cdrom_get_bursts(CdromBurst* out, int n);
uint64_t cdrom_get_burst_total(void);
void cdrom_silent_read_stats(uint64_t* starts, uint32_t* silent, uint32_t* longest);
uint64_t cdrom_get_dataready_fires(void);
void cdrom_warm_route_stats_json(char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
