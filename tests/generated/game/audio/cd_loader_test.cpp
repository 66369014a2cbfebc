// The CD data loader ticked on synthetic track, bank file and music tables,
// with the CD-ROM and sound libraries faked (one scripted result per call, a
// small disc of sectors for reads): the drive command issue and its retry
// limit, the lid check, track start, playback with level, end and fade,
// pause and resume, sound data loads in one read or in pieces with their
// time-outs and the music sequences, the re-issue after an opened lid, the
// tick's tail and the activity query. Traces are compared tick by tick.
#include "audio_machine.h"

namespace Tamarind::test {
namespace {

using U = std::vector<uint32_t>;
using S = std::vector<std::string>;

class CdLoader : public AudioMachine {
protected:
    void SetUp() override {
        AudioMachine::SetUp();
        clear_effects();
        clear_bank_files();
    }
    // Ticks until the state is s (at most limit ticks); the states after
    // each tick are kept.
    std::vector<uint32_t> run_to(uint8_t s, int limit = 2000) {
        std::vector<uint32_t> seen;
        for (int i = 0; i < limit && (seen.empty() || seen.back() != s); ++i) {
            tick();
            seen.push_back(state());
        }
        return seen;
    }
    // The drive commands acknowledged during each of n ticks.
    std::vector<S> sent_per_tick(int n) {
        std::vector<S> out;
        for (int i = 0; i < n; ++i) {
            drive.clear();
            tick();
            out.push_back(sent());
        }
        return out;
    }
    void lid(bool open) { status[0] = open ? 0x12 : 0x02; }
    uint32_t issue(uint32_t command, uint32_t params = 0) { return call_routine(CD_LOADER_ISSUE, command, params, 0); }
    // A sector of the disc filled with bytes that name it.
    void put_sector(uint32_t sector) {
        std::vector<uint8_t> data(2048);
        for (uint32_t i = 0; i < 2048; ++i) data[i] = static_cast<uint8_t>(sector * 7 + i);
        disc[sector] = data;
    }
    static uint8_t sector_byte(uint32_t sector, uint32_t i) { return static_cast<uint8_t>(sector * 7 + i); }
    // The first n arguments of a logged call.
    static U first(const FakeCall& c, size_t n = 3) { return U(c.args.begin(), c.args.begin() + n); }
    // A playing track whose start time has been taken.
    void playing(const Track& t, uint32_t entry = 0) {
        set_track(entry, t);
        set_word(CD_LOADER_ENTRY, entry);
        set_word(CD_LOADER_REQUEST, 0x309);
        set_word(CD_MUSIC_LENGTH, static_cast<uint32_t>(t.length * 6));
        set_word(CD_MUSIC_VOLUME_LEFT, t.left);
        set_word(CD_MUSIC_VOLUME_RIGHT, t.right);
        set_state(0x20);
        tick();
        ASSERT_EQ(byte(CD_MUSIC_TIMER_RUNNING), 1);
    }
};

// ---- Drive command issue -------------------------------------------------

TEST_F(CdLoader, TheIssueSendsOnlyAfterCompletionAndResetsAfter450FailedTicks) {
    script(CD_SYNC, {0});
    EXPECT_EQ(issue(0x15), 1u);
    EXPECT_TRUE(drive.empty()) << "the previous command still runs";
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 1u);
    script(CD_CONTROL, {0});
    EXPECT_EQ(issue(0x15), 1u) << "refused";
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 2u);
    EXPECT_EQ(issue(0x115, CD_DATA_POSITION), 0u);
    EXPECT_EQ(calls_of(CD_CONTROL).back().args, (U{0x15, CD_DATA_POSITION, 0, 0})) << "the low byte";
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 0u);

    // 450 failures in a row send nothing else; the 451st resets the drive.
    set_state(0x18);
    set_default(CD_SYNC, 0);
    clear_log();
    for (int i = 1; i <= 450; ++i) ASSERT_EQ(issue(0x06), 1u);
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 450u);
    EXPECT_EQ(count(CD_CONTROL_WAIT), 0u);
    EXPECT_EQ(issue(0x06), 1u);
    EXPECT_EQ((U{calls_of(CD_CONTROL_WAIT)[0].args[0], calls_of(CD_CONTROL_WAIT)[1].args[0]}), (U{0x0A, 0x01}));
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 0u);
    EXPECT_EQ(state(), 0);

    // The rewind by state.
    const struct {
        uint8_t state, then;
        bool callback_removed;
    } rewinds[] = {{0x15, 0, false}, {0x20, 0, false}, {0x33, 0x33, true}, {0x40, 0x33, true}, {0x4E, 0x33, true},
                   {0x23, 0x23, false}, {0x29, 0x29, false}, {0x4F, 0x4F, false}, {1, 0, false}, {0, 0, false}};
    for (const auto& r : rewinds) {
        set_state(r.state);
        set_word(CD_LOADER_WAIT_TICKS, 450);
        clear_log();
        EXPECT_EQ(issue(0x02, CD_DATA_POSITION), 1u);
        EXPECT_EQ(state(), r.then) << std::hex << int(r.state);
        EXPECT_EQ(count(CD_READY_CALLBACK), r.callback_removed ? 1u : 0u) << std::hex << int(r.state);
    }

    // A send after 200 failures clears the count.
    set_default(CD_SYNC, 2);
    set_word(CD_LOADER_WAIT_TICKS, 200);
    EXPECT_EQ(issue(0x09), 0u);
    script(CD_SYNC, {5});
    EXPECT_EQ(issue(0x09), 1u) << "a drive error counts as a failure";
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 1u);
}

