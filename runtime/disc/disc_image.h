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

#ifdef __cplusplus
}
#endif

#endif
