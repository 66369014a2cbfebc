// A replay recorded from power-on in one process (the pad driven by an
// input script) and played back in another, headless on the native-boot
// test disc: in sync it ends with status 0, with one input changed with 3
// and the first divergence in the verdict, cut short it is not played (4).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "state/replay_file.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/replay_anchor.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

const fs::path& forever_disc() { return native_boot_disc("hello", {"FOREVER", "PAD_SUM"}).cue; }

class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override { install_test_game_folder(dir.path()); }
    GameRun record(const std::string& script) {
        write_file(dir / "input.txt", script);
        return run_game_program(dir.path(),
                                {"--headless", "--disc", forever_disc().string(), "--input-script",
                                 (dir / "input.txt").string(), "--exit-at-frame", "400"},
                                {"PSX_REPLAY_RECORD_FILE=" + (dir / "run.psxrpl").string(), "PSX_REPLAY_RECORD_BOOT=1",
                                 "PSX_REPLAY_RECORD_FRAMES=200", "PSX_REPLAY_EXIT_AT_END=1"});
    }
    // The anchor state of a recording the program makes from frame 30 (empty
    // when the run fails).
    std::string anchored_state() {
        const std::string file = (dir / "anchored.psxrpl").string();
        const GameRun rec = run_game_program(
            dir.path(), {"--headless", "--disc", forever_disc().string(), "--exit-at-frame", "400"},
            {"PSX_REPLAY_RECORD_FILE=" + file, "PSX_REPLAY_RECORD_AT=30", "PSX_REPLAY_RECORD_FRAMES=20",
             "PSX_REPLAY_EXIT_AT_END=1"});
        EXPECT_EQ(rec.status, 0) << rec.out << rec.err;
        return rec.status == 0 ? replay_anchor_state(file) : std::string();
    }
    // Plays the file; a script, when given, is the live player-1 pad.
    GameRun play(const std::string& file, const std::string& live_script = "") {
        std::vector<std::string> args{"--headless", "--disc",         forever_disc().string(),
                                      "--replay",   file,             "--replay-verdict",
                                      (dir / "verdict.json").string(), "--replay-fast", "--exit-at-frame",
                                      "1000"};
        if (!live_script.empty()) {
            write_file(dir / "live.txt", live_script);
            args.push_back("--input-script");
            args.push_back((dir / "live.txt").string());
        }
        return run_game_program(dir.path(), args, {"PSX_REPLAY_EXIT_AT_END=1"});
    }
    TempDir dir;
};

TEST_F(ReplayRun, RecordedInOneProcessPlaysBackInAnother) {
    const GameRun rec = record("20 CROSS\n50 -\n90 START+UP\n95 -\n");
    ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
    EXPECT_NE(rec.out.find("replay_recorded: path="), std::string::npos) << rec.out;
    EXPECT_NE(rec.out.find(" frames=200\n"), std::string::npos) << rec.out;

    const std::string file = (dir / "run.psxrpl").string();
    GameRun r = play(file);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("replay_end: frames=200 result=in_sync"), std::string::npos) << r.out;
    std::string verdict = read_file(dir / "verdict.json");
    EXPECT_NE(verdict.find("\"result\": \"in_sync\""), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("\"frames_played\": 200,"), std::string::npos) << verdict;

    // Cross changed at frame 50.
    std::string bytes = read_file(file);
    const size_t frame50 = bytes.size() - REPLAY_RECORD_BYTES * (200 - 50);
    bytes[frame50 + 5] = static_cast<char>(bytes[frame50 + 5] ^ 0x40);
    write_file(dir / "flipped.psxrpl", bytes);
    r = play((dir / "flipped.psxrpl").string());
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    verdict = read_file(dir / "verdict.json");
    EXPECT_NE(verdict.find("\"result\": \"diverged\""), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("\"first_divergence_frame\": 60,"), std::string::npos) << verdict;

    write_file(dir / "short.psxrpl", read_file(file).substr(0, bytes.size() - 1));
    r = play((dir / "short.psxrpl").string());
    EXPECT_EQ(r.status, 4) << r.out << r.err;
    verdict = read_file(dir / "verdict.json");
    EXPECT_NE(verdict.find("\"result\": \"failed\""), std::string::npos) << verdict;
}

// A frame's record holds the pads that frame connected: the script presses
// Cross at frame 20 and lets go at 50, and so do the records (a recording
// made before the frame's pads were sampled held each one a frame late).
TEST_F(ReplayRun, EachRecordHoldsItsOwnFramesPad) {
    const GameRun rec = record("20 CROSS\n50 -\n");
    ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
    const std::string bytes = read_file(dir / "run.psxrpl");
    ASSERT_GE(bytes.size(), size_t(REPLAY_RECORD_BYTES) * 200);
    const size_t first = bytes.size() - size_t(REPLAY_RECORD_BYTES) * 200;
    // Each record: the frame number, then player 1's active-low buttons.
    auto buttons = [&](int frame) {
        const size_t at = first + size_t(REPLAY_RECORD_BYTES) * size_t(frame) + 4;
        return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    };
    constexpr uint16_t kCross = 0x4000;
    for (int f = 0; f < 60; ++f) {
        const bool held = (buttons(f) & kCross) == 0;
        EXPECT_EQ(held, f >= 20 && f < 50) << "record " << f;
    }
}

