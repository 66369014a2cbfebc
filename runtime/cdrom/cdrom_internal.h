/* The drive's state and the routines its units share (controller, reads,
 * lid, audio streams, snapshot, faster loading, diagnostics). One drive, one
 * set of globals; only runtime/cdrom includes this. */
#ifndef TAMARIND_CDROM_INTERNAL_H
#define TAMARIND_CDROM_INTERNAL_H

#include <stdint.h>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_audio.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    CD_SECTOR_RAW = 2352,
    CD_SECTOR_USER = 2048,
    CD_SECTOR_WHOLE = 2340, /* header, sub-header, user data and error codes */
    CD_RING_SLOTS = 8,
    CD_FIFO_BYTES = 16
};

/* Status bits. */
enum {
    CD_STAT_ERROR = 0x01,
    CD_STAT_MOTOR = 0x02,
    CD_STAT_SEEK_ERROR = 0x04,
    CD_STAT_ID_ERROR = 0x08,
    CD_STAT_SHELL_OPEN = 0x10,
    CD_STAT_READING = 0x20,
    CD_STAT_SEEKING = 0x40,
    CD_STAT_PLAYING = 0x80
};

/* Mode bits. */
enum {
    CD_MODE_CDDA = 0x01,
    CD_MODE_AUTO_PAUSE = 0x02,
    CD_MODE_REPORT = 0x04,
    CD_MODE_FILTER = 0x08,
    CD_MODE_WHOLE_SECTOR = 0x20,
    CD_MODE_XA = 0x40,
    CD_MODE_DOUBLE_SPEED = 0x80
};

/* Interrupt kinds. */
enum { CD_INT_DATA_READY = 1, CD_INT_COMPLETE = 2, CD_INT_ACK = 3, CD_INT_DATA_END = 4, CD_INT_ERROR = 5 };

/* Times in cycles. */
enum {
    CD_FIRST_SECTOR_DOUBLE = 451584,
    CD_FIRST_SECTOR_SINGLE = 903168,
    CD_SECTOR_DOUBLE = 225792,
    CD_SECTOR_SINGLE = 451584,
    CD_FRAME_CYCLES = 564480,
    CD_MIN_DELAY = 500,
    CD_ROUTE_FALLBACK_DELAY = 17640,
    CD_SEEK_FAR = 1806336,
    CD_SEEK_NEAR = 2048,
    CD_MOTOR_DELAY = 30000,
    CD_IRQ_PRESENT_DELAY = 5000,
    CD_HELD_IRQ_DELAY = 500,
    CD_LID_OPEN_CYCLES = 67737600,
    CD_INIT_DELAY = 131072,
    CD_GETID_DELAY = 33868,
    CD_READTOC_DELAY = 30000000
};

typedef struct CdromSlot {
    uint8_t data[CD_SECTOR_WHOLE];
    int32_t size; /* 0 = empty */
    int32_t consumed;
} CdromSlot;

typedef struct CdromDataFifo {
    uint8_t data[CD_SECTOR_WHOLE];
    int32_t size;
    int32_t pos;
} CdromDataFifo;

typedef struct CdromPending {
    uint8_t cmd;
    int32_t active;
    int32_t phase;
    uint64_t due;
} CdromPending;

typedef struct CdromQueued {
    uint8_t cmd;
    uint8_t params[CD_FIFO_BYTES];
    int32_t param_count;
    int32_t queued;
} CdromQueued;

typedef struct CdromLid {
    uint64_t close_cycle; /* 0 none */
    uint8_t open;
    uint8_t shell_open_latch;
} CdromLid;

typedef struct CdromWarmRoute {
    int32_t arm_lba;
    int32_t lbas[64];
    int32_t count;
    int32_t rate;
} CdromWarmRoute;

