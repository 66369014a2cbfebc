/* The build's code-generation hash, read from the header shipped beside the
 * program, and the hand-over of the player's start choice (a save-state slot
 * or a replay file) to the runtime through the switches record. */
#ifndef TAMARIND_LAUNCHER_HANDOVER_H
#define TAMARIND_LAUNCHER_HANDOVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 with *out set when root/overlay_toolchain/include/overlay_codegen_hash.h
 * or else root/overlay_codegen_hash.h defines PSX_OVERLAY_CODEGEN_HASH; 0
 * when root or out is null or neither file yields a value. */
int psx_start_codegen_hash(const char* root, uint32_t* out);

/* What the model's selection asks for: power-on, a save-state slot or a
 * replay file. */
enum { PSX_START_POWER_ON = 0, PSX_START_SLOT = 1, PSX_START_REPLAY = 2 };

typedef struct PsxStartChoice {
    int kind;         /* PSX_START_* */
    int slot;         /* 0..11 for PSX_START_SLOT */
    const char* path; /* the replay file for PSX_START_REPLAY */
} PsxStartChoice;

enum { PSX_START_VALUE_BYTES = 520 };

typedef struct PsxStartVar {
    const char* name;
    char value[PSX_START_VALUE_BYTES]; /* empty: not wanted */
} PsxStartVar;

typedef struct PsxStartVars {
    PsxStartVar load_slot;   /* "PSX_LOAD_SLOT" */
    PsxStartVar replay_file; /* "PSX_REPLAY_FILE" */
} PsxStartVars;

/* The two values the choice gives, without touching anything; with
 * clear_only both stay empty. A replay path of 520 bytes or more is not
 * handed over. */
void psx_start_choice_vars(const PsxStartChoice* choice, int clear_only, PsxStartVars* out);
/* Sets PSX_LOAD_SLOT and PSX_REPLAY_FILE in the switches record from the
 * choice (clear_only: power-on), and unsets a value an earlier hand-over of
 * this process set when it is no longer wanted; a value the player set is
 * kept unless a hand-over replaces it. Answers 1. */
int psx_start_choice_apply(const PsxStartChoice* choice, int clear_only);

struct LauncherModel;
/* The same for the choice the model's start-from selection hands over. */
void psx_start_from_vars(struct LauncherModel* model, int clear_only, PsxStartVars* out);
int psx_start_from_apply(struct LauncherModel* model, int clear_only);

/* How the launcher window ended. */
enum { PSX_LAUNCHER_END_PLAY = 0, PSX_LAUNCHER_END_RELAUNCH = 1, PSX_LAUNCHER_END_OTHER = 2 };

/* Whether the hand-over at the launcher's close only clears: every end but
 * play does, and so does play into a netplay session (always from power-on). */
int psx_start_from_close_clears(int end, int netplay_session);

/* Tests: forget which values earlier hand-overs set. */
void psx_start_handover_reset_for_test(void);

#ifdef __cplusplus
}

#include <filesystem>

/* One candidate header file: true with *out set when it defines the hash
 * within its first 2047 bytes. */
bool codegen_hash_in(const std::filesystem::path& file, uint32_t* out);
#endif

#endif
