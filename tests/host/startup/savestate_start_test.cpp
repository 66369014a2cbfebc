// Savestates of a two-disc game through the real start: a state is named by
// the disc it was taken on, so a slot saved on disc 1 is found while disc 2
// is mounted only by the cross-disc lookup, which mounts disc 1 for it; a
// diagnostic replay keeps every state on its own disc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/replay_file.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

const NativeBootDisc& disc_one() { return native_boot_disc("hello", {"FOREVER", "PAD_SUM"}); }
const NativeBootDisc& disc_two() { return native_boot_disc("hello", {"FOREVER"}); }

class SavestateStart : public ::testing::Test {
protected:
    void SetUp() override {
        install_test_game_folder(dir.path(), "");
        // The roster lists both discs.
        std::string toml = read_file(dir / "game.toml");
        const std::string discs = "discs = [\"" + disc_one().cue.string() + "\", \"" + disc_two().cue.string() +
                                  "\"]\n";
        toml.insert(toml.find("\n[recompiler]"), "\n" + discs);
        write_file(dir / "game.toml", toml);
    }
    GameRun run_on(const NativeBootDisc& disc, std::vector<std::string> env) {
        return run_game_program(dir.path(), {"--headless", "--disc", disc.cue.string(), "--exit-at-frame", "200"},
                                env);
    }
    // A machine state taken on disc 1: a recording's anchor.
    std::string state_taken_on_disc_one() {
        const std::string file = (dir / "anchored.psxrpl").string();
        const GameRun rec = run_on(disc_one(), {"PSX_REPLAY_RECORD_FILE=" + file, "PSX_REPLAY_RECORD_AT=30",
                                                "PSX_REPLAY_RECORD_FRAMES=5", "PSX_REPLAY_EXIT_AT_END=1"});
        EXPECT_EQ(rec.status, 0) << rec.out << rec.err;
        ReplayFileInfo info{};
        std::vector<ReplayStep> steps(REPLAY_STEP_CAPACITY);
        FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return "";
        const char* why = replay_file_read(f, &info, steps.data(), REPLAY_STEP_CAPACITY);
        std::fclose(f);
        EXPECT_EQ(why, nullptr) << why;
        return read_file(file).substr(info.anchor_offset, info.anchor_size);
    }
    // The folder the session keeps its slots in (one per BIOS).
    fs::path slot_folder() const {
        for (const char* token : {"zovirarodu", "scph1001"}) {
            if (fs::is_directory(dir / token)) return dir / token;
        }
        return dir.path();
    }
    TempDir dir;
};

TEST_F(SavestateStart, AStateOfTheOtherDiscMountsItsDiscUnlessStatesStayOnTheirDisc) {
    const std::string state = state_taken_on_disc_one();
    ASSERT_FALSE(state.empty());
    write_file(slot_folder() / "state_80010000_disc1_slot03.pst", state);

    GameRun r = run_on(disc_two(), {"PSX_LOAD_SLOT=3"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("savestate: slot 3 mounted disc 1 for its state\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("savestate: LOADED slot 3 -> resuming pc="), std::string::npos) << r.out;

    r = run_on(disc_two(), {"PSX_LOAD_SLOT=3", "PSX_DIAGNOSTIC_REPLAY=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("savestate: LOAD FAILED slot 3 " + (slot_folder() / "state_80010000_disc2_slot03.pst").string() +
                         "\n"),
              std::string::npos)
        << "disc 2 has no state of its own\n"
        << r.out;
    EXPECT_EQ(r.out.find("mounted disc"), std::string::npos) << r.out;

    // A state without a disc part predates per-disc names: listed for no disc.
    fs::rename(slot_folder() / "state_80010000_disc1_slot03.pst", slot_folder() / "state_80010000_slot03.pst");
    r = run_on(disc_one(), {"PSX_LOAD_SLOT=3"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("savestate(s) in " + slot_folder().string() + " predate per-disc naming"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("savestate: LOADED slot 3"), std::string::npos) << r.out;
}

// The start-up hands rewind its settings and configures it, starts the
// self-check with its clamped settings and refuses a load slot outside the
// numbered slots, all before the guest runs.
TEST_F(SavestateStart, TheStartConfiguresRewindAndTheSelfCheckAndRefusesAnUnnumberedSlot) {
    const GameRun r = run_on(disc_one(), {"PSX_REWIND=1", "PSX_REWIND_INTERVAL=6", "PSX_RB_SELFCHECK=1",
                                          "PSX_RB_SELFCHECK_SPAN=200", "PSX_LOAD_SLOT=12"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: rewind on (interval=4 fmv=4 depth=50 ~3.3s) \xE2\x80\x94 F8 / View / L3\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamarind: selfcheck enabled interval=600 span=120 fault=0 prime=1 mash=0 rate=75 "
                         "seed=12648430\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("tamarind: PSX_LOAD_SLOT=12 ignored (expected 0..11)\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("savestate: LOAD"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace Tamarind::test
