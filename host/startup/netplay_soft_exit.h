// Ending a netplay match without killing a lobby session: outside the
// lobby the runtime is torn down and the process exits with status 0.
#pragma once

// Whether ending the match returns to the lobby (the launcher handed the
// match over and the lobby client has no hand-off of its own).
void netplay_set_from_lobby(bool on);
bool netplay_from_lobby();
// The player text of the last soft exit, or null.
const char* netplay_exit_reason();
// Replaces it: a refusal that ends a lobby match explains itself (the text
// is copied).
void netplay_set_exit_reason(const char* text);
