/* Audio trace taps, event ring, WAV dumps, and the audio sync settings. */
#include "runtime/spu/audio_trace.h"

#include <stdio.h>
#include <string.h>

#include "runtime/core/ring_storage.h"

/* A tap's ring (16 MiB) and the event ring are taken at their first record:
 * a tap nothing feeds (no CD audio, no host output) carries none. */
typedef struct AudioTap {
    void* ring; /* int16_t[AUDIO_TRACE_TAP_FRAMES * 2] */
    uint64_t total, nonsilent, audible;
    int32_t peak;
} AudioTap;

static AudioTap s_taps[AUDIO_TAPS];
static uint32_t s_tap_rate[AUDIO_TAPS] = {44100, 44100, 44100, 44100};
static void* s_events; /* AudioTraceEvent[AUDIO_TRACE_EVENTS] */
static uint64_t s_event_head;
static uint64_t s_pump_calls, s_pump_skips, s_underruns, s_mute_events, s_unmute_events;
static uint32_t s_queue_hiwater, s_queue_lowater = 0xFFFFFFFFu;
static uint32_t s_noted_frame;

void audio_trace_init(void) {
    for (int t = 0; t < AUDIO_TAPS; ++t) {
        __atomic_exchange_n(&s_taps[t].total, 0, __ATOMIC_RELAXED);
        s_taps[t].nonsilent = s_taps[t].audible = 0;
        s_taps[t].peak = 0;
    }
    __atomic_exchange_n(&s_event_head, 0, __ATOMIC_RELAXED);
    s_noted_frame = 0;
    s_pump_calls = s_pump_skips = s_underruns = s_mute_events = s_unmute_events = 0;
    s_queue_hiwater = 0;
    s_queue_lowater = 0xFFFFFFFFu;
}

void audio_trace_reset(void) {
    for (int t = 0; t < AUDIO_TAPS; ++t) {
        psx_ring_storage_release(&s_taps[t].ring);
        s_tap_rate[t] = 44100;
    }
    psx_ring_storage_release(&s_events);
    audio_trace_init();
}

void audio_trace_set_tap_rate(int tap, uint32_t rate) {
    if (tap >= 0 && tap < AUDIO_TAPS && rate != 0) s_tap_rate[tap] = rate;
}

uint32_t audio_trace_tap_rate(int tap) { return tap >= 0 && tap < AUDIO_TAPS ? s_tap_rate[tap] : 44100u; }

void audio_trace_note_frame(uint32_t frame) { s_noted_frame = frame; }

/* |x| as an unsigned 16-bit value: -32768 counts as 32768. */
static inline uint32_t magnitude(int16_t x) { return x < 0 ? (uint32_t)(-(int32_t)x) : (uint32_t)x; }

void audio_trace_pcm(int tap, const void* frames, int count) {
    if (!frames || count <= 0 || tap < 0 || tap >= AUDIO_TAPS) return;
    AudioTap* t = &s_taps[tap];
    int16_t* ring = (int16_t*)psx_ring_storage(&t->ring, (size_t)AUDIO_TRACE_TAP_FRAMES * 4u);
    if (!ring) return;
    const int16_t* in = (const int16_t*)frames;
    uint64_t total = t->total;
    uint64_t nonsilent = 0, audible = 0;
    uint32_t peak = (uint32_t)t->peak;
    uint32_t pos = (uint32_t)(total % AUDIO_TRACE_TAP_FRAMES);
    for (int i = 0; i < count; ++i) {
        int16_t l = in[2 * i], r = in[2 * i + 1];
        ring[2 * pos] = l;
        ring[2 * pos + 1] = r;
        if (++pos == AUDIO_TRACE_TAP_FRAMES) pos = 0;
        uint32_t ml = magnitude(l), mr = magnitude(r);
        uint32_t m = ml > mr ? ml : mr;
        nonsilent += m > 0;
        audible += m > 256;
        if (m > peak) peak = m;
    }
    t->nonsilent += nonsilent;
    t->audible += audible;
    t->peak = (int32_t)peak;
    __atomic_store_n(&t->total, total + (uint64_t)count, __ATOMIC_RELEASE);
}

void audio_trace_event(int kind_word, uint32_t a, uint32_t b) {
    /* A kind is a 16-bit word: the record stores it so, and the counters
     * below follow the stored kind. */
    const uint16_t kind = (uint16_t)kind_word;
    AudioTraceEvent* ring = (AudioTraceEvent*)psx_ring_storage(&s_events, AUDIO_TRACE_EVENTS * sizeof(AudioTraceEvent));
    uint64_t n = s_event_head;
    if (ring) {
        AudioTraceEvent* e = &ring[n % AUDIO_TRACE_EVENTS];
        e->seq = n;
        e->smp = __atomic_load_n(&s_taps[AUDIO_TAP_SPU_OUT].total, __ATOMIC_RELAXED);
        e->frame = s_noted_frame;
        e->kind = kind;
        e->zero = 0;
        e->a = a;
        e->b = b;
    }
    s_event_head = n + 1;
    switch (kind) {
    case AUDIO_EV_RENDER:
        s_pump_calls++;
        if (b > s_queue_hiwater) s_queue_hiwater = b;
        if (b < s_queue_lowater) s_queue_lowater = b;
        break;
    case AUDIO_EV_SKIP: s_pump_skips++; break;
    case AUDIO_EV_UNDERRUN: s_underruns++; break;
    case AUDIO_EV_MUTE: s_mute_events++; break;
    case AUDIO_EV_UNMUTE: s_unmute_events++; break;
    default: break;
    }
}

