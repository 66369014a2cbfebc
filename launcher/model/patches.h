/* ROM patches: IPS, its 32-bit-offset form IPS32, and BPS, applied in
 * memory. The appliers never modify their inputs; on success *out is a new
 * malloc'd buffer the caller frees with free(), on refusal *out is null and
 * nothing is left allocated. A patch whose output would exceed
 * ROM_PATCH_MAX_OUTPUT bytes is refused like any bad patch. */
#ifndef TAMARIND_LAUNCHER_PATCHES_H
#define TAMARIND_LAUNCHER_PATCHES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Twice the largest cartridge image (64 MiB): a patch of a few bytes can name
 * an offset near 4 GiB, and the image is built in memory. */
#define ROM_PATCH_MAX_OUTPUT (128u * 1024u * 1024u)

enum { ROM_PATCH_UNKNOWN = 0, ROM_PATCH_IPS = 1, ROM_PATCH_IPS32 = 2, ROM_PATCH_BPS = 3 };

/* Picks the applier by the patch's first bytes; anything unrecognised goes
 * to the IPS applier, which refuses it. */
int rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                    uint8_t** out, size_t* out_size);
int ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
              size_t* out_size);
int bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
              size_t* out_size);
/* ROM_PATCH_IPS, ROM_PATCH_IPS32, ROM_PATCH_BPS or ROM_PATCH_UNKNOWN. */
int ips_detect_format(const uint8_t* patch, size_t patch_size);

/* The patch choice of a cartridge game and the image prepared from it:
 * the settings' fields, the model's, the host's and the verified ROM's, as
 * the launch-time preparation reads and writes them. */
enum { ROM_PATCH_PATH_BYTES = 4096 /* the longest path the system takes */, ROM_PATCH_STATUS_BYTES = 256 };

typedef struct LauncherRomPatch {
    /* settings (persisted) */
    int32_t enabled;
    char patch_path[ROM_PATCH_PATH_BYTES];
    char prepared_source[ROM_PATCH_PATH_BYTES]; /* the ROM the cache was built from */
    char prepared_sha1[41];                     /* of the patched image */
    char prepared_crc[9];                       /* "%08x" of the patched image */
    /* model */
    char status[ROM_PATCH_STATUS_BYTES];
    char cache_path[ROM_PATCH_PATH_BYTES];
    char cache_sha1[41];
    /* host game record */
    int32_t offered;
    const char* cache_dir;
    const char* expected_sha1; /* null or empty: not checked */
    /* the chosen ROM */
    int32_t rom_chosen;
    char rom_path[ROM_PATCH_PATH_BYTES];
    int32_t rom_verified; /* 1 verified */
    char rom_sha1[41];
} LauncherRomPatch;

/* Where patches are offered: stores the path (null = empty), patching on
 * exactly when it is not empty; forgets the prepared cache and the status. */
void launcher_rom_patch_set(LauncherRomPatch* p, const char* path);
/* Patching off; the patch path and every prepared field cleared. */
void launcher_rom_patch_clear(LauncherRomPatch* p);
/* Where patches are offered: flips the switch when a patch is chosen, else
 * leaves it off with "Select a patch file first.". */
void launcher_rom_patch_toggle(LauncherRomPatch* p);
/* Before a launch: 1 ready (the cache file published, or no patch applies),
 * 0 refused with the reason in the status line and the prepared fields as
 * they were. 1 for a null record. */
int launcher_rom_patch_prepare(LauncherRomPatch* p);
/* The cache file's name: folder, ROM SHA-1, "-", patch SHA-1 and the ROM's
 * extension (".rom" when it has none of at most 12 characters); 0 when it
 * would be 512 characters or more. */
int launcher_rom_patch_cache_name(const char* folder, const char* rom_sha1, const char* patch_sha1,
                                  const char* rom_path, char* out, size_t out_size);

#ifdef __cplusplus
}
#endif

#endif
