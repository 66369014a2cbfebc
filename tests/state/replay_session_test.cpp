// The replay session against a small fake machine: its RAM and cycle count
// follow the player-1 input it is given, so a recording played back with
// the same input ends in sync and a changed input shows at the next digest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "state/host_frame_state.h"
#include "state/replay_file.h"
#include "state/replay_session.h"
#include "state/session_services.h"
#include "support/allocation_refusal.h"
#include "tests/state/replay_file_fixture.h"
#include "tests/support/temp_dir.h"

namespace Tamarind::test {
namespace {

struct FakeMachine {
    std::vector<uint8_t> ram = std::vector<uint8_t>(REPLAY_CHECKPOINT_RAM, 0);
    uint64_t cycle = 0;
    uint32_t frames = 0;
    bool at_power_on = true;
    int anchor_take = 1;   // what take_anchor answers
    int anchor_waits = 0;  // how many times take_anchor first answers "not yet"
    int load_result = 1;   // what take_load_result answers
    int loads_queued = 0;
    int cards_installed = 0, cards_restored = 0, settings_restored = 0;
    int fast_forward = 0;
    std::vector<std::pair<int, int>> exits;  // status, fast forward at the exit
    uint64_t profile = 1;
    const char* contract_refusal = nullptr;  // the input contract's reason, when it refuses
    uint32_t av_differs_at = UINT32_MAX;  // the frame whose audio-visual digest differs from the recording's
    std::vector<std::string> notices;
    std::vector<uint8_t> cards_seen;

    // One emulated frame after the pad was applied.
    void run(uint16_t buttons) {
        ram[(frames * 4099u) % ram.size()] ^= static_cast<uint8_t>(buttons);
        ram[(frames * 7u + 1) % ram.size()] += static_cast<uint8_t>(buttons >> 8);
        cycle += 564480 + (buttons & 3u);
        ++frames;
    }
    bool noticed(const std::string& text) const {
        for (const std::string& n : notices) {
            if (n == text) return true;
        }
        return false;
    }
};
FakeMachine* g_m = nullptr;

ReplaySessionHost fake_host() {
    ReplaySessionHost h{};
    h.osd = [](const char* text, int) { g_m->notices.emplace_back(text); };
    h.identity = [](ReplayIdentity* out, char*, size_t) {
        *out = ReplayIdentity{};
        std::snprintf(out->build, sizeof out->build, "%s", "0123456789abcdef0123456789abcdef01234567");
        std::snprintf(out->serial, sizeof out->serial, "%s", "SLUS-99999");
        std::snprintf(out->bios, sizeof out->bios, "%s", "zovirarodu");
        std::snprintf(out->boot_mode, sizeof out->boot_mode, "%s", "hle");
        out->disc_kind = 2;
        return 1;
    };
    h.product = [](char* buf, size_t size) { std::snprintf(buf, size, "codegen=0000abcd\nplatform=linux-x64\n"); };
    h.at_power_on = [] { return g_m->at_power_on ? 1 : 0; };
    h.can_record = [](char*, size_t) { return 1; };
    h.input_contract = [](uint64_t* profile, char* reason, size_t size) {
        if (g_m->contract_refusal) {
            std::snprintf(reason, size, "%s", g_m->contract_refusal);
            return 0;
        }
        *profile = g_m->profile;
        return 1;
    };
    h.request_anchor = [] { return 1; };
    h.take_anchor = [](uint8_t** blob, size_t* size, uint8_t* cards, uint32_t* mask) {
        if (g_m->anchor_waits > 0) {
            --g_m->anchor_waits;
            return 0;
        }
        if (g_m->anchor_take <= 0) return g_m->anchor_take;
        *blob = static_cast<uint8_t*>(std::malloc(64));
        std::memset(*blob, 0x3C, 64);
        *size = 64;
        std::memset(cards, 0x11, 2 * REPLAY_CARD_BYTES);
        *mask = 2;
        return 1;
    };
    h.load_anchor = [](const uint8_t* blob, size_t size) {
        g_m->loads_queued += size == 64 && blob[0] == 0x3C;
        return 1;
    };
    h.take_load_result = [] { return g_m->load_result; };
    h.settings_capture = [](char* buf, size_t size) { std::snprintf(buf, size, "cd_speed=2\n"); };
    h.settings_apply = [](const char*, char* mismatch, size_t size) {
        if (mismatch && size) mismatch[0] = '\0';
    };
    h.settings_restore = [] { ++g_m->settings_restored; };
    h.cards_capture = [](uint8_t* images, uint32_t* mask) {
        std::memset(images, 0x5A, REPLAY_CARD_BYTES);
        *mask = 1;
        return 1;
    };
    h.cards_install = [](const uint8_t* images, unsigned mask) {
        g_m->cards_seen.assign(images, images + 2 * REPLAY_CARD_BYTES);
        ++g_m->cards_installed;
        return mask != 0 ? 1 : 0;
    };
    h.cards_restore = [] { ++g_m->cards_restored; };
    h.ram = [] { return static_cast<const uint8_t*>(g_m->ram.data()); };
    h.cycle = [] { return g_m->cycle; };
    h.state_digest = [](uint32_t out[4]) {
        out[0] = static_cast<uint32_t>(crc32_compute(g_m->ram.data(), g_m->ram.size()));
        out[1] = g_m->frames == g_m->av_differs_at ? 8 : 7;
        out[2] = static_cast<uint32_t>(g_m->cycle);
        out[3] = 9;
        return 1;
    };
    h.fast_forward = [] { return g_m->fast_forward; };
    h.set_fast_forward = [](int on) { g_m->fast_forward = on; };
    h.exit = [](int status, const char*) { g_m->exits.emplace_back(status, g_m->fast_forward); };
    return h;
}

uint16_t pattern(uint32_t f) { return static_cast<uint16_t>(0xFFFF ^ ((f / 7) % 5 == 0 ? 0x0040 : 0x1000 >> (f % 3))); }

class ReplaySession : public ::testing::Test {
protected:
    void SetUp() override {
        g_m = &m;
        const ReplaySessionHost h = fake_host();
        replay_session_set_host(&h);
        replay_session_set_verdict_path(nullptr);
    }
    void TearDown() override {
        replay_session_shutdown();
        replay_session_set_host(nullptr);
        g_m = nullptr;
    }
    // Frames as the front end drives them while recording; stop_after asks
    // the stop at that recorded frame count.
    void record(uint32_t frames, uint32_t stop_after = 0) {
        const uint8_t centre[4] = {128, 128, 128, 128};
        for (uint32_t f = 0; f < frames && replay_session_state() != REPLAY_STATE_IDLE; ++f) {
            if (stop_after && m.frames == stop_after) replay_session_stop_record();
            replay_session_prepare_record_boundary();
            const uint16_t b = pattern(m.frames);
            if (replay_session_state() == REPLAY_STATE_RECORDING) {
                replay_session_boundary(static_cast<int16_t>(b), centre, nullptr, nullptr);
                if (replay_session_state() == REPLAY_STATE_IDLE) break;
            }
            m.run(b);
        }
    }
    // Plays until the session is idle; the live pad is released throughout
    // unless live says otherwise for a frame.
    void play(uint16_t (*live)(uint32_t) = nullptr) {
        const uint8_t centre[4] = {128, 128, 128, 128};
        for (int guard = 0; guard < 100000 && replay_session_state() != REPLAY_STATE_IDLE; ++guard) {
            int16_t b = -1;
            uint8_t sticks[4] = {128, 128, 128, 128};
            const uint16_t live_b = live ? live(m.frames) : 0xFFFF;
            if (replay_session_boundary(static_cast<int16_t>(live_b), centre, &b, sticks)) m.run(static_cast<uint16_t>(b));
        }
    }
    ReplayFileInfo info_of(const std::string& path) {
        ReplayFileInfo info{};
        std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return info;
        const char* why = replay_file_read(f, &info, steps.data(), REPLAY_STEP_CAPACITY);
        std::fclose(f);
        EXPECT_EQ(why, nullptr) << why;
        return info;
    }
    void restart_machine() {
        m.ram.assign(m.ram.size(), 0);
        m.cycle = 0;
        m.frames = 0;
        m.at_power_on = true;
    }