typedef struct CdromDrive {
    /* Registers and FIFOs. */
    uint8_t index_reg, stat_reg, request_reg, irq_enable, irq_flag;
    uint8_t param_fifo[CD_FIFO_BYTES];
    int32_t param_count;
    uint8_t response_fifo[CD_FIFO_BYTES];
    int32_t response_count, response_read;
    uint8_t mode_reg, filter_file, filter_channel, cd_muted;
    uint8_t seek_min, seek_sec, seek_sect;
    int32_t s_setloc_lba, setloc_pending, setloc_seek_far;
    uint64_t s_stream_generation;
    CdromPending pending;
    CdromQueued queued_cmd;
    uint64_t queued_release_due;
    uint64_t cdrom_irq_present_due;
    int32_t cdrom_irq_generation, cdrom_intc_request_latched, cdrom_intc_latched_generation;
    int32_t masked_traced_generation; /* the 'f' trace is written once per interrupt */
    uint8_t cd_pending_vol[4], cd_decode_vol[4];

    /* Read state. */
    int32_t reading;
    uint8_t read_cmd;
    int32_t read_min, read_sec, read_sect;
    int32_t read_delay;
    uint64_t next_sector_due; /* 0 when not reading */
    int32_t s_accel_block_accum;

    /* Sector ring, data FIFO, held data-ready interrupt. */
    CdromSlot s_sector_ring[CD_RING_SLOTS];
    int32_t s_ring_write, s_ring_read;
    CdromDataFifo s_data_fifo;
    uint8_t pending_dataready, pending_dataready_stat;
    int32_t pending_dataready_slot;
    uint64_t pending_present_due;

    /* Last-sector record. */
    uint8_t last_sector_buffer[CD_SECTOR_WHOLE];
    int32_t last_sector_lba, last_sector_size;
    uint32_t last_sector_frame;
    uint8_t last_sector_mode, last_sector_have_raw, last_sector_raw_mode;
    uint8_t last_sector_xa_file, last_sector_xa_channel, last_sector_xa_submode, last_sector_xa_coding;
    uint8_t last_sector_header_stale;

    /* Lid. */
    CdromLid s_lid;
    uint32_t s_lid_irq_pending;
} CdromDrive;

extern CdromDrive g_cd;
extern void* g_cd_image; /* mounted image (disc_image.h handle), null when none */
extern int32_t g_disc_speed_divisor, g_game_divisor, g_instant_max_per_frame;

/* Warm routes and the post-load boost (kept apart from the controller: a
 * controller reset removes the routes, a snapshot does not carry them). */
typedef struct CdromWarmState {
    CdromWarmRoute s_warm_routes[16];
    int32_t s_warm_routes_count;
    int32_t s_warm_route_configured, s_warm_route_enabled;
    int32_t s_warm_route_armed, s_warm_route_armed_lba;
    int32_t s_warm_route_active, s_warm_route_active_index;
    int32_t s_warm_route_next, s_warm_route_last_lba;
    uint64_t s_warm_route_matches, s_warm_route_mismatches, s_warm_route_sectors;
    uint64_t s_warm_route_consumer_waits, s_warm_route_consumer_wait_cycles;
    int32_t s_savestate_cd_boost_vblanks;
} CdromWarmState;

extern CdromWarmState g_cd_warm;

/* ---- Shared helpers (cdrom.c) ---------------------------------------------- */

/* A change can bring the drive's next event closer (a command, a fed
 * sector, a cut delay, the lid): host-side entries first bring the devices
 * up to now, and afterwards every change has the scheduler's deadline
 * recomputed, so the event is not seen up to one deadline cap late. Both do
 * nothing inside the device service, which recomputes anyway. */
void cd_host_enter(void);
void cd_reschedule(void);

uint64_t cd_now(void);
/* Cycles until t: 0 when reached, else at most 0x7FFFFFFF. */
uint32_t cd_until(uint64_t t);
uint8_t cd_bcd(int32_t v);
/* Plain minutes, seconds, sectors to LBA (absolute sector - 150). */
int32_t cd_msf_to_lba(int32_t m, int32_t s, int32_t f);
/* Absolute position (minutes * 4500 + seconds * 75 + sectors) of the read
 * head; LBA + 150. */
int32_t cd_read_position(void);
void cd_set_read_position_lba(int32_t lba);

/* Responses and interrupts. */
void cd_response_clear(void);
void cd_response_push(uint8_t b);
void cd_set_irq(uint8_t kind);
void cd_respond1(uint8_t stat, uint8_t kind);
void cd_respond2(uint8_t a, uint8_t b, uint8_t kind);
void present_cdrom_irq(void);
void exec_command(uint8_t command);
void process_pending(void);

