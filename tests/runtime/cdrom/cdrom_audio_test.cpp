// The drive's audio streams, fed sectors directly through a drive port: XA
// sectors made by a small encoder of ours decode back within a small error
// and reach the sound processor at 44,100 Hz; a CD-DA track made by sox plays
// at the single-speed rate through the volume matrix.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/process.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/cdrom/cdrom_guest.h"
#include "runtime/disc/disc_image.h"
#include "runtime/spu/spu_test_support.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

// ---- A small XA-ADPCM encoder -----------------------------------------------------

const int kK0[4] = {0, 60, 115, 98};
const int kK1[4] = {0, 0, -52, -55};

// Encodes one sound unit of 28 samples: the filter and range with the least
// squared error under the decoder's arithmetic. Answers the parameter byte;
// nibbles go to out; the history carries.
uint8_t encode_unit(const int16_t* x, int stride, int32_t hist[2], uint8_t nib_out[28]) {
    double best = std::numeric_limits<double>::max();
    uint8_t best_p = 0;
    int32_t best_h[2] = {0, 0};
    for (int f = 0; f < 4; ++f) {
        for (int range = 0; range <= 12; ++range) {
            int shift = 12 - range;
            int32_t s1 = hist[0], s2 = hist[1];
            double err = 0;
            uint8_t nibs[28];
            for (int j = 0; j < 28; ++j) {
                int32_t pred = (kK0[f] * s1 + kK1[f] * s2 + 32) >> 6;
                int nib = static_cast<int>(std::lround((x[j * stride] - pred) / std::ldexp(1.0, shift)));
                nib = std::clamp(nib, -8, 7);
                int32_t s = std::clamp(nib * (1 << shift) + pred, -32768, 32767);
                err += double(x[j * stride] - s) * (x[j * stride] - s);
                nibs[j] = static_cast<uint8_t>(nib & 0xF);
                s2 = s1;
                s1 = s;
            }
            if (err < best) {
                best = err;
                best_p = static_cast<uint8_t>((f << 4) | range);
                best_h[0] = s1, best_h[1] = s2;
                std::memcpy(nib_out, nibs, 28);
            }
        }
    }
    hist[0] = best_h[0], hist[1] = best_h[1];
    return best_p;
}

struct XaEncoder {
    int32_t hl[2] = {0, 0}, hr[2] = {0, 0};
    // One 2352-byte sector from 2,016 stereo frames or 4,032 mono samples
    // (interleaved stereo input either way; mono takes the left side).
    std::vector<uint8_t> sector(const int16_t* frames, bool stereo, uint8_t file, uint8_t channel, uint8_t coding) {
        std::vector<uint8_t> raw = Tamarind::cdrom_test::xa_audio_sector(file, channel, coding);
        for (int g = 0; g < 18; ++g) {
            uint8_t* group = &raw[24 + 128 * g];
            uint8_t params[8];
            uint8_t nibs[8][28];
            for (int u = 0; u < 8; ++u) {
                const int16_t* src;
                int32_t* hist;
                if (stereo) {
                    src = frames + 2 * (g * 112 + (u / 2) * 28) + (u & 1);
                    hist = (u & 1) ? hr : hl;
                } else {
                    src = frames + 2 * (g * 224 + u * 28);
                    hist = hl;
                }
                params[u] = encode_unit(src, 2, hist, nibs[u]);
            }
            for (int u = 0; u < 4; ++u) group[u] = params[u], group[12 + u] = params[4 + u];
            for (int u = 0; u < 8; ++u) group[4 + u] = params[u];
            for (int j = 0; j < 28; ++j) {
                for (int k = 0; k < 4; ++k) group[16 + 4 * j + k] = nibs[2 * k][j] | (nibs[2 * k + 1][j] << 4);
            }
        }
        return raw;
    }
};

std::vector<int16_t> stereo_tone(double hz_l, double hz_r, double rate, size_t frames, double amp = 12000) {
    std::vector<int16_t> l = sine(hz_l, amp, rate, frames), r = sine(hz_r, amp, rate, frames);
    std::vector<int16_t> f(2 * frames);
    for (size_t i = 0; i < frames; ++i) f[2 * i] = l[i], f[2 * i + 1] = r[i];
    return f;
}