// The live pad is sampled while a replay plays: a button held from the start
// does not take over, released and pressed again it does.
TEST_F(ReplayRun, ThePlayerTakesOverOnlyAfterReleasingThePad) {
    const GameRun rec = record("20 CROSS\n50 -\n");
    ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
    const std::string file = (dir / "run.psxrpl").string();

    GameRun r = play(file, "0 CIRCLE\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read_file(dir / "verdict.json").find("\"result\": \"in_sync\""), std::string::npos) << r.out << read_file(dir / "verdict.json");

    r = play(file, "0 CIRCLE\n10 -\n40 CIRCLE\n");
    EXPECT_EQ(r.status, 4) << r.out << r.err;
    EXPECT_NE(r.out.find("replay_osd: Playback stopped: you have control"), std::string::npos) << r.out;
    const std::string verdict = read_file(dir / "verdict.json");
    EXPECT_NE(verdict.find("\"result\": \"stopped_by_input\""), std::string::npos) << verdict;
    EXPECT_EQ(verdict.find("\"frames_played\": 200,"), std::string::npos) << verdict;
}

// An anchored recording's anchor is a state file: loaded by --load-state,
// the capture begins once the load is done and writes its frames.
TEST_F(ReplayRun, CaptureWithLoadStateBeginsAfterTheLoad) {
    const std::string state = anchored_state();
    ASSERT_FALSE(state.empty()) << "the recording carries its anchor";
    write_file(dir / "state.pst", state);

    const GameRun r = run_game_program(
        dir.path(), {"--headless", "--disc", forever_disc().string(), "--load-state", (dir / "state.pst").string(),
                     "--capture-out", "frames", "--capture-from", "10", "--capture-to", "12", "--exit-at-frame",
                     "400"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind capture: done frames_written=3 "), std::string::npos) << r.out;
    for (int frame : {10, 11, 12}) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", frame);
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "frames/frame_000013.png"));
}

