/* The desktop's own file and folder dialogs (zenity, kdialog or yad from
 * /usr/bin, run from an argument vector). Paths are UTF-8 texts written into
 * the caller's buffer, which is emptied first; a path that does not fit is
 * refused, never cut. With no dialog program the "try" operations answer 0
 * and the pages take the built-in picker. Main thread; the dialogs block. */
#ifndef TAMARIND_LAUNCHER_PICKERS_H
#define TAMARIND_LAUNCHER_PICKERS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when a dialog program exists, else 0. */
int launcher_native_file_picker_available(void);

/* 1 chosen, 0 cancelled, refused or no dialog program, -1 null buffer or
 * size 0. */
int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count,
                           const char* filter_description, char* buffer, size_t size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                                const char* filter_description, char* buffer, size_t size);
/* As the two above, starting at start (a folder ending in "/", or a file
 * to suggest; null or empty: the dialog's own choice). */
int launcher_try_pick_file_at(const char* title, const char* start, const char* const* patterns, int pattern_count,
                              const char* filter_description, char* buffer, size_t size);
int launcher_try_pick_save_file_at(const char* title, const char* start, const char* const* patterns,
                                   int pattern_count, const char* filter_description, char* buffer, size_t size);
int launcher_try_pick_folder_in(const char* title, const char* start_folder, char* buffer, size_t size);
int launcher_try_pick_folder(const char* title, char* buffer, size_t size);

/* As their "try" twins, with 0 for a bad buffer too. */
int launcher_pick_file(const char* title, const char* const* patterns, int pattern_count,
                       const char* filter_description, char* buffer, size_t size);
int launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                            const char* filter_description, char* buffer, size_t size);
int launcher_pick_folder(const char* title, char* buffer, size_t size);
int launcher_pick_rom(char* buffer, size_t size);

/* Whether the chosen file matches one of the patterns ("*", "*.*" or
 * "*.ext", the extension compared without regard to case). */
int launcher_picker_file_allowed(const char* path, const char* const* patterns, int pattern_count);

/* With VAZEVO_ZE_PICKER_SELFTEST set (not "0" or "false"): opens the game
 * file dialog, prints what came back and answers 1; else 0. */
int launcher_file_picker_selftest(void);

/* Why the last dialog answered 0 when the player did not cancel it: the
 * dialog program's failure code (nonzero), else 0. */
uint32_t launcher_picker_last_error(void);

/* Where the dialog programs are looked for (null: /usr/bin); for tests. */
void launcher_pickers_set_program_folder(const char* folder);

#ifdef __cplusplus
}

#include <string>
#include <vector>

/* One filter of a dialog: its label and patterns ("*.mcd"; "*.*" is every
 * file). */
struct LauncherPickFilter {
    std::string label;
    std::vector<std::string> patterns;
};

/* As launcher_try_pick_file_at and launcher_try_pick_save_file_at, offering
 * several filters, the first one selected; a file chosen to open must match
 * one of them. */
int launcher_try_pick_filtered_at(bool save, const char* title, const char* start,
                                  const std::vector<LauncherPickFilter>& filters, char* buffer, size_t size);
#endif

#endif