// ---- The drive as the streams see it -------------------------------------------------

struct FakeDrive {
    uint8_t mode = 0x40;
    int muted = 0;
    uint8_t filter_file = 0, filter_channel = 0;
    std::array<uint8_t, 4> vol = {0x80, 0x00, 0x00, 0x80};
    int irq_pending = 0;
    uint8_t status = 0x82;
    void* image = nullptr;
    struct Answer {
        int irq;
        std::vector<uint8_t> bytes;
    };
    std::vector<Answer> answers;
    std::vector<int> traces;
    struct Trace {
        int kind;
        uint32_t arg, value, detail;
        bool operator==(const Trace&) const = default;
    };
    std::vector<Trace> trace_log;
};
FakeDrive* g_drive;

const CdromAudioDrivePort kPort = {
    [] { return g_drive->mode; },
    [] { return g_drive->muted; },
    [](uint8_t* f, uint8_t* c) { *f = g_drive->filter_file, *c = g_drive->filter_channel; },
    [](uint8_t out[4]) { std::copy(g_drive->vol.begin(), g_drive->vol.end(), out); },
    [] { return g_drive->irq_pending; },
    [] { return g_drive->status; },
    [](uint8_t s) { g_drive->status = s; },
    [](int irq, const uint8_t* b, int n) { g_drive->answers.push_back({irq, std::vector<uint8_t>(b, b + n)}); },
    [] { return g_drive->image; },
    [](int kind, uint32_t arg, uint32_t value, uint32_t detail) {
        g_drive->traces.push_back(kind);
        g_drive->trace_log.push_back({kind, arg, value, detail});
    },
};

class CdromAudio : public SpuTest {
protected:
    void SetUp() override {
        SpuTest::SetUp();
        g_drive = &drive;
        cdrom_audio_reset();
        cdrom_audio_set_drive_port(&kPort);
    }
    void TearDown() override {
        cdrom_audio_set_drive_port(nullptr);
        cdrom_audio_reset();
        if (drive.image) iso_close(drive.image);
        g_drive = nullptr;
        SpuTest::TearDown();
    }
    static CdromSectorHeader header(uint8_t file, uint8_t channel, uint8_t coding, uint8_t submode = 0x64) {
        return CdromSectorHeader{2, file, channel, submode, coding};
    }
    static uint32_t cd_frames() {
        SpuDebugInfo d;
        spu_debug_info(&d);
        return d.cd_frames;
    }
    // Everything in the CD ring, taken through the processor with unity CD
    // volume (the mixer's own arithmetic: x * 0x7FFF >> 15 * main >> 15).
    static std::vector<int16_t> play_ring(uint32_t frames) {
        spu_output_flush();
        spu_set(kSpuCnt, 0x8001);
        spu_set(0x1F801DB0, 0x7FFF);
        spu_set(0x1F801DB2, 0x7FFF);
        return render(frames);
    }
    FakeDrive drive;
};

TEST_F(CdromAudio, EncodedXaSectorsDecodeBackWithinASmallError) {
    struct Case {
        const char* what;
        bool stereo;
        double rate;
        int frames_per_sector;
    };
    for (const Case& c : {Case{"stereo 37,800 Hz", true, 37800, 2016}, Case{"mono 18,900 Hz", false, 18900, 4032}}) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> src = stereo_tone(600, 1500, c.rate, 3 * 4032);
        XaEncoder enc;
        int32_t hl[2] = {0, 0}, hr[2] = {0, 0};
        double err2 = 0, sig2 = 0;
        for (int s = 0; s < 3; ++s) {
            const int16_t* in = &src[2 * s * c.frames_per_sector];
            std::vector<uint8_t> raw = enc.sector(in, c.stereo, 1, 0, c.stereo ? 0x01 : 0x04);
            std::vector<int16_t> out(2 * 4032);
            ASSERT_EQ(cdrom_xa_decode_sector(raw.data(), c.stereo, hl, hr, out.data()), c.frames_per_sector);
            for (int i = 0; i < c.frames_per_sector; ++i) {
                for (int ch = 0; ch < 2; ++ch) {
                    int16_t want = in[2 * i + (c.stereo ? ch : 0)];
                    err2 += double(out[2 * i + ch] - want) * (out[2 * i + ch] - want);
                    sig2 += double(want) * want;
                }
            }
        }
        double snr_db = 10 * std::log10(sig2 / err2);
        EXPECT_GT(snr_db, 30.0);
    }
}