    FakeMachine m;
    TempDir dir;
};

TEST_F(ReplaySession, StopTenFramesAfterACheckpointSavesThemAndPlaysBackInSync) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    EXPECT_TRUE(m.noticed("Recording replay from power-on"));
    record(200, 130);
    ASSERT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_TRUE(m.noticed("Replay saved"));
    const ReplayFileInfo info = info_of(path);
    EXPECT_EQ(info.frame_count, 130u) << "catch-up checkpoint at the stop";
    EXPECT_EQ(info.digest_count, 3u) << "frames 0, 60 and 120";
    EXPECT_EQ(info.power_on, 1u);
    EXPECT_EQ(info.card_mask, 1u);
    EXPECT_STREQ(info.settings, "cd_speed=2\n");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    restart_machine();
    const std::string verdict = (dir / "verdict.json").string();
    replay_session_set_verdict_path(verdict.c_str());
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    EXPECT_EQ(replay_session_owns_p1(), 1);
    EXPECT_EQ(m.cards_installed, 1);
    EXPECT_EQ(m.cards_seen[0], 0x5A);
    play();
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_IN_SYNC);
    EXPECT_EQ(m.frames, 130u);
    EXPECT_EQ(replay_session_digests_checked(), 3u);
    EXPECT_EQ(m.cards_restored, 1);
    EXPECT_EQ(m.settings_restored, 1);
    EXPECT_TRUE(m.noticed("Replay finished (in sync)"));
    const std::string v = read_file(verdict);
    EXPECT_EQ(v.rfind("{\n  \"schema\": \"tamarind-replay-verdict/1\",\n  \"result\": \"in_sync\",\n", 0), 0u) << v;
    EXPECT_NE(v.find("\"frames_played\": 130,"), std::string::npos);
    EXPECT_NE(v.find("\"first_divergence_frame\": null,"), std::string::npos);
    EXPECT_NE(v.find("\"code_log_events\": 2,"), std::string::npos) << "the A and K lines";
    EXPECT_EQ(v.substr(v.size() - 3), "\n}\n");
}

// Only the audio-visual digest differing on the way, with the RAM and the
// cycle equal at the end, is still in sync; the verdict names the part and
// the frame.
TEST_F(ReplaySession, AnAudioVisualDifferenceAloneEndsInSyncAndIsNamed) {
    const std::string path = (dir / "av.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(200, 130);
    ASSERT_TRUE(m.noticed("Replay saved"));
    restart_machine();
    m.av_differs_at = 60;
    const std::string verdict = (dir / "verdict.json").string();
    replay_session_set_verdict_path(verdict.c_str());
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    play();
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_IN_SYNC);
    uint32_t frame = 0, parts = 0;
    ASSERT_EQ(replay_session_first_divergence(&frame, &parts), 1);
    EXPECT_EQ(frame, 60u);
    EXPECT_EQ(parts, 2u);
    const std::string v = read_file(verdict);
    EXPECT_NE(v.find("\"result\": \"in_sync\","), std::string::npos) << v;
    EXPECT_NE(v.find("\"first_divergence_frame\": 60,"), std::string::npos) << v;
    EXPECT_NE(v.find("\"divergence_parts\": \"av\","), std::string::npos) << v;
    EXPECT_NE(v.find("\"divergence_parts_seen\": \"av\","), std::string::npos) << v;
}

// A replay without a code log plays, and its verdict says it had none.
TEST_F(ReplaySession, AReplayWithoutACodeLogPlaysAndItsVerdictHasNoEventCount) {
    ReplayFixture fx(2);
    fake_host().identity(&fx.id, nullptr, 0);
    const char* why = nullptr;
    const std::vector<uint8_t> bytes = fx.bytes(&why);
    ASSERT_EQ(why, nullptr) << why;
    const std::string path = (dir / "nolog.psxrpl").string();
    write_file(path, std::string(bytes.begin(), bytes.end()));
    const std::string verdict = (dir / "verdict.json").string();
    replay_session_set_verdict_path(verdict.c_str());
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    play();
    EXPECT_EQ(m.frames, 2u);
    const std::string v = read_file(verdict);
    EXPECT_NE(v.find("\"code_log_events\": null,"), std::string::npos) << v;
    EXPECT_EQ(v.find("\"result\": \"failed\""), std::string::npos) << v;
}

// A replay and its verdict in a folder whose path is longer than 1,023
// characters are read and written there, not at a cut path.
TEST_F(ReplaySession, LongReplayAndVerdictPathsAreKeptWhole) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(20, 12);
    ASSERT_TRUE(m.noticed("Replay saved"));
    std::filesystem::path deep = dir.path();
    for (int i = 0; i < 5; ++i) deep /= std::string(220, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string far_replay = (deep / "run.psxrpl").string(), far_verdict = (deep / "verdict.json").string();
    ASSERT_GT(far_replay.size(), 1100u);
    std::filesystem::rename(path, far_replay);

    restart_machine();
    replay_session_set_verdict_path(far_verdict.c_str());
    ASSERT_EQ(replay_session_play_file(far_replay.c_str()), 1);
    play();
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_IN_SYNC);
    const std::string v = read_file(far_verdict);
    EXPECT_NE(v.find("\"result\": \"in_sync\""), std::string::npos) << v;
    EXPECT_NE(v.find(far_replay), std::string::npos) << "the whole play path is named";
}

TEST_F(ReplaySession, OneFlippedInputDivergesAtTheNextDigest) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(300, 180);
    std::string bytes = read_file(path);
    const size_t frame70 = bytes.size() - REPLAY_RECORD_BYTES * (180 - 70);
    bytes[frame70 + 4] = static_cast<char>(bytes[frame70 + 4] ^ 0x04);  // the buttons
    write_file(path, bytes);

    restart_machine();
    const std::string verdict = (dir / "verdict.json").string();
    replay_session_set_verdict_path(verdict.c_str());
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    play();
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_DIVERGED);
    uint32_t frame = 0, parts = 0;
    ASSERT_EQ(replay_session_first_divergence(&frame, &parts), 1);
    EXPECT_EQ(frame, 120u);
    EXPECT_EQ(parts, 1u) << "the core digest only";
    const std::string v = read_file(verdict);
    EXPECT_NE(v.find("\"result\": \"diverged\""), std::string::npos);
    EXPECT_NE(v.find("\"first_divergence_frame\": 120,"), std::string::npos);
    EXPECT_NE(v.find("\"divergence_parts\": \"core\","), std::string::npos);
    EXPECT_NE(v.find("\"differing_ram_pages\": 1,"), std::string::npos) << v;
}

