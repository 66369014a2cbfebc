/* What the debug server reads of the mod runtime and text translation:
 * mod commands, the named statistics counters, the resident packs and the
 * translation view. */
#ifndef TAMARIND_MODS_MOD_DEBUG_H
#define TAMARIND_MODS_MOD_DEBUG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the mod command name with args; its result, -1 for an unknown
 * command. Its output text goes into out (capacity cap, always terminated). */
int psx_mod_run_command(const char* name, const char* args, char* out, int cap);

/* The named counters of psx_mod_counter_add (mod_hooks.h), at most 128:
 * returns how many exist (may exceed max) and fills up to max entries in the
 * order they were first counted, each with the vertical blank of its latest
 * addition; *overflow sums the amounts added to names that found no slot.
 * names stay valid until the counters are reset. */
int psx_mod_counters_snapshot(const char* names[], uint64_t counts[], uint64_t last_frames[], int max,
                              uint64_t* overflow);
/* Tests: forget every counter and restart their clock. */
void psx_mod_counters_reset(void);

/* The resident packs' status records as a JSON array, and the newest
 * resident events between two frames (both inclusive; frame_hi -1: no
 * bound; at most count) as a JSON object. 1 when the text and its
 * terminator fit in cap (then written), else 0 with buf untouched. */
int psx_resident_status_json(char* buf, uint32_t cap);
int psx_resident_events_json(char* buf, uint32_t cap, int frame_lo, int frame_hi, int count);

/* The text-translation view sub (null: "stats"; "reload", "vpatch",
 * "glyph", "todo", anything else: every captured string) as one JSON value,
 * cut at the end of buf; the sum of the lengths written, which may exceed
 * cap; 0 without a buffer. */
int text_xlate_debug_json(const char* sub, char* buf, int cap);

#ifdef __cplusplus
}
#endif

#endif
