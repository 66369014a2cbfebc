// The simple home's Controls page: the connected controllers with their
// buttons lit live, which player each drives, a key and button test, a
// table of what every PlayStation button is on common pads and on the
// keyboard, and the players' devices. UI thread.
#pragma once

#include "launcher/ui/platform.h"
#include "launcher/ui/theme.h"

#include <SDL.h>

#include <string>
#include <vector>

struct LauncherModel;

namespace simple_home {

// One gamepad input a mapping can name.
struct PadSource {
    const char* token;
    int button;     // SDL gamepad button, or -1
    int axis;       // SDL gamepad axis, or -1
    int direction;  // 0 for buttons, +1 or -1 for axes
    const char* xbox;
    const char* nintendo;
};
extern const PadSource kSources[25];

// The sources the pad with that GUID text maps to a PSX button (an empty
// GUID: the default mapping), in mapping order.
std::vector<const PadSource*> sources_of(const char* guid, int button);
bool pad_button_down(const LauncherPad& pad, int button);
// The visible player (0-based) the pad drives, or -1.
int pad_owner(const LauncherModel* model, const LauncherPad& pad);
// Gives the pad to player; its previous player keeps the keyboard when it
// has a key on Cross, else is switched off.
void give_pad(LauncherModel* model, const LauncherPad& pad, int player);
// The BUTTONS table's first heading: the host's name for the game's own
// buttons, else "PlayStation".
const char* buttons_column_name(const LauncherModel* model);
// A key column's cell of the BUTTONS table: the D-pad row (button -1) or a
// button's primary and alternate key texts; "-" when none count.
std::string key_cell_text(const LauncherModel* model, int player, int button);
// The status of a PLAYERS row; warn tells the colour.
const char* seat_status(int kind, bool connected, bool has_keys, bool* warn);
// The key table the frame loop keeps (in the simple home's state, g); while the key test runs key events
// go no further and Escape ends the test. Whether the event was taken.
bool controls_take_key_event(const SDL_Event& event);

void draw_controls(LauncherModel* model, const LauncherTheme& theme);

}  // namespace simple_home
