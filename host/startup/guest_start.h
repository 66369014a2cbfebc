// The guest's start, run and exit report: the GPU's vertical blank reaches
// the host frame, the guest CPU context is created and filled, the native
// kernel boot is prepared, the guest runs until it returns (or its frame
// limit is reached), and the exit trace and diagnostic lines are written.
#pragma once

#include "host/startup/start_state.h"

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/bios/psx_bios.h"
#include "runtime/disc/disc_identity.h"

// The disc verified for online play in this process: its table-of-contents
// fingerprint and whether it passed; kept across the process's sessions.
extern std::string g_session_disc_fp;
extern bool g_session_netplay_disc_ok;
// The game's online disc expectations (game.toml [netplay]).
extern TamarindV4::NetplayDiscExpect g_netplay_disc_expect;
// Its per-disc table-of-contents fingerprints, by roster position (empty
// entries keep the game-wide one).
extern std::vector<std::string> g_netplay_disc_fps;

// What a match requires of this disc: the game-wide expectation, with the
// fingerprint of the disc's own roster position when it has a non-empty one.
TamarindV4::NetplayDiscExpect netplay_expect_for_disc(const std::filesystem::path& disc);

// A match of a title whose netplay profile shares retained texture banks
// needs a backend that has them (an OpenGL context that did not come up
// left the software one): -1 to go on, else the exit status after the line.
int netplay_texture_banks_check(const StartState& st);

// A match's local slot when none was chosen (5 or more): player 1 when it has
// an input device, else the input-player hint when that player has one, else
// the only player with one, else 0.
int netplay_local_slot(int chosen, int input_player_hint, const int has_device[5]);
// The disc scope of savestates for the started disc's 1-based roster
// position: with a program set, the set's entry for it (its first entry when
// out of range); else the position itself on a game of several discs, 0 on a
// single-disc game.
int savestate_disc_scope_at_start(int position);
// A match's slot count: 1 or less becomes the game's player count (2 to 5),
// above 5 becomes 5.
int netplay_slot_count(int count, int game_players);

// A match's content plan fingerprint with the guest cycle scale folded into
// its last 8 hexadecimal digits, so that peers running another scale (or
// another batch profile) never agree on one plan. A scale of 1 leaves the
// plan as it is; a plan that is not 64 digits long is replaced by a fixed
// one first.
std::string netplay_plan_with_cycle_scale(const std::string& plan, uint32_t scale, bool batch);
// The content plan a match must share: cleared, then, with content
// negotiation on and no lobby match capabilities, the mods' session plan
// fingerprint (the plan both sides agreed on at the commit), with the guest
// cycle scale folded in when it is not 1.
void netplay_content_plan(PsxNetplayConfig& config);

// Installs the match's required host profile and starts its session, then
// fits the local viewport; a refusal of a lobby match ends the match and
// the start goes on to the lobby. -1 to go on, else the exit status.
int netplay_session_start(StartState& st, const CPUState& ctx);
// The BIOS backend a match's host profile is given: the active one when it is
// one of the built-in translations, else none (a BIOS module registered at
// run time is not qualified for a host profile).
const PsxBiosBackend* netplay_profile_bios_backend();
// Before the guest first runs, an active session waits at the admit barrier,
// checks the settled host profile and arms lockstep. -1 to go on, else the
// exit status.
int netplay_first_admit();

// -1 after a normal run (or a return to the lobby), else the exit status.
int guest_start_and_run(StartState& st, const char* argv0);

// The kernel's program loader reads the disc in the tray through the mod
// runtime's view of it: as committed mods changed it, and the disc put in
// after a change of disc rather than the one booted.
void program_loader_read_the_mounted_disc();

// The guest CPU context as the guest start makes it: zero, no load in
// flight, the instruction cache model reset, the bus's six entries.
void guest_cpu_context_create(CPUState& ctx);

// The exit trace's JSON text for the context after the run.
std::string exit_trace_json(const CPUState& ctx);
// Writes it (temporary file and rename); false when it could not be written.
bool write_exit_trace(const CPUState& ctx, const std::filesystem::path& file);

// The folder that holds the save-state slots (one folder per BIOS) and the
// boot replays: the memory-card folder, or in standalone mode without a
// card folder on the command line its internal folder. The launcher's
// start-from list looks there too.
std::filesystem::path savestate_root_folder(const std::filesystem::path& memcard_dir, bool memcard_dir_from_command_line);
