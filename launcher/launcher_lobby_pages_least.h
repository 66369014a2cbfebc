// Smallest form of the netplay entry pages and the chat panel the lobby
// browser and room page call, until their own files exist: names come from
// the model, no settings file is read or written and no chat is drawn.
#pragma once

#include "launcher/launcher_lobby_client_least.h"
#include "launcher/launcher_theme.h"

#include <cstddef>

struct LauncherModel;

const char* np_effective_name(LauncherModel* model);
void np_open_name_modal(LauncherModel* model);
int np_save_network_settings(const LauncherModel* model);
void np_refresh_host_ip(LauncherModel* model);
// The display size combo at the top of the netplay views.
void np_display_choice(LauncherModel* model);
// Reads and applies the network settings file, once per run.
void np_load_network_settings_once(LauncherModel* model);
// Offers the player-name dialog once while the name is empty.
void np_offer_name_prompt(LauncherModel* model);

struct ChatPanelIo {
    void* user;
    int (*send)(void* user, const char* text);
    int (*count)(void* user);
    int (*get)(void* user, int index, RecompLauncherCNetplayChatLine* out);
};
void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* unavailable_text,
                     char* input, size_t input_size, unsigned* last_serial, bool* focus);
void np_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id, const char* name,
                    const char* message_id);