// ---- Tick, dispatch and lid ------------------------------------------------

TEST_F(CdLoader, AStateAbove0x4FRunsOnlyTheQueryAndTheTail) {
    set_byte(AUDIO_PAUSE_GATE, 9);
    for (uint8_t s : {0x50, 0xFF}) {
        set_state(s);
        clear_log();
        tick();
        EXPECT_EQ(callees(), (U{CD_SYNC, SND_SERVICE})) << int(s);
        EXPECT_EQ(calls[0].args[0], 1u);
        EXPECT_EQ(calls[0].args[1], CD_STATUS_RESULT);
        EXPECT_EQ(state(), s);
        EXPECT_EQ(byte(AUDIO_PAUSE_GATE), 9);
    }
}

TEST_F(CdLoader, AnOpenedLidIsRecoveredAndAPausedPositionGivenUp) {
    for (uint8_t from : {0x20, 0x23, 0x1B, 0x2B, 0x00, 0x01}) {
        set_state(from);
        set_byte(CD_LOADER_RESUME_STATE, 0x77);
        lid(true);
        clear_log();
        tick();
        EXPECT_EQ(state(), 0x4F) << std::hex << int(from);
        EXPECT_EQ(byte(CD_LOADER_RESUME_STATE), 0);
        EXPECT_EQ(sent(), S{"01"}) << "the lid step runs in the same tick";
        tick();
        EXPECT_EQ(state(), 0x4F) << "still open";
        lid(false);
        clear_log();
        tick();
        EXPECT_EQ(state(), 0) << std::hex << int(from);
        EXPECT_EQ((U{calls_of(CD_CONTROL_WAIT)[0].args[0], calls_of(CD_CONTROL_WAIT)[1].args[0]}), (U{0x0A, 0x01}));
    }
    // During a data load: back to the load's start, with the flag set.
    set_state(0x3B);
    lid(true);
    tick();
    EXPECT_EQ((U{state(), byte(CD_LOADER_RESUME_STATE), byte(CD_LID_OPENED_DURING_LOAD)}), (U{0x4F, 0x33, 1}));
    lid(false);
    script(CD_CONTROL, {0, 0, 1});
    clear_log();
    tick();
    EXPECT_EQ(count(CD_CONTROL), 3u) << "the status command until acknowledged";
    EXPECT_EQ(state(), 0x33);

    // States the machine never stores, and 0x4F itself: the check leaves them.
    for (uint8_t s : {0x21, 0x22, 0x2F, 0x32}) {
        set_state(s);
        lid(true);
        tick();
        EXPECT_EQ(state(), s) << std::hex << int(s);
    }
    lid(false);
}

TEST_F(CdLoader, TheLoadStartClosesTheSlotsOldBankOnceTheDriveIsDone) {
    set_word(SOUND_BANK_SLOT, 4);
    set_state(0x33);
    script(CD_SYNC, {2, 0});
    tick();
    EXPECT_EQ(state(), 0x33) << "poll not 2";
    clear_log();
    tick();
    EXPECT_EQ(callees(), (U{CD_SYNC, CD_SYNC, SND_SERVICE})) << "handle 999: nothing closed";
    EXPECT_EQ((U{state(), byte(CD_MODE_PARAM)}), (U{0x34, 0x80}));
    set_slot(4, 0x11, 0x8003);
    set_state(0x33);
    clear_log();
    tick();
    EXPECT_EQ(calls_of(SND_BANK_CLOSE).at(0).args[0], 0xFFFF8003u);
}

