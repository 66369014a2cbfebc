// The audio trace (taps, counters, events, WAV dumps) and the audio sync
// settings.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

#include "runtime/spu/audio_trace.h"
#include "support/temp_dir.h"
#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

class AudioTrace : public SpuTest {
protected:
    void SetUp() override {
        SpuTest::SetUp();
        audio_trace_reset();
    }
    void TearDown() override {
        audio_trace_reset();
        psx_audio_sync_reset();
        SpuTest::TearDown();
    }
};

TEST_F(AudioTrace, FramesAreCountedByMagnitude) {
    const int16_t frames[] = {-32768, 0, 256, -256, 0, 0, 257, 3};
    audio_trace_pcm(AUDIO_TAP_CD_IN, frames, 4);
    AudioTraceStats s;
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.total[AUDIO_TAP_CD_IN], 4u);
    EXPECT_EQ(s.nonsilent[AUDIO_TAP_CD_IN], 3u);
    EXPECT_EQ(s.audible[AUDIO_TAP_CD_IN], 2u);
    EXPECT_EQ(s.peak[AUDIO_TAP_CD_IN], 32768);
    // Ignored: bad tap, null frames, no frames.
    audio_trace_pcm(4, frames, 1);
    audio_trace_pcm(0, nullptr, 1);
    audio_trace_pcm(0, frames, 0);
    EXPECT_EQ(audio_trace_tap_total(0), 0u);
    EXPECT_EQ(audio_trace_tap_total(7), 0u);
}

TEST_F(AudioTrace, EventsKeepPumpStatistics) {
    AudioTraceStats s;
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.queue_lowater, 0u);  // none recorded yet
    audio_trace_event(AUDIO_EV_RENDER, 512, 90);
    audio_trace_event(AUDIO_EV_RENDER, 512, 40);
    audio_trace_event(AUDIO_EV_UNDERRUN, 3, 1);
    audio_trace_event(AUDIO_EV_MUTE, 0, 2);
    audio_trace_event(AUDIO_EV_UNMUTE, 1764, 0);
    audio_trace_event(AUDIO_EV_SKIP, 40000, 0);
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.pump_calls, 2u);
    EXPECT_EQ(s.queue_hiwater, 90u);
    EXPECT_EQ(s.queue_lowater, 40u);
    EXPECT_EQ(s.underruns, 1u);
    EXPECT_EQ(s.mute_events, 1u);
    EXPECT_EQ(s.unmute_events, 1u);
    EXPECT_EQ(s.pump_skips, 1u);
    EXPECT_EQ(s.events_total, 6u);
    AudioTraceEvent ev[10];
    audio_trace_note_frame(77);
    spu_set(0x1F801C04, 0x1000);  // a register write is traced
    uint32_t n = audio_trace_events_get(ev, 10);
    ASSERT_EQ(n, 7u);
    EXPECT_EQ(ev[0].kind, AUDIO_EV_RENDER);
    EXPECT_EQ(ev[6].kind, AUDIO_EV_REG);
    EXPECT_EQ(ev[6].a, 0x1F801C04u);
    EXPECT_EQ(ev[6].b, 0x1000u);
    EXPECT_EQ(ev[6].frame, 77u);
    EXPECT_EQ(ev[6].seq, 6u);
    EXPECT_EQ(audio_trace_events_get(ev, 2), 2u);
    EXPECT_EQ(ev[1].kind, AUDIO_EV_REG);
}

// The kind is a 16-bit word: what the record holds is what the counters count.
TEST_F(AudioTrace, AKindIsCountedAsTheSixteenBitWordTheRecordHolds) {
    audio_trace_event(0x10000 | AUDIO_EV_RENDER, 512, 33);
    audio_trace_event(0x20000 | AUDIO_EV_UNDERRUN, 1, 0);
    AudioTraceStats s;
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.pump_calls, 1u);
    EXPECT_EQ(s.queue_hiwater, 33u);
    EXPECT_EQ(s.queue_lowater, 33u);
    EXPECT_EQ(s.underruns, 1u);
    AudioTraceEvent ev[2];
    ASSERT_EQ(audio_trace_events_get(ev, 2), 2u);
    EXPECT_EQ(ev[0].kind, AUDIO_EV_RENDER);
    EXPECT_EQ(ev[1].kind, AUDIO_EV_UNDERRUN);
}

