// Host audio output: device layer over SDL2, the pumps from the sound
// processor's output queue, the per-frame mute, sink and fade logic.
#include "host/audio/psx_sdl_audio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/audio/host_volume.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

int g_audio_cycle_resync = 0;
int g_audio_unmute_resync = 0;
int g_turbo_audio_sink_enabled = 0;
int g_turbo_audio_sink_active = 0;
uint64_t g_turbo_audio_sink_frames = 0;
uint64_t g_legacy_underruns = 0, audio_stream_clears = 0, audio_bridge_inits = 0, audio_host_closes = 0;
int g_audio_host_rate = 0;
int sdl_audio_fadein_left = 0;

namespace {

constexpr uint32_t kPumpFrames = 2048;
constexpr int kFadeFrames = 1764;              // 40 ms at 44,100 Hz
constexpr uint32_t kLegacyQueueLimit = 35280;  // 200 ms of 16-bit stereo at 44,100 Hz

SDL_AudioDeviceID s_device = 0;
RabBuffer s_drc;
int s_drc_ready = 0;
int s_bridge_refused_for_test = 0;
int16_t sdl_audio_buf[kPumpFrames * 2];
int s_audio_gate = 0;
PsxHostAudioHooks s_hooks;
int s_legacy = -1;

// Per-frame state.
int s_muted = 0, s_hangover = 0, s_sink_was_active = 0;
uint64_t s_catchup_underruns = 0;
int s_catchup_active = 0;
uint64_t s_prev_underruns = 0;
int s_had_audio = 0;
uint64_t s_diag_last = 0;
bool s_diag_any = false;

bool resimulating() { return psx_netplay_is_resimulating() || psx_selfcheck_resim_active(); }

int16_t clamp16(double v) { return static_cast<int16_t>(v < -32768.0 ? -32768.0 : v > 32767.0 ? 32767.0 : v); }

void scale_frames(int16_t* f, uint32_t frames, double gain) {
    for (uint32_t i = 0; i < 2 * frames; ++i) f[i] = clamp16(f[i] * gain);
}

// Hands frames to the device: queued in legacy mode, pushed into the buffer
// otherwise.
void deliver(const int16_t* frames, uint32_t n) {
    if (audio_legacy_mode()) {
        audio_trace_pcm(AUDIO_TAP_HOST, frames, static_cast<int>(n));
        psx_sdl_audio_queue(s_device, frames, n * 4u);
        s_had_audio = 1;
    } else if (s_drc_ready) {
        psx_sdl_audio_lock(s_device);
        rab_push(&s_drc, frames, static_cast<int>(n));
        psx_sdl_audio_unlock(s_device);
    }
}

// A flush request: the sound processor's queue is emptied and the device side
// resynchronised.
bool handle_cycle_resync() {
    if (!g_audio_cycle_resync) return false;
    spu_output_flush();
    g_audio_cycle_resync = 0;
    if (audio_legacy_mode() && s_device) {
        SDL_ClearQueuedAudio(s_device);
        audio_stream_clears++;
    } else {
        g_audio_unmute_resync = 1;
    }
    return true;
}

}  // namespace

// ---- Device layer ----------------------------------------------------------------

SDL_AudioDeviceID psx_sdl_audio_open(const PsxSdlAudioSpec* spec, PsxSdlAudioSpec* obtained) {
    if (s_device != 0 || !spec) return 0;
    SDL_AudioSpec want{};
    want.freq = spec->freq;
    want.format = static_cast<SDL_AudioFormat>(spec->format);
    want.channels = spec->channels;
    want.samples = spec->samples;
    if (spec->pull && spec->callback) {
        want.callback = spec->callback;
        want.userdata = spec->userdata;
    }
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return 0;
    s_device = id;
    if (obtained) {
        *obtained = PsxSdlAudioSpec{};
        obtained->freq = want.freq;  // SDL converts to what was asked
        obtained->format = want.format;
        obtained->channels = want.channels;
        obtained->samples = spec->samples;
        obtained->pull = 0;
        obtained->callback = nullptr;
        obtained->userdata = nullptr;
    }
    return id;
}

