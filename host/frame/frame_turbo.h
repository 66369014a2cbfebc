// Load turbo and movie skip: the two ways the host frame runs the game faster
// than real time on its own.
//
// Load turbo follows the CD-ROM drive. Once the game reads data from the
// disc frame after frame (the drive's turbo-load gate opens), the frame
// presents one vblank in 30, waits only a fraction of the guest period and
// the sound is sunk or left to catch up; a savestate's CD wait and the BIOS
// boot skip force it on. Movie skip watches the movie decoder and the XA
// stream: while a movie plays, the game is told the movie ended (its frame
// total written into the game's table) or START is held on port 1, one
// vblank in 30 is presented and the sound is muted.
#pragma once

#include <cstdint>

#include "runtime/cdrom/turbo_loads_gate.h"

namespace TamarindV4 {
struct RuntimeConfig;
}

// Settings: plain values set by the configuration, mods and the debug server.
extern int g_turbo_loads_enabled;
extern int g_turbo_load_wall_multiplier;  // above 1: a turbo vblank waits the period / multiplier
extern int g_turbo_load_release_frames;   // vblanks the gate stays open after the drive went idle
extern int g_turbo_audio_sink_config_enabled;  // game.toml's turbo_audio_sink, kept for new sessions
extern int g_fast_loading_optout;         // game.toml's fast_loading_optout: no mod accelerates loads
extern uint64_t g_turbo_loads_frames;     // vblanks run in load turbo
extern int g_fmv_skip_no_xa;              // movies without XA sound are skipped too
extern int g_fmv_skip_no_xa_hold;         // vblanks such a movie keeps being skipped after a decode
extern uint32_t g_fmv_skip_total_table;   // guest address of the movies' frame totals (0: hold START)
extern uint32_t g_fmv_skip_movie_id;      // guest address of the playing movie's number (a byte)
extern uint32_t g_fmv_skip_end_total;     // the total written so the movie is at its end

// game.toml's movie-skip keys, automatic movie skip and turbo audio sink.
void host_frame_take_movie_config(const TamarindV4::RuntimeConfig& config);

// Where the frame reads the drive, the movie decoder and the BIOS. Null
// members (or no table) mean the devices themselves.
struct HostLoadProbe {
    int (*game_started)() = nullptr;
    int (*load_in_progress)() = nullptr;
    int (*data_load_read_now)() = nullptr;
    int (*data_read_active)() = nullptr;
    int (*xa_mode_enabled)() = nullptr;
    int (*savestate_cd_wait_active)() = nullptr;
    int (*xa_stream_active)() = nullptr;
    uint32_t (*movie_decode_count)() = nullptr;
    int (*boot_turbo_active)() = nullptr;
};
void host_load_probe_set(const HostLoadProbe* probe);
const HostLoadProbe& host_load_probe();

// One vblank of load turbo.
struct LoadTurboInput {
    bool enabled = false;  // g_turbo_loads_enabled
    bool blocked = false;  // netplay, or the self-check resimulating
    bool started = false;  // the game has started
    bool depth24 = false;  // the display shows 24-bit colour (a movie)
    bool read_now = false;
    bool load_in_progress = false;
    bool xa_mode = false;
    bool savestate_wait = false;
    bool boot_turbo = false;
    int release_frames = 6;
};
struct LoadTurboStep {
    bool loading = false;  // the game has started and is loading
    bool turbo = false;
    int window_reads = 0;  // vblanks with reads among the gate's last 60
};
LoadTurboStep load_turbo_step(TurboLoadsGate* gate, const LoadTurboInput& in);

// One vblank of movie skip (only while automatic skipping is on); answers
// whether this vblank skips.
struct MovieSkipState {
    int32_t hold = 0;          // vblanks to keep skipping after the last sign of a movie
    uint32_t last_decode = 0;  // the decoder's decode count seen last vblank
};
bool movie_skip_step(MovieSkipState* state, uint32_t decode_count, bool xa_streaming, bool no_xa, int no_xa_hold);
// Tells the game its movie is over: the end total into the game's table, or
// START held on port 1 when no table is configured.
void movie_skip_apply();
