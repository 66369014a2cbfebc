// The Controller view's sections for the console families other than the
// PlayStation: the SUPER NINTENDO and NINTENDO 64 gamepad-profile buttons
// with their rename dialogs, player 1's 3D CAMERA card, and the binding
// card every other family draws, with its automatic mapping. Players are
// 0-based here. UI thread.
#pragma once

#include "launcher/ui/theme.h"

#include <cstddef>

struct LauncherModel;
struct LauncherSystemProfile;

// The shown player's gamepad, when one is tied to the seat, has nothing
// held. Found as the capture finds it, so also a pad whose instance id is 0
// (the first one SDL opens), which the seat's pad index cannot tell from
// none.
bool controller_pad_at_rest(const LauncherModel* model);

// A gamepad's rename dialog, centred and sized to its content: a prompt, a
// 320-wide name box where Enter confirms, Cancel and OK (disabled while the
// box is empty). *open asks for it (and is cleared); true on the frame the
// player confirms a name, which stays in name.
struct PadRenameText {
    const char* title;
    const char* prompt;
    const char* input_id;
};
bool pad_rename_dialog(const PadRenameText& text, char* name, size_t size, bool* open);

// After the source combo: the family's profile buttons and dialog. False,
// drawing nothing, for a family that has none of its own.
bool draw_family_pad_profile_buttons(LauncherModel* model, const LauncherTheme& theme, int player);
// What the family's Rename button does: the player's pad name goes into the
// dialog, which opens on the next frame of the view.
void family_pad_rename_request(const LauncherModel* model, int player);
// Player 1's camera keys, while an enabled mod feature brings a 3D camera.
void draw_camera_card(LauncherModel* model, const LauncherTheme& theme, int player);
// The binding card "cfg_binds" of every family but "psx".
void draw_family_binding_card(LauncherModel* model, const LauncherTheme& theme, int player);

// The binding table's columns: the profile's grid when it holds exactly the
// buttons, else as many columns of column_width as fit, 1..4.
struct FamilyBindColumns {
    int columns;
    bool grid;
};
FamilyBindColumns family_bind_columns(const LauncherSystemProfile* profile, int buttons, float available,
                                      float column_width);
// The button in row and column of that table; -1 for an empty cell.
int family_bind_cell(const LauncherSystemProfile* profile, FamilyBindColumns layout, int buttons, int row, int column);
// The width of one column for a label column of label_width: one 160-wide
// control, or two 118-wide ones.
float family_bind_column_width(float label_width, bool two_controls);

// The automatic mapping: the next step (-1 while none runs) and the 0-based
// player it runs for (-1 none). The frame loop keeps gamepad navigation off
// while a step is pending.
int family_automap_step();
int family_automap_player();
// What "Auto Map All" does: the mapping starts for the player at its first step.
void family_automap_start(int player);
void family_automap_stop();
// The view's state back to a new run's: no mapping, no dialog asked for, no
// "saved" note (its time is the interface's, which a new context restarts).
void family_controls_forget();
