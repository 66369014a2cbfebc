#include "host/frame/frame_turbo.h"

#include <cstdio>

#include "config/runtime_config.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_mod_settings.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/include/psx_memory.h"
#include "runtime/interp/fntrace.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio_pads.h"

int g_turbo_loads_enabled = 0;
int g_turbo_load_wall_multiplier = 0;
int g_turbo_load_release_frames = 6;
int g_turbo_audio_sink_config_enabled = 0;
int g_fast_loading_optout = 0;
uint64_t g_turbo_loads_frames = 0;
int g_fmv_skip_no_xa = 0;
int g_fmv_skip_no_xa_hold = 4;
uint32_t g_fmv_skip_total_table = 0;
uint32_t g_fmv_skip_movie_id = 0;
uint32_t g_fmv_skip_end_total = 3;

namespace {

uint32_t decoder_count() { return mdec_get_decode_count(); }

const HostLoadProbe kDevices{fntrace_is_game_started,   cdrom_load_in_progress,        cdrom_data_load_read_now,
                             cdrom_data_read_active,    cdrom_xa_mode_enabled,         cdrom_savestate_cd_wait_active,
                             cdrom_xa_stream_active,    decoder_count,                 psx_bios_hle_boot_turbo_active};
HostLoadProbe s_probe = kDevices;

// START pressed on port 1 (the pad word is active low).
constexpr uint32_t kStartHeld = static_cast<uint32_t>(-9);

}  // namespace

void host_frame_take_movie_config(const TamarindV4::RuntimeConfig& r) {
    g_fmv_skip_total_table = r.fmv_skip_total_table;
    g_fmv_skip_movie_id = r.fmv_skip_movie_id;
    g_fmv_skip_no_xa = r.fmv_skip_no_xa ? 1 : 0;
    g_fmv_skip_no_xa_hold = r.fmv_skip_no_xa_hold;
    if (r.fmv_skip_end_total != 0) g_fmv_skip_end_total = r.fmv_skip_end_total;
    g_auto_skip_fmv = r.auto_skip_fmv ? 1 : 0;
    if (r.turbo_audio_sink) {
        g_turbo_audio_sink_config_enabled = g_turbo_audio_sink_enabled = 1;
        std::printf("tamarind: turbo_audio_sink enabled (opt-in)\n");
    }
}

void host_load_probe_set(const HostLoadProbe* probe) {
    s_probe = kDevices;
    if (!probe) return;
    const auto take = [](auto& mine, auto theirs) {
        if (theirs) mine = theirs;
    };
    take(s_probe.game_started, probe->game_started);
    take(s_probe.load_in_progress, probe->load_in_progress);
    take(s_probe.data_load_read_now, probe->data_load_read_now);
    take(s_probe.data_read_active, probe->data_read_active);
    take(s_probe.xa_mode_enabled, probe->xa_mode_enabled);
    take(s_probe.savestate_cd_wait_active, probe->savestate_cd_wait_active);
    take(s_probe.xa_stream_active, probe->xa_stream_active);
    take(s_probe.movie_decode_count, probe->movie_decode_count);
    take(s_probe.boot_turbo_active, probe->boot_turbo_active);
}

const HostLoadProbe& host_load_probe() { return s_probe; }

LoadTurboStep load_turbo_step(TurboLoadsGate* gate, const LoadTurboInput& in) {
    LoadTurboStep out;
    out.loading = in.started && (in.load_in_progress || in.savestate_wait);
    if (!in.enabled || in.blocked) {
        turbo_loads_gate_reset(gate);
    } else if (!in.started) {
        // Before the game runs only the hold of an earlier load runs out.
        out.turbo = turbo_loads_gate_step(gate, 0, 0, in.release_frames) != 0;
    } else {
        // A 24-bit display is a movie streaming from the disc, not a load.
        if (!in.depth24) {
            out.turbo = turbo_loads_gate_step(gate, in.read_now, in.load_in_progress && !in.xa_mode,
                                              in.release_frames) != 0;
        }
        if (in.savestate_wait) out.turbo = true;
    }
    out.window_reads = turbo_loads_gate_window_reads(gate);
    if (in.boot_turbo) out.turbo = true;
    return out;
}

bool movie_skip_step(MovieSkipState* s, uint32_t decode_count, bool xa_streaming, bool no_xa, int no_xa_hold) {
    const bool fresh = decode_count != s->last_decode;
    s->last_decode = decode_count;
    if (fresh && xa_streaming) {
        s->hold = 4;
        return true;
    }
    if (fresh && no_xa) {
        s->hold = no_xa_hold;
        return s->hold > 0;
    }
    if (s->hold <= 0) return false;
    --s->hold;
    // A decode without XA sound counts the hold down without skipping.
    return !fresh && s->hold > 0 && (xa_streaming || no_xa);
}

void movie_skip_apply() {
    if (g_fmv_skip_total_table == 0) {
        sio_set_pad_state_slot(0, kStartHeld);
        return;
    }
    const uint32_t movie = psx_read_byte(g_fmv_skip_movie_id) & 0xFFu;
    psx_host_write_half(g_fmv_skip_total_table + 2u * movie, g_fmv_skip_end_total & 0xFFFFu);
}