int psx_sdl_audio_resume(SDL_AudioDeviceID) {
    if (s_device == 0) return -1;
    SDL_PauseAudioDevice(s_device, 0);
    return 0;
}

void psx_sdl_audio_set_paused(SDL_AudioDeviceID, int paused) {
    if (s_device) SDL_PauseAudioDevice(s_device, paused ? 1 : 0);
}

void psx_sdl_audio_close(SDL_AudioDeviceID) {
    if (s_device) {
        SDL_CloseAudioDevice(s_device);
        s_device = 0;
        audio_host_closes++;
    }
    if (s_drc_ready) {
        s_drc_ready = 0;
        rab_free(&s_drc);
    }
}

void psx_sdl_audio_clear() {
    if (s_device) SDL_ClearQueuedAudio(s_device);
}

uint32_t psx_sdl_audio_queued_size(SDL_AudioDeviceID) { return s_device ? SDL_GetQueuedAudioSize(s_device) : 0; }

int psx_sdl_audio_queue(SDL_AudioDeviceID, const void* data, uint32_t bytes) {
    return s_device && SDL_QueueAudio(s_device, data, bytes) == 0 ? 0 : -1;
}

void psx_sdl_audio_lock(SDL_AudioDeviceID) {
    if (s_device) SDL_LockAudioDevice(s_device);
}

void psx_sdl_audio_unlock(SDL_AudioDeviceID) {
    if (s_device) SDL_UnlockAudioDevice(s_device);
}

void sdl_drc_callback(void*, uint8_t* buffer, int bytes) {
    int frames = bytes / 4;
    auto* out = reinterpret_cast<int16_t*>(buffer);
    if (!s_drc_ready) std::memset(buffer, 0, static_cast<size_t>(bytes));
    else rab_pull(&s_drc, out, frames);
    audio_trace_pcm(AUDIO_TAP_HOST, out, frames);
}

void psx_host_audio_set_hooks(const PsxHostAudioHooks* hooks) { s_hooks = hooks ? *hooks : PsxHostAudioHooks{}; }

// ---- Start ---------------------------------------------------------------------------

int audio_legacy_mode() {
    if (s_legacy < 0) {
        const char* v = std::getenv("TAMARIND_AUDIO_LEGACY");
        s_legacy = v && v[0] && v[0] != '0';
    }
    return s_legacy;
}

SDL_AudioDeviceID psx_host_audio_start(bool capture_requested, int target_ms) {
    SDL_AudioDeviceID id = 0;
    if (!capture_requested && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        const bool legacy = audio_legacy_mode();
        PsxSdlAudioSpec spec;
        spec.pull = legacy ? 0 : 1;
        spec.callback = legacy ? nullptr : sdl_drc_callback;
        PsxSdlAudioSpec obtained;
        id = psx_sdl_audio_open(&spec, &obtained);
        if (id) {
            if (!legacy) {
                RabConfig c;
                rab_config_defaults(&c);
                c.in_rate = 44100.0;
                c.out_rate = obtained.freq;
                c.target_ms = target_ms;
                if (!s_bridge_refused_for_test && rab_init(&s_drc, &c) == 0) {
                    audio_bridge_inits++;
                    s_drc_ready = 1;
                }
            }
            g_audio_host_rate = obtained.freq;
            audio_trace_set_tap_rate(AUDIO_TAP_HOST, static_cast<uint32_t>(obtained.freq));
            psx_sdl_audio_resume(id);
        }
    }
    psx_set_midframe_audio_pump(sdl_audio_pump_midframe);
    spu_set_output_gate(spu_output_suppressed);
    return id;
}

// ---- Pumps ------------------------------------------------------------------------------