// A played sector goes to the processor's CD ring, resampled to 44,100 Hz.
TEST_F(CdromAudio, XaSectorsReachTheProcessorAt44100Hz) {
    struct Case {
        const char* what;
        uint8_t coding;
        bool stereo;
        double rate;
        uint32_t frames_out;
    };
    for (const Case& c : {Case{"stereo 37,800 Hz", 0x01, true, 37800, 2352},
                          Case{"mono 18,900 Hz", 0x04, false, 18900, 9408}}) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        cdrom_audio_reset();
        int per = c.stereo ? 2016 : 4032;
        std::vector<int16_t> src = stereo_tone(630, 1260, c.rate, 10 * 4032);
        XaEncoder enc;
        CdromSectorHeader h = header(1, 2, c.coding);
        for (int s = 0; s < 10; ++s) {
            std::vector<uint8_t> raw = enc.sector(&src[2 * s * per], c.stereo, 1, 2, c.coding);
            ASSERT_EQ(maybe_deliver_xa_audio(raw.data(), 1000 + s, &h), 1);
            if (s == 0) {
                EXPECT_EQ(cd_frames(), c.frames_out);
            }
        }
        EXPECT_EQ(cdrom_xa_stream_active(), 1);
        std::vector<int16_t> out = play_ring(10 * c.frames_out);
        EXPECT_NEAR(zero_crossing_hz(out, 0, 44100), 630.0, 1.5);
        EXPECT_NEAR(zero_crossing_hz(out, 1, 44100), c.stereo ? 1260.0 : 630.0, 2.5);
    }
}