TEST_F(ReplaySession, EndCycleOneLaterIsOutOfSyncWithNoDifferingPages) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(50, 30);
    restart_machine();
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    m.cycle = 1;
    ReplaySessionHost h = fake_host();
    h.state_digest = nullptr;  // no digest can tell: only the end decides
    replay_session_set_host(&h);
    play();
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_DIVERGED);
    EXPECT_TRUE(m.noticed("Replay finished (out of sync: 0 RAM pages, cycle +1)"));
}

// Each frame's sticks are kept as two words, byte 0 high and byte 2 high; a
// call without a stick array records them centred.
TEST_F(ReplaySession, StickBytesArePairedAndAMissingStickArrayIsCentred) {
    const std::string path = (dir / "sticks.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    const uint8_t sticks[4] = {0x12, 0x34, 0x56, 0x78};
    for (uint32_t f = 0; f < 61; ++f) {
        replay_session_prepare_record_boundary();
        replay_session_boundary(static_cast<int16_t>(0xFFFF), f < 30 ? sticks : nullptr, nullptr, nullptr);
        m.run(0xFFFF);
    }
    replay_session_stop_record();
    replay_session_prepare_record_boundary();
    replay_session_boundary(static_cast<int16_t>(0xFFFF), sticks, nullptr, nullptr);
    ASSERT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    ReplayFileInfo info{};
    std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(replay_file_read(f, &info, steps.data(), REPLAY_STEP_CAPACITY), nullptr);
    std::fclose(f);
    ASSERT_EQ(info.frame_count, 61u);
    EXPECT_EQ(steps[0].frames, 30u);
    EXPECT_EQ(steps[0].pair_a, 0x1234u);
    EXPECT_EQ(steps[0].pair_b, 0x5678u);
    EXPECT_EQ(steps[1].frames, 31u);
    EXPECT_EQ(steps[1].pair_a, 0x8080u);
    EXPECT_EQ(steps[1].pair_b, 0x8080u);
}

TEST_F(ReplaySession, AStateRestoreSavesUpToTheLatestCheckpoint) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(130);
    testing::internal::CaptureStderr();
    replay_session_on_state_restore();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("a save state was restored; valid_frames=120"), std::string::npos) << err;
    EXPECT_EQ(info_of(path).frame_count, 120u);
    EXPECT_TRUE(m.noticed("Replay recording stopped: a save state was restored"));
}

int boundary_pending() { return 1; }
int boundary_passed() { return 0; }

// Teardown as start-up runs it: a recording ended at a terminal boundary
// keeps the frames after its latest checkpoint; ended elsewhere, or with no
// host frame to ask, it is saved up to that checkpoint.
TEST_F(ReplaySession, TeardownAtATerminalBoundaryKeepsTheFramesAfterTheCheckpoint) {
    const struct {
        int (*source)(void);
        int pending;
        uint32_t frames;
    } cases[] = {{boundary_pending, 1, 130}, {boundary_passed, 0, 120}, {nullptr, 0, 120}};
    int n = 0;
    for (const auto& c : cases) {
        restart_machine();
        const std::string path = (dir / ("run" + std::to_string(n++) + ".psxrpl")).string();
        ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
        record(130);
        replay_set_terminal_boundary_source(c.source);
        EXPECT_EQ(replay_terminal_boundary_pending(), c.pending);
        if (replay_terminal_boundary_pending()) replay_session_checkpoint_at_boundary();
        replay_session_shutdown();
        replay_set_terminal_boundary_source(nullptr);
        EXPECT_EQ(info_of(path).frame_count, c.frames) << n;
    }
}

TEST_F(ReplaySession, DigestsEverySixtyFramesFromFrameZero) {
    for (uint32_t frames : {59u, 60u}) {
        const std::string path = (dir / ("d" + std::to_string(frames))).string();
        restart_machine();
        ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
        record(frames + 1, frames);
        EXPECT_EQ(info_of(path).digest_count, frames == 59 ? 1u : 2u) << frames;
    }
}

