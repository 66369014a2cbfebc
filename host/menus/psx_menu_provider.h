// The built-in PSX menu provider ("Game menu"): attached to the host table,
// it lists the PSX settings on the standard item set, reads and writes them
// through the table's slots, takes keyboard and gamepad input and draws with
// a private Dear ImGui context on the host's OpenGL context. One mutex
// guards every entry point; the model and its callbacks run only under it.
#pragma once

#include <mutex>

#include "host/menus/psx_menu_host.h"
#include "host/menus/recomp_runtime_ui.h"

namespace rui_psx {

// The provider's mutex (not recursive).
std::mutex* lock();
// The model; null when detached. Callers hold the lock.
RecompRuntimeUi* model();
// A navigation input with the lock held: 0 toggles, others press once.
void input(int kind);
// The SDL event as the provider takes it; 1 when consumed.
int sdl_event(const SDL_Event* event);
void draw(int width, int height);
// Shuts the Dear ImGui context and its OpenGL backend down.
void release_gl();
// The item's host setting key, 0 when the provider handles it itself.
int session_of(const RecompRuntimeUiItem* item);

// With the lock held: attach to the host table (1 attached), detach.
int attach_locked(const PsxMenuHost* host);
void detach_locked();
// Tests: every file-static value back to its start value (with the lock
// held), and the whole provider with its Dear ImGui context (without).
void reset_state_for_test();
void reset_for_test();

}  // namespace rui_psx
