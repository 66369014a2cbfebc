/* The CD-ROM drive: the controller behind the four byte ports
 * 0x1F801800..0x1F801803 (the bus reaches them through the machine wiring),
 * its timing (the scheduler steps it), the data path to DMA channel 3, the
 * lid and the multi-disc roster, its snapshot block and the means of loading
 * faster. Guest time is psx_cycle_count, 33,868,800 cycles per second. Every
 * function runs on the emulation thread. Diagnostics: cdrom_diag.h. */
#ifndef TAMARIND_CDROM_H
#define TAMARIND_CDROM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Controller --------------------------------------------------------- */

/* Resets the controller; with a path, first unmounts the image and mounts
 * that one (a failed open leaves the drive empty). */
void cdrom_init(const char* path);
/* Tests and a new session: cdrom_init(0) plus what a controller reset keeps
 * (mounted image, roster, speed settings, volumes, warm routes, diagnostics
 * counters and host hooks), all back to their start. */
void cdrom_reset_all(void);
uint8_t cdrom_read(uint32_t port);
void cdrom_write(uint32_t port, uint32_t value); /* low byte counts */
/* An image is mounted and the lid is closed. */
int cdrom_has_disc(void);

/* ---- Timing ---------------------------------------------------------------- */

/* Steps the controller by n cycles; the scheduler has already moved
 * psx_cycle_count forward by n. May raise interrupt line 2. */
void cdrom_advance(uint32_t n);
/* Cycles until the controller next needs service (at most 0x7FFFFFFF);
 * 0xFFFFFFFF when bit 2 of mask is clear or nothing is scheduled. */
uint32_t cdrom_cycles_to_irq(uint32_t mask);
/* A wider next-event answer (CD audio and lid too) and a one-millisecond
 * step; the scheduler uses neither. */
uint32_t cdrom_cycles_to_internal_event(void);
void cdrom_tick(void);

/* DMA channel 3. */
int cdrom_dma_ready(void);
uint32_t cdrom_dma_read(void);
int cdrom_dma_sector_word_count(void);

/* Read speed: divisor 1 normal timing, n > 1 n times faster, 0 instant
 * (a fixed number of sectors per 60 Hz frame). The game divisor takes over
 * when the game's own code starts. */
void cdrom_set_speed(int divisor);
int cdrom_get_speed(void);
void cdrom_set_game_speed(int divisor);
int cdrom_get_game_speed(void);
void cdrom_notify_game_started(void);
int cdrom_set_instant_rate(int sectors_per_frame); /* clamped to 1..4096; answers 1 */
int cdrom_get_instant_rate(void);

int cdrom_get_setloc_lba(void);
int cdrom_get_stream_start_lba(void);
int cdrom_get_delivered_lba(void);
uint64_t cdrom_get_stream_generation(void);
void cdrom_resync_deadlines_after_restore(void);

/* ---- Audio streams (cdrom_audio.h has the rest) ----------------------------- */

/* An XA stream plays, or a streaming read (filter, whole-sector or XA mode)
 * runs, as movies use. */
int cdrom_fmv_stream_pending(void);

/* ---- Lid and roster --------------------------------------------------------- */

void begin_tray_open_cycle(void);
void debug_force_cd_reinsert(void);
void process_lid_state(void);
void cdrom_disc_roster_set(const char* const* paths, int count, int selected);
int cdrom_disc_roster_count(void);
const char* cdrom_disc_roster_path(int n);
int cdrom_disc_selected(void);
void cdrom_disc_scope_tokens_set(const uint32_t* tokens, int n);
int cdrom_disc_select(int n);
int cdrom_disc_restore_begin(int n);
void cdrom_disc_restore_end(int commit);
/* The image file of the disc in the drive ("" when the drive is empty). */
const char* cdrom_mounted_path(void);
uint32_t cdrom_mounted_sector_count(void);
int cdrom_mounted_track_count(void);

/* ---- Snapshot block ---------------------------------------------------------- */

#define CDROM_SNAPSHOT_BASE_BYTES 4935
#define CDROM_SNAPSHOT_BYTES 23765

int cdrom_snapshot_bytes(void);
/* Writes the block into a buffer of cdrom_snapshot_bytes(); non-zero when
 * everything fitted. */
int cdrom_snapshot_write(uint8_t* buffer);
int cdrom_snapshot_validate(const uint8_t* buffer, int length);
/* Validates the whole block, then restores it; 0 (nothing changed) when
 * refused. */
int cdrom_snapshot_read(const uint8_t* buffer, int length);

/* ---- Faster loading ------------------------------------------------------------ */

int cdrom_register_warm_route(int32_t arm_lba, const int32_t* lbas, int count, int rate);
int cdrom_warm_route_set_enabled(int on);
int cdrom_resident_complete_read(int32_t lba, uint32_t count, const uint8_t* last_user_data,
                                 int (*transfer)(void* user), void* user);
int cdrom_resident_feed_sector(int32_t lba, const uint8_t* user_data);
void cdrom_accelerate_after_savestate(void);
void cdrom_savestate_boost_vblank(void);
int cdrom_savestate_cd_wait_active(void);
int cdrom_savestate_boost_vblanks_remaining(void);
int cdrom_load_in_progress(void);
int cdrom_data_read_active(void);
int cdrom_data_load_read_now(void);
int cdrom_xa_mode_enabled(void);

/* ---- Host services ---------------------------------------------------------------- */

/* What the drive asks of layers above it (debug event ring and stamps,
 * netplay, savestate scoping). A null member, or no table, means: nothing
 * to record, no netplay, no scoping. The host installs its table at start. */
typedef struct CdromHostHooks {
    void (*event)(int kind, uint32_t value);
    void (*event_aux)(int kind, uint32_t detail, uint32_t value);
    uint32_t (*current_function)(void); /* guest address being dispatched */
    uint32_t (*last_store_pc)(void);    /* guest PC of the latest store */
    int (*netplay_cd_bisect_active)(void);
    uint32_t (*netplay_sim_tick)(void);
    int (*netplay_is_resimulating)(void);
    void (*set_disc_scope)(int disc);
} CdromHostHooks;

/* Copies the table; null removes it. */
void cdrom_set_host_hooks(const CdromHostHooks* hooks);

#ifdef __cplusplus
}
#endif

#endif