TEST_F(AudioTrace, OnlyWritesIntoTheRegisterFileAreTraced) {
    spu_set(0x1F801DFE, 0x0001);  // the last register
    ASSERT_EQ(audio_trace_events_total(), 1u);
    // The current-volume read-outs and the rest of the window take no write.
    for (uint32_t a : {0x1F801E00u, 0x1F801E5Eu, 0x1F801E60u, 0x1F801FFEu}) spu_set(a, 0x1234);
    EXPECT_EQ(audio_trace_events_total(), 1u);
}

// Frames whose samples name their own index.
std::vector<int16_t> numbered(uint32_t first, uint32_t count) {
    std::vector<int16_t> f(2u * count);
    for (uint32_t i = 0; i < count; ++i) {
        f[2 * i] = static_cast<int16_t>((first + i) & 0xFFFF);
        f[2 * i + 1] = static_cast<int16_t>((first + i) >> 16);
    }
    return f;
}

uint32_t frame_number(const std::string& wav, size_t frame) {
    size_t at = 44 + 4 * frame;
    uint16_t lo = static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8);
    uint16_t hi = static_cast<uint8_t>(wav[at + 2]) | (static_cast<uint8_t>(wav[at + 3]) << 8);
    return lo | (static_cast<uint32_t>(hi) << 16);
}

TEST_F(AudioTrace, DumpsWriteTheNewestFramesHeld) {
    TempDir dir;
    for (uint32_t done = 0; done < 5000000; done += 100000) {
        std::vector<int16_t> f = numbered(done, 100000);
        audio_trace_pcm(AUDIO_TAP_HOST, f.data(), 100000);
    }
    audio_trace_set_tap_rate(AUDIO_TAP_HOST, 48000);
    const std::string path = (dir / "host.wav").string();
    for (int64_t start : {int64_t(-1), int64_t(0)}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, path.c_str(), start, 0), 4194304);
        std::string wav = read_file(path);
        ASSERT_EQ(wav.size(), 44u + 4u * 4194304u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(static_cast<uint8_t>(wav[24]) | (static_cast<uint8_t>(wav[25]) << 8), 48000 & 0xFFFF);
        EXPECT_EQ(frame_number(wav, 0), 805696u);
        EXPECT_EQ(frame_number(wav, 4194303), 4999999u);
    }
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, path.c_str(), 4999990, 5), 5);
    EXPECT_EQ(frame_number(read_file(path), 0), 4999990u);
    // Refused: start at the total, an empty tap, a bad tap, no path.
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, path.c_str(), 5000000, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_CD_IN, path.c_str(), -1, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(4, path.c_str(), -1, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, "", -1, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, nullptr, -1, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, (dir / "no" / "such.wav").string().c_str(), -1, 0), -1);
}

