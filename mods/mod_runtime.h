/* What the disc image layer asks of the mod runtime: data extents appended
 * after the stock disc, patches to stock sectors, and an optional CD audio
 * view with appended audio tracks. */
#ifndef TAMARIND_MODS_MOD_RUNTIME_H
#define TAMARIND_MODS_MOD_RUNTIME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* First LBA of the appended data extents, or 0 when there are none. */
uint32_t mod_runtime_disc_extent_start(void);
/* The larger of `stock_sector_count` and the end of the last extent. */
uint32_t mod_runtime_disc_sector_count(uint32_t stock_sector_count);
/* 1 when `lba` lies in an appended extent and the sector was written
 * (2352 bytes when raw, else 2048), else 0. */
int mod_runtime_read_disc_extent(uint32_t lba, int raw, uint8_t* out, uint32_t out_length);
/* Applies committed disc patches covering the sector, in place. */
int mod_runtime_patch_disc_sector(int lba, int raw, uint8_t* sector, int length);
/* 0 without a CD audio view, else 1 + the number of appended audio records. */
int mod_runtime_cdda_track_count(void);
/* Start LBA of a track of the view (track 0: the view's end), 0 when none. */
uint32_t mod_runtime_cdda_track_start(int track);
/* 1: `out` holds the sector; 2: read stock LBA *stock_lba raw instead; 0: none. */
int mod_runtime_read_cdda_sector(uint32_t lba, uint8_t* out, uint32_t length, int* stock_lba);

/* Per vertical blank: the plugins' frame hooks (the GPU calls it through
 * gpu_set_mod_hooks). */
void mod_runtime_on_vblank(void);
/* Text translation: translated text patches inside a finished VRAM upload. */
void text_xlate_vram_upload(int x, int y, int w, int h);

/* The disc a mod's disc-request provider asks to mount (0 none); *armed is
 * set by the provider. */
int mod_runtime_disc_request(int* armed);
/* The functions mods registered to run once per host frame, in order; a
 * null hook is ignored, the same hook may be registered twice, none is ever
 * removed. The host frame runs them with mod_run_frame_hooks: every hook
 * registered before that call began, in registration order. */
typedef void (*PsxModFrameHook)(void);
void mod_register_frame_hook(PsxModFrameHook hook);
const PsxModFrameHook* mod_frame_hooks(int* count);
void mod_run_frame_hooks(void);
/* Tests only: forgets every hook. */
void mod_frame_hooks_clear_for_tests(void);

/* What the in-game menu uses of mod features and options (by package and
 * feature id). The setters answer non-zero when taken. */
int psx_mod_feature_set_option(const char* package, const char* feature, const char* option, const char* value);
int psx_mod_set_option_live(const char* package, const char* feature, const char* option, const char* value);
int psx_mod_feature_enable(const char* package, const char* feature, int on);
int psx_mod_save_selection(void);
int psx_mod_feature_selected(const char* package, const char* feature);
int psx_mod_feature_active(const char* package, const char* feature);
/* The option's current value into buffer; 0 when there is none. */
int psx_mod_option_value(const char* package, const char* feature, const char* option, char* buffer, uint32_t size);
int psx_mod_option_live_host_only(const char* package, const char* feature);
int psx_mod_option_live_capable(const char* package, const char* feature);
/* A machine state was restored. */
void mod_runtime_on_savestate_loaded(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
struct RecompLauncherCModProvider;
namespace TamarindV4 {
/* The mod runtime's launcher provider table (mods/mod_launcher_provider.h). */
RecompLauncherCModProvider* mod_runtime_launcher_provider();
}
#endif

#endif