void audio_trace_get_stats(AudioTraceStats* out) {
    if (!out) return;
    memset(out, 0, sizeof *out);
    for (int t = 0; t < AUDIO_TAPS; ++t) {
        out->total[t] = __atomic_load_n(&s_taps[t].total, __ATOMIC_ACQUIRE);
        out->nonsilent[t] = s_taps[t].nonsilent;
        out->audible[t] = s_taps[t].audible;
        out->peak[t] = s_taps[t].peak;
    }
    out->pump_calls = s_pump_calls;
    out->pump_skips = s_pump_skips;
    out->underruns = s_underruns;
    out->queue_hiwater = s_queue_hiwater;
    out->queue_lowater = s_queue_lowater == 0xFFFFFFFFu ? 0 : s_queue_lowater;
    out->mute_events = s_mute_events;
    out->unmute_events = s_unmute_events;
    out->events_total = s_event_head;
}

uint64_t audio_trace_tap_total(int tap) {
    return tap >= 0 && tap < AUDIO_TAPS ? __atomic_load_n(&s_taps[tap].total, __ATOMIC_ACQUIRE) : 0;
}

uint64_t audio_trace_events_total(void) { return s_event_head; }

uint32_t audio_trace_events_get(AudioTraceEvent* out, uint32_t count) {
    if (!out || count == 0) return 0;
    uint64_t head = s_event_head;
    uint64_t held = head < AUDIO_TRACE_EVENTS ? head : AUDIO_TRACE_EVENTS;
    uint32_t n = count < held ? count : (uint32_t)held;
    const AudioTraceEvent* ring = (const AudioTraceEvent*)psx_ring_storage_peek(&s_events);
    if (!ring) return 0;
    for (uint32_t i = 0; i < n; ++i) out[i] = ring[(head - n + i) % AUDIO_TRACE_EVENTS];
    return n;
}

static void put_le(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

int64_t audio_trace_dump_wav(int tap, const char* path, int64_t start, uint64_t max_frames) {
    if (tap < 0 || tap >= AUDIO_TAPS || !path || !*path) return -1;
    const AudioTap* t = &s_taps[tap];
    uint64_t total = __atomic_load_n(&t->total, __ATOMIC_ACQUIRE);
    const int16_t* ring = (const int16_t*)psx_ring_storage_peek(&t->ring);
    if (total == 0 || !ring) return -1;
    uint64_t available = total < AUDIO_TRACE_TAP_FRAMES ? total : AUDIO_TRACE_TAP_FRAMES;
    uint64_t oldest = total - available;
    uint64_t first, frames;
    if (start < 0) {
        first = oldest;
        frames = (max_frames >= 1 && max_frames <= available) ? max_frames : available;
    } else {
        first = (uint64_t)start > oldest ? (uint64_t)start : oldest;
        if (first >= total) return -1;
        frames = total - first;
        if (max_frames >= 1 && max_frames <= frames) frames = max_frames;
    }
    if (frames > AUDIO_TRACE_TAP_FRAMES) frames = AUDIO_TRACE_TAP_FRAMES;

    FILE* f = fopen(path, "wb");
    if (!f) return -1;
    uint32_t rate = s_tap_rate[tap];
    uint8_t h[44];
    memcpy(h, "RIFF", 4);
    put_le(h + 4, (uint32_t)(36u + 4u * frames), 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 16, 4);
    put_le(h + 20, 1, 2);
    put_le(h + 22, 2, 2);
    put_le(h + 24, rate, 4);
    put_le(h + 28, 4u * rate, 4);
    put_le(h + 32, 4, 2);
    put_le(h + 34, 16, 2);
    memcpy(h + 36, "data", 4);
    put_le(h + 40, (uint32_t)(4u * frames), 4);
    int ok = fwrite(h, 1, sizeof h, f) == sizeof h;
    /* The ring holds little-endian-ordered samples on a little-endian host;
     * write it in at most two pieces. */
    uint64_t pos = first % AUDIO_TRACE_TAP_FRAMES, left = frames;
    while (ok && left) {
        uint64_t run = AUDIO_TRACE_TAP_FRAMES - pos;
        if (run > left) run = left;
        ok = fwrite(&ring[2 * pos], 4, (size_t)run, f) == run;
        left -= run;
        pos = 0;
    }
    if (fclose(f) != 0) ok = 0;
    return ok ? (int64_t)frames : -1;
}

/* ---- Audio sync ------------------------------------------------------------ */

static int s_sync_enabled;
static int s_sync_target = 70;
static int s_sync_diagnostics;

void psx_audio_sync_set_enabled(int on) {
    s_sync_enabled = on != 0;
    if (!s_sync_enabled) {
        s_sync_target = 70;
        s_sync_diagnostics = 0;
    }
}
int psx_audio_sync_enabled(void) { return s_sync_enabled; }
int psx_audio_sync_set_target(uint32_t ms) {
    if (ms < 20 || ms > 180 || ms % 5) return 0;
    s_sync_target = (int)ms;
    return 1;
}
int psx_audio_sync_target(int fallback) { return s_sync_enabled ? s_sync_target : fallback; }
int psx_audio_sync_set_diagnostics(int on) { return s_sync_diagnostics = on != 0; }
int psx_audio_sync_diagnostics(void) { return s_sync_enabled && s_sync_diagnostics; }
void psx_audio_sync_reset(void) { psx_audio_sync_set_enabled(0); }