TEST_F(AudioTrace, ADumpWhoseCloseFailsIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    const int16_t frames[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    audio_trace_pcm(AUDIO_TAP_HOST, frames, 5);
    // Header and five frames fit in the stream's buffer: every write is
    // taken, and only the close finds the disk full.
    EXPECT_EQ(audio_trace_dump_wav(AUDIO_TAP_HOST, "/dev/full", -1, 0), -1);
}

TEST_F(AudioTrace, AudioSyncTargetsAreTwentyTo180InStepsOfFive) {
    EXPECT_EQ(psx_audio_sync_enabled(), 0);
    EXPECT_EQ(psx_audio_sync_target(123), 123);
    psx_audio_sync_set_enabled(1);
    EXPECT_EQ(psx_audio_sync_target(123), 70);
    for (uint32_t ok : {20u, 25u, 180u}) {
        EXPECT_EQ(psx_audio_sync_set_target(ok), 1) << ok;
        EXPECT_EQ(psx_audio_sync_target(0), static_cast<int>(ok));
    }
    for (uint32_t bad : {19u, 22u, 185u, 0u}) {
        EXPECT_EQ(psx_audio_sync_set_target(bad), 0) << bad;
        EXPECT_EQ(psx_audio_sync_target(0), 180);
    }
    EXPECT_EQ(psx_audio_sync_diagnostics(), 0);
    EXPECT_EQ(psx_audio_sync_set_diagnostics(5), 1);
    EXPECT_EQ(psx_audio_sync_diagnostics(), 1);
    psx_audio_sync_set_enabled(0);
    psx_audio_sync_set_enabled(1);
    EXPECT_EQ(psx_audio_sync_target(0), 70);
    EXPECT_EQ(psx_audio_sync_diagnostics(), 0);
}

// The debug server reads the records by these offsets: the event's number,
// tap 0's total, the host frame, the kind, a zero half-word, a and b; the
// statistics' counters in their order, 168 bytes.
TEST(AudioTraceRecords, LayOutTheirFieldsInOrder) {
    EXPECT_EQ(offsetof(AudioTraceEvent, seq), 0u);
    EXPECT_EQ(offsetof(AudioTraceEvent, smp), 8u);
    EXPECT_EQ(offsetof(AudioTraceEvent, frame), 16u);
    EXPECT_EQ(offsetof(AudioTraceEvent, kind), 20u);
    EXPECT_EQ(offsetof(AudioTraceEvent, zero), 22u);
    EXPECT_EQ(offsetof(AudioTraceEvent, a), 24u);
    EXPECT_EQ(offsetof(AudioTraceEvent, b), 28u);
    EXPECT_EQ(sizeof(AudioTraceEvent), 32u);
    EXPECT_EQ(offsetof(AudioTraceStats, nonsilent), 32u);
    EXPECT_EQ(offsetof(AudioTraceStats, audible), 64u);
    EXPECT_EQ(offsetof(AudioTraceStats, peak), 96u);
    EXPECT_EQ(offsetof(AudioTraceStats, pump_calls), 112u);
    EXPECT_EQ(offsetof(AudioTraceStats, queue_hiwater), 136u);
    EXPECT_EQ(offsetof(AudioTraceStats, mute_events), 144u);
    EXPECT_EQ(offsetof(AudioTraceStats, events_total), 160u);
    EXPECT_EQ(sizeof(AudioTraceStats), 168u);
}

// The event ring keeps the newest 524,288 records, record n at n mod the
// capacity, and hands the newest ones back oldest first; an event is stamped
// with tap 0's total and the noted frame.
TEST_F(AudioTrace, TheEventRingKeepsTheNewestRecordsOldestFirst) {
    const int16_t frames[] = {1, 1, 2, 2, 3, 3};
    audio_trace_pcm(AUDIO_TAP_SPU_OUT, frames, 3);
    audio_trace_note_frame(9);
    const uint32_t total = AUDIO_TRACE_EVENTS + 3;
    for (uint32_t i = 0; i < total; ++i) audio_trace_event(AUDIO_EV_DMA, i, 0);
    EXPECT_EQ(audio_trace_events_total(), total);
    std::vector<AudioTraceEvent> ev(AUDIO_TRACE_EVENTS + 10);
    EXPECT_EQ(audio_trace_events_get(ev.data(), static_cast<uint32_t>(ev.size())), AUDIO_TRACE_EVENTS);
    EXPECT_EQ(ev[0].seq, 3u) << "the three oldest were overwritten";
    EXPECT_EQ(ev[0].a, 3u);
    EXPECT_EQ(ev[AUDIO_TRACE_EVENTS - 1].seq, total - 1);
    ASSERT_EQ(audio_trace_events_get(ev.data(), 2), 2u);
    EXPECT_EQ(ev[0].a, total - 2);
    EXPECT_EQ(ev[1].a, total - 1);
    EXPECT_EQ(ev[1].smp, 3u);
    EXPECT_EQ(ev[1].frame, 9u);
    EXPECT_EQ(ev[1].zero, 0u);
    EXPECT_EQ(audio_trace_events_get(nullptr, 2), 0u);
    EXPECT_EQ(audio_trace_events_get(ev.data(), 0), 0u);
    // The rates: tap 0..3 only, never 0; 44,100 outside.
    audio_trace_set_tap_rate(AUDIO_TAP_HOST, 0);
    audio_trace_set_tap_rate(4, 48000);
    audio_trace_set_tap_rate(-1, 48000);
    EXPECT_EQ(audio_trace_tap_rate(AUDIO_TAP_HOST), 44100u);
    EXPECT_EQ(audio_trace_tap_rate(4), 44100u);
    audio_trace_set_tap_rate(AUDIO_TAP_VOICES, 32000);
    EXPECT_EQ(audio_trace_tap_rate(AUDIO_TAP_VOICES), 32000u);
}

}  // namespace
}  // namespace Tamarind::test
