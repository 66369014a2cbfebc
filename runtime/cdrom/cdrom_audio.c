/* XA-ADPCM and CD-DA audio streams of the CD-ROM drive. */
#include "runtime/cdrom/cdrom_audio.h"

#include <string.h>

#include "runtime/disc/disc_image.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"

static CdromAudioDrivePort s_port;
static CdromAudioState s_state;

void cdrom_audio_set_drive_port(const CdromAudioDrivePort* port) {
    if (port) s_port = *port;
    else memset(&s_port, 0, sizeof s_port);
}

CdromAudioState* cdrom_audio_state(void) { return &s_state; }

/* ---- What the drive tells ---------------------------------------------------- */

static uint8_t drive_mode(void) { return s_port.mode ? s_port.mode() : 0; }
static int drive_muted(void) { return s_port.muted ? s_port.muted() : 0; }
static int drive_irq_pending(void) { return s_port.irq_pending ? s_port.irq_pending() : 0; }
static uint8_t drive_status(void) { return s_port.status ? s_port.status() : 0; }
static void drive_volumes(uint8_t v[4]) {
    v[0] = 0x80, v[1] = 0, v[2] = 0, v[3] = 0x80;
    if (s_port.volumes) s_port.volumes(v);
}
static void drive_answer(int irq, const uint8_t* bytes, int count) {
    if (s_port.answer) s_port.answer(irq, bytes, count);
}
static void drive_trace(int kind, uint32_t arg, uint32_t value, uint32_t detail) {
    if (s_port.trace) s_port.trace(kind, arg, value, detail);
}

/* ---- Life ---------------------------------------------------------------------- */

void cdrom_audio_forget_xa(void) {
    s_state.xa_hist_l[0] = s_state.xa_hist_l[1] = 0;
    s_state.xa_hist_r[0] = s_state.xa_hist_r[1] = 0;
    s_state.xa_stream_file = s_state.xa_stream_channel = s_state.xa_stream_coding = 0xFF;
    s_state.xa_stream_active = 0;
}

void cdrom_audio_reset(void) {
    memset(&s_state, 0, sizeof s_state);
    cdrom_audio_forget_xa();
}

/* Static, not on the stack: the drive may be stepped from a guest fiber. */
static int16_t s_xa_decoded[4032 * 2];
static int16_t s_xa_out[CDROM_XA_MAX_FRAMES * 2];

void cdrom_audio_reset_all(void) {
    cdrom_audio_set_drive_port(0);
    memset(s_xa_decoded, 0, sizeof s_xa_decoded);
    memset(s_xa_out, 0, sizeof s_xa_out);
    cdrom_audio_reset();
}

void cdrom_audio_play(int32_t track, int32_t lba) {
    spu_cd_audio_reset();
    s_state.cdda_playing = 1;
    s_state.cdda_track = track;
    s_state.cdda_lba = lba;
    s_state.cdda_delay = CDROM_CDDA_SECTOR_CYCLES;
}

void cdrom_audio_stop(void) {
    s_state.cdda_playing = 0;
    s_state.cdda_track = 0;
    s_state.cdda_delay = 0;
    s_state.cdda_data_end_pending = 0;
}

int cdrom_xa_stream_active(void) { return s_state.xa_stream_active; }

/* ---- Building blocks --------------------------------------------------------------- */

static inline int32_t clamp16(int32_t x) { return x < -32768 ? -32768 : x > 32767 ? 32767 : x; }

static const int32_t k_xa_k0[4] = {0, 60, 115, 98};
static const int32_t k_xa_k1[4] = {0, 0, -52, -55};

/* One sound unit's 28 samples into out with the given stride. */
static void decode_unit(const uint8_t* group, int unit, int32_t hist[2], int16_t* out, int stride) {
    uint8_t p = group[4 + unit];
    int shift = 12 - (p & 15);
    if (shift < 0) shift = 0;
    int f = (p >> 4) & 3;
    int32_t s1 = hist[0], s2 = hist[1];
    for (int j = 0; j < 28; ++j) {
        uint8_t b = group[16 + 4 * j + unit / 2];
        int32_t nib = (unit & 1) ? (b >> 4) : (b & 0xF);
        if (nib & 8) nib -= 16;
        int32_t s = clamp16(nib * (1 << shift) + ((k_xa_k0[f] * s1 + k_xa_k1[f] * s2 + 32) >> 6));
        out[j * stride] = (int16_t)s;
        s2 = s1;
        s1 = s;
    }
    hist[0] = s1;
    hist[1] = s2;
}