void sdl_audio_pump(int sink) {
    const bool legacy = audio_legacy_mode();
    bool delivering = false;
    uint32_t fill = 0;
    if (!sink && s_device) {
        if (!legacy) {
            if (s_drc_ready) {
                psx_sdl_audio_lock(s_device);
                uint64_t underruns = s_drc.underruns;
                fill = static_cast<uint32_t>(s_drc.last_fill_ms);
                psx_sdl_audio_unlock(s_device);
                if (g_audio_unmute_resync) {
                    s_prev_underruns = underruns;
                    g_audio_unmute_resync = 0;
                } else if (underruns > s_prev_underruns) {
                    audio_trace_event(AUDIO_EV_UNDERRUN, static_cast<uint32_t>(underruns - s_prev_underruns), 1);
                    s_prev_underruns = underruns;
                }
                delivering = true;
            }
        } else {
            fill = psx_sdl_audio_queued_size(s_device);
            if (fill > kLegacyQueueLimit) {
                audio_trace_event(AUDIO_EV_SKIP, fill, 0);
            } else {
                if (fill == 0 && s_had_audio) {
                    g_legacy_underruns++;
                    audio_trace_event(AUDIO_EV_UNDERRUN, 1, 0);
                }
                delivering = true;
            }
        }
    }
    spu_catch_up();
    if (handle_cycle_resync()) return;

    uint32_t available = spu_output_available();
    if (available == 0) return;
    if (available > kPumpFrames) {
        spu_output_drop(available - kPumpFrames);
        if (sink) g_turbo_audio_sink_frames += available - kPumpFrames;
    }
    audio_trace_event(AUDIO_EV_RENDER, available < kPumpFrames ? available : kPumpFrames, fill);
    uint32_t n = spu_output_pop(sdl_audio_buf, kPumpFrames);
    if (s_hooks.capture_audio) s_hooks.capture_audio(sdl_audio_buf, n);
    if (sink) {
        g_turbo_audio_sink_frames += n;
        audio_trace_event(AUDIO_EV_SINK_DROP, n, 0);
        return;
    }
    if (!delivering) return;
    if (sdl_audio_fadein_left > 0) {
        const int left = sdl_audio_fadein_left;
        const uint32_t f = n < static_cast<uint32_t>(left) ? n : static_cast<uint32_t>(left);
        for (uint32_t i = 0; i < f; ++i) {
            const double g = 1.0 - static_cast<double>(left - static_cast<int>(i)) / kFadeFrames;
            sdl_audio_buf[2 * i] = clamp16(sdl_audio_buf[2 * i] * g);
            sdl_audio_buf[2 * i + 1] = clamp16(sdl_audio_buf[2 * i + 1] * g);
        }
        sdl_audio_fadein_left -= static_cast<int>(f);
    }
    const int volume = host_volume_get();
    if (volume < 100) scale_frames(sdl_audio_buf, n, volume / 100.0);
    deliver(sdl_audio_buf, n);
}

void sdl_audio_pump_midframe() {
    if (s_audio_gate == 1) return;
    sdl_audio_pump(s_audio_gate == 2 ? 1 : 0);
}

int spu_output_suppressed(uint64_t, uint64_t) { return resimulating() || s_audio_gate == 1; }

// ---- Per frame ----------------------------------------------------------------------------

