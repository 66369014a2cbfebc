// The capture of a new binding: while a key, button, assist, camera or
// hotkey capture runs, the frame loop offers every SDL event here before the
// interface sees it; the next suitable key, mouse button, gamepad button or
// stick deflection becomes the binding. Launcher thread only.
#pragma once

#include "launcher/ui/platform.h"

#include <SDL.h>

struct LauncherModel;

// Stick and trigger deflections below this magnitude never bind.
inline constexpr int kCaptureAxisThreshold = 20000;

// The connected pads as the frame loop polled them this frame.
void launcher_capture_set_pads(const LauncherPad* pads, int count);

// 0 when no capture runs (the event belongs to the interface); 1 otherwise,
// whether or not the event changed anything.
int try_capture(LauncherModel* model, const SDL_Event& event);

// Once a frame after the pads were polled: ends the rest wait once the
// capture pad has come to rest, and during a pad capture of a PlayStation
// d-pad direction binds the player's pad's held matching d-pad button.
void launcher_capture_frame(LauncherModel* model);

// The SDL instance id + 1 of the gamepad the current player's pad captures
// listen to; 0 for none.
int selected_capture_pad_instance(const LauncherModel* model);
