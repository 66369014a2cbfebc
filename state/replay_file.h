/* Replay files ("TMRDTI3"): a 28-byte header, extension entries (identity,
 * anchor or power-on start with memory cards, texts, state digests, END
 * marker and RAM checkpoint), then one 12-byte input record per frame for
 * player 1. Little-endian throughout. The reader checks the whole file
 * before it reports anything and seeks past large payloads, reporting their
 * offsets (relative to where the replay starts in the stream). */
#ifndef TAMARIND_STATE_REPLAY_FILE_H
#define TAMARIND_STATE_REPLAY_FILE_H

#include <stdint.h>
#include <stdio.h>

#include "state/replay_services.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    REPLAY_HEADER_BYTES = 28,
    REPLAY_RECORD_BYTES = 12,
    REPLAY_VERSION = 3,
    REPLAY_MAX_FRAMES = 1000000,
    REPLAY_MAX_EXTENSION = 0x1000000,
    REPLAY_CARD_BYTES = 131072,
    REPLAY_CHECKPOINT_BYTES = 4144,
    REPLAY_CHECKPOINT_RAM = 0x200000,
    REPLAY_MAX_MARKERS = 256,
    REPLAY_SETTINGS_MAX = 4096,
    REPLAY_PRODUCT_MAX = 1024,
    REPLAY_CODE_SET_MAX = 4096,
    REPLAY_CODE_LOG_MAX = 4194304,
    REPLAY_NAME_MAX = 96,
    REPLAY_STEP_CAPACITY = 65536
};

enum {
    REPLAY_TAG_ANCHOR = 0x301,
    REPLAY_TAG_SETTINGS = 0x302,
    REPLAY_TAG_DIGESTS = 0x303,
    REPLAY_TAG_POWER_ON = 0x306,
    REPLAY_TAG_CARDS = 0x307,
    REPLAY_TAG_BUILD = 0x80000101u,
    REPLAY_TAG_SERIAL = 0x80000102u,
    REPLAY_TAG_DISC = 0x80000103u,
    REPLAY_TAG_BIOS = 0x80000104u,
    REPLAY_TAG_BOOT_MODE = 0x80000105u,
    REPLAY_TAG_MARKER = 0x80000110u,
    REPLAY_TAG_CHECKPOINT = 0x80000111u,
    REPLAY_TAG_THUMBNAIL = 0x80000304u,
    REPLAY_TAG_NAME = 0x80000305u,
    REPLAY_TAG_PRODUCT = 0x80000308u,
    REPLAY_TAG_CODE_SET = 0x80000309u,
    REPLAY_TAG_CODE_LOG = 0x8000030Au
};

typedef struct ReplayCheckpoint {
    uint32_t frame;
    uint32_t reserved;
    uint64_t cycle;
    uint8_t ram_sha256[32];
    uint64_t page_fnv[512];
} ReplayCheckpoint;

/* One state digest record of the file (20 bytes). */
typedef struct ReplayDigestRecord {
    uint32_t frame, core, av, aux, ext;
} ReplayDigestRecord;

typedef struct ReplayFileParts {
    const ReplayIdentity* identity;
    const uint16_t* input; /* frame_count x {buttons, pair A, pair B} */
    uint32_t frame_count;
    const ReplayCheckpoint* end_checkpoint;
    const uint8_t* anchor;
    uint32_t anchor_size;
    uint32_t power_on;
    const uint8_t* cards; /* the images of the mask's bits, card 1 first */
    uint32_t card_mask;
    const char* settings;
    const ReplayDigestRecord* digests;
    uint32_t digest_count;
    const uint32_t* thumbnail;
    uint16_t thumbnail_w, thumbnail_h;
    const char* name;
    const char* product;
    const char* code_set;
    const char* code_log;
} ReplayFileParts;

typedef struct ReplayFileInfo {
    uint32_t frame_count;
    uint32_t step_count;
    ReplayIdentity identity;
    ReplayCheckpoint checkpoint;
    uint32_t anchor_present, anchor_offset, anchor_size;
    char settings[REPLAY_SETTINGS_MAX + 1];
    uint32_t digest_count, digest_offset;
    uint32_t thumbnail_w, thumbnail_h, thumbnail_offset;
    char name[REPLAY_NAME_MAX + 1];
    uint32_t power_on;
    uint32_t card_mask, card_offset;
    char product[REPLAY_PRODUCT_MAX + 1];
    char code_set[REPLAY_CODE_SET_MAX + 1];
    uint32_t code_log_offset, code_log_size;
} ReplayFileInfo;

/* Consecutive equal records (buttons, pairs, flag) as one run. */
typedef struct ReplayStep {
    uint32_t frames;
    uint16_t buttons, pair_a, pair_b;
    uint8_t flag;
    uint8_t pad;
} ReplayStep;

/* Null on success, else why not (nothing is written before every check
 * passed; a failed write may leave a partial file for the caller to
 * delete). */
const char* replay_file_write(FILE* file, const ReplayFileParts* parts);
/* Null on success with out filled (untouched on failure) and at most
 * capacity steps in steps; else why not. */
const char* replay_file_read(FILE* file, ReplayFileInfo* out, ReplayStep* steps, uint32_t capacity);
/* Frame, cycle, SHA-256 of the first 2 MiB of ram and FNV-1a 64 of each
 * of its 4 KiB pages; the reserved word is left as it is. */
void replay_file_checkpoint(uint32_t frame, const uint8_t* ram, uint64_t cycle, ReplayCheckpoint* out);
uint32_t replay_file_le32(const uint8_t* p);
/* 1..96 bytes, none below 0x20 nor 0x7F. */
int replay_file_name_ok(const char* name, size_t length);

#ifdef __cplusplus
}
#endif

#endif