// Sectors the streams refuse go back to the data path.
TEST_F(CdromAudio, RefusedSectorsAreNotPlayed) {
    std::vector<int16_t> src = stereo_tone(500, 500, 37800, 2016);
    XaEncoder enc;
    std::vector<uint8_t> raw = enc.sector(src.data(), true, 1, 0, 0x01);
    struct Case {
        const char* what;
        uint8_t mode;
        int muted;
        CdromSectorHeader h;
        int trace;  // 0: none
    };
    const std::vector<Case> cases = {
        {"xa mode off", 0x00, 0, header(1, 0, 0x01), 0},
        {"muted", 0x40, 1, header(1, 0, 0x01), 0},
        {"not real-time audio", 0x40, 0, header(1, 0, 0x01, 0x08), 0},
        {"mode 1 sector", 0x40, 0, CdromSectorHeader{1, 1, 0, 0x64, 0x01}, 0},
        {"filter file differs", 0x48, 0, header(2, 0, 0x01), 2},
        {"8-bit samples", 0x40, 0, header(1, 0, 0x11), 3},
        {"rate code 2", 0x40, 0, header(1, 0, 0x09), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive.mode = c.mode;
        drive.muted = c.muted;
        drive.filter_file = 1;
        drive.traces.clear();
        EXPECT_EQ(maybe_deliver_xa_audio(raw.data(), 5, &c.h), 0);
        EXPECT_EQ(cd_frames(), 0u);
        if (c.trace) EXPECT_EQ(drive.traces, std::vector<int>{c.trace});
        else EXPECT_TRUE(drive.traces.empty());
    }
    drive.mode = 0x48;  // filter matches
    CdromSectorHeader h = header(1, 0, 0x01);
    EXPECT_EQ(maybe_deliver_xa_audio(raw.data(), 5, &h), 1);
}

// The diagnostics name a filtered or refused sector by its file, channel and
// coding (file in the third byte, coding in the low one).
TEST_F(CdromAudio, FilteredAndRefusedSectorsAreTracedByFileChannelAndCoding) {
    std::vector<int16_t> src = stereo_tone(500, 500, 37800, 2016);
    XaEncoder enc;
    std::vector<uint8_t> raw = enc.sector(src.data(), true, 2, 3, 0x01);
    drive.mode = 0x48;
    drive.filter_file = 1;
    CdromSectorHeader filtered = header(2, 3, 0x01);
    EXPECT_EQ(maybe_deliver_xa_audio(raw.data(), 5, &filtered), 0);
    drive.mode = 0x40;
    CdromSectorHeader eight_bit = header(2, 3, 0x11);
    EXPECT_EQ(maybe_deliver_xa_audio(raw.data(), 6, &eight_bit), 0);
    const std::vector<FakeDrive::Trace> want = {{2, 0, 0x020301u, 0}, {3, 0, 0x020311u, 0}};
    EXPECT_EQ(drive.trace_log, want);
}

// A played sector is traced with its LBA and its whole count of output
// frames: a mono 18,900 Hz sector gives 9,408, more than a byte of the
// entry holds once divided by 32.
TEST_F(CdromAudio, APlayedSectorIsTracedWithItsLbaAndItsOutputFrames) {
    std::vector<int16_t> src = stereo_tone(500, 500, 18900, 4032);
    XaEncoder enc;
    std::vector<uint8_t> raw = enc.sector(src.data(), false, 1, 2, 0x04);
    drive.mode = 0x40;
    CdromSectorHeader h = header(1, 2, 0x04);
    ASSERT_EQ(maybe_deliver_xa_audio(raw.data(), 1234, &h), 1);
    const std::vector<FakeDrive::Trace> want = {{1, 1234u, 9408u, 0}};
    EXPECT_EQ(drive.trace_log, want);
}

// Runs of 64 or more silent frames go to the audio trace as kind 9, with the
// sector's LBA, the run's length and first frame, and bit 28 for a run among
// the output frames (a run among the decoded ones has it clear).
TEST_F(CdromAudio, SilentRunsAreTracedWithTheLbaTheirLengthAndTheirFirstFrame) {
    drive.mode = 0x40;
    CdromSectorHeader h = header(1, 2, 0x01);
    const auto silent_runs = [] {
        std::vector<AudioTraceEvent> all(64);
        all.resize(audio_trace_events_get(all.data(), static_cast<uint32_t>(all.size())));
        std::vector<AudioTraceEvent> runs;
        for (const AudioTraceEvent& e : all) {
            if (e.kind == AUDIO_EV_XA_ZERO) runs.push_back(e);
        }
        return runs;
    };
    XaEncoder silent_enc;
    std::vector<int16_t> silence(2 * 2016, 0);
    audio_trace_reset();
    ASSERT_EQ(maybe_deliver_xa_audio(silent_enc.sector(silence.data(), true, 1, 2, 0x01).data(), 4321, &h), 1);
    std::vector<AudioTraceEvent> runs = silent_runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].a, 4321u);
    EXPECT_EQ(runs[0].b, 2016u) << "the whole decoded sector, from frame 0";
    EXPECT_EQ(runs[1].a, 4321u);
    EXPECT_EQ(runs[1].b, 2352u | 0x10000000u) << "the whole output, from frame 0";

    // A tone that stops half way: each run starts after the tone and reaches
    // the sector's end.
    cdrom_audio_reset();
    std::vector<int16_t> half = stereo_tone(500, 500, 37800, 2016);
    std::fill(half.begin() + 2 * 1008, half.end(), int16_t{0});
    XaEncoder half_enc;
    audio_trace_reset();
    ASSERT_EQ(maybe_deliver_xa_audio(half_enc.sector(half.data(), true, 1, 2, 0x01).data(), 77, &h), 1);
    runs = silent_runs();
    ASSERT_EQ(runs.size(), 2u);
    for (const AudioTraceEvent& e : runs) {
        const bool output = (e.b & 0x10000000u) != 0;
        SCOPED_TRACE(output ? "output frames" : "decoded frames");
        const uint32_t length = e.b & 0x3FFFu, start = (e.b >> 14) & 0x3FFFu;
        EXPECT_EQ(e.a, 77u);
        EXPECT_GE(length, 64u);
        EXPECT_GE(start, output ? 1000u : 900u);
        EXPECT_EQ(start + length, output ? 2352u : 2016u);
        EXPECT_EQ(e.b & 0xE0000000u, 0u);
    }
    EXPECT_EQ(runs[0].b & 0x10000000u, 0u);
    EXPECT_NE(runs[1].b & 0x10000000u, 0u);
}

