// The audio request entry and the control requests below 0x1000 on
// synthetic case, music and track tables, the CD-ROM and sound libraries
// faked: range dispatch and history, the small requests (stops, output mode,
// fades, bank releases, reverb, reset), the pause toggle, music starts, the
// fade-out start, the output switch, and the sound system's start-up and
// shutdown.
#include "audio_machine.h"

namespace Tamarind::test {
namespace {

class AudioRequests : public AudioMachine {
protected:
    void SetUp() override {
        AudioMachine::SetUp();
        clear_effects();
    }
    // Music sequence 1 and 2 with ids 0x11 and 0x22 (the high halves are not
    // read), sequence 2 current.
    void music_playing(uint32_t select = 2) {
        set_word(MUSIC_SEQUENCE_IDS, 0xABCD0011u);
        set_word(MUSIC_SEQUENCE_IDS + 4, 0xABCD0022u);
        set_word(MUSIC_SEQUENCE_SELECT, select);
        set_half(MUSIC_VOLUME_LEFT, 70);
        set_half(MUSIC_VOLUME_RIGHT, 60);
    }
    std::vector<uint32_t> args(uint32_t fn, size_t i = 0, size_t n = 3) const {
        std::vector<uint32_t> a = calls_of(fn).at(i).args;
        a.resize(n);
        return a;
    }
};

using U = std::vector<uint32_t>;

// ---- Entry ----------------------------------------------------------------

TEST_F(AudioRequests, EachIdReachesTheHandlerOfItsRangeUnchangedAndOnlyEffectsEscapeTheHistory) {
    struct Reached {
        uint32_t handler, a0, a1, a2, a3;
    };
    std::vector<Reached> reached;
    for (uint32_t h : {AUDIO_SMALL_REQUEST, AUDIO_MUSIC_REQUEST, AUDIO_EFFECT_REQUEST, AUDIO_BANK_REQUEST}) {
        stub(h, [&reached, h](CPUState& c) {
            reached.push_back({h, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
        });
    }
    const struct {
        uint32_t id, handler;
        bool recorded;
    } cases[] = {
        {0xFF, AUDIO_SMALL_REQUEST, true},      {0x100, AUDIO_MUSIC_REQUEST, true},
        {0x0FFF, AUDIO_MUSIC_REQUEST, true},    {0x1000, AUDIO_EFFECT_REQUEST, false},
        {0x1002, AUDIO_EFFECT_REQUEST, false},  {0xA000, AUDIO_EFFECT_REQUEST, false},
        {0xA001, AUDIO_EFFECT_REQUEST, true},   {0xEFFF, AUDIO_EFFECT_REQUEST, true},
        {0xF000, AUDIO_BANK_REQUEST, true},     {0x7FFFFFFF, AUDIO_BANK_REQUEST, true},
        {0xFFFFFFFF, AUDIO_SMALL_REQUEST, true}, {0x80000000, AUDIO_SMALL_REQUEST, true},
    };
    for (const auto& c : cases) {
        set_word(AUDIO_REQUEST_HISTORY, 1);
        set_word(AUDIO_REQUEST_HISTORY + 4, 2);
        set_word(AUDIO_REQUEST_HISTORY + 8, 3);
        reached.clear();
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(AUDIO_REQUEST, c.id, 0xA1, 0xA2, 0xA3);
        ASSERT_EQ(reached.size(), 1u) << std::hex << c.id;
        EXPECT_EQ(reached[0].handler, c.handler) << std::hex << c.id;
        EXPECT_EQ(reached[0].a0, c.id);
        EXPECT_EQ((U{reached[0].a1, reached[0].a2, reached[0].a3}), (U{0xA1, 0xA2, 0xA3}));
        EXPECT_EQ(history(), c.recorded ? (U{2, 3, c.id}) : (U{1, 2, 3})) << std::hex << c.id;
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    }
    // Four recorded requests in a row, a sound effect among them.
    for (uint32_t id : {0x0Au, 0x101u, 0x1002u, 0xF031u, 0x3Cu}) request(id);
    EXPECT_EQ(history(), (U{0x101, 0xF031, 0x3C}));
}

// The main loop's queued request: after its flip, main issues the word once
// (through the entry) and leaves -1 behind; -1 issues nothing. The frame is
// resumed after the flip with s0 at the main state block, and the loader's
// tick that follows ends the run.
TEST_F(AudioRequests, TheMainLoopIssuesAQueuedRequestOnceAndNothingForMinusOne) {
    constexpr uint32_t kMainState = 0x800CE2ACu, kAfterFlip = 0x80011BF8u;
    int ticks = 0;
    stub(CD_LOADER_TICK, [&ticks](CPUState& c) {
        ++ticks;
        c.gpr[PSX_REG_RA] = kSentinel;
    });
    auto frame = [this] {
        ctx.gpr[16] = kMainState;
        const Outcome o = resume(kAfterFlip);
        EXPECT_TRUE(o.returned) << o.fatal;
    };
    set_word(PENDING_AUDIO_REQUEST, 0x0F);
    frame();
    EXPECT_EQ(history()[2], 0x0Fu);
    EXPECT_EQ(callees(), (U{SND_VOICES_RESET, SND_VOICES_RESET})) << "request 0xF, once";
    EXPECT_EQ(word(PENDING_AUDIO_REQUEST), 0xFFFFFFFFu);
    set_word(AUDIO_REQUEST_HISTORY + 8, 0x77);
    clear_log();
    frame();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(history()[2], 0x77u);
    EXPECT_EQ(word(PENDING_AUDIO_REQUEST), 0xFFFFFFFFu);
    EXPECT_EQ(ticks, 2) << "the loader ticks every frame";
}

// ---- Small requests ------------------------------------------------------

TEST_F(AudioRequests, IdsOutsideTheTableOrOnTheExitChangeNothing) {
    music_playing();
    set_state(0x20);
    for (uint32_t id : {0u, 61u, 0x3Cu, 0xFFu, 0xFFFFFFFFu}) {
        for (int r = 16; r <= 19; ++r) ctx.gpr[r] = 0x5000u + static_cast<uint32_t>(r);
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(AUDIO_SMALL_REQUEST, id);
        EXPECT_TRUE(calls.empty()) << id;
        EXPECT_EQ(state(), 0x20);
        EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 2u);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        for (int r = 16; r <= 19; ++r) EXPECT_EQ(ctx.gpr[r], 0x5000u + static_cast<uint32_t>(r)) << "s" << r - 16;
    }
}

TEST_F(AudioRequests, TheStopEndsMusicAndDiscAndSilencesVoicesUnlessTheIdIs0xE) {
    for (uint32_t id : {2u, 14u}) {
        music_playing();
        set_state(0x20);
        clear_log();
        script(CD_CONTROL, {0, 0, 1});
        call_routine(AUDIO_SMALL_REQUEST, id);
        U expected = {SND_SEQ_STOP, SND_CD_VOLUME, CD_CONTROL, CD_CONTROL, CD_CONTROL};
        if (id != 14) expected.insert(expected.end(), {SND_VOICES_RESET, SND_VOICES_RESET});
        EXPECT_EQ(callees(), expected) << id;
        EXPECT_EQ(args(SND_SEQ_STOP, 0, 1), U{0x22});
        EXPECT_EQ(args(SND_CD_VOLUME), (U{0, 0, 0}));
        EXPECT_EQ(args(CD_CONTROL), (U{9, 0, 0}));
        EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 0u);
        EXPECT_EQ((U{half(MUSIC_VOLUME_LEFT), half(MUSIC_VOLUME_RIGHT)}), (U{0, 0}));
        EXPECT_EQ(state(), 1);
    }
    // Nothing playing: only the voices, and with 0xE nothing at all.
    set_state(0);
    clear_log();
    call_routine(AUDIO_SMALL_REQUEST, 2);
    EXPECT_EQ(callees(), (U{SND_VOICES_RESET, SND_VOICES_RESET}));
    clear_log();
    call_routine(AUDIO_SMALL_REQUEST, 14);
    EXPECT_TRUE(calls.empty());
}

TEST_F(AudioRequests, OutputModeRequestsSetTheLibraryFlagTheDriveMixAndTheStereoByte) {
    std::vector<std::vector<uint8_t>> mixes;
    stub(CD_MIX, [this, &mixes](CPUState& c) {
        const uint32_t r = c.gpr[PSX_REG_A0];
        mixes.push_back({byte(r), byte(r + 1), byte(r + 2), byte(r + 3)});
    });
    set_byte(AUDIO_STEREO, 1);
    call_routine(AUDIO_SMALL_REQUEST, 3);
    EXPECT_EQ(byte(AUDIO_STEREO), 0);
    call_routine(AUDIO_SMALL_REQUEST, 4);
    EXPECT_EQ(byte(AUDIO_STEREO), 1);
    EXPECT_EQ(callees(), (U{SND_MONO, SND_STEREO}));
    EXPECT_EQ(mixes, (std::vector<std::vector<uint8_t>>{{0x4F, 0x4F, 0x4F, 0x4F}, {0x7F, 0, 0x7F, 0}}));
    // Any other mode: nothing.
    clear_log();
    call_routine(AUDIO_OUTPUT_MODE, 2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mixes.size(), 2u);
}

TEST_F(AudioRequests, TheIdleStopWaitsForTheDrivesLastCommand) {
    call_routine(AUDIO_SMALL_REQUEST, 5);
    EXPECT_TRUE(calls.empty()) << "loader idle";

    set_state(0x20);
    set_word(CD_MUSIC_ELAPSED, 77);
    set_word(CD_MUSIC_VOLUME_LEFT, 50);
    set_half(CD_AUDIO_LEVEL, 300);
    script(CD_SYNC, {0});
    call_routine(AUDIO_SMALL_REQUEST, 5);
    EXPECT_EQ(callees(), (U{SND_CD_VOLUME, CD_SYNC}));
    EXPECT_EQ(args(CD_SYNC, 0, 2), (U{1, 0}));
    EXPECT_EQ((U{word(CD_MUSIC_VOLUME_LEFT), half(CD_AUDIO_LEVEL)}), (U{0, 0}));
    EXPECT_EQ(state(), 0x20) << "still running: the state stays";
    EXPECT_EQ(word(CD_MUSIC_ELAPSED), 77u);

    clear_log();
    call_routine(AUDIO_SMALL_REQUEST, 5);
    EXPECT_EQ(callees(), (U{SND_CD_VOLUME, CD_SYNC, CD_CONTROL}));
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(word(CD_MUSIC_ELAPSED), 0u);
}

TEST_F(AudioRequests, FadeRequestsStoreSpeedDurationAndStepThenStartTheFade) {
    const struct {
        uint32_t id, speed, duration;
    } fades[] = {{8, 1, 600}, {9, 2, 300}, {10, 3, 150}, {11, 4, 70}};
    for (const auto& f : fades) {
        set_state(0x20);
        call_routine(AUDIO_SMALL_REQUEST, f.id);
        EXPECT_EQ(byte(CD_MUSIC_FADE_SPEED), f.speed);
        EXPECT_EQ(word(AUDIO_FADE_DURATION), f.duration);
        EXPECT_EQ(half(MUSIC_FADE_STEP), f.speed);
        EXPECT_EQ(byte(CD_MUSIC_FADE_REQUEST), 1) << "the fade start ran";
        set_byte(CD_MUSIC_FADE_REQUEST, 0);
    }
}

TEST_F(AudioRequests, ReleasesCloseLoadedSlotsAndPointTheGroupAtItsFirstSlot) {
    for (uint32_t k = 1; k <= 8; ++k) set_slot(k, 0x30 + k, 0x100 + k);
    set_slot(2, 0x32, 999);
    set_slot(4, 0x34, 0x8004);  // a handle with its sign bit
    set_byte(SOUND_BANK_NEXT_A, 4);
    call_routine(AUDIO_SMALL_REQUEST, 12);
    EXPECT_EQ(callees(), (U{SND_BANK_CLOSE, SND_BANK_CLOSE, SND_BANK_CLOSE}));
    EXPECT_EQ(args(SND_BANK_CLOSE, 2, 1), U{0xFFFF8004u});
    EXPECT_EQ(byte(SOUND_BANK_NEXT_A), 0);
    for (uint32_t k : {1u, 3u, 4u}) EXPECT_EQ((U{word(SOUND_BANK_HANDLES + 4 * k), word(SOUND_BANK_KEYS + 4 * k)}), (U{999, 999}));
    EXPECT_EQ(word(SOUND_BANK_KEYS + 8), 0x32u) << "an empty slot keeps its key";
    EXPECT_EQ(word(SOUND_BANK_HANDLES + 20), 0x105u) << "group B untouched";

    // A group already empty: only the next-slot byte.
    clear_log();
    set_byte(SOUND_BANK_NEXT_A, 3);
    call_routine(AUDIO_SMALL_REQUEST, 12);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(byte(SOUND_BANK_NEXT_A), 0);

    // Groups B and C share slots 5..8.
    set_byte(SOUND_BANK_NEXT_B, 2);
    set_byte(SOUND_BANK_NEXT_C, 2);
    clear_log();
    call_routine(AUDIO_SMALL_REQUEST, 16);
    EXPECT_EQ(count(SND_BANK_CLOSE), 4u);
    EXPECT_EQ((U{byte(SOUND_BANK_NEXT_B), byte(SOUND_BANK_NEXT_C)}), (U{2, 0}));

    // Single slots of group B.
    set_slot(7, 0x37, 0x107);
    clear_log();
    call_routine(AUDIO_SMALL_REQUEST, 20);  // slot 6, empty
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(byte(SOUND_BANK_NEXT_B), 1);
    call_routine(AUDIO_SMALL_REQUEST, 21);  // slot 7
    EXPECT_EQ(args(SND_BANK_CLOSE, 0, 1), U{0x107});
    EXPECT_EQ(byte(SOUND_BANK_NEXT_B), 2);
    EXPECT_EQ(word(SOUND_BANK_KEYS + 28), 999u);
}

TEST_F(AudioRequests, ReverbPresetsClearTheWorkAreaSwitchOnAndSetTheDepth) {
    call_routine(AUDIO_SMALL_REQUEST, 17);
    call_routine(AUDIO_SMALL_REQUEST, 18);
    EXPECT_EQ(callees(), (U{SPU_REVERB_CLEAR, SND_REVERB_ON, SND_REVERB_DEPTH, SPU_REVERB_CLEAR, SND_REVERB_ON,
                            SND_REVERB_DEPTH}));
    EXPECT_EQ(args(SPU_REVERB_CLEAR, 0, 1), U{4});
    EXPECT_EQ(args(SND_REVERB_DEPTH, 0, 2), (U{25, 25}));
    EXPECT_EQ(args(SND_REVERB_DEPTH, 1, 2), (U{10, 10}));
}

TEST_F(AudioRequests, TheResetRunsRequest0xFAndClearsEveryFlag) {
    const uint32_t flags[] = {AUDIO_PAUSE_GATE,      CD_LOADER_STATE,   CD_LOADER_RESUME_STATE,
                              CD_MUSIC_FADE_REQUEST, MUSIC_FADE_ACTIVE, AUDIO_PAUSED,
                              CD_LOADER_PAUSE_PENDING, CD_MUSIC_RESUME_PENDING};
    for (uint32_t f : flags) set_byte(f, 0x33);
    request(23);
    EXPECT_EQ(history()[1], 23u);
    EXPECT_EQ(history()[2], 0xFu) << "the nested request is the newest";
    EXPECT_EQ(callees(), (U{SND_VOICES_RESET, SND_VOICES_RESET})) << "0xF silences the voices";
    for (uint32_t f : flags) EXPECT_EQ(byte(f), 0) << std::hex << f;
}

// ---- Pause and resume ----------------------------------------------------

class AudioPause : public AudioRequests {
protected:
    void SetUp() override {
        AudioRequests::SetUp();
        for (int v = 0; v < 24; ++v) {
            voice_left[v] = static_cast<int16_t>(v + 1);
            voice_right[v] = static_cast<int16_t>(-v - 1);
        }
        set_track(3, Track{});
        set_word(CD_LOADER_ENTRY, 3);
    }
    void toggle() { call_routine(AUDIO_SMALL_REQUEST, 1); }
};

TEST_F(AudioPause, APauseSavesAndMutesEveryVoiceThenRequestsItsSound) {
    set_byte(AUDIO_PAUSE_GATE, 1);
    toggle();
    EXPECT_TRUE(calls.empty()) << "the gate holds";
    EXPECT_EQ(byte(AUDIO_PAUSED), 0);

    set_byte(AUDIO_PAUSE_GATE, 0);
    toggle();
    EXPECT_EQ((U{byte(AUDIO_PAUSED), byte(AUDIO_PAUSE_GATE)}), (U{1, 3}));
    ASSERT_EQ(count(SND_VOICE_VOLUME_GET), 24u);
    for (uint32_t v = 0; v < 24; ++v) {
        EXPECT_EQ(calls_of(SND_VOICE_VOLUME_GET)[v].args[0], v);
        EXPECT_EQ(args(SND_VOICE_VOLUME_SET, v), (U{v, 0, 0}));
        EXPECT_EQ(shalf(PAUSED_VOICE_VOLUME_LEFT + 2 * v), static_cast<int>(v + 1));
        EXPECT_EQ(shalf(PAUSED_VOICE_VOLUME_RIGHT + 2 * v), -static_cast<int>(v + 1));
    }
    EXPECT_EQ(history()[2], 0u) << "0x1001 goes to the handler directly, not through the entry";
    EXPECT_EQ(word(SOUND_EFFECT_INDEX), 0u);
    EXPECT_EQ(count(CD_CONTROL), 0u);

    // A second toggle before the loader's tick finds the gate at 3.
    clear_log();
    toggle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(byte(AUDIO_PAUSED), 1);
}

TEST_F(AudioPause, APauseTreatsTheDiscByTheLoadersState) {
    struct Case {
        uint8_t state, fade_request, then_state;
        U drive;  // commands sent
    };
    const Case cases[] = {
        {0x20, 0, 0x24, {}}, {0x20, 1, 1, {9}},   {0x40, 0, 1, {9}},    {0x18, 0, 0x27, {}},
        {0x21, 0, 0x27, {}}, {1, 0, 1, {}},       {0x30, 0, 0x30, {}},  {0x4F, 0, 0x4F, {}},
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        set_byte(AUDIO_PAUSED, 0);
        set_byte(AUDIO_PAUSE_GATE, 0);
        set_state(c.state);
        set_byte(CD_MUSIC_FADE_REQUEST, c.fade_request);
        set_word(CD_MUSIC_POSITION, 0);
        set_word(CD_MUSIC_RESUME_POSITION, 0);
        clear_log();
        toggle();
        EXPECT_EQ(state(), c.then_state) << std::hex << int(c.state);
        U drive;
        for (const DriveCommand& d : this->drive) drive.push_back(d.cmd);
        EXPECT_EQ(drive, c.drive) << std::hex << int(c.state);
        if (c.then_state == 0x24) {
            EXPECT_EQ(word(CD_MUSIC_PAUSE_TIME), vblank);
            EXPECT_EQ((U{byte(CD_MUSIC_TIMER_RUNNING), byte(CD_MUSIC_RESUME_PENDING)}), (U{0, 1}));
        }
        if (c.state == 0x20 && c.fade_request) {
            EXPECT_EQ(byte(CD_MUSIC_FADE_REQUEST), 0);
        }
        if (c.then_state == 0x27) {
            // Track 3 starts at sector 1000: 00:15:25 once the 150 lead-in
            // sectors are counted.
            EXPECT_EQ(word(CD_MUSIC_POSITION) & 0xFFFFFF, 0x251500u);
            EXPECT_EQ(word(CD_MUSIC_RESUME_POSITION), word(CD_MUSIC_POSITION));
        }
    }
}

TEST_F(AudioPause, APauseStopsAFadingSequenceForGood) {
    music_playing(1);
    set_byte(MUSIC_FADE_ACTIVE, 1);
    toggle();
    EXPECT_EQ(args(SND_SEQ_PAUSE, 0, 1), U{0x11});
    EXPECT_EQ(args(SPU_REVERB_CLEAR, 0, 1), U{4});
    EXPECT_EQ(args(SND_SEQ_STOP, 0, 1), U{0x11});
    EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 0u);
    EXPECT_EQ(byte(MUSIC_FADE_ACTIVE), 0);
    // The resume restarts no music.
    set_byte(AUDIO_PAUSE_GATE, 2);
    clear_log();
    toggle();
    EXPECT_EQ(count(SND_SEQ_PLAY), 0u);
    EXPECT_EQ(count(SND_VOICE_VOLUME_SET), 24u);
}

TEST_F(AudioPause, AResumeRestoresVoicesMusicAndAPausedTrack) {
    music_playing(2);
    toggle();
    set_byte(AUDIO_PAUSE_GATE, 1);
    clear_log();
    toggle();
    EXPECT_TRUE(calls.empty()) << "gate 1: the audio stays paused";

    // The loader holds a paused track: filter and mode first.
    set_byte(AUDIO_PAUSE_GATE, 2);
    set_state(0x23);
    Track t;
    t.file = 5;
    t.channel = 6;
    set_track(3, t);
    script(CD_CONTROL, {0, 1, 0, 0, 1});
    toggle();
    EXPECT_EQ(sent(), (std::vector<std::string>{"0D 05 06", "0E C8"}));
    EXPECT_EQ(drive.size(), 5u) << "each sent until acknowledged";
    EXPECT_EQ(state(), 0x29);
    EXPECT_EQ((U{byte(AUDIO_PAUSED), byte(AUDIO_PAUSE_GATE)}), (U{0, 3}));
    ASSERT_EQ(count(SND_VOICE_VOLUME_SET), 24u);
    for (uint32_t v = 0; v < 24; ++v)
        EXPECT_EQ(args(SND_VOICE_VOLUME_SET, v), (U{v, v + 1, 0u - (v + 1)}));
    EXPECT_EQ(args(SND_SEQ_PLAY), (U{0x22, 1, 1}));
    const U order = callees();
    EXPECT_EQ(order.front(), CD_CONTROL) << "drive commands before the voices";
    EXPECT_EQ(order.back(), SND_SEQ_PLAY);

    // Another state: no drive command.
    set_byte(AUDIO_PAUSED, 1);
    set_byte(AUDIO_PAUSE_GATE, 2);
    set_state(0x20);
    clear_log();
    toggle();
    EXPECT_TRUE(drive.empty());
    EXPECT_EQ(state(), 0x20);
}

// ---- Music starts --------------------------------------------------------

class AudioMusic : public AudioRequests {
protected:
    void SetUp() override {
        AudioRequests::SetUp();
        set_music(0, 0x101, 80, 70);
        set_music(1, 0x150, 40, 30);
        set_byte(MUSIC_SEQUENCE_READY_1, 1);
        set_byte(MUSIC_SEQUENCE_READY_2, 1);
    }
};

TEST_F(AudioMusic, IdsOutsideBothFamiliesAndBusyLoadsChangeNothing) {
    music_playing();
    for (uint32_t id : {0x100u, 0x1FFu, 0x300u, 0xEFFu, 0xFFFu}) {
        call_routine(AUDIO_MUSIC_REQUEST, id);
        EXPECT_TRUE(calls.empty()) << std::hex << id;
    }
    set_state(0x33);
    for (uint32_t id : {0x101u, 0x301u}) call_routine(AUDIO_MUSIC_REQUEST, id);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 2u);
    EXPECT_EQ(state(), 0x33);
}

