// Smallest working form of what is left of the netplay session services:
// no netplay session runs, so nothing holds Start and a pause is refused only
// while one would (netplay's fixed answers are in netplay_services.cpp, the
// savestate requests in savestate_requests.cpp, rewind in rewind.cpp, the
// self-check in self_check.cpp).
#include "state/session_services.h"
#include "state/state_hooks.h"

extern "C" {

int netplay_sdl_start_held(int) { return 0; }
int host_pause_refuse_netplay(const char*) { return psx_netplay_active(); }

}  // extern "C"