// Two interleaved channels without the filter play as one stream whose
// histories start again at every switch.
TEST_F(CdromAudio, ASwitchOfChannelStartsTheHistoriesAgain) {
    std::vector<int16_t> a = stereo_tone(400, 800, 37800, 2016), b = stereo_tone(900, 300, 37800, 2016);
    XaEncoder ea, eb;
    std::vector<uint8_t> ra = ea.sector(a.data(), true, 1, 0, 0x01), rb = eb.sector(b.data(), true, 1, 1, 0x01);
    CdromSectorHeader ha = header(1, 0, 0x01), hb = header(1, 1, 0x01);
    ASSERT_EQ(maybe_deliver_xa_audio(ra.data(), 10, &ha), 1);
    ASSERT_EQ(maybe_deliver_xa_audio(rb.data(), 11, &hb), 1);
    EXPECT_EQ(cdrom_audio_state()->xa_stream_channel, 1);
    // Channel 1's sector decoded from zero histories.
    int32_t hl[2] = {0, 0}, hr[2] = {0, 0};
    std::vector<int16_t> fresh(2 * 4032), resampled(2 * 2352);
    int n = cdrom_xa_decode_sector(rb.data(), 1, hl, hr, fresh.data());
    ASSERT_EQ(cdrom_audio_resample(fresh.data(), n, 37800, resampled.data(), 9408), 2352);
    EXPECT_EQ(cdrom_audio_state()->xa_hist_l[0], hl[0]);
    EXPECT_EQ(cdrom_audio_state()->xa_hist_r[1], hr[1]);
    // The ring holds channel 0's frames, then exactly those.
    ASSERT_EQ(spu_cd_snapshot_bytes(), 4u + 4u * 4704u);
    std::vector<uint8_t> section(spu_cd_snapshot_bytes());
    spu_cd_snapshot_write(section.data());
    std::vector<int16_t> ring(2 * 4704);
    std::memcpy(ring.data(), section.data() + 4, ring.size() * 2);
    EXPECT_TRUE(std::equal(resampled.begin(), resampled.end(), ring.begin() + 2 * 2352));
}

// A full-scale step between two source frames: the interpolation between
// them overflowed 32 bits (fuzz finding) instead of rising evenly.
TEST(CdromAudioResample, AFullScaleStepRisesEvenly) {
    const int16_t in[4] = {-32768, 32767, 32767, -32768};
    int16_t out[8] = {};
    ASSERT_EQ(cdrom_audio_resample(in, 2, 37800, out, 4), 3);
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], 32767);
    // The second output frame lies 37800/44100 of the way along.
    EXPECT_EQ(out[2], int16_t(-32768 + int64_t(65535) * 37800 / 44100));
    EXPECT_EQ(out[3], int16_t(32767 - int64_t(65535) * 37800 / 44100));
    EXPECT_GT(out[2], 0);
}

TEST_F(CdromAudio, VolumesAtUnityAreExactAndTheMatrixCanSwap) {
    std::vector<int16_t> f = {1000, -2000, 32767, -32768};
    std::vector<int16_t> unity = f;
    const uint8_t one[4] = {0x80, 0, 0, 0x80}, swap[4] = {0, 0x80, 0x80, 0}, both[4] = {0x80, 0x80, 0x80, 0x80};
    cdrom_audio_apply_volume(unity.data(), 2, one);
    EXPECT_EQ(unity, f);
    std::vector<int16_t> swapped = f;
    cdrom_audio_apply_volume(swapped.data(), 2, swap);
    EXPECT_EQ(swapped, (std::vector<int16_t>{-2000, 1000, -32768, 32767}));
    std::vector<int16_t> mixed = f;
    cdrom_audio_apply_volume(mixed.data(), 2, both);
    EXPECT_EQ(mixed, (std::vector<int16_t>{-1000, -1000, -1, -1}));
}