// ---- CD music ---------------------------------------------------------------

TEST_F(CdLoader, ATrackStartSendsFilterModeLocationSeekAndReadOverElevenTicks) {
    Track t;
    t.file = 2;
    t.channel = 1;
    t.length = 100;
    t.first_sector = 1000;
    set_track(3, t);
    for (uint32_t i = 0; i < 0x200; ++i) set_half(CD_CAPTURE_COPY + 2 * i, 0x1234);
    request(0x304);
    ASSERT_EQ(state(), 0x15);
    std::vector<uint32_t> states;
    std::vector<S> per_tick;
    for (int i = 0; i < 11; ++i) {
        drive.clear();
        tick();
        states.push_back(state());
        per_tick.push_back(sent());
    }
    EXPECT_EQ(states, (U{0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20}));
    EXPECT_EQ(per_tick, (std::vector<S>{{}, {"0D 02 01"}, {}, {"0E C8"}, {}, {"02 00 15 25"}, {}, {"15"}, {}, {"06"}, {}}));
    EXPECT_EQ(word(CD_MUSIC_LENGTH), 600u);
    EXPECT_EQ(first(calls_of(SND_CD_VOLUME).back()), (U{0, 100, 90}));
    EXPECT_EQ((U{word(CD_MUSIC_VOLUME_LEFT), word(CD_MUSIC_VOLUME_RIGHT), byte(CD_MUSIC_TIMER_RUNNING)}),
              (U{100, 90, 0}));
    EXPECT_EQ(half(CD_CAPTURE_COPY), 0u);
    EXPECT_EQ(half(CD_CAPTURE_COPY + 0x7FE), 0u);

    // A pause asked for while the seek runs: paused instead of read.
    request(0x304);
    run_to(0x1D);
    set_byte(CD_LOADER_PAUSE_PENDING, 1);
    drive.clear();
    tick();
    EXPECT_EQ(sent(), S{"09"});
    EXPECT_EQ((U{state(), byte(CD_LOADER_PAUSE_PENDING)}), (U{1, 0}));
}

TEST_F(CdLoader, APlayingTrackEndsAfterItsLengthAndLoopsUnlessAFadeWasAsked) {
    Track t;
    t.length = 2;  // 12 ticks
    playing(t);
    const uint32_t start = word(CD_MUSIC_START_TIME);
    EXPECT_EQ(start, vblank - 1);
    vblank = start + 12;
    tick();
    EXPECT_EQ((U{state(), word(CD_MUSIC_ELAPSED)}), (U{0x20, 12})) << "equal is not yet the end";
    clear_log();
    tick();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(sent(), S{"09"});
    EXPECT_EQ((U{word(CD_MUSIC_ELAPSED), byte(CD_MUSIC_TIMER_RUNNING), half(CD_AUDIO_LEVEL)}), (U{0, 0, 0}));

    t.loop = 1;
    playing(t);
    vblank += 100;
    tick();
    EXPECT_EQ(state(), 0x19) << "a looping track starts again from its first sector";

    playing(t);
    set_byte(CD_MUSIC_FADE_REQUEST, 1);
    set_word(CD_MUSIC_FADE_TICK, 1);
    vblank += 100;
    tick();
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(byte(CD_MUSIC_FADE_REQUEST), 1) << "left for the next track start to clear";
}

TEST_F(CdLoader, TheLevelIsTheMeanLoudnessOfTheHalfNotBeingWritten) {
    playing(Track{});
    for (uint32_t i = 0; i < 0x200; ++i) {
        set_half(CD_CAPTURE_COPY + 2 * i, i >= 0x100 ? 0x7FFF : 5);
        set_half(CD_CAPTURE_COPY + 0x400 + 2 * i, i >= 0x100 ? 0x8000 : 3);
    }
    capture_half = 0;
    clear_log();
    tick();
    EXPECT_EQ(half(CD_AUDIO_LEVEL), 0x7FFFu);
    EXPECT_EQ(calls_of(SPU_CAPTURE_READ).at(0).args[0], CD_CAPTURE_COPY);
    EXPECT_EQ(calls_of(SPU_CAPTURE_READ).at(0).args[1], 5u);
    capture_half = 1;
    tick();
    EXPECT_EQ(half(CD_AUDIO_LEVEL), 4u);
    // Tracks of requests 0x301..0x308 are not measured.
    set_word(CD_LOADER_REQUEST, 0x308);
    clear_log();
    tick();
    EXPECT_EQ(half(CD_AUDIO_LEVEL), 0u);
    EXPECT_EQ(count(SPU_CAPTURE_READ), 0u);
}

