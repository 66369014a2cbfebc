// The Controller view: the current player's input source, the gamepad's
// name and dead zone, the player's button bindings and the host shortcuts
// with the fast-forward speed. Every edit goes straight to the model or
// the binding facade. UI thread.
#pragma once

#include "launcher/ui/theme.h"

#include <cstddef>

struct LauncherModel;

void draw_controller_config_view(LauncherModel* model, const LauncherTheme& theme);

// The shape of a binding grid of the 24 PlayStation inputs: 3 columns of 8,
// 2 of 12 or 1 of 24, each input its name and `slots` buttons. The most
// columns whose buttons get at least `least` (the widest text they show)
// win; the buttons are as wide as the room allows, up to `widest`. So no
// button text and no column is cut at the right edge.
struct BindGridMetrics {
    float label_width = 0;   // the names' column, with its gap
    float cell_padding = 0;  // both sides of a table cell
    float slot_gap = 0;      // between the buttons of one input
    float widest = 0, least = 0;
    int slots = 1;
};
struct BindGrid {
    int columns = 3;
    int rows = 8;
    float slot_width = 0;
};
BindGrid fit_bind_grid(float available, const BindGridMetrics& metrics);

// The shown name of a PlayStation button index, "?" outside 0..23.
const char* controller_button_name(const LauncherModel* model, int button);
// How many of the player's 48 key slots read text (empty and "(unbound)"
// never count).
int key_text_uses(const LauncherModel* model, int player, const char* text);
// The buttons other than the hovered slot that read the same key, in button
// order, joined by ", " and cut to 159 characters.
void key_also_bound(const LauncherModel* model, int player, int button, int slot, char* out, size_t size);
// The upper end of the dead-zone slider for a stored value.
int deadzone_slider_max(int stored);
// The fast-forward value a typed or slid speed stores: clamped to the
// slider's range and scaled; -1 for a value that is not finite.
int fast_forward_from_speed(const LauncherModel* model, double speed);
// What the motion meter shows for a gyro rate (rad/s): -128 x rate x
// sensitivity, kept inside -1536..1536.
float gyro_output(float sensor, float sensitivity);
