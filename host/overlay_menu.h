// What the in-game menu shares with the emulation thread: its current video
// settings and the posted launcher settings record, both under one mutex,
// and the host input's player table.
#pragma once

#include "host/host_video_settings.h"
#include "host/input_players.h"
#include "launcher/launcher_c_api_least.h"

#include <atomic>
#include <cstdint>
#include <mutex>



extern std::mutex g_ovl_mu;
extern PsxHostVideoSettings g_ovl_video_current;  // guarded by g_ovl_mu
extern RecompLauncherCSettings g_ovl_ls_post;      // guarded by g_ovl_mu
extern std::atomic<int> g_ovl_ls_pending;          // a record waits in g_ovl_ls_post

enum : int { kRestartRenderer = 1, kRestartThreads = 2 };

// The restarts that changing to the given video settings needs.
int mh_restart_bits(const PsxHostVideoSettings& wanted);