TEST_F(CdLoader, AFadeFrom100And60EndsAtStepSixteenSixtyTicksAfterStepOneAtSpeedTwo) {
    Track t;
    t.length = 10000;
    t.left = 100;
    t.right = 60;
    playing(t);
    set_byte(CD_MUSIC_FADE_SPEED, 2);
    set_byte(CD_MUSIC_FADE_REQUEST, 1);
    std::vector<int> steps_at;  // tick numbers of the fade steps
    std::vector<std::pair<uint32_t, uint32_t>> volumes;
    for (int i = 0; i < 200 && state() == 0x20; ++i) {
        const uint32_t before = word(CD_MUSIC_FADE_COUNT);
        tick();
        if (word(CD_MUSIC_FADE_COUNT) != before) {
            steps_at.push_back(i);
            volumes.push_back({word(CD_MUSIC_VOLUME_LEFT), word(CD_MUSIC_VOLUME_RIGHT)});
        }
    }
    ASSERT_EQ(steps_at.size(), 16u);
    EXPECT_EQ(steps_at[15] - steps_at[0], 60);
    EXPECT_EQ(volumes[8], (std::pair<uint32_t, uint32_t>{55, 15})) << "9 + 8 + ... + 1 taken";
    EXPECT_EQ(volumes[10].second, 0u) << "right at step 11";
    EXPECT_NE(volumes[14].first, 0u);
    EXPECT_EQ(volumes[15], (std::pair<uint32_t, uint32_t>{0, 0}));
    EXPECT_EQ((U{state(), byte(CD_MUSIC_FADE_REQUEST)}), (U{1, 0}));
    EXPECT_EQ(first(calls_of(SND_CD_VOLUME).back()), (U{0, 0, 0}));

    // Speed 4 (or any other): a step every 2 ticks.
    playing(t);
    set_byte(CD_MUSIC_FADE_SPEED, 7);
    set_byte(CD_MUSIC_FADE_REQUEST, 1);
    set_word(CD_MUSIC_FADE_COUNT, 0);
    set_word(CD_MUSIC_FADE_TICK, 0);
    ticks(6);
    EXPECT_EQ(word(CD_MUSIC_FADE_COUNT), 3u);
}

TEST_F(CdLoader, ATrackPausedAfter600TicksFromSector1000ResumesAtSector2200) {
    Track t;
    t.first_sector = 1000;
    t.length = 100000;
    t.left = 127;
    t.right = 100;
    t.file = 4;
    t.channel = 7;
    set_track(0, t);
    request(0x301);
    run_to(0x20);
    tick();  // the start time
    const uint32_t start = word(CD_MUSIC_START_TIME);
    vblank = start + 600;
    set_byte(AUDIO_PAUSE_GATE, 0);
    request(1);  // the pause toggle
    ASSERT_EQ(state(), 0x24);
    EXPECT_EQ(word(CD_MUSIC_PAUSE_TIME), start + 600);
    std::vector<uint32_t> lefts;
    while (state() == 0x24) {
        tick();
        lefts.push_back(word(CD_MUSIC_VOLUME_LEFT));
    }
    EXPECT_EQ(lefts, (U{63, 31, 15, 7, 3, 1, 0})) << "halved each tick: 127 reaches 0 in 7";
    EXPECT_EQ(state(), 0x25);
    run_to(0x23);
    EXPECT_EQ(word(CD_MUSIC_RESUME_POSITION) & 0xFFFFFF, 0x253100u) << "sector 2200: 00:31:25";
    EXPECT_EQ(byte(AUDIO_PAUSE_GATE), 2) << "the tail opens the gate for a resume";

    // Resume 50 ticks later: filter and mode, then location, seek, read.
    vblank += 50;
    drive.clear();
    request(1);
    EXPECT_EQ(sent(), (S{"0D 04 07", "0E C8"}));
    EXPECT_EQ(state(), 0x29);
    std::vector<S> per_tick = sent_per_tick(6);
    EXPECT_EQ(per_tick, (std::vector<S>{{"02 00 31 25"}, {}, {"15"}, {}, {"06"}, {}}));
    EXPECT_EQ(state(), 0x20);
    EXPECT_EQ(first(calls_of(SND_CD_VOLUME).back()), (U{0, 127, 100}));
    // The first playing tick moves the start time on by the pause.
    const uint32_t now = vblank;
    tick();
    EXPECT_EQ(word(CD_MUSIC_START_TIME), start + (now - (start + 600)));
    EXPECT_EQ(word(CD_MUSIC_ELAPSED), 600u) << "the pause does not count";
}