// ---- CD-DA from a track made by sox ----------------------------------------------------

class CdromCdda : public CdromAudio {
protected:
    // A disc with a data track of 300 sectors and a 3-second audio track:
    // left 440 Hz, right 1,000 Hz, half scale.
    void SetUp() override {
        CdromAudio::SetUp();
        write_file(dir_ / "data.bin", std::string(300 * 2352, '\0'));
        platform::ProcessResult r = platform::run_process(
            {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L", "-t", "raw",
             (dir_ / "audio.bin").string(), "synth", "3", "sine", "440", "sine", "1000", "vol", "0.5"});
        ASSERT_TRUE(r.succeeded()) << platform::describe(r) << r.err;
        write_file(dir_ / "disc.cue",
                   "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
        drive.image = iso_open((dir_ / "disc.cue").string().c_str());
        ASSERT_NE(drive.image, nullptr);
        ASSERT_EQ(iso_cdda_track_count(drive.image), 2);
        track_start_ = static_cast<int32_t>(iso_cdda_track_start_lba(drive.image, 2));
    }
    // Guest time on by n cycles, in steps as the drive's advance would take.
    static void run_cycles(uint64_t n) {
        while (n) {
            uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(n, 16384));
            psx_cycle_count += step;
            process_cdda_stream(step);
            n -= step;
        }
    }
    TempDir dir_;
    int32_t track_start_ = 0;
};

TEST_F(CdromCdda, ATrackPlaysAtTheSingleSpeedRateThroughTheVolumeMatrix) {
    struct Case {
        const char* what;
        std::array<uint8_t, 4> vol;
        double hz_l, hz_r;
        double level_l;  // of the left side, relative to the track
    };
    for (const Case& c : {Case{"unity", {0x80, 0, 0, 0x80}, 440, 1000, 1.0},
                          Case{"swapped", {0, 0x80, 0x80, 0}, 1000, 440, 1.0},
                          Case{"left at half", {0x40, 0, 0, 0x80}, 440, 1000, 0.5}}) {
        SCOPED_TRACE(c.what);
        spu_init();
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        drive.vol = c.vol;
        uint64_t played = cdrom_audio_state()->cdda_sectors_played;
        cdrom_audio_play(2, track_start_);
        run_cycles(33868800);  // one second: 75 sectors after the first sector's delay
        EXPECT_EQ(cdrom_audio_state()->cdda_sectors_played - played, 75u);
        EXPECT_EQ(cd_frames(), 44100u);
        std::vector<int16_t> out = play_ring(44100);
        EXPECT_NEAR(zero_crossing_hz(out, 0, 44100), c.hz_l, 0.5);
        EXPECT_NEAR(zero_crossing_hz(out, 1, 44100), c.hz_r, 0.5);
        EXPECT_NEAR(peak_of(out, 0), 16383 * c.level_l, 200);
        cdrom_audio_stop();
    }
}

