// Start refusals: when the game cannot start, the player gets one clear
// dialog, the process ends with status 1, and the reason stays in a small
// record (kind, title, message) that the diagnostics report publishes as
// JSON so the launcher can show it after the process has ended. Also the
// player-message calls, the launcher's verification notes, the mounted-disc
// warning and the program-set lock.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
#include <string>

extern "C" {
#endif

void psx_start_refusal_set(const char* kind, const char* title, const char* message);
/* The recorded kind, or null when no refusal was recorded. */
const char* psx_start_refusal_kind(void);
const char* psx_start_refusal_title(void);
const char* psx_start_refusal_message(void);
/* Empties the record and both launcher notes (not the disc warning). */
void psx_start_refusal_reset(void);
/* which: "bios" or "disc"; anything else is ignored. */
void psx_start_note_launcher(const char* which, const char* text);
void psx_disc_warning_set(const char* text);

/* Copies text into destination (capacity bytes, always NUL-ended) with the
 * folders of every path dropped, line by line, so that records shown to the
 * player or sent elsewhere name files but not the player's folders. */
void psx_start_refusal_without_folders(char* destination, size_t capacity, const char* text);

/* JSON of the refusal record, the launcher notes and the disc warning; "null"
 * when there is nothing (or when it does not fit), an empty text for buffers
 * of 4 bytes or fewer. Answer: characters written. */
size_t psx_start_refusal_json(char* buffer, size_t size);
size_t psx_start_launcher_status_json(char* buffer, size_t size);
size_t psx_disc_warning_json(char* buffer, size_t size);

/* 1 acquired (or already held), 0 held by another program of the set, -1
 * error. The lock lives until the process ends. */
int psx_program_set_lock_acquire(const char* folder);

#ifdef __cplusplus
}

// Counter of player messages shown; callers read it before preparing a
// refusal so that a more precise message shown meanwhile wins.
extern unsigned s_player_message_seq;

// Records the refusal, shows it once, logs it; always answers 1 (the exit
// status of the start).
int refuse_start(const char* kind, const char* title, const char* message, unsigned seq);
void launcher_warning(const char* title, const char* message);
// A refusal the caller has already logged in its own words (the start's
// configuration could not be read): recorded, and shown in any windowed
// start, launcher or not; always answers 1.
int refuse_start_logged(const char* kind, const char* title, const char* message);
// A player message about the disc the player picked: counted, logged as
// "title: message" and shown only when the start is interactive (never in
// plain wording: it names the disc the player has to find).
void disc_check_message(const char* title, const char* message);
void launcher_info(const char* title, const char* message);
// A notice the caller worded for the player already (no plain rewording):
// the terminal, and a dialog unless the start is headless or hidden.
void player_notice(const char* title, const char* message);
// From the launcher's PLAY on (until the game window exists) the dialogs
// above open in a launcher window titled window_title, where the player has
// just been; an empty title goes back to the desktop's message boxes.
void start_dialogs_in_launcher_window(const std::string& window_title);
// In the standalone layout replaces a technical title and message by plain
// wording; answers whether it did.
bool standalone_plain_message(const char* kind, std::string& title, std::string& message);
// The last player message (title, text).
const std::string& player_message_title();
const std::string& player_message_text();

// The text broken at blanks into lines of at most columns characters (a
// longer word stays whole), for a desktop message box, which does not wrap.
constexpr size_t kMessageBoxColumns = 72;
std::string message_box_lines(const std::string& text, size_t columns);

// A JSON string literal of text by the refusal writers' rules.
std::string start_refusal_json_string(const char* text);

// Tests: forget the record, notes, warning, player messages and the lock.
void start_refusal_reset_for_test();
// Tests: dialogs go to presenter (title, message) instead of the desktop;
// null shows them again.
void start_dialogs_present_with_for_test(void (*presenter)(const char* title, const char* message));
// Tests: the desktop's message box, the last way a dialog is shown, calls box
// (title, message) in its place; null shows the desktop's box again.
void start_dialogs_desktop_box_for_test(void (*box)(const char* title, const char* message));
#endif
