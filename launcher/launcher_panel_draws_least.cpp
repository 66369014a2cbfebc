// Smallest form of what the panel table names of the launcher's pages: the
// pages themselves are not built yet, so every panel draws nothing and the
// panels that hang on a host offer are never available.
#include "launcher/launcher_panels.h"


bool avail_identity(const LauncherModel*) { return false; }
bool avail_tpak(const LauncherModel*) { return false; }
void panel_identity_draw(LauncherModel*, const LauncherTheme*) {}
void panel_tpak_draw(LauncherModel*, const LauncherTheme*) {}
