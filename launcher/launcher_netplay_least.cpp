// Smallest form of the netplay lobby's services: see launcher_netplay_least.h.
#include "launcher/launcher_netplay_least.h"

int np_guess_local_seat(const LauncherModel*) { return 0; }
