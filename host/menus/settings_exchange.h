// The in-game menu's view of the launcher settings pages: the launcher's
// host settings record filled from the running game, and a changed record
// posted back for the emulation thread to apply and save at its next pause.
#pragma once

#include "host/menus/overlay_menu.h"
#include "launcher/model/c_api.h"

// Fills the record from the current video settings, volume and players;
// nothing for a null record.
void mh_launcher_settings_get(RecompLauncherCSettings* out);
// The video settings a record implies over the current ones: fullscreen
// keeps the current mode unless switched off, and the vsync code becomes
// the swap value.
PsxHostVideoSettings mh_launcher_settings_video(const RecompLauncherCSettings& record,
                                                const PsxHostVideoSettings& current);
// Posts a copy of the record and returns the restart flags its video
// settings need; 0 for a null record.
int mh_launcher_settings_apply(const RecompLauncherCSettings* record);