TEST_F(CdromCdda, ReportsComeEveryTenthSectorAndTheDiscEndAnswersInt4) {
    drive.mode = 0x04;  // reports
    cdrom_audio_play(2, track_start_);
    run_cycles(uint64_t(CDROM_CDDA_SECTOR_CYCLES) * 21);
    // Sectors track_start .. +20; absolute position = lba + 150.
    std::vector<std::vector<uint8_t>> reports;
    for (auto& a : drive.answers) {
        EXPECT_EQ(a.irq, 1);
        reports.push_back(a.bytes);
    }
    // Sectors at 00:06:00, :10 and :20 of the disc: absolute, relative, absolute.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(reports[0].begin() + 3, reports[0].begin() + 6), (std::vector<uint8_t>{0x00, 0x06, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(reports[1].begin() + 3, reports[1].begin() + 6), (std::vector<uint8_t>{0x00, 0x80, 0x10}));
    EXPECT_EQ(std::vector<uint8_t>(reports[2].begin() + 3, reports[2].begin() + 6), (std::vector<uint8_t>{0x00, 0x06, 0x20}));
    for (const auto& r : reports) {
        ASSERT_EQ(r.size(), 8u);
        EXPECT_EQ(r[0], 0x82);
        EXPECT_EQ(r[1], 0x02);  // track 2 in BCD
        EXPECT_EQ(r[2], 1);     // index 1
        bool relative = (r[4] & 0x80) != 0;
        if (!relative) {
            EXPECT_EQ(r[5] % 16, 0);
        }
        int peak = r[6] | (r[7] << 8);
        EXPECT_GT(peak, 15000);
        EXPECT_LE(peak, 0x7FFF);
    }
    // With an interrupt pending, no report.
    drive.answers.clear();
    drive.irq_pending = 1;
    run_cycles(uint64_t(CDROM_CDDA_SECTOR_CYCLES) * 20);
    EXPECT_TRUE(drive.answers.empty());
    // To the end of the disc: play stops, the playing bit drops, INT4 once the
    // interrupt is acknowledged.
    drive.irq_pending = 0;
    drive.mode = 0;
    run_cycles(uint64_t(CDROM_CDDA_SECTOR_CYCLES) * 230);
    EXPECT_EQ(cdrom_audio_state()->cdda_playing, 0);
    EXPECT_EQ(cdrom_audio_state()->cdda_sectors_played, 225u);
    ASSERT_EQ(drive.answers.size(), 1u);
    EXPECT_EQ(drive.answers[0].irq, 4);
    EXPECT_EQ(drive.answers[0].bytes, std::vector<uint8_t>{0x02});
    EXPECT_EQ(drive.status, 0x02);
}

TEST_F(CdromCdda, AnOverdueBacklogIsDroppedAfter16Sectors) {
    cdrom_audio_play(2, track_start_);
    psx_cycle_count += uint64_t(CDROM_CDDA_SECTOR_CYCLES) * 20;
    process_cdda_stream(CDROM_CDDA_SECTOR_CYCLES * 20);
    EXPECT_EQ(cdrom_audio_state()->cdda_sectors_played, 16u);
    EXPECT_EQ(cdrom_audio_state()->cdda_delay, CDROM_CDDA_SECTOR_CYCLES);
    process_cdda_stream(CDROM_CDDA_SECTOR_CYCLES - 1);
    EXPECT_EQ(cdrom_audio_state()->cdda_sectors_played, 16u);
    process_cdda_stream(1);
    EXPECT_EQ(cdrom_audio_state()->cdda_sectors_played, 17u);
}

// Mute silences what is played, not what the report measures.
TEST_F(CdromCdda, MutePlaysSilenceWhileTheReportStillMeasuresThePeak) {
    spu_init();
    spu_set(0x1F801D80, 0x3FFF);
    spu_set(0x1F801D82, 0x3FFF);
    drive.muted = 1;
    drive.mode = 0x04;
    cdrom_audio_play(2, track_start_);
    run_cycles(uint64_t(CDROM_CDDA_SECTOR_CYCLES) * 10);
    EXPECT_EQ(cd_frames(), 588u * 10);
    ASSERT_FALSE(drive.answers.empty());
    const std::vector<uint8_t>& r = drive.answers[0].bytes;
    ASSERT_EQ(r.size(), 8u);
    EXPECT_GT(r[6] | (r[7] << 8), 15000);
    std::vector<int16_t> out = play_ring(588 * 10);
    EXPECT_EQ(peak_of(out, 0), 0);
    EXPECT_EQ(peak_of(out, 1), 0);
    cdrom_audio_stop();
}

// Each CD-DA sector played is traced with its LBA and its track.
TEST_F(CdromCdda, APlayedSectorIsTracedWithItsLbaAndTrack) {
    cdrom_audio_play(2, track_start_);
    drive.trace_log.clear();
    run_cycles(CDROM_CDDA_SECTOR_CYCLES * 2);
    const std::vector<FakeDrive::Trace> want = {{4, 0, uint32_t(track_start_), 2}, {4, 0, uint32_t(track_start_ + 1), 2}};
    EXPECT_EQ(drive.trace_log, want);
    cdrom_audio_stop();
}