TEST_F(CdLoader, StopStatesWaitForThePauseAndAnswerADriveErrorByPausingAgain) {
    set_state(1);
    set_default(CD_SYNC, 0);
    ticks(3);
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(drive.empty());
    script(CD_SYNC, {2, 5});  // the tick's query, then the step's poll
    tick();
    EXPECT_EQ(sent(), S{"09"});
    EXPECT_EQ(state(), 1);
    script(CD_SYNC, {2, 2});
    tick();
    EXPECT_EQ(state(), 0);

    // 0x24 with left 0 and right 80: one tick to 0x25.
    set_default(CD_SYNC, 2);
    set_word(CD_MUSIC_VOLUME_LEFT, 0);
    set_word(CD_MUSIC_VOLUME_RIGHT, 80);
    set_state(0x24);
    clear_log();
    tick();
    EXPECT_EQ((U{word(CD_MUSIC_VOLUME_LEFT), word(CD_MUSIC_VOLUME_RIGHT), state()}), (U{0, 40, 0x25}));
    EXPECT_EQ(first(calls_of(SND_CD_VOLUME).at(0)), (U{0, 0, 0}));

    // A resume whose seek completes with a pause pending.
    set_state(0x2C);
    set_byte(CD_LOADER_PAUSE_PENDING, 1);
    drive.clear();
    tick();
    EXPECT_EQ(sent(), S{"09"});
    EXPECT_EQ(state(), 1);
    // The stop with rewind.
    set_state(0x27);
    drive.clear();
    ticks(2);
    EXPECT_EQ(sent(), S{"09"});
    EXPECT_EQ(state(), 0x23);
    ticks(3);
    EXPECT_EQ(state(), 0x23) << "waits for a resume";
}

// ---- Sound data loads ------------------------------------------------------

class CdLoads : public CdLoader {
protected:
    void SetUp() override {
        CdLoader::SetUp();
        for (uint32_t s = 990; s < 1200; ++s) put_sector(s);
        set_bank_file(0, file_);
        set_word(SOUND_BANK_RECORD_INDEX, 0);
        set_word(SOUND_BANK_SLOT, 3);
        set_word(SOUND_LOAD_ADDRESS, 0x801A9690u);
        set_word(SOUND_BANK_SPU_ADDRESS, 0x27090u);
    }
    void start(const BankFile& f) {
        set_bank_file(0, f);
        set_state(0x33);
    }
    BankFile file_{0x11};
};

TEST_F(CdLoads, HeaderAndBodyOf45SectorsComeInOneReadAnd46InTwoParts) {
    BankFile f{0x11};
    f.header_sectors = 2;
    f.body_sectors = 43;
    f.header_bytes = 0x30;
    start(f);
    sample_bytes = 0x1000;
    const std::vector<uint32_t> states = run_to(0);
    EXPECT_EQ(states, (U{0x34, 0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x46, 0x48, 0x4E, 0}));
    ASSERT_EQ(count(CD_READ), 1u);
    EXPECT_EQ(first(calls_of(CD_READ)[0]), (U{45, CD_READ_BUFFER, 0x80}));
    EXPECT_EQ(sent(), (S{"0E 80", "02 00 15 25"}));
    for (uint32_t i : {0u, 1u, 0x2Fu}) EXPECT_EQ(byte(0x801A9690u + i), sector_byte(1000, i));
    EXPECT_NE(byte(0x801A9690u + 0x30), sector_byte(1000, 0x30)) << "header_bytes copied, no more";
    EXPECT_EQ(first(calls_of(SND_BANK_OPEN)[0]), (U{0x801A9690u, 0xFFFFFFFFu, 0x27090u}));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].from, CD_READ_BUFFER + 0x1000) << "4 KiB in, whatever the header's sectors";
    EXPECT_EQ(word(SOUND_BANK_HANDLES + 12), 7u);

    f.body_sectors = 44;
    start(f);
    clear_log();
    EXPECT_EQ(run_to(0), (U{0x34, 0x35, 0x37, 0x39, 0x3B, 0x3D, 0x3F, 0x41, 0x42, 0x43, 0x44, 0x45, 0x47, 0x4E, 0}));
    ASSERT_EQ(count(CD_READ), 2u);
    EXPECT_EQ(calls_of(CD_READ)[0].args[0], 2u) << "the header alone";
    EXPECT_EQ(calls_of(CD_READ)[1].args[0], 44u);
    EXPECT_EQ(sent(), (S{"0E 80", "02 00 15 25", "02 00 15 27"}));
}