namespace {

void catchup_sink(const PsxAudioFrame& f, bool& sink, bool& bypass) {
    if (!s_device || !s_drc_ready) {
        s_catchup_underruns = 0;
        s_catchup_active = 0;
        return;
    }
    psx_sdl_audio_lock(s_device);
    const uint64_t underruns = s_drc.underruns;
    const double fill_ms = rab_fill_ms(&s_drc);
    const double target_ms = s_drc.cfg.target_ms;
    psx_sdl_audio_unlock(s_device);
    if (!bypass && g_turbo_audio_sink_active) bypass = !s_catchup_active;
    const uint64_t last = s_catchup_underruns;
    s_catchup_underruns = underruns;
    if (!psx_audio_sync_enabled() || f.netplay_active || !f.wall_paced) {
        s_catchup_active = 0;
        return;
    }
    if (underruns < last || f.pacer_deadline == 0 || bypass || f.period_ticks == 0 || f.now_ticks < f.pacer_deadline) {
        s_catchup_active = 0;
        return;
    }
    if (underruns > last && f.now_ticks - f.pacer_deadline >= f.period_ticks) s_catchup_active = 1;
    if (s_catchup_active && target_ms > 0 && fill_ms >= target_ms) sink = true;
}

// The first frame of a movie skip fades out what is queued.
void movie_skip_fade_out() {
    const int remembered = sdl_audio_fadein_left;
    sdl_audio_fadein_left = 0;
    spu_catch_up();
    const uint32_t n = spu_output_pop(sdl_audio_buf, kFadeFrames);
    const double start = (1.0 - static_cast<double>(remembered) / kFadeFrames) * host_volume_get() / 100.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double g = start * (1.0 - static_cast<double>(i) / n);
        sdl_audio_buf[2 * i] = clamp16(sdl_audio_buf[2 * i] * g);
        sdl_audio_buf[2 * i + 1] = clamp16(sdl_audio_buf[2 * i + 1] * g);
    }
    audio_trace_event(AUDIO_EV_MUTE, n, 0);
    if (!s_device || !n) return;
    // The legacy queue takes the fade as it is: only the pump's own frames
    // are traced and count as audio delivered.
    if (audio_legacy_mode()) psx_sdl_audio_queue(s_device, sdl_audio_buf, n * 4u);
    else deliver(sdl_audio_buf, n);
}

}  // namespace

void sdl_audio_update() {
    PsxAudioFrame f;
    f.movie_skip = host_frame_movie_skip() != 0;
    f.load_turbo = host_frame_load_turbo() != 0;
    f.boot_turbo = host_load_probe().boot_turbo_active() != 0;
    f.fast_forward = host_frame_fast_forward_engaged() != 0 && manual_fast_forward_multiplier() != 1.0;
    f.netplay_active = psx_netplay_active() != 0;
    f.wall_paced = present_should_wall_pace() != 0;
    f.pacer_deadline = s_frame_pacer;
    // The pacer's clock: its deadline and "now" must come from one counter.
    const double ticks_per_ms = static_cast<double>(psx_host_counter_frequency()) / 1000.0;
    f.period_ticks = g_frame_period_ms > 0 ? static_cast<uint64_t>(g_frame_period_ms * ticks_per_ms) : 0;
    f.now_ticks = psx_host_counter();
    sdl_audio_update_frame(f);
}

void sdl_audio_update_frame(const PsxAudioFrame& f) {
    if (resimulating()) return;
    bool sink = false, bypass = false;
    if (psx_audio_sync_enabled() && (f.boot_turbo || f.fast_forward)) {
        sink = bypass = true;
    } else if (f.load_turbo) {
        sink = g_turbo_audio_sink_enabled != 0;
        bypass = sink || f.movie_skip;
    } else {
        bypass = f.movie_skip;
    }
    catchup_sink(f, sink, bypass);
    audio_trace_note_frame(static_cast<uint32_t>(s_frame_count));

    if (f.movie_skip) {
        if (!s_muted) {
            movie_skip_fade_out();
            s_muted = 1;
        }
        s_audio_gate = 1;
        s_hangover = 8;
        return;
    }
    if (s_muted) {
        if (s_hangover > 0) {
            s_hangover--;
            return;
        }
        s_muted = 0;
        sdl_audio_fadein_left = kFadeFrames;
        audio_trace_event(AUDIO_EV_UNMUTE, kFadeFrames, 0);
        g_audio_unmute_resync = 1;
    }
    if (sink) {
        if (!s_sink_was_active) {
            s_sink_was_active = 1;
            audio_trace_event(AUDIO_EV_MUTE, 0, 2);
        }
        g_turbo_audio_sink_active = 1;
        s_audio_gate = 2;
        sdl_audio_pump(1);
        return;
    }
    g_turbo_audio_sink_active = 0;
    if (s_sink_was_active) {
        s_sink_was_active = 0;
        int fade = 0;
        if (psx_audio_sync_enabled() && s_device && s_drc_ready && !audio_legacy_mode()) {
            psx_sdl_audio_lock(s_device);
            fade = rab_resume_after_sink(&s_drc);
            psx_sdl_audio_unlock(s_device);
        } else {
            sdl_audio_fadein_left = fade = kFadeFrames;
        }
        audio_trace_event(AUDIO_EV_UNMUTE, static_cast<uint32_t>(fade), 2);
        g_audio_unmute_resync = 1;
    }
    s_audio_gate = 0;
    sdl_audio_pump(0);
}