TEST_F(AudioMusic, ASequenceStartStopsTheCurrentOneAndPlaysAtTheRecordsVolumes) {
    music_playing(1);
    set_byte(MUSIC_FADE_ACTIVE, 1);
    call_routine(AUDIO_MUSIC_REQUEST, 0x101);
    EXPECT_EQ(callees(), (U{SND_SEQ_STOP, SND_SEQ_VOLUME, SND_SEQ_PLAY}));
    EXPECT_EQ(args(SND_SEQ_STOP, 0, 1), U{0x11}) << "the same sequence restarts from its beginning";
    EXPECT_EQ(args(SND_SEQ_VOLUME), (U{0x11, 80, 70}));
    EXPECT_EQ(args(SND_SEQ_PLAY), (U{0x11, 1, 0}));
    EXPECT_EQ((U{half(MUSIC_VOLUME_LEFT), half(MUSIC_VOLUME_RIGHT), byte(MUSIC_FADE_ACTIVE)}), (U{80, 70, 0}));
    EXPECT_EQ(word(MUSIC_RECORD_INDEX), 0u);

    // An id of record 1 that is neither 0x101 nor 0x102: the current
    // sequence restarts at record 1's volumes.
    clear_log();
    call_routine(AUDIO_MUSIC_REQUEST, 0x150);
    EXPECT_EQ(args(SND_SEQ_VOLUME), (U{0x11, 40, 30}));
    EXPECT_EQ(word(MUSIC_RECORD_INDEX), 1u);
    // No matching record: the volumes of the record matched last.
    clear_log();
    call_routine(AUDIO_MUSIC_REQUEST, 0x160);
    EXPECT_EQ(args(SND_SEQ_VOLUME), (U{0x11, 40, 30}));
    // 0x102 selects sequence 2.
    call_routine(AUDIO_MUSIC_REQUEST, 0x102);
    EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 2u);
}

