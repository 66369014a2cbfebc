// The netplay lobby pages: the lobby browser (view 3) with joining and the
// taking up of a match start, the room page (view 7) with its seat rows and
// the room snapshot every part of it works from, the room's footer with the
// match start, and the Host Lobby and Lobby Settings dialogs. Everything
// about the lobby goes through the lobby client's table; every slot may be
// missing. Launcher user-interface thread only.
#pragma once

#include "launcher/netplay/lobby_client.h"
#include "launcher/netplay/netplay_entry.h"
#include "launcher/ui/theme.h"

#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

struct LauncherModel;

// ---- Lobby browser ----
void draw_netplay(LauncherModel* model, const LauncherTheme& theme);
void np_join_selected(LauncherModel* model);
void np_try_launch(LauncherModel* model);

// ---- Room page ----
// One frame's picture of the room.
struct LobbySnapshot {
    RecompLauncherCNetplayMember seat_members[8];
    bool seat_taken[8];
    RecompLauncherCNetplayMember spectator_members[4];
    bool spectator_taken[4];
    int seat_count;        // 2..8
    int spectator_places;  // 0..4
    int spectator_base;    // slot number of spectator place 0
    int seated;
    int not_ready_count;
    char not_ready_names[160];
    int needs_files_count;
    char needs_files_text[256];
    int my_missing_count;
    char my_missing_names[160];
    bool cannot_launch;
    bool is_host;
    bool psx_link_layout;  // two linked consoles of two seats each
};

// One seat table as the seat rows see it.
struct LobbySeatView {
    const RecompLauncherCNetplayMember* members;
    const bool* taken;
    int rows;
    int first_slot;
    bool spectators;
    const char* prefix;  // "P" or "S"
};

void draw_lobby(LauncherModel* model, const LauncherTheme& theme);
void np_lobby_snapshot(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb, LobbySnapshot* out);
int np_guess_local_seat(const LauncherModel* model);

// ---- Room mods' files and the game picker ----
// A file the local player still has to select for one of the room's mods.
struct LobbyMissingFile {
    std::string package_id;
    std::string feature_id;
    std::string package_title;
    RecompLauncherCModResource resource;
};
std::vector<LobbyMissingFile> lobby_local_missing_files(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb);
// The labels of another player's ";"-separated "package/feature" entries.
std::string lobby_files_labels(const LauncherModel* model, const char* list);
// Takes in the signature of the missing files ("package/feature/label;"
// each); whether the "Mod files needed" dialog should be open.
bool lobby_files_note(const std::string& signature);
// The dialog's "Later".
void lobby_files_later();
void draw_lobby_mod_files_popup(LauncherModel* model, const LauncherTheme& theme, const RecompLauncherCNetplayCallbacks* cb,
                                bool local_is_host);
// "Game ROM needed", while the player has no verified copy of the game.
void draw_lobby_rom_popup(LauncherModel* model, const LauncherTheme& theme, bool cannot_launch);
void lobby_pick_game_rom(LauncherModel* model);
// "Lobby Mods": the host picks the room's mods, guests see the plan and
// download what they lack.
void draw_lobby_mods_popup(LauncherModel* model, const LauncherTheme& theme, const RecompLauncherCNetplayCallbacks* cb, bool host);
extern bool s_lobby_rom_dismissed;
// Tests: forget the missing files seen and the dialogs' choices.
void lobby_mod_files_reset_for_test();

// ---- Seat rows ----
void draw_lobby_seat_row(LauncherModel* model, const LauncherTheme& theme, const RecompLauncherCNetplayCallbacks* cb,
                         const LobbySeatView& view, int row, const LobbySeatView* views, int view_count,
                         bool local_is_host, float line_height);
// Drops the member of source_slot on row of target_view: a move, a swap
// request, or a refusal in the status line.
void np_drop_member(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb, const LobbySeatView* views, int view_count,
                    int source_slot, const LobbySeatView& target_view, int row);
// The incoming swap request's dialog.
void draw_lobby_swap_request(LauncherModel* model, const LauncherTheme& theme, const RecompLauncherCNetplayCallbacks* cb,
                             const LobbySnapshot& snap);
// Until this moment (ImGui's clock) swap requests are declined unasked.
extern double s_swap_decline_until;

// ---- Footer and match start ----
void draw_lobby_footer(LauncherModel* model, const LauncherTheme& theme, ImVec2 origin, float width);
// The input delay the host picks from the highest remote latency.
int np_auto_input_delay(int latency_ms, bool rollback);
// The rollback prediction window that goes with an input delay.
int np_auto_input_prediction(int delay);
// The host's PLAY: settles the match settings and asks the client to start.
void np_start_match(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb);
// Why PLAY is disabled, or null when it may be pressed.
const char* np_play_block_reason(const LobbySnapshot& snap);
void np_leave_lobby(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb);

// ---- Host Lobby dialog ----
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme& theme);
// Port text of 1..65535 in decimal digits only.
bool np_port_text_valid(const char* text);
bool np_host_can_create(const LauncherModel* model);
// Creates the room from the dialog's fields; true when it was created.
bool np_create_lobby(LauncherModel* model);
const char* np_host_create_status();

// ---- Automatch ----
void np_automatch_queue(LauncherModel* model, const char* queue_id);
void draw_netplay_automatch_modal(LauncherModel* model, const LauncherTheme& theme);

// ---- Lobby Settings dialog ----
extern bool g_lobby_settings_synced;
void draw_lobby_room_panel(LauncherModel* model, const LauncherTheme& theme, const RecompLauncherCNetplayCallbacks* cb);
void np_copyable_readonly_input(const char* id, char* text, size_t size, const LauncherTheme& theme);
void draw_lobby_settings_modal(LauncherModel* model, const LauncherTheme& theme, const RecompLauncherCNetplayCallbacks* cb,
                               bool is_host);
// Reads the client's match settings into the model (clamped).
void np_read_match_settings(LauncherModel* model, const RecompLauncherCNetplayCallbacks* cb);
// Splits a "host:port" room address; "7777" without a port.
void np_split_room_address(const char* address, char* host, size_t host_size, char* port, size_t port_size);