// Two audio tracks after the data track, the second with 20 sectors of pregap:
// auto-pause ends play at its own track's end, without it play runs on into
// the next audio track; before a track's start the report counts down to it.
class CdromCddaTwoTracks : public CdromAudio {
protected:
    void SetUp() override {
        CdromAudio::SetUp();
        write_file(dir_ / "data.bin", std::string(300 * 2352, '\0'));
        write_file(dir_ / "two.bin", std::string(40 * 2352, '\0'));
        write_file(dir_ / "three.bin", std::string(60 * 2352, '\0'));
        write_file(dir_ / "disc.cue",
                   "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                   "FILE \"two.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                   "FILE \"three.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:20\n");
        drive.image = iso_open((dir_ / "disc.cue").string().c_str());
        ASSERT_NE(drive.image, nullptr);
        ASSERT_EQ(iso_cdda_track_count(drive.image), 3);
        ASSERT_EQ(iso_cdda_track_start_lba(drive.image, 2), 300u);
        ASSERT_EQ(iso_cdda_track_pregap_lba(drive.image, 3), 340u);
        ASSERT_EQ(iso_cdda_track_start_lba(drive.image, 3), 360u);
    }
    static void run_sectors(int n) {
        for (int i = 0; i < n; ++i) process_cdda_stream(CDROM_CDDA_SECTOR_CYCLES);
    }
    TempDir dir_;
};

TEST_F(CdromCddaTwoTracks, AutoPauseEndsPlayAtItsTracksEndAndWithoutItPlayRunsOn) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint64_t sectors;  // played before play stops
    };
    for (const Case& c : {Case{"auto-pause", 0x02, 40}, Case{"no auto-pause", 0x00, 100}}) {
        SCOPED_TRACE(c.what);
        drive.mode = c.mode;
        drive.answers.clear();
        drive.status = 0x82;
        uint64_t before = cdrom_audio_state()->cdda_sectors_played;
        cdrom_audio_play(2, 300);
        run_sectors(39);
        EXPECT_EQ(cdrom_audio_state()->cdda_track, 2);
        run_sectors(1);
        EXPECT_EQ(cdrom_audio_state()->cdda_playing, c.mode & 0x02 ? 0 : 1);
        run_sectors(70);
        EXPECT_EQ(cdrom_audio_state()->cdda_playing, 0);
        EXPECT_EQ(cdrom_audio_state()->cdda_sectors_played - before, c.sectors);
        ASSERT_EQ(drive.answers.size(), 1u);
        EXPECT_EQ(drive.answers[0].irq, 4);
        EXPECT_EQ(drive.status, 0x02);
    }
}

TEST_F(CdromCddaTwoTracks, InThePregapTheIndexIsZeroAndTheReportCountsDownToTheStart) {
    drive.mode = 0x04;
    cdrom_audio_play(3, 340);  // position 490: sector 40 of its second
    run_sectors(40);
    // Reports on sectors 40, 50, 60, 70 of the second: absolute, relative, absolute, relative.
    std::vector<std::vector<uint8_t>> r;
    for (auto& a : drive.answers)
        if (a.irq == 1) r.push_back(a.bytes);
    ASSERT_GE(r.size(), 4u);
    const std::vector<std::vector<uint8_t>> want = {
        {0x03, 0x00, 0x00, 0x06, 0x40},  // lba 340: before the start, index 0, at 00:06 of the disc
        {0x03, 0x00, 0x00, 0x80, 0x10},  // lba 350: 10 sectors before the start
        {0x03, 0x01, 0x00, 0x06, 0x60},  // lba 360: the start
        {0x03, 0x01, 0x00, 0x80, 0x10},  // lba 370: 10 sectors after it
    };
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r[i].size(), 8u);
        EXPECT_EQ(std::vector<uint8_t>(r[i].begin() + 1, r[i].begin() + 6), want[i]);
    }
}

}  // namespace
}  // namespace Tamarind::test