TEST_F(AudioMusic, ASequenceThatIsNotReadyStopsTheMusicAndStartsNothing) {
    music_playing(2);
    set_byte(MUSIC_SEQUENCE_READY_1, 0);
    set_byte(MUSIC_FADE_ACTIVE, 1);
    call_routine(AUDIO_MUSIC_REQUEST, 0x101);
    EXPECT_EQ(callees(), U{SND_SEQ_STOP});
    EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 0u);
    EXPECT_EQ((U{half(MUSIC_VOLUME_LEFT), half(MUSIC_VOLUME_RIGHT), byte(MUSIC_FADE_ACTIVE)}), (U{70, 60, 1}));
}

TEST_F(AudioMusic, ATrackStartRestartsTheLoaderAndPausesAPlayingTrackFirst) {
    set_state(0x20);
    set_byte(CD_LOADER_PAUSE_PENDING, 1);
    set_word(REQUEST_CLEARED_WORD, 5);
    script(CD_CONTROL, {0, 1});
    call_routine(AUDIO_MUSIC_REQUEST, 0x301);
    EXPECT_EQ(callees(), (U{SND_CD_VOLUME, CD_CONTROL, CD_CONTROL}));
    EXPECT_EQ(args(SND_CD_VOLUME), (U{0, 0, 0}));
    EXPECT_EQ(sent(), std::vector<std::string>{"09"});
    EXPECT_EQ((U{word(CD_LOADER_ENTRY), word(CD_LOADER_REQUEST), word(REQUEST_CLEARED_WORD),
                 byte(CD_LOADER_PAUSE_PENDING), state()}),
              (U{0, 0x301, 0, 0, 0x15}));
    for (uint8_t s : {0x15, 0x1D, 0x2E, 0x32, 0x00}) {
        set_state(s);
        clear_log();
        call_routine(AUDIO_MUSIC_REQUEST, 0xEFE);
        EXPECT_TRUE(calls.empty()) << std::hex << int(s);
        EXPECT_EQ(state(), 0x15);
        EXPECT_EQ(word(CD_LOADER_ENTRY), 0xBFDu);
    }
}