TEST_F(CdLoads, ALongBodyComesInPiecesOf45_45And10) {
    BankFile f{0x11};
    f.body_sectors = 100;
    start(f);
    sample_bytes = 100 * 2048;
    run_to(0);
    U counts, where;
    for (const FakeCall& c : calls_of(CD_READ)) counts.push_back(c.args[0]);
    EXPECT_EQ(counts, (U{2, 45, 45, 10}));
    EXPECT_EQ(sent(), (S{"0E 80", "02 00 15 25", "02 00 15 27", "02 00 15 72", "02 00 16 42"}));
    ASSERT_EQ(pieces.size(), 3u);
    for (const Piece& p : pieces) EXPECT_EQ(p.from, CD_READ_BUFFER);
    EXPECT_EQ(word(SOUND_BANK_CHUNK), 2u);
    EXPECT_EQ(word(SOUND_BANK_HANDLES + 12), 7u);
}

TEST_F(CdLoads, AReadStillPendingAfter450TicksResetsTheDriveAndRestartsTheLoad) {
    start(file_);
    ASSERT_EQ(run_to(0x3E).back(), 0x3Eu);
    ASSERT_EQ(word(CD_LOADER_WAIT_TICKS), 1u) << "an advance leaves the counter at 1";
    set_default(CD_READ_SYNC, 3);
    ticks(449);
    EXPECT_EQ((U{state(), word(CD_LOADER_WAIT_TICKS)}), (U{0x3E, 450}));
    EXPECT_EQ(count(CD_CONTROL_WAIT), 0u);
    tick();
    EXPECT_EQ(state(), 0x33);
    EXPECT_EQ((U{calls_of(CD_CONTROL_WAIT)[0].args[0], calls_of(CD_CONTROL_WAIT)[1].args[0]}), (U{0x0A, 0x01}));
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 451u) << "left for the next issue to clear";
    set_default(CD_READ_SYNC, 0);
    tick();
    tick();
    EXPECT_EQ(word(CD_LOADER_WAIT_TICKS), 0u);

    // A read that does not start costs a tick too.
    set_state(0x3B);
    set_word(CD_LOADER_WAIT_TICKS, 5);
    script(CD_READ, {0});
    tick();
    EXPECT_EQ((U{state(), word(CD_LOADER_WAIT_TICKS)}), (U{0x3B, 6}));
}

TEST_F(CdLoads, ARefusedHeaderOrPieceRestartsTheLoad) {
    start(file_);
    script(SND_BANK_OPEN, {0x0000FFFFu});
    run_to(0x33);
    EXPECT_EQ(word(SOUND_BANK_OPEN_HANDLE), 0xFFFFFFFFu);
    EXPECT_EQ(word(SOUND_BANK_TRANSFER_RESULT), 0xFFFFFFFFu);
    EXPECT_EQ(calls_of(SND_TRANSFER_PIECE).at(0).args[2], 0xFFFFFFFFu);
    clear_log();
    stub(SND_TRANSFER_PIECE, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0xFFFFFFFFu; });
    run_to(0x33);
    EXPECT_EQ(word(SOUND_BANK_HANDLES + 12), 999u);
}

TEST_F(CdLoads, ALoadWithMusicReadsBothSequencesIntoTheirAreas) {
    set_music(0, 0x101, 0, 0, 1100, 0x150, 1);
    set_music(1, 0x102, 0, 0, 1110, 0xDA0, 2);
    set_word(MUSIC_SEQUENCE_IDS, 0x0004);
    set_word(MUSIC_SEQUENCE_IDS + 4, 999);
    set_slot(9, 0x30, 0x0009);
    set_byte(SOUND_LOAD_MUSIC, 1);
    set_word(MUSIC_LOAD_INDEX, 0);
    set_word(SOUND_BANK_SLOT, 9);
    set_byte(MUSIC_SEQUENCE_READY_1, 0);
    script(SND_SEQ_OPEN, {0x21, 0xFFFF});
    start(file_);
    const std::vector<uint32_t> states = run_to(0);
    EXPECT_EQ(std::vector<uint32_t>(states.end() - 12, states.end()),
              (U{0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0}));
    EXPECT_EQ(calls_of(SND_SEQ_CLOSE).size(), 1u) << "the old sequence 1; sequence 2 was 999";
    EXPECT_EQ(calls_of(SND_SEQ_CLOSE)[0].args[0], 4u);
    // The sequence bytes copied from the buffer (the kernel's copy).
    EXPECT_EQ(byte(0x801AD380u), sector_byte(1100, 0));
    EXPECT_EQ(byte(0x801AD380u + 0x14F), sector_byte(1100, 0x14F));
    EXPECT_EQ(byte(0x801AE120u + 0xD9F), sector_byte(1111, 0xD9F - 0x800));
    ASSERT_EQ(count(SND_SEQ_OPEN), 2u);
    EXPECT_EQ(first(calls_of(SND_SEQ_OPEN)[0], 2), (U{0x801AD380u, 7})) << "slot 9's new handle";
    EXPECT_EQ(calls_of(SND_SEQ_OPEN)[1].args[0], 0x801AE120u);
    EXPECT_EQ((U{word(MUSIC_SEQUENCE_IDS), word(MUSIC_SEQUENCE_IDS + 4)}), (U{0x21, 0xFFFFFFFFu}));
    EXPECT_EQ((U{byte(MUSIC_SEQUENCE_READY_1), byte(MUSIC_SEQUENCE_READY_2)}), (U{1, 1}));
    EXPECT_EQ(word(MUSIC_LAST_LOADED), 0x801AE120u);
    U reads;
    for (const FakeCall& c : calls_of(CD_READ)) reads.push_back(c.args[0]);
    EXPECT_EQ(std::vector<uint32_t>(reads.end() - 2, reads.end()), (U{1, 2}));
}

