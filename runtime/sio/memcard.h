/* The two memory-card images and their files. Each card is a raw 128 KiB
 * image (1,024 sectors of 128 bytes), by default "card1.mcd" and "card2.mcd"
 * in the memory-card folder, optionally followed in the file by a trailer of
 * up to 128 KiB that is kept and written back after the image. A changed card
 * is written back whole through a temporary file that replaces the target,
 * so the file always holds either the old or the new complete image. Card
 * indexes are 0 (card 1) and 1 (card 2). Emulation thread only, except
 * memcard_format, memcard_format_file and memcard_summary_path. */
#ifndef TAMARIND_RUNTIME_SIO_MEMCARD_H
#define TAMARIND_RUNTIME_SIO_MEMCARD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MEMCARD_IMAGE_BYTES 131072u
#define MEMCARD_SECTOR_BYTES 128u
#define MEMCARD_SECTORS 1024u

/* Per-slot choice handed over by start-up. */
typedef struct MemcardSlotConfig {
    const char* card1_path; /* null or empty: the default name in dir */
    int card1_inserted;
    const char* card2_path;
    int card2_inserted;
} MemcardSlotConfig;

/* Summary of a card file for the launcher. */
typedef struct MemcardSummary {
    int32_t exists;
    int32_t valid;       /* at least 128 KiB and begins with "MC" */
    int32_t used_blocks;
    int32_t total_blocks; /* always 15 */
    uint8_t block_used[15];
    int64_t mtime;       /* seconds */
    int64_t file_size;
} MemcardSummary;

/* Set-up: loads each card from its file, or creates a freshly formatted file
 * where none exists. A file that cannot be used (too short, unreadable) is
 * left untouched and its card stays absent, with a message. */
void memcard_init_slots(const char* dir, const MemcardSlotConfig* config);
void memcard_init(const char* dir);
int memcard_reload_bound(void);
int memcard_rebind_dir(const char* dir);
int memcard_rebind_paths(const char* path1, const char* path2);
int memcard_rebind_path(int card, const char* path);

/* Sectors (0..1023), 128-byte buffers: 0, or -1 for a bad index or sector or
 * an absent card. A write marks the card changed; nothing reaches the file
 * before a flush. */
int memcard_read_sector(int card, int sector, uint8_t* out);
int memcard_write_sector(int card, int sector, const uint8_t* in);
int memcard_is_present(int card);

/* Writing back a changed card: last result 0 success, -1 failure, -2 refused
 * (the file held more than this program can write back safely). A failed or
 * refused flush leaves the file as it was and the card changed. */
void memcard_flush(unsigned card);
int memcard_last_flush_result(int card);
void memcard_flush_all(void);
/* Why the card was left absent, is never written back or failed its last
 * flush; "" when all is well. */
const char* memcard_status_message(int card);
/* A running program keeps each card file to itself with a lock on it. A
 * card whose file another running program holds is loaded as that program
 * last wrote it and never written back here (its flushes are refused, so
 * the game is told its saves failed). The notice for the player naming such
 * cards, or "" when there is none. */
const char* memcard_shared_notice(void);

/* Whole images. */
int memcard_export_raw(int card, uint8_t* dst);
int memcard_import_raw(int card, const uint8_t* src);
int memcard_format(uint8_t* buffer);
int memcard_format_file(const char* path);
int memcard_summary_path(const char* path, MemcardSummary* summary);

/* Extension codec over the trailer (none is installed in this program). */
typedef int32_t (*MemcardExtLoad)(int card, uint8_t* image, const uint8_t* trailer, uint32_t trailer_len);
typedef int32_t (*MemcardExtSave)(int card, const uint8_t* image, uint8_t* out, uint32_t capacity);
void memcard_set_extension_codec(MemcardExtLoad load, MemcardExtSave save);
int memcard_extension_codec_active(void);

/* Replays bring their own cards for their duration (writes stay in memory). */
int memcard_replay_supported(void);
int memcard_replay_begin(const uint8_t* images, unsigned mask);
void memcard_replay_end(void);

/* Debug access. */
int memcard_debug_info(int card, const char** path_out, uint8_t first_bytes_out[2], int* loaded_out, int* dirty_out);
uint32_t memcard_debug_read_buffer(int card, uint32_t offset, uint32_t length, uint8_t* dst);

/* Process start: no cards, no codec, no replay (tests and a new run). */
void memcard_reset_all(void);

#ifdef __cplusplus
}
#endif

#endif