// ---- Fade-out start ------------------------------------------------------

TEST_F(AudioRequests, TheFadeStartEndsTheDiscByStateAndMakesTheFirstSequenceStep) {
    struct Case {
        uint8_t state, then_state;
        bool fade_request, pause_pending, drive_paused;
    };
    const Case cases[] = {
        {0x20, 0x20, true, false, false}, {0x1D, 0x1D, false, true, false}, {0x2C, 0x2C, false, true, false},
        {0x15, 1, false, false, true},    {0x2E, 1, false, false, true},    {0x21, 1, false, false, true},
        {0x00, 0, false, false, false},   {0x14, 0x14, false, false, false}, {0x2F, 0x2F, false, false, false},
        {0x33, 0x33, false, false, false},
    };
    for (const Case& c : cases) {
        set_state(c.state);
        set_byte(CD_MUSIC_FADE_REQUEST, 0);
        set_byte(CD_LOADER_PAUSE_PENDING, 0);
        set_word(CD_MUSIC_FADE_TICK, 9);
        clear_log();
        call_routine(AUDIO_FADE_START);
        EXPECT_EQ(state(), c.then_state) << std::hex << int(c.state);
        EXPECT_EQ(byte(CD_MUSIC_FADE_REQUEST), c.fade_request ? 1 : 0) << std::hex << int(c.state);
        EXPECT_EQ(byte(CD_LOADER_PAUSE_PENDING), c.pause_pending ? 1 : 0);
        EXPECT_EQ(word(CD_MUSIC_FADE_TICK), c.fade_request ? 0u : 9u);
        EXPECT_EQ(callees(), c.drive_paused ? (U{CD_SYNC, CD_CONTROL}) : U{}) << std::hex << int(c.state);
        if (c.drive_paused) {
            EXPECT_EQ(args(CD_SYNC, 0, 2), (U{0, 0})) << "waits for the drive";
        }
    }

    // The sequence: one step now, the flag while a volume is left.
    const struct {
        int16_t left, right, step;
        int16_t then_left, then_right;
        uint8_t active;
    } steps[] = {{100, 90, 4, 96, 86, 1}, {3, 0, 4, 0, 0, 0}, {4, 9, 4, 0, 5, 1}, {-5, 2, 4, 0, 0, 0}};
    for (const auto& s : steps) {
        music_playing(1);
        set_state(0);
        set_half(MUSIC_VOLUME_LEFT, static_cast<uint16_t>(s.left));
        set_half(MUSIC_VOLUME_RIGHT, static_cast<uint16_t>(s.right));
        set_half(MUSIC_FADE_STEP, static_cast<uint16_t>(s.step));
        set_byte(MUSIC_FADE_ACTIVE, 7);
        clear_log();
        call_routine(AUDIO_FADE_START);
        EXPECT_EQ((U{half(MUSIC_VOLUME_LEFT), half(MUSIC_VOLUME_RIGHT)}),
                  (U{static_cast<uint16_t>(s.then_left), static_cast<uint16_t>(s.then_right)}));
        EXPECT_EQ(args(SND_SEQ_VOLUME), (U{0x11, static_cast<uint32_t>(s.then_left), static_cast<uint32_t>(s.then_right)}));
        EXPECT_EQ(byte(MUSIC_FADE_ACTIVE), s.active);
        EXPECT_EQ(count(SND_SEQ_STOP), 0u) << "never stopped here";
    }
    set_word(MUSIC_SEQUENCE_SELECT, 0);
    set_byte(MUSIC_FADE_ACTIVE, 7);
    clear_log();
    call_routine(AUDIO_FADE_START);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(byte(MUSIC_FADE_ACTIVE), 7);
}

