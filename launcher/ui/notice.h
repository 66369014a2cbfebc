// A notice the launcher shows over its views until the player closes it: why
// the game did not start, either the last time (the host reads it from the
// last run's report before the launcher opens) or just now, after PLAY, in a
// launcher window of its own. Launcher thread only.
#pragma once

#include "launcher/ui/theme.h"

extern "C" {

// Sets the notice (title at most 95 bytes, message at most 1023); a null or
// empty title clears it.
void recomp_launcher_set_start_notice(const char* title, const char* message);
int launcher_start_notice_pending(void);
// Opens a launcher window titled window_title that shows only the notice,
// until the player closes it or a running automation script ends. 0 when no
// window could open (the notice is then left pending).
int recomp_launcher_show_notice(const char* window_title, const char* title, const char* message);

}  // extern "C"

// The notice as a modal dialog while it is pending; OK (or Return, Escape)
// clears it.
void draw_start_notice(const LauncherTheme& theme);

#include <string>
#include <vector>

// text's lines as the notice draws them at width (in the current font):
// broken at blanks and line feeds only, never inside a word such as
// "game.toml's"; a word wider than the width stands on a line of its own.
std::vector<std::string> notice_lines(const std::string& text, float width);
