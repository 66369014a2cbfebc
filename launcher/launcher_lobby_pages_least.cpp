// Smallest form of the entry pages and the chat panel: see
// launcher_lobby_pages_least.h.
#include "launcher/launcher_lobby_pages_least.h"

#include "launcher/launcher_model.h"


const char* np_effective_name(LauncherModel* model) { return model ? model->settings.player_name : ""; }

void np_open_name_modal(LauncherModel*) {}

int np_save_network_settings(const LauncherModel*) { return 0; }

void np_refresh_host_ip(LauncherModel*) {}

void np_display_choice(LauncherModel*) {}

void np_load_network_settings_once(LauncherModel*) {}

void np_offer_name_prompt(LauncherModel*) {}

void draw_chat_panel(LauncherModel*, const LauncherTheme&, const ChatPanelIo&, const char*, const char*, const char*,
                     const char*, const char*, char*, size_t, unsigned*, bool*) {}

void np_player_menu(LauncherModel*, const LauncherTheme&, const char*, const char*, const char*) {}