int cdrom_xa_decode_sector(const uint8_t* raw, int stereo, int32_t hist_l[2], int32_t hist_r[2], int16_t* out) {
    const uint8_t* data = raw + 24;
    int frames = 0;
    for (int g = 0; g < 18; ++g) {
        const uint8_t* group = data + 128 * g;
        if (stereo) {
            for (int k = 0; k < 4; ++k) {
                decode_unit(group, 2 * k, hist_l, &out[2 * frames], 2);
                decode_unit(group, 2 * k + 1, hist_r, &out[2 * frames + 1], 2);
                frames += 28;
            }
        } else {
            for (int u = 0; u < 8; ++u) {
                decode_unit(group, u, hist_l, &out[2 * frames], 2);
                for (int j = 0; j < 28; ++j) out[2 * (frames + j) + 1] = out[2 * (frames + j)];
                frames += 28;
            }
        }
    }
    return frames;
}

int cdrom_audio_resample(const int16_t* in, int count, uint32_t src_rate, int16_t* out, int max_out) {
    int n = 0;
    int k = 0;
    uint32_t c = 0;
    while (k < count && n < max_out) {
        int next = k + 1 < count ? k + 1 : k;
        for (int ch = 0; ch < 2; ++ch) {
            int32_t a = in[2 * k + ch], b = in[2 * next + ch];
            /* In 64 bits: a full-scale step times the phase passes 2^31. */
            out[2 * n + ch] = (int16_t)(a + (int64_t)(b - a) * c / 44100);
        }
        n++;
        c += src_rate;
        if (c >= 44100u) {
            c -= 44100u;
            k++;
        }
    }
    return n;
}

void cdrom_audio_apply_volume(int16_t* frames, int count, const uint8_t vol[4]) {
    if (vol[0] == 0x80 && vol[1] == 0 && vol[2] == 0 && vol[3] == 0x80) return;
    int32_t ll = vol[0], lr = vol[1], rl = vol[2], rr = vol[3];
    for (int i = 0; i < count; ++i) {
        int32_t l = frames[2 * i], r = frames[2 * i + 1];
        frames[2 * i] = (int16_t)clamp16(((l * ll) >> 7) + ((r * rl) >> 7));
        frames[2 * i + 1] = (int16_t)clamp16(((r * rr) >> 7) + ((l * lr) >> 7));
    }
}

/* Reports runs of at least 64 silent frames to the audio trace: a = the
 * sector's LBA, b = the run length (at most 0x3FFF) | its first frame << 14,
 * with 0x10000000 for a run among the output frames. */
static void trace_silent_runs(const int16_t* frames, int count, int32_t lba, int output) {
    int run = 0;
    for (int i = 0; i <= count; ++i) {
        if (i < count && frames[2 * i] == 0 && frames[2 * i + 1] == 0) {
            run++;
            continue;
        }
        if (run >= 64) {
            const uint32_t length = run > 0x3FFF ? 0x3FFFu : (uint32_t)run;
            const uint32_t start = (uint32_t)(i - run) & 0x3FFFu;
            audio_trace_event(AUDIO_EV_XA_ZERO, (uint32_t)lba,
                              length | start << 14 | (output ? 0x10000000u : 0u));
        }
        run = 0;
    }
}

/* A sector's file, channel and coding as the trace shows them. */
static uint32_t xa_identity(const CdromSectorHeader* h) {
    return (uint32_t)h->file << 16 | (uint32_t)h->channel << 8 | h->coding;
}

/* ---- XA ------------------------------------------------------------------------------ */

int maybe_deliver_xa_audio(const uint8_t* raw, int32_t lba, const CdromSectorHeader* h) {
    if (!raw || !h) return 0;
    uint8_t mode = drive_mode();
    if (!(mode & 0x40u) || drive_muted() || h->mode != 2 || (h->submode & 0x44u) != 0x44u) return 0;
    if (mode & 0x08u) {
        uint8_t file = 0, channel = 0;
        if (s_port.filter) s_port.filter(&file, &channel);
        if (h->file != file || h->channel != channel) {
            drive_trace(2, 0, xa_identity(h), 0);
            return 0;
        }
    }
    uint32_t rate_code = (h->coding >> 2) & 3u;
    if (rate_code > 1 || (h->coding & 0x30u)) {
        drive_trace(3, 0, xa_identity(h), 0);
        return 0;
    }
    uint32_t rate = rate_code ? 18900u : 37800u;
    if (!(s_state.xa_stream_active && s_state.xa_stream_file == h->file && s_state.xa_stream_channel == h->channel &&
          s_state.xa_stream_coding == h->coding)) {
        cdrom_audio_forget_xa();
        s_state.xa_stream_file = h->file;
        s_state.xa_stream_channel = h->channel;
        s_state.xa_stream_coding = h->coding;
        s_state.xa_stream_active = 1;
    }
    int16_t* decoded = s_xa_decoded;
    int16_t* out = s_xa_out;
    int n = cdrom_xa_decode_sector(raw, h->coding & 1u, s_state.xa_hist_l, s_state.xa_hist_r, decoded);
    int m = cdrom_audio_resample(decoded, n, rate, out, CDROM_XA_MAX_FRAMES);
    uint8_t vol[4];
    drive_volumes(vol);
    cdrom_audio_apply_volume(out, m, vol);
    trace_silent_runs(decoded, n, lba, 0);
    trace_silent_runs(out, m, lba, 1);
    spu_cd_audio_push(out, m);
    drive_trace(1, (uint32_t)lba, (uint32_t)m, 0);
    return 1;
}

