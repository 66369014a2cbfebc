/* Host behaviours mods may tune (save states and rewind blocked for the
 * title, automatic movie skipping, load acceleration, disc speed) and the
 * movie-skip configuration the debug server reads. Emulation thread only. */
#ifndef TAMARIND_HOST_MOD_SETTINGS_H
#define TAMARIND_HOST_MOD_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern int g_auto_skip_fmv;
/* What a mod chose, -1 while no mod chose: a multiplier of 0 is uncapped
 * load acceleration, a divisor of 0 instant reads. */
extern int32_t g_mod_load_wall_multiplier; /* 0..1024 */
extern int32_t g_mod_load_release_frames;  /* 0..60 */
extern int32_t g_mod_disc_speed_divisor;   /* 0..1024 */
extern int32_t g_mod_disc_instant_rate;    /* 1..256 with instant reads, else -1 */

int psx_mod_set_rewind_blocked(int blocked);
void psx_mod_set_savestate_blocked(int blocked);
int psx_mod_set_auto_skip_fmv(int value);
int psx_mod_set_load_acceleration(unsigned multiplier, unsigned release_frames);
int psx_mod_set_disc_speed(unsigned divisor, unsigned instant_budget);
void debug_get_fmv_config(int* auto_skip, int* total_table, int* movie_id, int* no_xa_hold, const char** config_path);

/* The player's own values of the settings a mod may take over, taken when
 * the session begins, before its mods run: while a mod overrides them the
 * host's video settings report these (a mod's forced vsync-off is never
 * shown or saved as the player's choice). Kept for the rest of the process. */
typedef struct PsxModOwnedBaseline {
    int valid;
    int vsync;
    int interpolation_fps;
    int auto_skip_fmv;
    double guest_frame_period_ms;
    double frame_period_ms;
} PsxModOwnedBaseline;
extern PsxModOwnedBaseline g_mod_owned_baseline;
/* Takes the baseline from the values in effect now and marks it valid. */
void psx_mod_owned_baseline_capture(void);

/* Everything back to program start (tests), with the guest TTY and the
 * baseline. */
void host_mod_settings_reset(void);

#ifdef __cplusplus
}
#endif

#endif