/* Stopping things. */
void cd_stop_reading(void);
void cd_stop_audio(void);
void cd_xa_forget(void);
void cd_xa_reset(void);
void cd_ring_clear(void);

/* ---- Reads (cdrom_read.c) ---------------------------------------------------- */

int cd_dma_active(void);
int cd_fifo_consumed(void);
void cd_slot_transfer(int32_t slot);
int32_t cd_scaled_sector_delay(int32_t base);
int32_t cd_scaled_action_delay(int32_t value);
void cd_start_read(uint8_t command);
int read_sector_at_with_raw(int32_t m, int32_t s, int32_t f, const uint8_t* raw);
void deliver_read_sector_with_raw(const uint8_t* raw);
void cd_advance_position(void);
/* The last-sector record takes a sector read at lba (frame, header, raw). */
void cd_note_last_sector(int32_t lba, const CdromSectorHeader* h, int have_raw);
/* The image's sector log: a sector that cannot be read is named once. */
void cd_read_log_reset(void);
void cd_image_mounted(const char* path);

/* ---- Lid (cdrom_lid.c) -------------------------------------------------------- */

void cd_lid_reset(void);
void cd_roster_reset(void);
void cd_deliver_lid_irq(void);
/* The image cdrom_init mounted (null: none), for the host log. */
void cd_note_init_mount(const char* path);

/* ---- Audio streams (cdrom_audio.c) ------------------------------------------------ */

/* The streams' state (XA stream, CD-DA play, their end flags): the audio
 * unit keeps it, the drive reads and sets it and stores it in its block. */
#define g_cda (*cdrom_audio_state())
/* The port through which the streams read the drive and answer. */
void cd_audio_port_install(void);

/* ---- Faster loading (cdrom_fastload.c) ------------------------------------------ */

void cd_warm_reset(void);
void cd_warm_route_match(int32_t target);
void cd_warm_route_end(void);
int cd_warm_route_wait(void);
int32_t cd_warm_route_sector_delay(void);
void cd_warm_route_count_sector(void);
int32_t cd_warm_route_rate(void);

/* ---- Diagnostics (cdrom_diag.c) ------------------------------------------------ */

void trace_cdrom(uint8_t kind, uint32_t argument, uint32_t value, uint8_t detail);
void cd_event(int kind, uint32_t value);
void cd_event_aux(int kind, uint32_t detail, uint32_t value);
void cd_history_command(uint8_t kind, uint8_t command, const uint8_t* params, int32_t count);
void cd_history_sector(int32_t lba, int32_t length, int stored, int played, const uint8_t* bytes);
void cd_diag_reset_rings(void);
void cd_diag_reset_all(void);
void cd_bisect_line(const char* word, uint8_t command, const uint8_t* params, int32_t count);
void cd_bisect_read_start(int32_t first_delay);
int cd_dma_trace_on(void);
int cd_post_load_probe_on(void);
uint32_t cd_frame(void);
void cd_set_disc_scope(int disc);

/* Timing records: a record per due sector. */
uint64_t cd_timing_open(uint64_t scheduled);
void cd_timing_flag(uint64_t seq, uint8_t bits);
uint64_t cd_timing_current(void); /* the newest record */
/* The record whose INT1 is held, and the one the next INT1 belongs to. */
void cd_timing_note_held(uint64_t seq);
uint64_t cd_timing_held(void);
void cd_timing_arm_target(uint64_t seq);
void cd_timing_note_armed(void);
void cd_timing_note_raised(void);
void cd_stream_started(void);
void cd_stream_ended(void);
void cd_stream_delivered(void);
void cd_burst_note_sector(void);
/* The newest read burst ended at most `frames` frames ago. */
int cd_burst_within(uint32_t frames);
void cd_probe_delay(int kind, int32_t cycles);
enum { CD_PROBE_READ_START, CD_PROBE_PAUSE, CD_PROBE_SEEK, CD_PROBE_MOTOR, CD_PROBE_STOP };

extern uint64_t s_dataready_fires, s_int1_pended, s_int1_lost, s_ring_starved, s_ring_dropped;
extern uint64_t s_accel_consumer_waits, s_accel_consumer_wait_cycles;

#ifdef __cplusplus
}
#endif

#endif
