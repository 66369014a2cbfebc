/* The memory-card editing service a host may hand the launcher: it reads and
 * validates card images, keeps an editable draft of each of the two cards,
 * makes the backups and writes every file. The launcher's card manager only
 * sends requests and shows the answers. Everything is called from the
 * launcher's interface thread. */
#ifndef TAMARIND_LAUNCHER_CARD_SERVICE_H
#define TAMARIND_LAUNCHER_CARD_SERVICE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum RecompCardOp {
    RECOMP_CARD_OPEN = 0,
    RECOMP_CARD_DISCARD = 1,
    RECOMP_CARD_COPY = 2,
    RECOMP_CARD_DELETE = 3,
    RECOMP_CARD_IMPORT = 4,
    RECOMP_CARD_EXPORT = 5,
    RECOMP_CARD_SAVE = 6,
    RECOMP_CARD_SAVE_AS = 7,
    RECOMP_CARD_SET_PRIMARY_BACKUP = 8,
    RECOMP_CARD_SET_SECONDARY_BACKUP = 9
} RecompCardOp;

typedef struct RecompCardRequest {
    int32_t op;        /* RecompCardOp */
    int32_t card;      /* 0 or 1 */
    int32_t target;    /* the receiving card of a copy, else 0 */
    int32_t confirmed; /* 1: the player confirmed it in a dialog */
    uint64_t index;    /* the save of a copy, delete or export */
    uint64_t expected_revision;
    const char* path; /* UTF-8, never null: empty without a path */
} RecompCardRequest;

typedef struct RecompCardSaveInfo {
    const char* file; /* these five are never null */
    const char* title;
    const char* region;
    const char* game_id;
    const char* raw_title; /* the title's bytes as stored */
    uint64_t size;
    uint32_t block_count;
    uint32_t frame_count; /* 0..3 */
    /* 16 x 16 pixels row by row, red in the low byte, alpha in the high. */
    uint32_t frames[3][256];
} RecompCardSaveInfo;

typedef struct RecompCardSnapshot {
    const char* path; /* UTF-8; a null text in these three reads as empty */
    const char* unavailable;
    const char* problem;
    int32_t loaded;
    int32_t valid;
    int32_t structure_valid;
    int32_t writable;
    int32_t dirty;
    int32_t free_blocks; /* 0..15 */
    uint16_t used_blocks; /* bit k: data block k + 1 */
    uint64_t revision;
    uint64_t save_count;
    const RecompCardSaveInfo* saves;
} RecompCardSnapshot;

typedef struct RecompCardService {
    uint32_t version; /* 1 */
    void* (*create)(void);
    void (*destroy)(void* instance);
    /* Null: nothing to report. Read whole before the next call. */
    const RecompCardSnapshot* (*card_info)(void* instance, int32_t card);
    /* Nonzero done; 0 refused with a NUL-terminated reason in error. */
    int32_t (*run)(void* instance, const RecompCardRequest* request, char* error, uint64_t error_size);
    /* which 0 primary, 1 secondary; null or empty: not configured. */
    const char* (*backup_folder)(void* instance, int32_t which);
} RecompCardService;

#ifdef __cplusplus
}
#endif

#endif
