/* The disc image as the emulated CD-ROM controller sees it: a plain C
 * interface over ISOReader, widened by the mod runtime's appended extents,
 * sector patches and CD audio view. Each iso_open returns a new handle; a
 * handle is used by one thread at a time. Functions answer 1 for success and
 * 0 for failure unless noted, and all accept a null handle. */
#ifndef TAMARIND_RUNTIME_DISC_DISC_IMAGE_H
#define TAMARIND_RUNTIME_DISC_DISC_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The largest sector address a disc image may reach: the drive's position
 * arithmetic (an LBA plus 150, the next sector, minutes times 4,500) holds
 * in 32 signed bits up to 0xFFFF minutes. An image laid out past it is
 * refused at the open. */
#define PSX_DISC_MAX_MINUTES 0xFFFF
#define PSX_DISC_MAX_LBA (PSX_DISC_MAX_MINUTES * 4500 + 59 * 75 + 74 - 150)

/* New handle, or null when the image cannot be opened. */
void* iso_open(const char* path_utf8);
/* As iso_open; on failure also writes why (naming the file) into `error`. */
void* iso_open_checked(const char* path_utf8, char* error, size_t error_size);
void iso_close(void* h);
/* Why the last read on this handle failed (empty when none; "" for null). */
const char* iso_last_error(void* h);

int iso_read_sector(void* h, uint32_t lba, uint8_t* out, uint32_t out_length);
int iso_read_raw_sector(void* h, uint32_t lba, uint8_t* out, uint32_t out_length);
int iso_read_subq(void* h, uint32_t lba, uint8_t* out, uint32_t out_length, int* valid);
uint32_t iso_sector_count(void* h);
int iso_track_count(void* h);
uint32_t iso_track_start_lba(void* h, int track);
uint32_t iso_track_pregap_lba(void* h, int track);
int iso_track_is_audio(void* h, int track);

int iso_cdda_track_count(void* h);
uint32_t iso_cdda_track_start_lba(void* h, int track);
uint32_t iso_cdda_track_pregap_lba(void* h, int track);
int iso_cdda_track_is_audio(void* h, int track);
uint32_t iso_cdda_sector_count(void* h);
int iso_read_cdda_sector(void* h, uint32_t lba, uint8_t* out, uint32_t out_length);

/* The mod runtime's view of the disc, which it installs when it starts:
 * data extents appended after the stock disc, patches to stock sectors and
 * an optional CD audio view with appended audio tracks. Without it, or for a
 * null member, the disc is the stock disc. */
typedef struct DiscModView {
    /* First LBA of the appended data extents, or 0 when there are none. */
    uint32_t (*extent_start)(void);
    /* The larger of stock_sector_count and the end of the last extent. */
    uint32_t (*sector_count)(uint32_t stock_sector_count);
    /* 1 when lba lies in an appended extent and the sector was written
     * (2352 bytes when raw, else 2048), else 0. */
    int (*read_extent)(uint32_t lba, int raw, uint8_t* out, uint32_t out_length);
    /* Applies committed disc patches covering the sector, in place. */
    int (*patch_sector)(int lba, int raw, uint8_t* sector, int length);
    /* 0 without a CD audio view, else 1 + the number of appended records. */
    int (*cdda_track_count)(void);
    /* Start LBA of a track of the view (track 0: the view's end). */
    uint32_t (*cdda_track_start)(int track);
    /* 1: out holds the sector; 2: read stock LBA *stock_lba raw instead. */
    int (*read_cdda_sector)(uint32_t lba, uint8_t* out, uint32_t length, int* stock_lba);
} DiscModView;
void iso_set_mod_view(const DiscModView* view);

#ifdef __cplusplus
}
#endif

#endif