// ---- Start-up and shutdown -----------------------------------------------

TEST_F(AudioRequests, TheStartUpSetsTheSoundSystemUpAndEmptiesEverySlot) {
    for (uint32_t k = 0; k < 13; ++k) set_slot(k, k, k);
    set_word(MUSIC_SEQUENCE_IDS, 1);
    set_word(MUSIC_SEQUENCE_IDS + 4, 2);
    for (uint32_t f : {AUDIO_PAUSE_GATE, CD_LOADER_STATE, CD_LOADER_RESUME_STATE, CD_MUSIC_FADE_REQUEST,
                       MUSIC_FADE_ACTIVE, AUDIO_PAUSED})
        set_byte(f, 9);
    set_word(MUSIC_SEQUENCE_SELECT, 0x44);
    std::vector<uint8_t> record;
    stub(SPU_COMMON_ATTR, [this, &record](CPUState& c) {
        for (uint32_t i = 0; i < 0x1C; ++i) record.push_back(byte(c.gpr[PSX_REG_A0] + i));
    });
    script(CD_CONTROL, {0, 0, 1});
    call_routine(0x80024CBCu);
    EXPECT_EQ(callees(), (U{SND_SEQ_TABLE, SND_STEREO, CD_MIX, SPU_INPUT_SWITCH, SND_CD_VOLUME, SND_VOICE_COUNT,
                            SPU_TRANSFER_MODE, CD_CONTROL, CD_CONTROL, CD_CONTROL, SND_TICK_MODE, SND_TICK_START,
                            SND_REVERB_TYPE, SPU_REVERB_CLEAR, SND_REVERB_ON, SND_REVERB_DEPTH, SND_VOICES_RESET,
                            SND_VOICES_RESET}));
    EXPECT_EQ(args(SND_SEQ_TABLE), (U{SEQUENCE_WORK_AREA, 16, 1}));
    EXPECT_EQ(args(SPU_INPUT_SWITCH), (U{0, 0, 1}));
    EXPECT_EQ(args(SND_CD_VOLUME), (U{0, 127, 127}));
    EXPECT_EQ(args(SND_VOICE_COUNT, 0, 1), U{23});
    EXPECT_EQ(sent(), std::vector<std::string>{"0E 80"});
    EXPECT_EQ(args(SND_REVERB_TYPE, 0, 1), U{4});
    EXPECT_EQ(args(SND_REVERB_DEPTH, 0, 2), (U{25, 25}));
    const std::vector<uint8_t> expected_record = {0xC3, 0x02, 0, 0, 0xFF, 0x3F, 0xFF, 0x3F};
    ASSERT_EQ(record.size(), 0x1Cu);
    EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 8), expected_record);
    EXPECT_EQ((std::vector<uint8_t>{record[0x10], record[0x11], record[0x12], record[0x13], record[0x18]}),
              (std::vector<uint8_t>{0xFF, 0x7F, 0xFF, 0x7F, 1}));
    // 28 slot words empty; the loader at rest; stereo.
    for (uint32_t k = 0; k < 13; ++k) {
        EXPECT_EQ(word(SOUND_BANK_HANDLES + 4 * k), 999u);
        EXPECT_EQ(word(SOUND_BANK_KEYS + 4 * k), 999u);
    }
    EXPECT_EQ((U{word(MUSIC_SEQUENCE_IDS), word(MUSIC_SEQUENCE_IDS + 4)}), (U{999, 999}));
    for (uint32_t f : {AUDIO_PAUSE_GATE, CD_LOADER_STATE, CD_LOADER_RESUME_STATE, CD_MUSIC_FADE_REQUEST,
                       MUSIC_FADE_ACTIVE, AUDIO_PAUSED})
        EXPECT_EQ(byte(f), 0) << std::hex << f;
    EXPECT_EQ(byte(AUDIO_STEREO), 1);
    EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 0x44u) << "not written";
}

