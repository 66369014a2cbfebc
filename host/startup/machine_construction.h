// The stretch of the start that builds the emulated machine (memory, the
// renderer backend, GPU, devices, controller ports, sound, CD-ROM drive with
// the disc, memory cards, debug server), and the host's disc-change hook of
// the disc tray.
#pragma once

#include "host/startup/start_state.h"
#include "runtime/disc/disc_identity.h"

#include <filesystem>

// -1 when the machine is built, else the exit status (a refusal or a BIOS
// image memory_init could not load).
int construct_machine(StartState& st);

// Steps of the construction, in its order.
// The renderer backend for the session (the netplay presentation state
// with it): -1 to go on, else the exit status (a match whose title profile
// refuses the renderer).
int choose_renderer(const StartState& st);
// Each player's device, mode, pinned gamepad and dead zone as the start
// settled them.
void player_inputs(const StartState& st);
// The identity of the disc the session starts on, measured against what the
// launcher recorded of the game's disc (its game id, CRC-32 and whether the
// CRC-32 is required); a direct start records nothing.
TamarindV4::DiscIdentity started_disc_identity(const std::filesystem::path& disc);
// With a disc set: mods learn the disc in the drive and its roster path from
// the drive itself.
void install_mounted_disc_resolvers();

// The disc tray's host hook: the session's disc becomes the new one, the
// player's settings remember it and the player is told.
void disc_tray_host_changed(void* context, int disc, const char* path);
