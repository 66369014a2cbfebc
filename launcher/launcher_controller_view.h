// The Controller view: the current player's input source, the gamepad's
// name and dead zone, the player's button bindings and the host shortcuts
// with the fast-forward speed. Every edit goes straight to the model or
// the binding facade. UI thread.
#pragma once

#include "launcher/launcher_theme.h"

#include <cstddef>

struct LauncherModel;

void draw_controller_config_view(LauncherModel* model, const LauncherTheme& theme);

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
