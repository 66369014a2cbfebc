/* Plugin state that lives outside guest memory, saved and restored with the
 * machine state: a registry of providers (state to store), guards (captures
 * wait for them; an older layout's record may be accepted) and observers
 * (told after an image was loaded), and the codec of the one "MSNP" section
 * the machine-state image carries. An entry takes part only while the plugin
 * named by it is active in the committed plan. */
#ifndef TAMARIND_MODS_MOD_SNAPSHOTS_H
#define TAMARIND_MODS_MOD_SNAPSHOTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxModSnapshotProvider {
    uint32_t format_tag; /* non-zero; stored in every record */
    uint32_t (*size)(void);
    int (*write)(uint8_t* destination, uint32_t length);
    int (*validate)(const uint8_t* data, uint32_t length);
    void (*read)(const uint8_t* data, uint32_t length);
    int (*ready)(void); /* may be null */
} PsxModSnapshotProvider;

typedef void (*PsxModSnapshotLoadedFn)(const void* image, uint32_t image_size);

enum {
    PSX_MOD_SNAPSHOT_MAGIC = 0x504E534Du, /* "MSNP" */
    PSX_MOD_SNAPSHOT_ENTRIES = 64,
    PSX_MOD_SNAPSHOT_NAME = 96,
    PSX_MOD_SNAPSHOT_LEGACY_GUARDS = 8
};
#define PSX_MOD_SNAPSHOT_MAX_BYTES 0x1000000u

int psx_mod_register_snapshot_provider(const char* name, const PsxModSnapshotProvider* provider);
int psx_mod_register_snapshot_guard(const char* name, int (*ready)(void), uint32_t legacy_tag,
                                    int (*legacy_validate)(const uint8_t* data, uint32_t length));
int psx_mod_register_snapshot_loaded_observer(const char* name, PsxModSnapshotLoadedFn callback);

int psx_mod_snapshot_ready(void);
uint32_t psx_mod_snapshot_layout_cookie(void);
int psx_mod_snapshot_layout_cookie_matches(uint32_t cookie);
/* 1 with a malloc'd blob (or null and 0 when nothing is active); 0 on any
 * failure, leaving nothing allocated. */
int psx_mod_snapshot_capture(uint8_t** out_blob, uint32_t* out_size);
int psx_mod_snapshot_validate(const void* blob, uint32_t size);
void psx_mod_snapshot_read(const void* blob, uint32_t size);
void psx_mod_snapshot_notify_loaded(const void* image, uint32_t image_size);

/* Back to an empty registry (tests and fuzzing only). */
void psx_mod_snapshot_reset_registry(void);

#ifdef __cplusplus
}
#endif

#endif
