// The players this player chose not to hear from (ignored: chat hidden) or
// not to meet (blocked: hidden everywhere, and the matchmaker is asked not to
// pair them), keyed by the lobby server's opaque account id, never by name.
// Kept in memory for the launcher's run and saved to "moderation.ini" at
// every change. Launcher user-interface thread only.
#pragma once

#include <cstddef>

extern "C" {

// Empties the list and reads folder/moderation.ini ("." for no folder); a
// missing or unreadable file leaves it empty. Answers 0.
int recomp_moderation_load(const char* folder);
// -1 before a load or when the file cannot be written, else 0.
int recomp_moderation_save(void);
// 1 ignored, 2 blocked, 0 none.
int recomp_moderation_level(const char* id);
// Blocking includes ignoring.
int recomp_moderation_is_ignored(const char* id);
int recomp_moderation_is_blocked(const char* id);
// Adds, changes or (kind 0) removes the entry of id, then saves. An id that
// could not be read back as itself (control bytes, "=", leading or trailing
// blanks, a leading "#", ";" or "[") is refused.
void recomp_moderation_set(const char* id, const char* label, int kind);
int recomp_moderation_count(void);
int recomp_moderation_get(int index, char* id_buf, size_t id_size, char* label_buf, size_t label_size, int* kind);
// The blocked ids joined by ";", cut like snprintf at the first id that does
// not fit; answers the whole list's length.
unsigned recomp_moderation_blocked_list(char* buf, size_t cap);

}  // extern "C"
