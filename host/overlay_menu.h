// What the in-game menu shares with the emulation thread: its current video
// settings and the posted launcher settings record, both under one mutex,
// and the host input's player table.
#pragma once

#include "host/host_video_settings.h"
#include "launcher/launcher_c_api_least.h"

#include <atomic>
#include <cstdint>
#include <mutex>


struct HostPlayer {
    int device_kind;  // 0 none, 1 keyboard, 2 or more a gamepad
    char device_name[40];
    int pad_mode;  // 1 analog, 2 digital, 3 NeGcon
    int deadzone;  // 0..32767
    int instance;
    uint8_t keyboard;
};

inline constexpr int kHostPlayers = 5;

extern std::mutex g_ovl_mu;
extern PsxHostVideoSettings g_ovl_video_current;  // guarded by g_ovl_mu
extern RecompLauncherCSettings g_ovl_ls_post;      // guarded by g_ovl_mu
extern std::atomic<int> g_ovl_ls_pending;          // a record waits in g_ovl_ls_post
extern HostPlayer g_players[kHostPlayers];

enum : int { kRestartRenderer = 1, kRestartThreads = 2 };

// The restarts that changing to the given video settings needs.
int mh_restart_bits(const PsxHostVideoSettings& wanted);