/* ---- CD-DA ---------------------------------------------------------------------------------- */

static uint8_t bcd(uint32_t v) { return (uint8_t)(((v / 10u) % 10u) << 4 | (v % 10u)); }

static void report(void* image, const int16_t* frames) {
    int32_t pos = s_state.cdda_lba + 150;
    if (pos < 0) pos = 0;
    uint32_t f = (uint32_t)pos % 75u;
    if (f % 10u || drive_irq_pending()) return;
    uint32_t track_start = iso_cdda_track_start_lba(image, s_state.cdda_track);
    uint8_t r[8];
    r[0] = drive_status();
    r[1] = bcd((uint32_t)s_state.cdda_track);
    r[2] = (uint32_t)s_state.cdda_lba >= track_start ? 1 : 0;
    if ((f / 10u) % 2u == 0) {
        r[3] = bcd((uint32_t)pos / 75u / 60u);
        r[4] = bcd(((uint32_t)pos / 75u) % 60u);
        r[5] = (uint8_t)((f / 10u) * 16u);
    } else {
        int64_t d = (int64_t)s_state.cdda_lba - (int64_t)track_start;
        uint32_t dist = (uint32_t)(d < 0 ? -d : d);
        r[3] = bcd(dist / 75u / 60u);
        r[4] = (uint8_t)(bcd((dist / 75u) % 60u) | 0x80u);
        r[5] = bcd(dist % 75u);
    }
    int32_t peak = 0;
    for (int i = 0; i < 588; ++i) {
        int32_t m = frames[2 * i] < 0 ? -(int32_t)frames[2 * i] : frames[2 * i];
        if (m > peak) peak = m;
    }
    if (peak > 0x7FFF) peak = 0x7FFF;
    r[6] = (uint8_t)peak;
    r[7] = (uint8_t)(peak >> 8);
    drive_answer(1, r, 8);
}

static void end_of_track(void* image, uint8_t mode) {
    int count = iso_cdda_track_count(image);
    int track = s_state.cdda_track;
    uint32_t end = track < count ? iso_cdda_track_pregap_lba(image, track + 1) : iso_cdda_sector_count(image);
    if (end == 0 || (uint32_t)s_state.cdda_lba < end) return;
    if ((mode & 0x02u) || track >= count || !iso_cdda_track_is_audio(image, track + 1)) {
        s_state.cdda_playing = 0;
        s_state.cdda_track = 0;
        s_state.cdda_delay = 0;
        if (s_port.set_status) s_port.set_status((uint8_t)(drive_status() & 0x7Fu));
        s_state.cdda_data_end_pending = 1;
    } else {
        s_state.cdda_track = track + 1;
    }
}

void process_cdda_stream(uint32_t n) {
    if (s_state.cdda_playing) {
        void* image = s_port.image ? s_port.image() : 0;
        /* At most 16 sectors play per call, so a longer lag than that is
           dropped; in 64 bits a long step cannot wrap the delay. */
        int64_t left = (int64_t)s_state.cdda_delay - n;
        const int64_t floor = -16 * (int64_t)CDROM_CDDA_SECTOR_CYCLES;
        s_state.cdda_delay = (int32_t)(left < floor ? floor : left);
        int sectors = 0;
        while (s_state.cdda_delay < 1 && s_state.cdda_playing) {
            if (sectors == 16) {
                s_state.cdda_delay = CDROM_CDDA_SECTOR_CYCLES;
                break;
            }
            uint8_t raw[2352];
            int16_t frames[588 * 2];
            if (s_state.cdda_lba >= 0 && iso_read_cdda_sector(image, (uint32_t)s_state.cdda_lba, raw, sizeof raw)) {
                for (int i = 0; i < 588 * 2; ++i) frames[i] = (int16_t)(raw[2 * i] | (raw[2 * i + 1] << 8));
            } else {
                memset(frames, 0, sizeof frames);
            }
            uint8_t mode = drive_mode();
            if (mode & 0x04u) report(image, frames);
            if (drive_muted()) memset(frames, 0, sizeof frames);
            uint8_t vol[4];
            drive_volumes(vol);
            cdrom_audio_apply_volume(frames, 588, vol);
            spu_cd_audio_push(frames, 588);
            s_state.cdda_sectors_played++;
            drive_trace(4, 0, (uint32_t)s_state.cdda_lba, (uint32_t)s_state.cdda_track);
            s_state.cdda_delay += CDROM_CDDA_SECTOR_CYCLES;
            s_state.cdda_lba++;
            end_of_track(image, mode);
            sectors++;
        }
    }
    if (s_state.cdda_data_end_pending && !drive_irq_pending()) {
        s_state.cdda_data_end_pending = 0;
        uint8_t st = drive_status();
        drive_answer(4, &st, 1);
    }
}
