/* What sound went where, for diagnostics: four taps keep the last 4,194,304
 * stereo frames of four points of the audio path with counters, an event ring
 * logs register writes, pumps, underruns, mutes, CD pushes and DMA, and any
 * tap can be written out as a WAV file. Passive: nothing here changes what is
 * played. Also the audio-synchronised pacing settings the host frame reads. */
#ifndef TAMARIND_SPU_AUDIO_TRACE_H
#define TAMARIND_SPU_AUDIO_TRACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AUDIO_TRACE_TAP_FRAMES 4194304u
#define AUDIO_TRACE_EVENTS 524288u

/* Taps: 0 "spu_out" (mixer output), 1 "cd_in" (CD audio pushes), 2 "host"
 * (what goes to the audio device), 3 the voices' dry sum. */
enum { AUDIO_TAP_SPU_OUT, AUDIO_TAP_CD_IN, AUDIO_TAP_HOST, AUDIO_TAP_VOICES, AUDIO_TAPS };

/* Event kinds. */
enum {
    AUDIO_EV_REG = 1,
    AUDIO_EV_RENDER = 2,
    AUDIO_EV_SKIP = 3,
    AUDIO_EV_UNDERRUN = 4,
    AUDIO_EV_MUTE = 5,
    AUDIO_EV_UNMUTE = 6,
    AUDIO_EV_CD_PUSH = 7,
    AUDIO_EV_DMA = 8,
    AUDIO_EV_XA_ZERO = 9,
    AUDIO_EV_SINK_DROP = 10,
    AUDIO_EV_DMA_READ = 11,
};

typedef struct AudioTraceEvent {
    uint64_t seq;
    uint64_t smp; /* tap 0's total frames at that moment */
    uint32_t frame;
    uint16_t kind;
    uint16_t zero;
    uint32_t a, b;
} AudioTraceEvent;

typedef struct AudioTraceStats {
    uint64_t total[AUDIO_TAPS];
    uint64_t nonsilent[AUDIO_TAPS];
    uint64_t audible[AUDIO_TAPS];
    int32_t peak[AUDIO_TAPS];
    uint64_t pump_calls, pump_skips, underruns;
    uint32_t queue_hiwater, queue_lowater; /* low water 0 when none recorded */
    uint64_t mute_events, unmute_events;
    uint64_t events_total;
} AudioTraceStats;

void audio_trace_init(void);
void audio_trace_set_tap_rate(int tap, uint32_t rate);
uint32_t audio_trace_tap_rate(int tap);
void audio_trace_note_frame(uint32_t frame);
void audio_trace_pcm(int tap, const void* frames, int count);
/* kind is taken as a 16-bit word. */
void audio_trace_event(int kind, uint32_t a, uint32_t b);
void audio_trace_get_stats(AudioTraceStats* out);
uint64_t audio_trace_tap_total(int tap);
uint64_t audio_trace_events_total(void);
uint32_t audio_trace_events_get(AudioTraceEvent* out, uint32_t count);
/* Writes frames of a tap to path as a 16-bit stereo WAV at the tap's rate.
 * start < 0: from the oldest frame held; max_frames 0: all of them. Answers
 * the frames written, or -1 (a short write leaves the partial file). */
int64_t audio_trace_dump_wav(int tap, const char* path, int64_t start, uint64_t max_frames);
/* Program start: audio_trace_init plus the tap rates back to 44,100. */
void audio_trace_reset(void);

/* ---- Audio sync ---------------------------------------------------------- */

void psx_audio_sync_set_enabled(int on);
int psx_audio_sync_enabled(void);
int psx_audio_sync_set_target(uint32_t ms); /* 20..180 in steps of 5 */
int psx_audio_sync_target(int fallback);
int psx_audio_sync_set_diagnostics(int on);
int psx_audio_sync_diagnostics(void);
void psx_audio_sync_reset(void);

#ifdef __cplusplus
}
#endif

#endif