TEST_F(AudioRequests, EveryInterruptCheckOfTheControlRequestsResumesWhereItWasTaken) {
    for (uint32_t k = 1; k <= 8; ++k) set_slot(k, 0x30 + k, 0x100 + k);
    set_music(0, 0x101, 80, 70);
    set_music(1, 0x102, 40, 30);
    set_byte(MUSIC_SEQUENCE_READY_1, 1);
    set_byte(MUSIC_SEQUENCE_READY_2, 1);
    set_track(0, Track{});
    expect_same_when_switched([this] {
        run(0x80024CBCu);
        script(CD_CONTROL, {0, 1, 0, 1});
        request(0x101);
        request(0x301);
        set_state(0x20);
        request(0x302);
        for (uint32_t id : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 12u, 13u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u})
            request(id);
        request(0x102);
        set_byte(AUDIO_PAUSE_GATE, 0);
        set_state(0x18);
        request(1);  // pause, rewinding the track
        set_byte(AUDIO_PAUSE_GATE, 2);
        set_state(0x23);
        request(1);  // resume
        set_state(0x20);
        request(2);
        set_state(0x15);
        request(11);
        run(0x80024E38u);
        run(0x800279A8u);
    });
}

TEST_F(AudioRequests, TheShutdownStopsMusicVoicesAndABusyDrive) {
    call_routine(0x80024E38u);
    EXPECT_EQ(callees(), (U{SND_VOICES_RESET, SND_TICK_STOP, SND_SPU_QUIT}));

    music_playing(2);
    set_state(0x3A);
    set_word(SOUND_BANK_HANDLES + 4, 0x55);
    clear_log();
    script(CD_CONTROL, {0, 1});
    call_routine(0x80024E38u);
    EXPECT_EQ(callees(), (U{SND_SEQ_STOP, SND_VOICES_RESET, SND_CD_VOLUME, CD_CONTROL, CD_CONTROL, SND_TICK_STOP,
                            SND_SPU_QUIT}));
    EXPECT_EQ(args(SND_SEQ_STOP, 0, 1), U{0x22});
    EXPECT_EQ((U{word(MUSIC_SEQUENCE_SELECT), half(MUSIC_VOLUME_LEFT), half(MUSIC_VOLUME_RIGHT)}), (U{0, 0, 0}));
    EXPECT_EQ(state(), 0x3A) << "the loader's words stay";
    EXPECT_EQ(word(SOUND_BANK_HANDLES + 4), 0x55u);

    clear_log();
    call_routine(0x800279A8u);
    EXPECT_EQ(callees(), U{SND_SEQ_TICK});
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

extern "C" {
void func_80024F60(CPUState*);
void func_80024FA8(CPUState*);
void func_80025B30(CPUState*);
void func_80025CB4(CPUState*);
void func_80026340(CPUState*);
void func_80028620(CPUState*);
void func_800279C8(CPUState*);
}

// Resume points inside a shared body come in through the case entry that
// takes them; the owner keeps its own.
TEST_F(AudioRequests, ResumeRowsNameTheEntryThatTakesThem) {
    const struct {
        uint32_t address;
        void (*fn)(CPUState*);
    } rows[] = {{0x80024FB8u, func_80024FA8}, {0x80025470u, func_80024FA8}, {0x80025780u, nullptr},
                {0x80024F88u, func_80024F60}, {0x80025D14u, func_80025CB4}, {0x80026244u, func_80025CB4},
                {0x80025F54u, func_80025B30}, {0x80025B3Cu, func_80025B30}, {0x80026704u, func_80026340},
                {0x80027174u, func_80026340}, {0x80028624u, func_80028620}, {0x800279CCu, func_800279C8}};
    for (const auto& r : rows) {
        const PsxGameDispatchEntry* row = psx_game_row_lookup(r.address);
        ASSERT_NE(row, nullptr) << std::hex << r.address;
        if (r.fn) {
            EXPECT_EQ(row->fn, r.fn) << std::hex << r.address;
            EXPECT_EQ(row->resume_pc, r.address);
        } else {
            EXPECT_EQ(row->resume_pc, 0u) << "a case entry";
        }
    }
}

// A guest thread switched away at the return of a call inside a case comes
// back there: the rest of the case runs and the handler's exit restores the
// frame.
TEST_F(AudioRequests, ACaseResumesAtTheReturnOfItsCall) {
    const uint32_t sp = 0x801FFE00u;
    for (uint32_t i = 0; i < 0x40; i += 4) set_word(sp + i, 0);
    set_word(sp + 0x28, 0x1110);  // s0..s3 as the head saved them
    set_word(sp + 0x2C, 0x1111);
    set_word(sp + 0x30, 0x1112);
    set_word(sp + 0x34, 0x1113);
    set_word(sp + 0x38, kSentinel);
    ctx.gpr[PSX_REG_SP] = sp;
    // After the sound reset of the silence case: the voices' reset follows.
    // The pause case's entry takes the resume, which is no start of it.
    g_psx_last_fn_entry = kSentinel;
    const Outcome o = resume(0x80025470u);
    ASSERT_TRUE(o.returned) << o.fatal << (o.step_limit ? " step limit" : "") << " steps " << o.steps;
    EXPECT_EQ(callees(), U{SND_VOICES_RESET});
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp + 0x40);
    EXPECT_EQ((U{ctx.gpr[16], ctx.gpr[17], ctx.gpr[18], ctx.gpr[19]}), (U{0x1110, 0x1111, 0x1112, 0x1113}));
    EXPECT_EQ(g_psx_last_fn_entry, kSentinel);
}

}  // namespace
}  // namespace Tamarind::test
