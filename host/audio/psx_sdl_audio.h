// Host audio output: carries the sound processor's 44,100 Hz stereo frames to
// the host's audio device. The default path pushes them into a resampling
// buffer (host/audio/rab_buffer.h) from which the device's own thread pulls; a
// legacy path (TAMARIND_AUDIO_LEGACY) queues them straight on the device. The
// host frame pumps once per vertical blank (sdl_audio_update) and the machine
// core once more between them (sdl_audio_pump_midframe); movie skips mute with
// short fades, and audio is discarded while the guest runs faster than real
// time. Everything but the device's pull callback runs on the emulation
// thread.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/audio/rab_buffer.h"

// ---- Device layer --------------------------------------------------------------

struct PsxSdlAudioSpec {
    int freq = 44100;
    uint32_t format = AUDIO_S16LSB;
    uint8_t channels = 2;
    uint16_t samples = 1024;  // buffer length in frames (reported back unchanged)
    uint32_t pull = 1;        // 1: the device pulls through callback; 0: the program pushes
    void (*callback)(void* user, uint8_t* buffer, int bytes) = nullptr;
    void* userdata = nullptr;
};

// Opens the default playback device; answers its id, or 0 when one is already
// open, spec is null or opening fails.
SDL_AudioDeviceID psx_sdl_audio_open(const PsxSdlAudioSpec* spec, PsxSdlAudioSpec* obtained);
int psx_sdl_audio_resume(SDL_AudioDeviceID device);  // 0 or -1
void psx_sdl_audio_set_paused(SDL_AudioDeviceID device, int paused);
// Closes the device and frees the resampling buffer.
void psx_sdl_audio_close(SDL_AudioDeviceID device);
void psx_sdl_audio_clear();
uint32_t psx_sdl_audio_queued_size(SDL_AudioDeviceID device);
int psx_sdl_audio_queue(SDL_AudioDeviceID device, const void* data, uint32_t bytes);  // 0 or -1
void psx_sdl_audio_lock(SDL_AudioDeviceID device);
void psx_sdl_audio_unlock(SDL_AudioDeviceID device);
// The device's pull callback: resampled frames, or silence before the buffer
// is ready; either way traced as tap 2.
void sdl_drc_callback(void* user, uint8_t* buffer, int bytes);

// ---- What other parts of the host install -----------------------------------------

// The scripted capture's audio sink (null: no capture).
struct PsxHostAudioHooks {
    void (*capture_audio)(const int16_t* frames, uint32_t count) = nullptr;
};
void psx_host_audio_set_hooks(const PsxHostAudioHooks* hooks);

// ---- Start, pumps, per-frame update --------------------------------------------------

// Start-up: unless a capture is requested, opens the device (pulling through
// the resampling buffer, or pushing in legacy mode), initialises the buffer
// with the target fill, sets the trace's host tap rate and resumes the
// device; then installs the mid-frame pump and the output gate. Answers the
// device id (0: the host runs silently).
SDL_AudioDeviceID psx_host_audio_start(bool capture_requested, int target_ms);

void sdl_audio_pump(int sink);
void sdl_audio_pump_midframe();
int audio_legacy_mode();
// The sound processor's output gate: 1 while netplay or the self-check
// resimulates, or while muted (gate 1).
int spu_output_suppressed(uint64_t clock, uint64_t frames);

// What the host frame knows about this frame.
struct PsxAudioFrame {
    bool movie_skip = false;             // a movie is being skipped
    bool load_turbo = false;             // loading runs faster than real time
    bool boot_turbo = false;             // the BIOS boot skip runs
    bool fast_forward = false;           // fast forward engaged with a multiplier other than 1
    bool netplay_active = false;
    bool wall_paced = true;              // the frame is paced to the wall clock
    uint64_t pacer_deadline = 0;         // the pacer's next deadline (counter ticks), 0 none
    uint64_t period_ticks = 0;           // one frame period in counter ticks
    uint64_t now_ticks = 0;
};
// Once per host frame (not while netplay or the self-check resimulates): the
// mutes, sinks and fades of this frame and the pump. The first form reads
// the frame from the host frame's decisions of this vblank.
void sdl_audio_update();
void sdl_audio_update_frame(const PsxAudioFrame& frame);
// At most once per second of the counter (with audio sync diagnostics on):
// one "audio-buffer ..." line on standard error.
void audio_buffer_diagnostics_tick(uint64_t now_ticks, uint64_t ticks_per_second);

int psx_audio_out_stats(double* fill_ms, double* target_ms, uint64_t* underruns, uint64_t* overflow_frames,
                        double* adjust, int* legacy, int* host_rate);

// Shared with the host frame and the state loader.
extern int g_audio_cycle_resync;   // set to flush queued sound
extern int sdl_audio_fadein_left;  // frames of the fade-in still to apply
extern int g_audio_unmute_resync;  // the pump rebases its underrun count
extern int g_turbo_audio_sink_enabled;
extern int g_turbo_audio_sink_active;
extern uint64_t g_turbo_audio_sink_frames;
extern uint64_t g_legacy_underruns, audio_stream_clears, audio_bridge_inits, audio_host_closes;
extern int g_audio_host_rate;

// Tests: the gate (0 normal, 1 muted, 2 sinking), the buffer, and everything
// back to program start (device closed).
int psx_host_audio_gate();
RabBuffer* psx_host_audio_buffer();
void psx_host_audio_reset();
// Tests: the next starts' resampling buffer is refused as when its filter
// table cannot be had (until the reset); the device still opens.
void psx_host_audio_refuse_bridge_for_test(int refuse);
