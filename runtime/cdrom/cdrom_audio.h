/* The CD-ROM drive's audio streams: XA-ADPCM sectors met during a data read
 * are decoded, resampled to 44,100 Hz and handed to the sound processor's CD
 * audio input; CD-DA tracks started with Play are read sector by sector at the
 * single-speed rate (75 sectors, 44,100 frames a second) and handed over the
 * same way. Both apply the drive's four CD volume bytes and its mute flag.
 *
 * The drive owns its registers, mode, filter, volumes and interrupts; it
 * installs a port through which the streams read them and answer, and calls:
 *   maybe_deliver_xa_audio() for every sector its reader delivers,
 *   process_cdda_stream(n)   from its advance,
 *   cdrom_audio_forget_xa(), cdrom_audio_play(), cdrom_audio_stop() from its
 *                            commands (Setfilter, Setmode, Stop, Pause, Init,
 *                            seeks, reads, Play, lid cycles, reset).
 * Everything runs on the emulation thread. */
#ifndef TAMARIND_CDROM_AUDIO_H
#define TAMARIND_CDROM_AUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the streams need of the drive. Every member may be null (then: mode
 * 0, not muted, filter 0/0, unity volumes, no interrupt pending, answers
 * dropped, no image). */
typedef struct CdromAudioDrivePort {
    uint8_t (*mode)(void);             /* the Setmode byte */
    int (*muted)(void);                /* Mute in force */
    void (*filter)(uint8_t* file, uint8_t* channel);
    void (*volumes)(uint8_t out[4]);   /* applied: left->left, left->right, right->left, right->right */
    int (*irq_pending)(void);          /* an interrupt is waiting to be acknowledged */
    uint8_t (*status)(void);           /* the status byte */
    void (*set_status)(uint8_t status);
    /* Raise interrupt `irq` (1 data/report, 4 data end) with response bytes. */
    void (*answer)(int irq, const uint8_t* bytes, int count);
    void* (*image)(void);              /* disc image handle (runtime/disc/disc_image.h) or null */
    /* Diagnostics: kind 1 XA sector played, 2 XA sector filtered out,
     * 3 XA coding refused, 4 CD-DA sector played; argument, value and
     * detail as the drive's trace entry holds them. */
    void (*trace)(int kind, uint32_t arg, uint32_t value, uint32_t detail);
} CdromAudioDrivePort;

/* Copies the port; null removes it. */
void cdrom_audio_set_drive_port(const CdromAudioDrivePort* port);

/* The streams' state, as the drive's snapshot block stores it. */
typedef struct CdromAudioState {
    int32_t xa_stream_active;
    uint8_t xa_stream_file, xa_stream_channel, xa_stream_coding;
    int32_t xa_hist_l[2], xa_hist_r[2]; /* last sample, second-last sample */
    int32_t xa_data_end_pending;        /* set by the drive's reader at an end-of-file audio sector */
    int32_t cdda_playing;
    int32_t cdda_track;
    int32_t cdda_lba;
    int32_t cdda_delay;
    int32_t cdda_data_end_pending;
    uint64_t cdda_sectors_played;
} CdromAudioState;

CdromAudioState* cdrom_audio_state(void);
/* The streams back to the drive's power-on state (no stream, no play); the
 * drive calls it at its own reset. */
void cdrom_audio_reset(void);
/* Program start: cdrom_audio_reset, the port removed, buffers cleared. */
void cdrom_audio_reset_all(void);

/* Sector header bytes as the reader passes them. */
typedef struct CdromSectorHeader {
    uint8_t mode, file, channel, submode, coding;
} CdromSectorHeader;

/* Offers one 2352-byte raw sector; 1 when it was played as XA audio, 0 when
 * it goes to the data path. */
int maybe_deliver_xa_audio(const uint8_t* raw, int32_t lba, const CdromSectorHeader* header);
/* The CD-DA step of the drive's advance by n cycles. */
void process_cdda_stream(uint32_t n);
int cdrom_xa_stream_active(void);

/* Histories cleared, no stream (file, channel and coding 0xFF). */
void cdrom_audio_forget_xa(void);
/* CD-DA play on from lba within track, first sector 451,584 cycles later. */
void cdrom_audio_play(int32_t track, int32_t lba);
/* CD-DA play off with its track, countdown and data-end flag cleared. */
void cdrom_audio_stop(void);

#define CDROM_CDDA_SECTOR_CYCLES 451584
#define CDROM_XA_MAX_FRAMES 9408

/* ---- Building blocks (also used by tests) ---------------------------------- */

/* Decodes the 18 sound groups of an XA sector's data area (raw bytes 24 on)
 * into interleaved stereo source frames at the sector's own rate (mono
 * samples go to both sides); histories carry in and out. Answers the frame
 * count: 2,016 stereo or 4,032 mono. */
int cdrom_xa_decode_sector(const uint8_t* raw, int stereo, int32_t hist_l[2], int32_t hist_r[2], int16_t* out);
/* Linear resampling of count interleaved frames at src_rate to 44,100 Hz;
 * at most max_out output frames. */
int cdrom_audio_resample(const int16_t* in, int count, uint32_t src_rate, int16_t* out, int max_out);
/* The CD volume matrix; skipped at unity (0x80, 0, 0, 0x80). */
void cdrom_audio_apply_volume(int16_t* frames, int count, const uint8_t vol[4]);

#ifdef __cplusplus
}
#endif

#endif