TEST_F(CdLoads, ALidOpenedMidLoadRestartsItAndReissuesItsRequestAtTheEnd) {
    clear_bank_files();
    set_bank_file(5, BankFile{0});
    const uint32_t id = bank_id(0x80026340u);  // the key-0 case
    request(id);
    ASSERT_EQ(state(), 0x33);
    run_to(0x3A);
    lid(true);
    tick();
    lid(false);
    EXPECT_EQ(run_to(0x33).back(), 0x33u);
    EXPECT_EQ(byte(CD_LID_OPENED_DURING_LOAD), 1);
    set_word(AUDIO_REQUEST_HISTORY + 8, 0);
    run_to(0x4E);
    tick();
    EXPECT_EQ(byte(CD_LID_OPENED_DURING_LOAD), 0);
    EXPECT_EQ(history()[2], id) << "pushed as the entry would";
    EXPECT_EQ(state(), 0x33) << "the request started the load again";
    // Without the flag the load ends idle.
    run_to(0x4E);
    tick();
    EXPECT_EQ(state(), 0);
}

TEST_F(CdLoads, EveryInterruptCheckOfTheLoaderResumesWhereItWasTaken) {
    set_music(0, 0x101, 0, 0, 1100, 0x150, 1);
    set_music(1, 0x102, 0, 0, 1110, 0x300, 2);
    set_track(0, Track{});
    Track looping;
    looping.loop = 1;
    looping.length = 1;
    set_track(1, looping);
    set_effect(0, Effect{0x1234});
    set_slot(2, 0x11, 5);
    expect_same_when_switched([this] {
        // A two-part load with music, a lid opened in it, the re-issue.
        BankFile f = file_;
        f.body_sectors = 50;
        sample_bytes = 50 * 2048;
        set_byte(SOUND_LOAD_MUSIC, 1);
        set_word(SOUND_BANK_SLOT, 9);
        set_word(LAST_LOAD_REQUEST, 0x3C);
        start(f);
        run_to(0x43);
        lid(true);
        tick();
        lid(false);
        run_to(0);
        // A one-read load, a header refused, a read timing out.
        start(file_);
        script(SND_BANK_OPEN, {0xFFFF});
        run_to(0x33);
        run_to(0x3E);
        set_default(CD_READ_SYNC, 1);
        ticks(452);
        set_default(CD_READ_SYNC, 0);
        run_to(0);
        // A track: start, play with level and fade, pause, resume, loop.
        request(0x301);
        run_to(0x20);
        ticks(3);
        set_byte(AUDIO_PAUSE_GATE, 0);
        request(1);
        run_to(0x23);
        request(1);
        run_to(0x20);
        set_byte(CD_MUSIC_FADE_SPEED, 4);
        request(0x302);
        run_to(0x20);
        vblank += 20;
        ticks(3);
        set_byte(CD_MUSIC_FADE_REQUEST, 1);
        run_to(1);
        run_to(0);
        // The tail's repeats and sequence fade.
        set_word(SOUND_REPEAT_ID, 0x1234);
        set_byte(SOUND_REPEAT_PATTERN, 2);
        set_word(MUSIC_SEQUENCE_SELECT, 1);
        set_byte(MUSIC_FADE_ACTIVE, 1);
        set_half(MUSIC_VOLUME_LEFT, 9);
        set_half(MUSIC_FADE_STEP, 4);
        ticks(36);
        // The drive command issue's reset.
        set_state(0x16);
        set_default(CD_SYNC, 0);
        ticks(452);
        set_default(CD_SYNC, 2);
    });
}