void audio_buffer_diagnostics_tick(uint64_t now_ticks, uint64_t ticks_per_second) {
    if (!psx_audio_sync_diagnostics() || !s_device || !s_drc_ready || ticks_per_second == 0) return;
    if (s_diag_any && now_ticks - s_diag_last < ticks_per_second) return;
    s_diag_any = true;
    s_diag_last = now_ticks;
    psx_sdl_audio_lock(s_device);
    const double fill = rab_fill_ms(&s_drc), target = s_drc.cfg.target_ms;
    const uint64_t underruns = s_drc.underruns, overflow = s_drc.overflow_frames;
    psx_sdl_audio_unlock(s_device);
    std::fprintf(stderr,
                 "audio-buffer time_ms=%.1f configured_target_ms=%d active_target_ms=%.1f fill_ms=%.2f underruns=%llu "
                 "overflow_frames=%llu device_closes=%llu stream_clears=%llu bridge_initializations=%llu\n",
                 static_cast<double>(now_ticks) * 1000.0 / static_cast<double>(ticks_per_second),
                 psx_audio_sync_target(180), target, fill, static_cast<unsigned long long>(underruns),
                 static_cast<unsigned long long>(overflow), static_cast<unsigned long long>(audio_host_closes),
                 static_cast<unsigned long long>(audio_stream_clears),
                 static_cast<unsigned long long>(audio_bridge_inits));
    std::fflush(stderr);
}

int psx_audio_out_stats(double* fill_ms, double* target_ms, uint64_t* underruns, uint64_t* overflow_frames,
                        double* adjust, int* legacy, int* host_rate) {
    const bool lg = audio_legacy_mode();
    if (legacy) *legacy = lg;
    if (host_rate) *host_rate = g_audio_host_rate;
    if (lg || !s_drc_ready) {
        if (fill_ms) *fill_ms = s_device ? psx_sdl_audio_queued_size(s_device) / 176400.0 * 1000.0 : 0.0;
        if (target_ms) *target_ms = 0;
        if (underruns) *underruns = g_legacy_underruns;
        if (overflow_frames) *overflow_frames = 0;
        if (adjust) *adjust = 0;
        return s_device != 0;
    }
    psx_sdl_audio_lock(s_device);
    if (fill_ms) *fill_ms = s_drc.last_fill_ms;
    if (target_ms) *target_ms = s_drc.cfg.target_ms;
    if (underruns) *underruns = s_drc.underruns;
    if (overflow_frames) *overflow_frames = s_drc.overflow_frames;
    if (adjust) *adjust = s_drc.last_adjust;
    psx_sdl_audio_unlock(s_device);
    return 1;
}

int psx_host_audio_gate() { return s_audio_gate; }
RabBuffer* psx_host_audio_buffer() { return s_drc_ready ? &s_drc : nullptr; }

void psx_host_audio_reset() {
    psx_sdl_audio_close(0);
    s_audio_gate = 0;
    sdl_audio_fadein_left = 0;
    s_hooks = PsxHostAudioHooks{};
    s_legacy = -1;
    s_muted = s_hangover = s_sink_was_active = 0;
    s_catchup_underruns = 0;
    s_catchup_active = 0;
    s_prev_underruns = 0;
    s_had_audio = 0;
    s_diag_last = 0;
    s_diag_any = false;
    g_audio_cycle_resync = g_audio_unmute_resync = 0;
    g_turbo_audio_sink_enabled = g_turbo_audio_sink_active = 0;
    g_turbo_audio_sink_frames = 0;
    g_legacy_underruns = audio_stream_clears = audio_bridge_inits = audio_host_closes = 0;
    g_audio_host_rate = 0;
    s_bridge_refused_for_test = 0;
}

void psx_host_audio_refuse_bridge_for_test(int refuse) { s_bridge_refused_for_test = refuse ? 1 : 0; }