TEST_F(ReplaySession, RefusalsLeaveNoFile) {
    const std::string path = (dir / "taken.psxrpl").string();
    write_file(path, "x");
    EXPECT_EQ(replay_session_record_power_on(path.c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not recorded: the file already exists"));
    // A link at the name, even one leading nowhere, takes the name: the save
    // never replaces a name, so the whole recording would be lost there.
    const std::string link = (dir / "link.psxrpl").string();
    std::filesystem::create_symlink(dir / "nowhere.psxrpl", link);
    m.notices.clear();
    EXPECT_EQ(replay_session_record_power_on(link.c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not recorded: the file already exists"));
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.psxrpl"));
    EXPECT_EQ(replay_session_record_power_on(""), 0);
    EXPECT_TRUE(m.noticed("Replay not recorded: no file name"));
    m.at_power_on = false;
    const std::string late = (dir / "late.psxrpl").string();
    EXPECT_EQ(replay_session_record_power_on(late.c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not recorded: a replay from power-on must start at boot"));
    m.at_power_on = true;

    const std::string empty = (dir / "empty.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(empty.c_str()), 1);
    EXPECT_EQ(replay_session_record_power_on((dir / "second").string().c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not recorded: a replay is playing or recording"));
    EXPECT_EQ(replay_session_stop_record(), 1);
    record(1);
    EXPECT_TRUE(m.noticed("Replay not saved: nothing was recorded"));
    EXPECT_FALSE(std::filesystem::exists(empty));
}

// A name taken while the recording ran, or a folder where nothing can be
// created, is refused when the file is saved, in the one text for both.
TEST_F(ReplaySession, ANameThatCannotBeCreatedAtTheSaveIsNotSaved) {
    const std::string taken = (dir / "taken-later.psxrpl").string();
    const std::string nowhere = (dir / "no-such-folder" / "run.psxrpl").string();
    for (const std::string& path : {taken, nowhere}) {
        SCOPED_TRACE(path);
        restart_machine();
        m.notices.clear();
        ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
        record(130);
        if (path == taken) write_file(path, "someone else's");
        ASSERT_EQ(replay_session_stop_record(), 1);
        record(1);
        ASSERT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
        EXPECT_TRUE(m.noticed("Replay not saved: the file already exists or cannot be created"));
        EXPECT_FALSE(m.noticed("Replay saved"));
    }
    EXPECT_EQ(Tamarind::test::read_file(taken), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// A replay whose file cannot be forced to disk or closed is not kept, and
// the player is told it was the close that failed.
TEST_F(ReplaySession, AFailedCloseAtTheSaveIsNamedAndLeavesNoFile) {
    const std::string path = (dir / "unsynced.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(130);
    Tamarind::platform::atomic_file_fail_sync_for_test(true);
    const int stopped = replay_session_stop_record();
    record(1);
    Tamarind::platform::atomic_file_fail_sync_for_test(false);
    ASSERT_EQ(stopped, 1);
    EXPECT_TRUE(m.noticed("Replay not saved: close error"));
    EXPECT_FALSE(m.noticed("Replay saved"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A save whose read-back finds no memory for its buffers cannot be checked:
// it is not kept, and the player is told it could not be read back.
TEST_F(ReplaySession, AReadBackWithoutItsBuffersKeepsNoReplay) {
    const std::string path = (dir / "unchecked.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(130);
    replay_session_fail_readback_buffers_for_test(1);
    const int stopped = replay_session_stop_record();
    record(1);
    replay_session_fail_readback_buffers_for_test(0);
    ASSERT_EQ(stopped, 1);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_TRUE(m.noticed("Replay not saved: cannot reopen the replay"));
    EXPECT_FALSE(m.noticed("Replay saved"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A process that dies part-way through writing its replay (here at a
// file-size limit, as abruptly as a kill) leaves nothing under the final
// name at any point of the write, and the next start removes what it left.
// The child's own output goes nowhere, so the limit cuts the replay's write
// and nothing else, wherever this process's output is kept and however much
// of it came before.
TEST_F(ReplaySession, AWriteCutOffAnywhereLeavesNoReplayUnderItsName) {
    const std::string whole = (dir / "whole.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(whole.c_str()), 1);
    record(200, 130);
    const uintmax_t size = std::filesystem::file_size(whole);
    ASSERT_GT(size, uintmax_t{REPLAY_CARD_BYTES}) << "the recording carries its card";
    const std::string path = (dir / "cut.psxrpl").string();
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            if (e.path() != whole) names.push_back(e.path().filename().string());
        }
        return names;
    };
    for (int k = 0; k < 10; ++k) {
        const rlim_t at = static_cast<rlim_t>(size * k / 10);
        SCOPED_TRACE("cut at byte " + std::to_string(at) + " of " + std::to_string(size));
        restart_machine();
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(3);
            std::signal(SIGXFSZ, SIG_DFL);
            sigset_t cut;
            sigemptyset(&cut);
            sigaddset(&cut, SIGXFSZ);
            ::sigprocmask(SIG_UNBLOCK, &cut, nullptr);
            const rlimit limit{at, at};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            if (replay_session_record_power_on(path.c_str()) == 1) record(200, 130);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was cut off: " << status;
        EXPECT_FALSE(std::filesystem::exists(path)) << "a torn replay under the final name";
        // What the cut write left: its temporary file, named after the child.
        std::vector<std::string> left = leftovers();
        ASSERT_EQ(left.size(), 1u);
        const std::string prefix = "cut.psxrpl.tmp." + std::to_string(child) + ".";
        ASSERT_EQ(left[0].compare(0, prefix.size(), prefix), 0) << left[0];
        unsigned cleared = replay_session_clear_leftovers(path.c_str(), 0);
        if (cleared == 0 && (::kill(child, 0) == 0 || errno == EPERM)) {
            // The child's number was taken by a new process meanwhile, whose
            // file this could be: kept, rightly. Under a number no process
            // can have, the same file is the dead run's.
            std::filesystem::rename(dir / left[0], dir / ("cut.psxrpl.tmp.2147483647." + left[0].substr(prefix.size())));
            cleared = replay_session_clear_leftovers(path.c_str(), 0);
        }
        EXPECT_EQ(cleared, 1u);
        EXPECT_TRUE(leftovers().empty()) << "the leftover temporary file is removed";
    }
}

// Buffers that cannot be had end playback as the player is told, never the
// program: a replay whose 12 MiB anchor cannot be held is not played, and a
// playback whose end checkpoint cannot be had stops as failed.
TEST_F(ReplaySession, BuffersThatCannotBeHadRefuseOrStopThePlayback) {
    ReplayFixture fx(2);
    fake_host().identity(&fx.id, nullptr, 0);
    fx.use_anchor(12u << 20);
    const char* why = nullptr;
    const std::vector<uint8_t> bytes = fx.bytes(&why);
    ASSERT_EQ(why, nullptr) << why;
    const std::string big = (dir / "big.psxrpl").string();
    write_file(big, std::string(bytes.begin(), bytes.end()));
    {
        const AllocationRefusal refused(8u << 20, 0);
        EXPECT_EQ(replay_session_play_file(big.c_str()), 0);
    }
    EXPECT_TRUE(m.noticed("Replay not played: out of memory"));
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_FAILED);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);

    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(20, 12);
    ASSERT_TRUE(m.noticed("Replay saved"));
    restart_machine();
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    {
        const AllocationRefusal refused(sizeof(ReplayCheckpoint), sizeof(ReplayCheckpoint) + 1);
        play();
    }
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_FAILED);
    EXPECT_TRUE(m.noticed("Replay stopped: out of memory"));
    EXPECT_EQ(m.frames, 12u) << "every input was played before the end";
}

// The recorded code-set count reaches the verdict as a JSON number: a file
// whose count is written with leading zeros still gives one.
TEST_F(ReplaySession, ARecordedCodeUnitCountWithLeadingZerosIsAPlainNumberInTheVerdict) {
    ReplayFixture fx(2);
    fake_host().identity(&fx.id, nullptr, 0);
    const std::string code_set = "count=007\ndigest=" + std::string(64, 'a') + "\n";
    fx.parts.code_set = code_set.c_str();
    const char* why = nullptr;
    const std::vector<uint8_t> bytes = fx.bytes(&why);
    ASSERT_EQ(why, nullptr) << why;
    const std::string path = (dir / "zeros.psxrpl").string();
    write_file(path, std::string(bytes.begin(), bytes.end()));
    const std::string verdict = (dir / "verdict.json").string();
    replay_session_set_verdict_path(verdict.c_str());
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    play();
    const std::string v = read_file(verdict);
    EXPECT_NE(v.find("\"recorded_code_units\": 7,"), std::string::npos) << v;
}

// A replay refused after its file was read gives back what the file filled
// (its 12 MiB anchor here), as every other way back to idle does.
TEST_F(ReplaySession, AReplayRefusedAfterItsFileWasReadKeepsNoneOfIt) {
    ReplayFixture fx(2);
    fx.use_anchor(12u << 20);
    const char* why = nullptr;
    const std::vector<uint8_t> bytes = fx.bytes(&why);
    ASSERT_EQ(why, nullptr) << why;
    const std::string path = (dir / "other.psxrpl").string();
    write_file(path, std::string(bytes.begin(), bytes.end()));
    // The fixture's disc is not the one the host has mounted.
    // Whatever an earlier playback held goes at the next start.
    EXPECT_EQ(replay_session_play_file((dir / "none.psxrpl").string().c_str()), 0);
    const size_t held = allocated_bytes();
    EXPECT_EQ(replay_session_play_file(path.c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not played: it was recorded on a different game or disc image"));
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_LT(allocated_bytes(), held + (1u << 20)) << "bytes still held: " << allocated_bytes() - held;
}

TEST_F(ReplaySession, AControllerChangeStopsTheRecordingAtACatchUpCheckpoint) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(75);
    m.profile = 5;
    record(1);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_TRUE(m.noticed("Replay recording stopped: the controller configuration changed"));
    EXPECT_EQ(info_of(path).frame_count, 75u);
}

// A layout the contract refuses in the middle of a recording (a multitap
// plugged in) stops it with the contract's own reason.
TEST_F(ReplaySession, AControllerLayoutRefusedMidRecordingStopsItWithTheReason) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(75);
    m.contract_refusal = "this controller layout is not supported";
    record(1);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_TRUE(m.noticed("Replay recording stopped: this controller layout is not supported"));
    EXPECT_EQ(info_of(path).frame_count, 75u);
}

TEST_F(ReplaySession, AnchoredRecordingCancelledWhilePendingAndPlaybackWhoseAnchorFails) {
    m.anchor_take = 0;
    ASSERT_EQ(replay_session_record_to((dir / "cancel.psxrpl").string().c_str()), 1);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_ARMING);
    record(3);
    EXPECT_EQ(replay_session_stop_record(), 0);
    m.anchor_take = 1;
    record(1);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_TRUE(m.noticed("Replay cancelled"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cancel.psxrpl"));

    const std::string path = (dir / "anchored.psxrpl").string();
    restart_machine();
    ASSERT_EQ(replay_session_record_to(path.c_str()), 1);
    record(70, 65);
    const ReplayFileInfo info = info_of(path);
    EXPECT_EQ(info.frame_count, 65u);
    EXPECT_EQ(info.anchor_size, 64u);
    EXPECT_EQ(info.card_mask, 2u);

    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_ANCHOR_LOADING);
    EXPECT_EQ(m.loads_queued, 1);
    EXPECT_EQ(m.cards_seen[REPLAY_CARD_BYTES], 0x11) << "card 2's image in card 2's place";
    EXPECT_EQ(m.cards_seen[0], 0) << "no card 1";
    m.load_result = -1;
    play();
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_FAILED);
    EXPECT_TRUE(m.noticed("Replay not played: its anchor state does not load in this build"));
    EXPECT_EQ(m.cards_restored, 1);
    EXPECT_EQ(m.settings_restored, 1);
}

TEST_F(ReplaySession, LiveInputTakesOverOnlyAfterItWasReleased) {
    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(100, 90);
    restart_machine();
    ASSERT_EQ(replay_session_play_file(path.c_str()), 1);
    // Held at the start, released at frame 10, pressed again at frame 20.
    play([](uint32_t f) -> uint16_t { return f < 10 || f >= 20 ? 0xFFBF : 0xFFFF; });
    EXPECT_EQ(replay_session_last_result(), REPLAY_RESULT_STOPPED_BY_INPUT);
    EXPECT_EQ(m.frames, 20u);
    EXPECT_TRUE(m.noticed("Playback stopped: you have control"));
}

TEST_F(ReplaySession, PlaybackRefusals) {
    const std::string verdict = (dir / "verdict.json").string();
    replay_session_set_verdict_path(verdict.c_str());
    EXPECT_EQ(replay_session_play_file((dir / "none").string().c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not played: cannot open the file"));
    EXPECT_NE(read_file(verdict).find("\"result\": \"failed\""), std::string::npos);

    const std::string path = (dir / "run.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(path.c_str()), 1);
    record(10, 5);
    m.at_power_on = false;
    EXPECT_EQ(replay_session_play_file(path.c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not played: it starts at power-on: play it from startup"));
    m.at_power_on = true;

    ASSERT_EQ(replay_session_record_power_on((dir / "busy.psxrpl").string().c_str()), 1);
    EXPECT_EQ(replay_session_play_file(path.c_str()), 0);
    EXPECT_TRUE(m.noticed("Replay not played: a replay is already playing or recording"));
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_RECORDING) << "the recording goes on";
}

// The verdict is written beside its name and moved over it: a link at the
// name is replaced and the file it leads to is left; a folder that does not
// exist gets no verdict and changes nothing else.
TEST_F(ReplaySession, TheVerdictReplacesALinkAtItsNameAndANoFolderGetsNone) {
    const std::filesystem::path verdict = dir / "verdict.json", elsewhere = dir / "elsewhere.txt";
    write_file(elsewhere.string(), "keep");
    std::filesystem::create_symlink(elsewhere, verdict);
    replay_session_set_verdict_path(verdict.c_str());
    EXPECT_EQ(replay_session_play_file((dir / "none").string().c_str()), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(verdict));
    EXPECT_NE(read_file(verdict.string()).find("\"result\": \"failed\""), std::string::npos);
    EXPECT_EQ(read_file(elsewhere.string()), "keep");

    const std::filesystem::path nowhere = dir / "no-such-folder" / "verdict.json";
    replay_session_set_verdict_path(nowhere.c_str());
    EXPECT_EQ(replay_session_play_file((dir / "none").string().c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
    EXPECT_TRUE(m.noticed("Replay not played: cannot open the file"));
}

// The code log of a recording: the start lines alone when nothing loads; a
// log that runs full ends the recording at the checkpoint before it.
ReplaySessionCodeWatcher g_code_watcher = nullptr;
TEST_F(ReplaySession, TheCodeLogKeepsItsStartLinesAndAFullOneEndsTheRecording) {
    ReplaySessionHost h = fake_host();
    h.code_set = [](int* count) {
        *count = 2;
        return strdup("b/two.so\na/one.dll\n");
    };
    h.code_watch = [](ReplaySessionCodeWatcher w) { g_code_watcher = w; };
    replay_session_set_host(&h);
    const auto code_log_of = [&](const std::string& path, ReplayFileInfo& info) {
        std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return;
        EXPECT_EQ(replay_file_read(f, &info, steps.data(), REPLAY_STEP_CAPACITY), nullptr);
        std::fclose(f);
    };

    const std::string quiet = (dir / "quiet.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(quiet.c_str()), 1);
    ASSERT_NE(g_code_watcher, nullptr);
    record(71, 70);
    ASSERT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_EQ(g_code_watcher, nullptr) << "the watcher goes with the recording";
    ReplayFileInfo info{};
    code_log_of(quiet, info);
    EXPECT_EQ(info.frame_count, 70u);
    EXPECT_EQ(info.code_log_size, std::strlen("0 S a/one.dll\n0 S b/two.so\n0 A -\n0 K -\n") + 0u)
        << "two S lines (the host's order aside), then A and K";
    EXPECT_EQ(std::string(info.code_set).rfind("count=2\ndigest=", 0), 0u);
    EXPECT_NE(std::string(info.code_set).find("unit=a/one.dll\nunit=b/two.so\n"), std::string::npos);

    restart_machine();
    const std::string full = (dir / "full.psxrpl").string();
    ASSERT_EQ(replay_session_record_power_on(full.c_str()), 1);
    record(100);
    const std::string unit = std::string(700, 'u') + ".dll";
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6000; ++i) g_code_watcher('L', unit.c_str());  // past 4 MiB
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("replay: cannot represent another native code event\n"), std::string::npos) << err;
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_RECORDING);
    replay_session_prepare_record_boundary();
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE) << "the next frame's boundary ends it";
    EXPECT_TRUE(m.noticed("Replay recording stopped: native code log is full"));
    info = ReplayFileInfo{};
    code_log_of(full, info);
    EXPECT_EQ(info.frame_count, 60u) << "up to the checkpoint before the overflow";
    EXPECT_LT(info.code_log_size, 100u) << "the log as committed at that checkpoint";
}

TEST_F(ReplaySession, CodeLogGrammar) {
    ReplaySessionHost h = fake_host();
    h.code_unit = [](const char*, int, int) { return 1; };
    h.code_admit_unit = [](const char*) { return 1; };
    replay_session_set_host(&h);
    struct Case {
        const char* log;
        bool ok;
    } cases[] = {
        {"0 A -\n0 K -\n", true},
        {"0 S a.so\n0 A -\n0 K -\n5 L b/c.so\n5 R -\n9 C -\n10 I d.dll\n", true},
        {"0 A -\n0 S a.so\n", false},      // S after A
        {"0 K -\n", false},                 // K without A
        {"0 A -\n0 A -\n", false},         // A twice
        {"3 C -\n", false},                 // C before any A
        {"0 A -\n2 R x\n", false},         // R names no unit
        {"0 A -\n2 L ../a.so\n", false},   // unsafe unit name
        {"0 A -\n5 L a.so\n2 L a.so\n", false},  // frames go back
        {"0 A -\n11 L a.so\n", false},     // beyond the frame count
        {"0 A -", false},                   // no final line feed
        {"0 A -\n2 Q -\n", false},         // unknown kind
        {"0 A -\nx L a.so\n", false},      // no frame number
        {"0 A -\n000000000005 L a.so\n", true},          // leading zeros: frame 5
        {"0 A -\n18446744073709551621 L a.so\n", false},  // 2^64 + 5 is beyond the frame count
    };
    for (const Case& c : cases) {
        ReplayFixture fx(10);
        fake_host().identity(&fx.id, nullptr, 0);
        fx.parts.code_log = c.log;
        const char* why = nullptr;
        const std::vector<uint8_t> bytes = fx.bytes(&why);
        ASSERT_EQ(why, nullptr) << why;
        const std::string path = (dir / "log.psxrpl").string();
        write_file(path, std::string(bytes.begin(), bytes.end()));
        m.notices.clear();
        const int played = replay_session_play_file(path.c_str());
        EXPECT_EQ(played, c.ok ? 1 : 0) << c.log;
        if (!c.ok) {
            EXPECT_TRUE(m.noticed("Replay not played: its code log is damaged")) << c.log;
        }
        replay_session_shutdown();
    }
}

TEST(ReplayCodeLog, UnitNames) {
    struct Case {
        const char* name;
        int ok;
    } cases[] = {
        {"shards/ovl_0001.so", 1}, {"a.dll", 1},   {"a.txt", 0},     {"/abs/a.so", 0}, {"./a.so", 0},
        {"a/../b.so", 0},          {"a/./b.so", 0}, {"a//b.so", 0},  {"a b.so", 0},    {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(replay_code_unit_name_ok(c.name), c.ok) << c.name;
    EXPECT_EQ(replay_code_unit_name_ok(nullptr), 0);
    EXPECT_EQ(replay_code_unit_name_ok((std::string(765, 'a') + ".so").c_str()), 0) << "768 characters";
    EXPECT_EQ(replay_code_unit_name_ok((std::string(764, 'a') + ".so").c_str()), 1);
}

TEST(ReplayCodeLog, CodeSetTextSortsItsUnitsAndDigestsThem) {
    char text[REPLAY_CODE_SET_MAX + 1];
    replay_code_set_text("b.so\na.so\n", 2, text, sizeof text);
    uint8_t digest[32];
    psx_sha256_compute("a.so\nb.so\n", 10, digest);
    char hex[65];
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(std::string(text), std::string("count=2\ndigest=") + hex + "\nunit=a.so\nunit=b.so\n");
}

// ---- The front end ----

class ReplayFrontend : public ReplaySession {
protected:
    void SetUp() override {
        ReplaySession::SetUp();
        replay_frontend_reset();
    }
    void TearDown() override {
        replay_frontend_reset();
        replay_recording_request(0);
        psx_switches_clear();
        ReplaySession::TearDown();
    }
    // The configuration of a power-on recording of `limit` frames into path.
    static ReplayFrontendConfig power_on_recording(const std::string& path, int limit) {
        ReplayFrontendConfig config{};
        config.record_file = path.c_str();
        config.record_power_on = 1;
        config.record_at = -1;
        config.frame_limit = limit;
        return config;
    }
    // A power-on recording of `limit` frames, made and saved into path;
    // the frames it holds.
    uint32_t record_from_power_on(const std::string& path, int limit) {
        const ReplayFrontendConfig config = power_on_recording(path, limit);
        if (replay_frontend_configure(&config) != 0) return 0;
        frames(static_cast<uint32_t>(limit) + 70);
        return info_of(path).frame_count;
    }
    // Host frames as the host frame makes them: prepare, the pad (played
    // back or the pattern), observe, the machine's frame.
    void frames(uint32_t n) {
        const uint8_t centre[4] = {128, 128, 128, 128};
        for (uint32_t i = 0; i < n && m.exits.empty(); ++i) {
            int16_t b = -1;
            uint8_t sticks[4] = {128, 128, 128, 128};
            uint16_t applied = pattern(m.frames);
            if (replay_frontend_prepare(-1, centre, &b, sticks)) applied = static_cast<uint16_t>(b);
            replay_frontend_observe(static_cast<int16_t>(applied), centre);
            m.run(applied);
        }
    }
};

TEST_F(ReplayFrontend, PowerOnRecordingFollowsTheSwitchesAndTheModRequest) {
    struct Case {
        const char* boot;
        int requested;
        int want;
    } cases[] = {{nullptr, 0, 0}, {nullptr, 1, 1}, {"0", 1, 0}, {"1", 0, 1}, {"2", 0, 0}, {"2", 1, 1}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_REPLAY_RECORD_BOOT, c.boot);
        replay_recording_request(c.requested);
        ReplayFrontendConfig config;
        replay_frontend_config_from_switches(&config);
        EXPECT_EQ(config.record_power_on, c.want) << (c.boot ? c.boot : "unset") << " " << c.requested;
    }
    psx_switch_set(PSX_SW_REPLAY_RECORD_AT, "300");
    psx_switch_set(PSX_SW_REPLAY_RECORD_FRAMES, "x6");
    ReplayFrontendConfig config;
    replay_frontend_config_from_switches(&config);
    EXPECT_EQ(config.record_at, 300);
    EXPECT_EQ(config.frame_limit, 0) << "not a decimal number";
    EXPECT_EQ(config.play_path, nullptr);
    // A number with anything after its digits is no number either: it
    // counts as unset, never as its leading digits.
    psx_switch_set(PSX_SW_REPLAY_RECORD_AT, "300 ");
    psx_switch_set(PSX_SW_REPLAY_RECORD_FRAMES, "6x");
    replay_frontend_config_from_switches(&config);
    EXPECT_EQ(config.record_at, -1);
    EXPECT_EQ(config.frame_limit, 0);
}

// The frame switches take only a whole decimal number that fits 64 bits, in
// the C locale as every number the program reads: blanks, a plus sign or a
// number past the range make the switch count as unset, never as a nearby
// number.
// Exit at end and fast playback are on for exactly "1"; the command line's
// fast flag and replay path win over the switches.
TEST_F(ReplayFrontend, OnSwitchesAreExactlyOne) {
    for (const char* value : {"1", "yes", "01", "1 ", "", "true"}) {
        SCOPED_TRACE(value);
        psx_switch_set(PSX_SW_REPLAY_EXIT_AT_END, value);
        psx_switch_set(PSX_SW_REPLAY_FAST, value);
        ReplayFrontendConfig config;
        replay_frontend_config_from_switches(&config);
        const int on = std::strcmp(value, "1") == 0;
        EXPECT_EQ(config.exit_at_end, on);
        EXPECT_EQ(config.fast, on);
    }
    psx_switch_set(PSX_SW_REPLAY_FAST, nullptr);
    psx_switch_set(PSX_SW_REPLAY_FILE, "from-switch.psxrpl");
    g_replay_cli_fast = 1;
    g_replay_cli_path = "from-command-line.psxrpl";
    ReplayFrontendConfig config;
    replay_frontend_config_from_switches(&config);
    g_replay_cli_fast = 0;
    g_replay_cli_path = nullptr;
    EXPECT_EQ(config.fast, 1);
    EXPECT_STREQ(config.play_path, "from-command-line.psxrpl");
}

TEST_F(ReplayFrontend, FrameSwitchesTakeOnlyAWholeDecimalThatFits) {
    struct Case {
        const char* text;
        int64_t record_at;  // -1: unset
        int64_t frame_limit;  // 0: unset
    } cases[] = {
        {"300", 300, 300},
        {"-5", -5, -5},
        {"9223372036854775807", INT64_MAX, INT64_MAX},
        {" 300", -1, 0},
        {"+300", -1, 0},
        {"99999999999999999999", -1, 0},
        {"-99999999999999999999", -1, 0},
        {"0x12", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        psx_switch_set(PSX_SW_REPLAY_RECORD_AT, c.text);
        psx_switch_set(PSX_SW_REPLAY_RECORD_FRAMES, c.text);
        ReplayFrontendConfig config;
        replay_frontend_config_from_switches(&config);
        EXPECT_EQ(config.record_at, c.record_at);
        EXPECT_EQ(config.frame_limit, c.frame_limit);
    }
    psx_switch_set(PSX_SW_REPLAY_RECORD_AT, nullptr);
    psx_switch_set(PSX_SW_REPLAY_RECORD_FRAMES, nullptr);
}

// A frame switch given a value it does not take says so on standard error,
// with the switch's name and the value; one it takes, or an empty one, says
// nothing.
TEST_F(ReplayFrontend, AFrameSwitchValueNotTakenIsNamed) {
    struct Case {
        const char* at;
        const char* frames;
        std::vector<std::string> said;
    } cases[] = {
        {"300", "20", {}},
        {"", "", {}},
        {" 300", nullptr, {"tamarind: PSX_REPLAY_RECORD_AT=\" 300\" ignored (not a whole number)\n"}},
        {nullptr, "99999999999999999999",
         {"tamarind: PSX_REPLAY_RECORD_FRAMES=\"99999999999999999999\" ignored (out of range: "
          "-9223372036854775808 to 9223372036854775807)\n"}},
        {"6x", "+6",
         {"tamarind: PSX_REPLAY_RECORD_AT=\"6x\" ignored (not a whole number)\n",
          "tamarind: PSX_REPLAY_RECORD_FRAMES=\"+6\" ignored (not a whole number)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at ? c.at : "unset") + " / " + (c.frames ? c.frames : "unset"));
        psx_switch_set(PSX_SW_REPLAY_RECORD_AT, c.at);
        psx_switch_set(PSX_SW_REPLAY_RECORD_FRAMES, c.frames);
        ReplayFrontendConfig config;
        testing::internal::CaptureStderr();
        replay_frontend_config_from_switches(&config);
        const std::string err = testing::internal::GetCapturedStderr();
        std::string want;
        for (const std::string& line : c.said) want += line;
        EXPECT_EQ(err, want);
    }
}

// The run's reset leaves the builtin mod's recording request alone: the mod
// asks when it is activated, which comes before the reset of the run it
// asks for, and it withdraws the request itself at a session reset.
TEST_F(ReplayFrontend, TheRunsResetKeepsTheModsRecordingRequest) {
    const std::string path = (dir / "mod.psxrpl").string();
    psx_switch_set(PSX_SW_REPLAY_RECORD_FILE, path.c_str());
    ASSERT_EQ(replay_recording_request(1), 1);
    replay_frontend_reset();
    EXPECT_EQ(replay_recording_requested(), 1);
    ReplayFrontendConfig config;
    replay_frontend_config_from_switches(&config);
    EXPECT_EQ(config.record_power_on, 1);
    ASSERT_EQ(replay_frontend_configure(&config), 0);
    frames(2);
    EXPECT_NE(replay_session_state(), REPLAY_STATE_IDLE) << "recording from power-on";
}

// An empty replay or record file name is no name: it does not keep a
// power-on recording from starting (a relaunch empties the replay's name).
TEST_F(ReplayFrontend, EmptyNamesDoNotStopAPowerOnRecording) {
    const std::string path = (dir / "boot.psxrpl").string();
    struct Case {
        const char* record_file;
        int64_t record_at;
    } cases[] = {{path.c_str(), -1}, {"", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record_file);
        replay_frontend_reset();
        m.notices.clear();
        ReplayFrontendConfig config{};
        config.play_path = "";
        config.record_file = c.record_file;
        config.record_power_on = 1;
        config.record_at = c.record_at;
        ASSERT_EQ(replay_frontend_configure(&config), 0);
        frames(2);
        if (*c.record_file) {
            EXPECT_NE(replay_session_state(), REPLAY_STATE_IDLE) << "recording from power-on";
        } else {
            // No default folder in this host: the power-on recording was tried.
            EXPECT_TRUE(m.noticed("Replay not recorded: no save folder for this game"));
        }
    }
}

TEST_F(ReplayFrontend, AnchoredRecordingStartsAtItsFrame) {
    const std::string path = (dir / "at.psxrpl").string();
    ReplayFrontendConfig config{};
    config.record_file = path.c_str();
    config.record_power_on = 1;  // a record-at frame wins over power-on
    config.record_at = 300;
    ASSERT_EQ(replay_frontend_configure(&config), 0);
    EXPECT_EQ(replay_frontend_configure(&config), 1) << "configured once";
    EXPECT_EQ(replay_frontend_frame_signed(), -1);
    frames(300);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    frames(1);
    EXPECT_EQ(replay_frontend_frame_signed(), 300);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_RECORDING) << "the anchor arrived at the next boundary";
}

// The frame limit counts recorded frames, from power-on and from an anchor
// alike: the frames an anchored recording waits for its anchor (the
// savestate request is served in the guest's frame) are none.
TEST_F(ReplayFrontend, TheFrameLimitIsTheNumberOfFramesTheFileHolds) {
    for (const int64_t at : {int64_t{-1}, int64_t{3}}) {
        SCOPED_TRACE(at);
        replay_frontend_reset();
        restart_machine();
        m.exits.clear();
        const std::string path = (dir / ("limit" + std::to_string(at) + ".psxrpl")).string();
        ReplayFrontendConfig config{};
        config.record_file = path.c_str();
        config.record_power_on = at < 0;
        config.record_at = at;
        config.frame_limit = 5;
        config.exit_at_end = 1;
        m.anchor_waits = 2;
        ASSERT_EQ(replay_frontend_configure(&config), 0);
        frames(100);
        ASSERT_EQ(m.exits.size(), 1u);
        EXPECT_EQ(m.exits[0].first, 0) << "recording saved";
        EXPECT_EQ(info_of(path).frame_count, 5u);
    }
}

TEST_F(ReplayFrontend, FrameLimitEndsTheRecordingAndFastPlaybackExitsInSync) {
    const std::string path = (dir / "limit.psxrpl").string();
    ReplayFrontendConfig config = power_on_recording(path, 600);
    config.exit_at_end = 1;
    ASSERT_EQ(replay_frontend_configure(&config), 0);
    frames(2000);
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0].first, 0) << "recording saved";
    EXPECT_EQ(info_of(path).frame_count, 600u);

    replay_frontend_reset();
    restart_machine();
    m.exits.clear();
    const std::string verdict = (dir / "v.json").string();
    config = ReplayFrontendConfig{};
    config.play_path = path.c_str();
    config.verdict_path = verdict.c_str();
    config.exit_at_end = 1;
    config.fast = 1;
    config.record_at = -1;
    ASSERT_EQ(replay_frontend_configure(&config), 0);
    frames(5);
    EXPECT_EQ(m.fast_forward, 1) << "fast forward while playing";
    frames(2000);
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0], std::make_pair(0, 0)) << "in sync, the latch restored first";
    EXPECT_NE(read_file(verdict).find("\"result\": \"in_sync\""), std::string::npos);
}

// Fast playback hands the player's fast-forward latch back as it found it,
// on or off, when the replay ends and when the run is reset mid-replay.
TEST_F(ReplayFrontend, FastPlaybackGivesTheLatchBackAsItFoundIt) {
    const std::string path = (dir / "short.psxrpl").string();
    ASSERT_EQ(record_from_power_on(path, 30), 30u);
    ReplayFrontendConfig config{};
    struct Case {
        int latch;
        bool reset_mid_replay;
    } cases[] = {{0, false}, {1, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latch);
        SCOPED_TRACE(c.reset_mid_replay);
        replay_frontend_reset();
        restart_machine();
        m.fast_forward = c.latch;
        config = ReplayFrontendConfig{};
        config.play_path = path.c_str();
        config.fast = 1;
        config.record_at = -1;
        ASSERT_EQ(replay_frontend_configure(&config), 0);
        frames(5);
        ASSERT_EQ(m.fast_forward, 1) << "on while playing";
        if (c.reset_mid_replay) replay_frontend_reset();
        else frames(100);
        EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
        EXPECT_EQ(m.fast_forward, c.latch);
    }
}

// Teardown ends the replay, gives the latch back and leaves the front end
// configured, so that nothing new is configured or started afterwards.
TEST_F(ReplayFrontend, ShutdownEndsTheReplayAndTakesNoNewConfiguration) {
    const std::string path = (dir / "down.psxrpl").string();
    ASSERT_EQ(record_from_power_on(path, 30), 30u);
    ReplayFrontendConfig config{};

    replay_frontend_reset();
    restart_machine();
    config = ReplayFrontendConfig{};
    config.play_path = path.c_str();
    config.fast = 1;
    config.record_at = -1;
    ASSERT_EQ(replay_frontend_configure(&config), 0);
    frames(5);
    ASSERT_EQ(replay_session_state(), REPLAY_STATE_PLAYING);
    replay_frontend_shutdown();
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE);
    EXPECT_EQ(m.fast_forward, 0) << "the latch given back";
    EXPECT_EQ(replay_frontend_configured(), 1);
    EXPECT_EQ(replay_frontend_configure(&config), 1) << "no configuration after teardown";
    frames(5);
    EXPECT_EQ(replay_session_state(), REPLAY_STATE_IDLE) << "nothing started";
}

// A recording that ran but could not be saved ends a run made for it with
// status 5: its file is not there.
TEST_F(ReplayFrontend, ARecordingThatCannotBeSavedEndsTheRunWithFive) {
    const std::filesystem::path folder = dir / "gone";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "r.psxrpl").string();
    ReplayFrontendConfig config = power_on_recording(path, 20);
    config.exit_at_end = 1;
    ASSERT_EQ(replay_frontend_configure(&config), 0);
    frames(5);
    ASSERT_EQ(replay_session_state(), REPLAY_STATE_RECORDING);
    std::filesystem::remove_all(folder);
    frames(100);
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0].first, 5);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ReplayFrontend, ExitCodesOfFailedStarts) {
    ReplayFrontendConfig config{};
    const std::string missing = (dir / "missing.psxrpl").string();
    config.play_path = missing.c_str();
    config.exit_at_end = 1;
    config.record_at = -1;
    replay_frontend_configure(&config);
    frames(1);
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0].first, 4);

    replay_frontend_reset();
    m.exits.clear();
    write_file(dir / "taken.psxrpl", "x");
    const std::string taken = (dir / "taken.psxrpl").string();
    config = ReplayFrontendConfig{};
    config.record_file = taken.c_str();
    config.record_power_on = 1;
    config.record_at = -1;
    config.exit_at_end = 1;
    replay_frontend_configure(&config);
    frames(1);
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0].first, 5);

    // An anchored recording that cannot start at its frame: status 5 then,
    // not before.
    replay_frontend_reset();
    m.exits.clear();
    config.record_power_on = 0;
    config.record_at = 2;
    replay_frontend_configure(&config);
    frames(2);
    EXPECT_TRUE(m.exits.empty());
    frames(1);
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0].first, 5);

    // From power-on with no save folder to record into: the notice, and 5.
    replay_frontend_reset();
    m.exits.clear();
    m.notices.clear();
    config = ReplayFrontendConfig{};
    config.record_power_on = 1;
    config.record_at = -1;
    config.exit_at_end = 1;
    replay_frontend_configure(&config);
    frames(1);
    EXPECT_TRUE(m.noticed("Replay not recorded: no save folder for this game"));
    ASSERT_EQ(m.exits.size(), 1u);
    EXPECT_EQ(m.exits[0].first, 5);
}

}  // namespace
}  // namespace Tamarind::test