// ---- The tail ----------------------------------------------------------------

TEST_F(CdLoader, TheTailFadesTheMusicSequenceToAStop) {
    set_word(MUSIC_SEQUENCE_IDS, 0x0011);
    set_word(MUSIC_SEQUENCE_SELECT, 1);
    set_half(MUSIC_VOLUME_LEFT, 10);
    set_half(MUSIC_VOLUME_RIGHT, 3);
    set_half(MUSIC_FADE_STEP, 4);
    set_byte(MUSIC_FADE_ACTIVE, 1);
    std::vector<U> volumes;
    for (int i = 0; i < 4; ++i) {
        clear_log();
        tick();
        volumes.push_back({half(MUSIC_VOLUME_LEFT), half(MUSIC_VOLUME_RIGHT), byte(MUSIC_FADE_ACTIVE),
                           static_cast<uint32_t>(count(SND_SEQ_STOP))});
    }
    EXPECT_EQ(volumes, (std::vector<U>{{6, 0, 1, 0}, {2, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}));
    EXPECT_EQ(word(MUSIC_SEQUENCE_SELECT), 1u);
    // No sequence selected: nothing, the flag stays.
    set_word(MUSIC_SEQUENCE_SELECT, 0);
    set_byte(MUSIC_FADE_ACTIVE, 1);
    clear_log();
    tick();
    EXPECT_EQ(count(SND_SEQ_VOLUME), 0u);
    EXPECT_EQ(byte(MUSIC_FADE_ACTIVE), 1);
}

TEST_F(CdLoader, RepeatPatternsReplayTheirEffectAtTheirTicksAndVolumes) {
    set_slot(2, 0x11, 5);
    set_effect(0, Effect{0x1234});
    const struct {
        uint8_t pattern;
        std::vector<std::pair<int, U>> replays;  // tick number (from 1), volumes
        int last;
    } patterns[] = {
        {1, {{2, {0x41, 0x19}}, {5, {0x19, 0x41}}, {8, {0x50, 0}}, {11, {0, 0x5A}}}, 11},
        {2, {{12, {0x23, 0}}, {24, {0, 0x1B}}, {34, {0x0B, 0x0B}}}, 34},
    };
    for (const auto& p : patterns) {
        set_word(SOUND_REPEAT_ID, 0x1234);
        set_byte(SOUND_REPEAT_PATTERN, p.pattern);
        set_word(SOUND_REPEAT_FRAME, 0);
        std::vector<std::pair<int, U>> seen;
        for (int t = 1; t <= p.last + 3; ++t) {
            clear_log();
            tick();
            for (const FakeCall& c : calls_of(SND_ONE_SHOT)) seen.push_back({t, {c.args[2], c.args[3]}});
        }
        EXPECT_EQ(seen, p.replays) << int(p.pattern);
        EXPECT_EQ((U{byte(SOUND_REPEAT_PATTERN), word(SOUND_REPEAT_ID), word(SOUND_REPEAT_FRAME)}),
                  (U{0, 0, static_cast<uint32_t>(p.last)}));
    }
}

TEST_F(CdLoader, TheGateFollowsTheStateThroughTheGamesTable) {
    const struct {
        uint8_t state, paused, gate;
    } cases[] = {{0, 0, 0}, {0, 1, 2}, {0x23, 1, 2}, {1, 1, 0}, {0x17, 0, 1}, {0x3B, 0, 3}, {0x50, 0, 9}};
    for (const auto& c : cases) {
        set_state(c.state);
        set_byte(AUDIO_PAUSED, c.paused);
        set_byte(AUDIO_PAUSE_GATE, 9);
        set_default(CD_SYNC, 0);  // no step moves on
        tick();
        EXPECT_EQ(byte(AUDIO_PAUSE_GATE), c.gate) << std::hex << int(c.state);
    }
}

TEST_F(CdLoader, TheActivityQueryClassesEveryState) {
    for (uint32_t s = 0; s < 256; ++s) {
        set_state(static_cast<uint8_t>(s));
        const uint32_t expected = (s >= 0x15 && s <= 0x2E) ? 1 : (s >= 0x33 && s <= 0x4F) ? 2 : 0;
        EXPECT_EQ(call_routine(0x8002954Cu), expected) << std::hex << s;
    }
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace Tamarind::test