// A staged state that is read but cannot be loaded (damaged inside) ends
// the capture run with status 2 before the capture begins.
TEST_F(ReplayRun, CaptureWithAStateThatFailsToLoadEndsWithStatusTwo) {
    std::string state = anchored_state();
    ASSERT_GT(state.size(), 64u) << "the recording carries its anchor";
    for (size_t i = state.size() / 2; i < state.size() / 2 + 32; ++i) state[i] = char(state[i] ^ 0x5A);
    write_file(dir / "state.pst", state);

    const GameRun r = run_game_program(
        dir.path(), {"--headless", "--disc", forever_disc().string(), "--load-state", (dir / "state.pst").string(),
                     "--capture-out", "frames", "--exit-at-frame", "50"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.report.find("\"exit_origin\": \"capture-state-load-failed\""), std::string::npos) << r.report;
    EXPECT_EQ(r.out.find("tamarind capture: out="), std::string::npos) << "the capture never began\n" << r.out;
    EXPECT_FALSE(fs::exists(dir / "frames/frame_000000.png"));
}

// A capture whose input script cannot be read still runs its course: it
// reports its start and its end, closes the WAV file whole and the run ends
// with status 2.
TEST_F(ReplayRun, ACaptureWithAMissingScriptEndsWithStatusTwoAndAClosedWav) {
    const GameRun r = run_game_program(
        dir.path(), {"--headless", "--disc", forever_disc().string(), "--input-script", (dir / "none.txt").string(),
                     "--capture-wav", (dir / "sound.wav").string(), "--exit-at-frame", "400"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("tamarind capture: cannot open --input-script " + (dir / "none.txt").string()),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("tamarind capture: out=(none) "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tamarind capture: done frames_written=0 audio_samples=0 "), std::string::npos) << r.out;
    const std::string wav = read_file(dir / "sound.wav");
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
}

// The verdict, the frame images and the WAV of a run replace whatever their
// names held, a link included, and never write through it into the file it
// points at.
TEST_F(ReplayRun, OutputsNamedByLinksAreReplacedNotWrittenThrough) {
    fs::create_directories(dir / "frames");
    const struct {
        fs::path name;
        std::string head;  // what the new file begins with
    } outputs[] = {
        {dir / "verdict.json", "{"},
        {dir / "frames/frame_000010.png", "\x89PNG"},
        {dir / "sound.wav", "RIFF"},
    };
    for (size_t i = 0; i < std::size(outputs); ++i) {
        const fs::path victim = dir / ("victim" + std::to_string(i) + ".txt");
        write_file(victim, "keep");
        fs::create_symlink(victim, outputs[i].name);
    }
    EXPECT_EQ(play((dir / "missing.psxrpl").string()).status, 4);
    const GameRun r = run_game_program(
        dir.path(), {"--headless", "--disc", forever_disc().string(), "--capture-out", (dir / "frames").string(),
                     "--capture-from", "10", "--capture-to", "10", "--capture-wav", (dir / "sound.wav").string(),
                     "--exit-at-frame", "400"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (size_t i = 0; i < std::size(outputs); ++i) {
        SCOPED_TRACE(outputs[i].name.string());
        EXPECT_TRUE(read_file(dir / ("victim" + std::to_string(i) + ".txt")) == "keep") << "written through the link";
        EXPECT_FALSE(fs::is_symlink(outputs[i].name));
        EXPECT_EQ(read_file(outputs[i].name).rfind(outputs[i].head, 0), 0u);
    }
    EXPECT_NE(read_file(dir / "verdict.json").find("\"result\": \"failed\""), std::string::npos);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << "a temporary file is left";
}

// Power-on recordings killed (SIGKILL) as they are being saved, ten times:
// after the next start every replay under a final name reads whole and no
// temporary file of theirs is left.
TEST_F(ReplayRun, KillsDuringTheSaveLeaveNoTornReplayAfterTheNextStart) {
    const int kills = 10;
    for (int k = 0; k < kills; ++k) {
        RunningGame game(dir.path(), {"--headless", "--disc", forever_disc().string(), "--exit-at-frame", "100000"},
                         {"PSX_REPLAY_RECORD_BOOT=1", "PSX_REPLAY_RECORD_FRAMES=200", "PSX_REPLAY_EXIT_AT_END=1"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (game.output().find("replay_saving: path=") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline && !game.ended_within(0.001)) {
        }
        ASSERT_NE(game.output().find("replay_saving: path="), std::string::npos) << game.output();
        game.stop();
    }
    const GameRun next = run_one_frame(dir.path(), forever_disc());
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    size_t checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (e.path().parent_path().filename() != "replays") continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find(".tmp."), std::string::npos) << "a temporary file is left after the start";
        FILE* f = std::fopen(e.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        auto info = std::make_unique<ReplayFileInfo>();
        std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
        const char* why = replay_file_read(f, info.get(), steps.data(), REPLAY_STEP_CAPACITY);
        std::fclose(f);
        EXPECT_EQ(why, nullptr) << "a torn replay under a final name";
        ++checked;
    }
    std::printf("kills=%d replay files checked=%zu\n", kills, checked);
}

// A recording's product text names the renderer that drew the run, whatever
// the settings ask for (OpenGL, by default): a headless run draws in
// software, a hidden OpenGL context and a game window on OpenGL draw in
// OpenGL. The runs on OpenGL need the test command's X server.
TEST_F(ReplayRun, TheProductTextNamesTheRendererThatDrew) {
    const std::vector<std::string> x = x_display_env();
    const struct {
        const char* mode;  // "" for a game window
        const char* renderer;
        bool needs_x;
    } runs[] = {
        {"--headless", "software", false},
        {"--headless-opengl", "opengl", true},
        {"", "opengl", true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.mode[0] ? run.mode : "game window");
        if (run.needs_x && x.empty()) continue;
        std::vector<std::string> args{"--disc", forever_disc().string(), "--renderer", "opengl", "--exit-at-frame", "200"};
        if (run.mode[0]) args.insert(args.begin(), run.mode);
        std::vector<std::string> env{"PSX_REPLAY_RECORD_FILE=" + (dir / "drawn.psxrpl").string(), "PSX_REPLAY_RECORD_BOOT=1",
                                     "PSX_REPLAY_RECORD_FRAMES=20", "PSX_REPLAY_EXIT_AT_END=1"};
        env.insert(env.end(), x.begin(), x.end());
        fs::remove(dir / "drawn.psxrpl");
        const GameRun rec = run_game_program(dir.path(), args, env);
        ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
        FILE* f = std::fopen((dir / "drawn.psxrpl").string().c_str(), "rb");
        ASSERT_NE(f, nullptr) << rec.out;
        auto info = std::make_unique<ReplayFileInfo>();
        std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
        const char* why = replay_file_read(f, info.get(), steps.data(), REPLAY_STEP_CAPACITY);
        std::fclose(f);
        ASSERT_EQ(why, nullptr);
        const std::string product = info->product;
        EXPECT_NE(product.find(std::string("\nrenderer=") + run.renderer + "\n"), std::string::npos) << product;
    }
}

}  // namespace
}  // namespace Tamarind::test
