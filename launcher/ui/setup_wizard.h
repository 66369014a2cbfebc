// The first-run setup wizard's window: the build-tools page, the BIOS and
// media page, the progress dialog of a running job and, for a launcher that
// shows the simple home, the plain prompts that ask only for the missing
// disc image or game data. Drawn once per frame; it decides by itself
// whether anything is shown and keeps no state between frames beyond the
// simple home's record. Also the content and BIOS choosers every page uses.
// Launcher thread only.
#pragma once

#include "launcher/ui/file_picker.h"
#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <imgui.h>

#include <string>

// The first-run note on the disc images this game takes.
extern const char* const kDiscFormatsNote;

void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& theme);

// A button that, when it cannot be pressed, says why on hover (the hint
// shows on an enabled button too).
bool button_with_reason(const char* label, const ImVec2& size, bool enabled, const char* reason);

// What the simple home's prompts decided in a frame.
enum class PromptOutcome { finished, full_wizard, prompt, picker_open };

// Content chooser request without a handler: the non-null patterns, the
// chosen file (or RECOMP_DISC_HINT) as the start when it still exists.
// The game-image patterns and their description: the host's list when it
// has one, else the platform's, else none (count 0).
const char* const* content_patterns(const LauncherModel& m, int* count, const char** filter);
PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* filter_name, bool embed);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* filter_name, bool embed);
PickRequest bios_pick_request(LauncherModel* model, const char* title, bool embed);
void request_bios_picker(LauncherModel* model, const char* title, bool embed);

namespace simple_home {
// The prompts' decision for this frame (detection once per run, the
// automatic finish); the caller draws what it answers.
PromptOutcome prompt_decide(LauncherModel* model);
// The content prompts' chooser completion (null or empty: cancelled): the
// file is taken as chosen in the prompt and its folder remembered.
void finish_content_prompt(LauncherModel* model, const char* path);
// The folder the game data file belongs in, and its file name.
std::string game_data_folder(const LauncherModel* model);
std::string game_data_file_name(const LauncherModel* model);
}  // namespace simple_home
