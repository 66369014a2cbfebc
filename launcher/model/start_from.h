/* The start-from scan: the player's save states (one folder per BIOS kind
 * under the save folder) and recorded replays (its "replays" folder), checked
 * by their headers only, newest first, at most 24 of each, marked by whether
 * this build made them. */
#ifndef TAMARIND_LAUNCHER_START_FROM_H
#define TAMARIND_LAUNCHER_START_FROM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LAUNCHER_START_STATE = 1,
    LAUNCHER_START_REPLAY = 2,
    LAUNCHER_START_ROWS = 48,     /* the model's list */
    LAUNCHER_START_PER_KIND = 24, /* rows of each kind kept */
    LAUNCHER_START_LABEL_BYTES = 96,
    LAUNCHER_START_PATH_BYTES = 512
};

enum { LAUNCHER_BUILD_UNCHECKED = 0, LAUNCHER_BUILD_THIS = 1, LAUNCHER_BUILD_OTHER = 2 };

typedef struct LauncherStartEntry {
    int32_t kind;   /* LAUNCHER_START_STATE or LAUNCHER_START_REPLAY */
    int32_t slot;   /* 0..11; -1 for a replay */
    int32_t disc;   /* from the state's name; 0 when it has none, and for replays */
    int32_t build;  /* LAUNCHER_BUILD_* */
    uint32_t power_on; /* replays: 1 when it starts from power-on */
    uint32_t frames;   /* replays: recorded frames */
    int64_t time;      /* modification time, seconds since 1970 (UTC) */
    char label[LAUNCHER_START_LABEL_BYTES];
    char path[LAUNCHER_START_PATH_BYTES];
    char thumb_path[LAUNCHER_START_PATH_BYTES]; /* empty: no thumbnail */
    uint32_t thumb_offset;                      /* first pixel in that file */
    uint32_t thumb_width;
    uint32_t thumb_height;
} LauncherStartEntry;

typedef struct LauncherStartSummary {
    uint32_t build_known;   /* this build's hash was found */
    uint32_t other;         /* states of another BIOS or game identity */
    uint32_t older_states;  /* states beyond the 24 kept */
    uint32_t older_replays; /* replays beyond the 24 kept */
} LauncherStartSummary;

/* Scans saves (UTF-8) with the build hash found under root, fills at most
 * max rows of out (states first, then replays) and the summary when given;
 * answers the rows written. */
int psx_start_scan(const char* saves, const char* root, LauncherStartEntry* out, int max,
                   LauncherStartSummary* summary);
/* The save folder the launcher scans: saves when given, else root/"saves"
 * (root null counts as empty). The text is written into out (cut to fit). */
void psx_start_saves_folder(const char* root, const char* saves, char* out, int out_size);

/* Where the list goes: the model keeps at most 48 rows and resets its
 * selection to power-on. */
typedef void (*LauncherStartEntriesSink)(void* user, const LauncherStartEntry* rows, int count,
                                         const LauncherStartSummary* summary);
/* The scan the launcher runs once as it opens, only with the start-from
 * list on: saves null means root/"saves"; the rows go to the sink. */
void psx_start_from_load_into(int start_from_on, const char* root, const char* saves, LauncherStartEntriesSink sink,
                              void* user);

#ifdef __cplusplus
}

#include <filesystem>
#include <string>
#include <vector>

struct ReplayInfo {
    uint32_t frames = 0;
    bool power_on = false;
    bool has_build_hash = false;
    uint32_t build_hash = 0;
    std::string name;
    uint32_t thumb_offset = 0; /* 0: none */
    uint32_t thumb_width = 0;
    uint32_t thumb_height = 0;
};

/* The launcher's header-only check of a replay file. */
bool read_replay(const std::filesystem::path& path, ReplayInfo* info);
/* Newest first; equal times in ascending path order. */
bool newer(const LauncherStartEntry& a, const LauncherStartEntry& b);
/* The names of the regular files in dir (symbolic links followed); what was
 * found before an error. */
std::vector<std::filesystem::path> files_of(const std::filesystem::path& dir);
/* "prefix-boot-YYYYMMDD-HHMMSSZ[-N].psxrpl". */
bool parse_replay_name(const std::string& name);
#endif

#endif
