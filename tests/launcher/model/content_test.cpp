// Content choice, the disc roster and the disc check; BIOS picks with their
// confirmation and trial switch; the setup wizard's gates, error reveal and
// launch announcement.
#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/hashes.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/wizard.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <filesystem>
#include <memory>
#include <string>

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

int g_verdict = 1;
int g_handoff = 0;
int host_disc_check(const char* path, RecompLauncherCDiscVerify* v) {
    std::snprintf(v->serial, sizeof v->serial, "SLUS-99999");
    v->verdict = g_verdict;
    v->regional_handoff = g_handoff;
    v->tracks_as_expected = 1;
    std::snprintf(v->fingerprint, sizeof v->fingerprint, "ab");
    return path && path[0];
}

class Content : public ::testing::Test {
protected:
    void SetUp() override {
        launcher_setup_files_set_program_folder(dir.path().string().c_str());
        g_verdict = 1;
        g_handoff = 0;
        info.title = "Ruckus";
        info.platform_name = "PLAYSTATION";
    }
    void TearDown() override { launcher_setup_files_set_program_folder(nullptr); }
    LauncherModel& init(const char* path = nullptr) {
        launcher_model_init(model.get(), nullptr, &info, path);
        return *model;
    }
    std::string file(const std::string& name) {
        const std::string p = (dir / name).string();
        write_file(p, "FILE");
        return p;
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    RecompLauncherCGameInfo info{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
};

}  // namespace

TEST(LauncherPathKeys, KeysAndStems) {
    char key[RECOMP_LAUNCHER_PATH_BYTES], stem[128];
    EXPECT_EQ(lm_path_key("D:\\Games\\Game (Disc 2).cue", key), 22u);
    EXPECT_STREQ(key, "d:/games/game (disc 2)");
    lm_path_key("/games/.hidden", key);
    EXPECT_STREQ(key, "/games/.hidden") << "a leading dot is no extension";
    EXPECT_EQ(lm_path_key(std::string(1200, 'a').c_str(), key), 1200u) << "a path the system takes is kept whole";
    EXPECT_EQ(lm_path_key(std::string(RECOMP_LAUNCHER_PATH_BYTES, 'a').c_str(), key), 0u);
    lm_path_stem("C:\\x\\Track.BIN", stem);
    EXPECT_STREQ(stem, "track");
}

TEST_F(Content, ChosenPathFindsItsSlot) {
    const RecompLauncherCDisc discs[] = {{1, nullptr, "D:/games/game (disc 1).bin"},
                                         {2, nullptr, "D:/games/game (disc 2).bin"}};
    info.discs = discs;
    info.disc_count = 2;
    LauncherModel& m = init();
    launcher_model_set_rom(&m, "D:\\Games\\Game (Disc 2).cue");
    EXPECT_EQ(m.disc_selected, 1);
    EXPECT_EQ(m.disc_number, 2);
    EXPECT_STREQ(m.disc_user_path[1], "") << "a matching slot keeps its own path";
    EXPECT_STREQ(m.rom_name, "Game (Disc 2).cue");
    EXPECT_STREQ(m.rom_size_text, "--") << "the file does not exist";

    // Two slots share the stem: nothing is matched, the path goes into the selected slot.
    const RecompLauncherCDisc twins[] = {{1, nullptr, "/a/track.bin"}, {2, nullptr, "/b/track.bin"}};
    info.discs = twins;
    LauncherModel& t = init();
    launcher_model_set_rom(&t, "/c/track.cue");
    EXPECT_EQ(t.disc_selected, 0);
    EXPECT_STREQ(t.disc_user_path[0], "/c/track.cue");

    const std::string long_path = "/" + std::string(1200, 'p');
    launcher_model_set_rom(&t, long_path.c_str());
    EXPECT_STREQ(t.rom_path, long_path.c_str()) << "kept whole";
    launcher_model_set_rom(&t, ("/" + std::string(RECOMP_LAUNCHER_PATH_BYTES, 'q')).c_str());
    EXPECT_STREQ(t.rom_path, long_path.c_str()) << "too long: refused, never cut";
    EXPECT_NE(std::string(t.setup_error).find("longer than the system takes"), std::string::npos);
}

TEST_F(Content, SizeTextAndThePlaceholderIdentity) {
    const std::string disc = (dir / "Ruckus.bin").string();
    write_file(disc, std::string(3 * 1048576, 'd'));
    LauncherModel& m = init(disc.c_str());
    EXPECT_STREQ(m.rom_size_text, "3.00 MB (24 Mbit)");
    EXPECT_EQ(m.disc_verdict, 1) << "nothing checks the disc";
    EXPECT_STREQ(m.disc_region, "NTSC-U");
    EXPECT_EQ(std::strlen(m.disc_serial), 10u);
    // An image above 2 GiB (sparse here) keeps its size text.
    std::filesystem::resize_file(disc, 2560ull * 1048576);
    launcher_model_set_rom(&m, disc.c_str());
    EXPECT_STREQ(m.rom_size_text, "2560.00 MB (20480 Mbit)");
    launcher_model_set_rom(&m, nullptr);
    EXPECT_FALSE(m.rom_chosen);
    EXPECT_STREQ(m.rom_name, "(none)");
    EXPECT_EQ(m.disc_verdict, 0);
}

// What the host's check answered, for the case at hand.
RecompLauncherCDiscVerify g_answer{};
int host_answer(const char* path, RecompLauncherCDiscVerify* v) {
    *v = g_answer;
    return path && path[0];
}

// The check table shows only what the disc itself gave: no region where no
// serial or file system was read (the check fills in the expected game's),
// and a file that is no disc says why under the table.
TEST_F(Content, TheDiscCheckShowsOnlyWhatTheDiscGaveAndSaysWhyAFileIsNoDisc) {
    struct Case {
        const char* what;
        const char* serial;
        const char* region;
        int iso;
        int verdict;
        int serial_state;
        const char* shown_region;
        const char* note;
    } const cases[] = {
        {"random bytes", "", "NTSC-U", 0, 3, 0, "", launcher_model_not_a_disc_text()},
        {"a disc without a serial", "", "NTSC-U", 1, 3, 2, "",
         "No serial was found on this disc. This build needs SLUS-99999."},
        {"another game's disc", "SLES-00001", "PAL", 1, 3, 2, "PAL",
         "This disc is SLES-00001. This build needs SLUS-99999."},
        {"the game's disc", "SLUS-99999", "NTSC-U", 1, 1, 1, "NTSC-U", ""},
    };
    info.disc_verify = host_answer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_answer = RecompLauncherCDiscVerify{};
        std::snprintf(g_answer.serial, sizeof g_answer.serial, "%s", c.serial);
        std::snprintf(g_answer.region, sizeof g_answer.region, "%s", c.region);
        g_answer.iso_header_matches = c.iso;
        g_answer.verdict = c.verdict;
        g_answer.roster_match = c.serial_state;
        std::snprintf(g_answer.expected_serials, sizeof g_answer.expected_serials, "SLUS-99999");
        LauncherModel& m = init();
        launcher_model_set_rom(&m, file("disc.bin").c_str());
        EXPECT_STREQ(m.disc_region, c.shown_region);
        char note[256];
        bool error = false;
        EXPECT_STREQ(launcher_model_disc_note(&m, note, sizeof note, &error), c.note);
        EXPECT_EQ(error, c.note[0] != '\0');
    }
    // A named pipe under a disc's name is called what it is.
    const std::string pipe = (dir / "pipe.iso").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    g_answer = RecompLauncherCDiscVerify{};
    g_answer.verdict = 3;
    LauncherModel& m = init();
    launcher_model_set_rom(&m, pipe.c_str());
    char note[256];
    EXPECT_STREQ(launcher_model_disc_note(&m, note, sizeof note, nullptr),
                 "It is a named pipe, not a file. Pick the .cue or .bin file of the disc, or a .chd file.");
}

TEST_F(Content, RegionalHandOffFromTheDiscCheck) {
    info.disc_verify = host_disc_check;
    g_handoff = 1;
    g_verdict = 3;
    LauncherModel& m = init();
    launcher_model_set_rom(&m, file("Ruckus (Europe).cue").c_str());
    EXPECT_TRUE(m.regional_handoff);
    EXPECT_EQ(m.exit_request, 2);
    EXPECT_EQ(m.disc_verdict, 3);
    EXPECT_FALSE(launcher_model_can_open_mods(&m));
}

// A match is offered only on the disc the build was made from, with its
// track layout confirmed and a fingerprint to compare; without the host's
// netplay client there is none.
TEST_F(Content, NetplayTakesOnlyTheBuildsDiscWithItsFingerprint) {
    struct Case {
        const char* what;
        bool client;
        int verdict, tracks;
        const char* fingerprint;
        bool ok;
    } const cases[] = {
        {"the build's disc", true, 1, 1, "ab", true},
        {"no netplay client", false, 1, 1, "ab", false},
        {"accepted with a warning", true, 2, 1, "ab", false},
        {"tracks not as expected", true, 1, 0, "ab", false},
        {"no fingerprint", true, 1, 1, "", false},
    };
    info.disc_verify = host_answer;
    const std::string disc = file("Ruckus.cue");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_answer = RecompLauncherCDiscVerify{};
        g_answer.verdict = c.verdict;
        g_answer.tracks_as_expected = c.tracks;
        std::snprintf(g_answer.fingerprint, sizeof g_answer.fingerprint, "%s", c.fingerprint);
        LauncherModel& m = init();
        m.netplay_client = c.client;
        launcher_model_set_rom(&m, disc.c_str());
        EXPECT_EQ(launcher_model_netplay_disc_ok(&m), c.ok);
        launcher_model_set_rom(&m, nullptr);
        EXPECT_FALSE(launcher_model_netplay_disc_ok(&m)) << "no content";
    }
}

// The setup's "not the image this build was made from" stays only while the
// same refused image is chosen again; another choice forgets it.
TEST_F(Content, ARefusalAfterTheSetupLastsOnlyForTheSameImage) {
    info.disc_verify = host_answer;
    g_answer = RecompLauncherCDiscVerify{};
    g_answer.verdict = 3;
    const std::string refused = file("other.cue");
    LauncherModel& m = init();
    launcher_model_set_rom(&m, refused.c_str());
    m.refused_in_setup = true;
    launcher_model_set_rom(&m, refused.c_str());
    EXPECT_TRUE(launcher_model_disc_refused_by_setup(&m)) << "the same image, still refused";
    g_answer.verdict = 1;
    launcher_model_set_rom(&m, refused.c_str());
    EXPECT_FALSE(launcher_model_disc_refused_by_setup(&m)) << "the same image, now accepted";
    m.refused_in_setup = true;
    g_answer.verdict = 3;
    launcher_model_set_rom(&m, file("another.cue").c_str());
    EXPECT_FALSE(launcher_model_disc_refused_by_setup(&m)) << "another image";
    EXPECT_FALSE(m.refused_in_setup);
}

TEST_F(Content, AutofillFindsTheSiblingDiscs) {
    const std::string d1 = file("Game (Disc 1).cue");
    const std::string d2 = file("Game (Disc 2).cue");
    const std::string c1 = file("GameCD1.bin");
    const std::string c2 = file("GameCD2.bin");
    file("Game Disc 22.bin");
    const RecompLauncherCDisc discs[] = {{1, nullptr, "/none/1.cue"}, {2, nullptr, "/none/2.cue"}};
    info.discs = discs;
    info.disc_count = 2;
    LauncherModel& m = init();
    launcher_model_set_disc_path(&m, 0, d1.c_str());
    EXPECT_EQ(launcher_model_autofill_sibling_discs(&m), 1);
    EXPECT_STREQ(m.disc_user_path[1], d2.c_str());
    EXPECT_EQ(launcher_model_discs_ready_count(&m), 2);

    LauncherModel& c = init();
    launcher_model_set_disc_path(&c, 0, c1.c_str());
    EXPECT_EQ(launcher_model_autofill_sibling_discs(&c), 1);
    EXPECT_STREQ(c.disc_user_path[1], c2.c_str());

    LauncherModel& twelve = init();
    launcher_model_set_disc_path(&twelve, 0, (dir / "Game Disc 12.bin").string().c_str());
    file("Game Disc 12.bin");
    EXPECT_EQ(launcher_model_autofill_sibling_discs(&twelve), 0) << "disc 12 is not disc 1";

    // Every occurrence is replaced, each word kept as it is written.
    std::filesystem::create_directories(dir / "SET DISC 1");
    std::filesystem::create_directories(dir / "SET DISC 2");
    const std::string s1 = (dir / "SET DISC 1" / "Set (Disc 1).bin").string();
    const std::string s2 = (dir / "SET DISC 2" / "Set (Disc 2).bin").string();
    write_file(s1, "FILE");
    write_file(s2, "FILE");
    write_file((dir / "SET DISC 1" / "Set (Disc 2).bin").string(), "FILE");
    LauncherModel& both = init();
    launcher_model_set_disc_path(&both, 0, s1.c_str());
    EXPECT_EQ(launcher_model_autofill_sibling_discs(&both), 1);
    EXPECT_STREQ(both.disc_user_path[1], s2.c_str()) << "the folder's disc number changes too";
}

// A set in a deep folder is found as in a short one: the sibling's path is
// as long as a slot keeps, not 511 characters.
TEST_F(Content, AutofillFindsTheSiblingDiscsInADeepFolder) {
    std::filesystem::path deep = dir.path();
    for (char c : std::string("abc")) deep /= std::string(200, c);
    std::filesystem::create_directories(deep);
    const std::string d1 = (deep / "Game (Disc 1).cue").string();
    const std::string d2 = (deep / "Game (Disc 2).cue").string();
    write_file(d1, "FILE");
    write_file(d2, "FILE");
    ASSERT_GT(d2.size(), 600u);
    const RecompLauncherCDisc discs[] = {{1, nullptr, "/none/1.cue"}, {2, nullptr, "/none/2.cue"}};
    info.discs = discs;
    info.disc_count = 2;
    LauncherModel& m = init();
    launcher_model_set_disc_path(&m, 0, d1.c_str());
    EXPECT_EQ(launcher_model_autofill_sibling_discs(&m), 1);
    EXPECT_STREQ(m.disc_user_path[1], d2.c_str());
}

// A slot's image is kept by its whole path; one longer than the system
// takes is refused with a word and the slot keeps what it had.
TEST_F(Content, ADiscSlotPathIsKeptWholeOrRefused) {
    const std::string d1 = file("Game (Disc 1).cue");
    const RecompLauncherCDisc discs[] = {{1, nullptr, "/none/1.cue"}, {2, nullptr, "/none/2.cue"}};
    info.discs = discs;
    info.disc_count = 2;
    LauncherModel& m = init();
    launcher_model_set_disc_path(&m, 0, d1.c_str());
    ASSERT_STREQ(m.disc_user_path[0], d1.c_str());
    const std::string too_long = "/" + std::string(RECOMP_LAUNCHER_PATH_BYTES, 'q') + ".cue";
    for (int slot : {0, 1}) {
        m.setup_error[0] = '\0';
        launcher_model_set_disc_path(&m, slot, too_long.c_str());
        EXPECT_STREQ(m.disc_user_path[slot], slot == 0 ? d1.c_str() : "") << "slot " << slot;
        EXPECT_STREQ(m.setup_error, "That path is longer than the system takes; choose a file in a shorter folder.");
    }
    EXPECT_STREQ(m.rom_path, d1.c_str()) << "the selected slot's image stays the content";
}

TEST_F(Content, StartEntryOfASaveStateSelectsItsDisc) {
    const RecompLauncherCDisc discs[] = {{1, nullptr, "/none/1.cue"}, {2, nullptr, "/none/2.cue"}};
    info.discs = discs;
    info.disc_count = 2;
    info.record_replay_offered = 1;
    LauncherModel& m = init();
    LauncherStartEntry rows[2] = {};
    rows[0].kind = LAUNCHER_START_STATE;
    rows[0].slot = 3;
    rows[0].disc = 2;
    rows[1].kind = LAUNCHER_START_REPLAY;
    launcher_model_set_start_entries(&m, rows, 2, nullptr);
    m.settings.record_replay = 1;
    launcher_model_select_start(&m, 0);
    EXPECT_EQ(m.start_selected, 0);
    EXPECT_EQ(m.disc_selected, 1);
    EXPECT_EQ(m.settings.record_replay, 0);
    launcher_model_select_disc(&m, 0);
    EXPECT_EQ(m.start_selected, -1) << "disc 1 drops the disc-2 state";
    launcher_model_select_start(&m, 7);
    EXPECT_EQ(m.start_selected, -1);
}

namespace {
int g_check_calls = 0;
int pick_check(void*, const char* bios, const char*, RecompLauncherCBiosVerify* v) {
    ++g_check_calls;
    if (!bios[0]) return 0;  // the empty choice cannot be checked
    if (std::strstr(bios, "junk")) return 1;  // not usable, no preparation
    v->needs_preparation = std::strstr(bios, "retail") != nullptr;
    v->usable = !v->needs_preparation;
    v->recognised = 1;
    return 1;
}
}  // namespace

TEST_F(Content, BiosPicks) {
    info.bios_applies = 1;
    info.bios_verify_ex = pick_check;
    LauncherModel& m = init();
    EXPECT_STREQ(m.bios_status, "BIOS verification failed.");

    const std::string good = (dir / "good.bin").string();
    launcher_model_request_bios_path(&m, good.c_str());
    EXPECT_STREQ(m.settings.bios_path, good.c_str());
    g_check_calls = 0;
    std::string upper = good;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    launcher_model_request_bios_path(&m, upper.c_str());
    EXPECT_EQ(g_check_calls, 0) << "the same file under another case does nothing";

    launcher_model_request_bios_path(&m, (dir / "junk.bin").string().c_str());
    EXPECT_TRUE(m.bios_refused);
    EXPECT_STREQ(m.bios_status, "That file is not a usable BIOS.");
    EXPECT_STREQ(m.settings.bios_path, good.c_str());

    // Inside the wizard two picks that need preparation keep the first
    // previous BIOS as the one to restore.
    m.setup_open = true;
    launcher_model_request_bios_path(&m, (dir / "retail1.bin").string().c_str());
    launcher_model_request_bios_path(&m, (dir / "retail2.bin").string().c_str());
    EXPECT_STREQ(m.settings.bios_path, (dir / "retail2.bin").string().c_str());
    EXPECT_TRUE(m.bios_rollback_armed);
    EXPECT_STREQ(m.bios_previous, good.c_str());
    EXPECT_TRUE(launcher_model_bios_blocks_play(&m) == false) << "no content chosen";

    // Clearing commits the empty choice although its check gives no answer.
    launcher_model_request_bios_path(&m, nullptr);
    EXPECT_STREQ(m.settings.bios_path, "");
    EXPECT_FALSE(m.bios_rollback_armed);

    // Without the setup switch, accepting switches and restores at once.
    m.setup_open = false;
    launcher_model_request_bios_path(&m, good.c_str());
    launcher_model_request_bios_path(&m, (dir / "retail1.bin").string().c_str());
    ASSERT_TRUE(m.bios_switch_prompt_open);
    launcher_model_bios_confirm_accept(&m);
    EXPECT_FALSE(m.bios_switch_prompt_open);
    EXPECT_STREQ(m.settings.bios_path, good.c_str());
    EXPECT_FALSE(m.bios_rollback_armed);
}

// A BIOS in a deep folder is kept by its whole path; one longer than the
// system takes is refused with a word and the choice before it stays.
TEST_F(Content, ABiosPathIsKeptWholeOrRefused) {
    info.bios_applies = 1;
    info.bios_verify_ex = pick_check;
    LauncherModel& m = init();
    std::filesystem::path deep = dir.path();
    for (char c : std::string("abc")) deep /= std::string(200, c);
    std::filesystem::create_directories(deep);
    const std::string good = (deep / "good.bin").string();
    write_file(good, "BIOS");
    ASSERT_GT(good.size(), 600u);
    launcher_model_request_bios_path(&m, good.c_str());
    EXPECT_STREQ(m.settings.bios_path, good.c_str()) << "kept whole";
    EXPECT_FALSE(m.bios_refused);

    const std::string too_long = "/" + std::string(RECOMP_LAUNCHER_PATH_BYTES, 'q') + ".bin";
    launcher_model_request_bios_path(&m, too_long.c_str());
    EXPECT_STREQ(m.settings.bios_path, good.c_str()) << "too long: refused, never cut";
    EXPECT_TRUE(m.bios_refused);
    EXPECT_STREQ(m.bios_status, "That path is longer than the system takes; choose a file in a shorter folder.");
    launcher_model_set_bios_path(&m, too_long.c_str());
    EXPECT_STREQ(m.settings.bios_path, good.c_str()) << "the direct set refuses it too";
    launcher_model_set_bios_path(&m, nullptr);
    EXPECT_STREQ(m.settings.bios_path, "");
}

TEST_F(Content, BiosStatusOfTheEmptyChoice) {
    info.bios_applies = 1;
    info.bios_verify = [](const char*, RecompLauncherCBiosVerify* v) {
        v->usable = 1;
        return 1;
    };
    EXPECT_STREQ(init().bios_status, "Using Zovirarodu.");
    info.required_system_file = "scph5501.bin";
    EXPECT_STREQ(init().bios_status, "") << "a host that names its file gets no Zovirarodu text";
    info.bios_verify = nullptr;
    info.required_system_file = nullptr;
    LauncherModel& m = init();
    EXPECT_STREQ(m.bios_status, "Using Zovirarodu.");
    std::strcpy(m.settings.bios_path, "/no/such/bios.bin");
    launcher_model_refresh_bios_status(&m);
    EXPECT_STREQ(m.bios_status, "BIOS file not found.");
    EXPECT_FALSE(m.bios_usable);
}

// Without a BIOS to choose, the host's word on the build's own BIOS decides:
// a refusal of its profile keeps the BIOS unusable with the host's reason,
// and a host with no verdict leaves it usable.
TEST_F(Content, WithoutABiosChoiceTheOwnBiosVerdictDecides) {
    info.bios_applies = 0;
    info.bios_verify = [](const char* path, RecompLauncherCBiosVerify* v) {
        if (path[0]) return 0;
        v->profile_state = 2;
        std::strcpy(v->status, "BIOS Image Not Found");
        return 1;
    };
    LauncherModel& m = init();
    EXPECT_FALSE(m.bios_usable);
    EXPECT_EQ(m.bios_profile_state, 2);
    EXPECT_STREQ(m.bios_status, "BIOS Image Not Found");
    EXPECT_TRUE(launcher_model_own_bios_refused(&m));
    info.bios_verify = [](const char*, RecompLauncherCBiosVerify* v) {
        v->usable = 0;
        return 1;
    };
    LauncherModel& n = init();
    EXPECT_TRUE(n.bios_usable);
    EXPECT_STREQ(n.bios_status, "");
    EXPECT_FALSE(launcher_model_own_bios_refused(&n));
}

// A disc the check refuses (another game) opens the setup at the start as a
// missing one does: the simple home's disc prompt there says why the file
// cannot be used. A verified one leaves it closed.
TEST_F(Content, ARefusedDiscOpensTheSetupAtTheStart) {
    info.setup_enabled = 1;
    info.disc_verify = host_disc_check;
    const std::string disc = file("Ruckus.cue");
    for (const auto& [verdict, open] : {std::pair{1, false}, std::pair{3, true}}) {
        g_verdict = verdict;
        LauncherModel& m = init(disc.c_str());
        ASSERT_TRUE(m.rom_chosen);
        EXPECT_EQ(m.disc_verdict, verdict);
        EXPECT_EQ(m.setup_open, open) << "verdict " << verdict;
    }
}

TEST_F(Content, WizardGatesAndErrorReveal) {
    info.setup_enabled = 1;
    info.disc_verify = host_disc_check;
    LauncherModel& m = init();
    EXPECT_TRUE(m.setup_open) << "no content chosen";
    EXPECT_FALSE(launcher_model_can_finish_setup(&m));
    launcher_model_set_rom(&m, file("Ruckus.cue").c_str());
    EXPECT_TRUE(launcher_model_can_finish_setup(&m));
    launcher_model_finish_setup(&m);
    EXPECT_FALSE(m.setup_open);
    g_verdict = 3;
    run_verify(&m);
    EXPECT_FALSE(launcher_model_can_finish_setup(&m));
    EXPECT_FALSE(launcher_model_can_open_mods(&m));

    std::strcpy(m.setup_error, "Rebuild failed.");
    EXPECT_TRUE(launcher_model_setup_error_reveal(&m));
    EXPECT_TRUE(launcher_model_setup_error_reveal(&m));
    EXPECT_FALSE(launcher_model_setup_error_reveal(&m));
    std::strcpy(m.setup_error, "Disc prepare failed.");
    EXPECT_TRUE(launcher_model_setup_error_reveal(&m));
    m.setup_error[0] = '\0';
    EXPECT_FALSE(launcher_model_setup_error_reveal(&m));
}

TEST_F(Content, LaunchAnnouncement) {
    LauncherModel& m = init();
    EXPECT_FALSE(launcher_model_launch_announced(&m));
    launcher_model_launch_request(&m);
    EXPECT_TRUE(launcher_model_launch_announced(&m));
    EXPECT_FALSE(launcher_model_launch_due(&m)) << "one frame of the launching look first";
    launcher_model_launch_request(&m);  // a second press changes nothing
    EXPECT_TRUE(launcher_model_launch_due(&m));
    EXPECT_FALSE(launcher_model_launch_due(&m));
    launcher_model_launch_finish(&m, false);
    EXPECT_FALSE(launcher_model_launch_announced(&m)) << "a failed launch lets PLAY be pressed again";
}

namespace {
int import_calls = 0;
int fake_import(void*, const char*, const char*, const char*, const char*, const char*, RecompLauncherCProgress,
                void*, char*, size_t) {
    ++import_calls;
    return 1;
}
}  // namespace

TEST_F(Content, ModResourceImportChecksItsTexts) {
    RecompLauncherCModProvider provider{};
    provider.import_resource = fake_import;
    info.mod_provider = &provider;
    LauncherModel& m = init();
    launcher_model_import_mod_resource(&m, "pkg", "feat", "res", "/tmp/x");
    EXPECT_STREQ(m.mod_import_line, "Select your game image before importing content.");
    launcher_model_set_rom(&m, file("Ruckus.cue").c_str());
    const std::string long_id(96, 'r');
    launcher_model_import_mod_resource(&m, "pkg", "feat", long_id.c_str(), "/tmp/x");
    EXPECT_STREQ(m.mod_import_line, "The selected resource path is too long or invalid.");
    EXPECT_FALSE(m.job_running);
}

namespace {
int g_accept = 1;
std::string g_accepted;
int accept_content(const char* path) {
    g_accepted = path ? path : "(null)";
    return g_accept;
}
}  // namespace

TEST_F(Content, CartridgeContentIsReadAndIdentified) {
    info.platform_name = "SUPER NINTENDO";
    info.content_changed = accept_content;
    LauncherModel& m = init();
    const std::string empty = (dir / "empty.sfc").string();
    write_file(empty, "");
    struct Case {
        std::string path;
        int verdict;
        const char* text;
    } cases[] = {
        {(dir / "missing.sfc").string(), 6, "This file could not be opened. It may have been moved or deleted."},
        {empty, 6, "This file is empty."},
        {file("game.sfc"), 2, ""},
    };
    for (const Case& c : cases) {
        launcher_model_set_rom(&m, c.path.c_str());
        EXPECT_EQ(m.rom_verdict, c.verdict) << c.path;
        EXPECT_STREQ(m.rom_verdict_text, c.text) << c.path;
        EXPECT_EQ(g_accepted, "(null)") << "only verified content is announced";
    }
    EXPECT_STREQ(m.rom_size_text, "0.00 MB (0 Mbit)");

    // Verified content the host then fails to read again.
    uint8_t digest[1][32];
    tamui_sha256_compute("FILE", 4, digest[0]);
    info.rom_sha256 = digest;
    info.rom_sha256_count = 1;
    LauncherModel& v = init();
    const std::string good = file("good.sfc");
    g_accept = 0;
    launcher_model_set_rom(&v, good.c_str());
    EXPECT_EQ(v.rom_verdict, 6);
    EXPECT_STREQ(v.rom_verdict_text, "The selected file could not be read again.");
    EXPECT_EQ(g_accepted, "(null)") << "told again with null";
    g_accept = 1;
    launcher_model_set_rom(&v, good.c_str());
    EXPECT_EQ(v.rom_verdict, 1);
    EXPECT_EQ(g_accepted, good);
}

namespace {
int g_loads = 0;
int g_frees = 0;
// Hands back bytes other than the file's, so the verdict shows which was read.
int load_other_bytes(void*, const char*, void** data, size_t* size, char*, size_t) {
    ++g_loads;
    *data = new char[5]{'O', 'T', 'H', 'E', 'R'};
    *size = 5;
    return 1;
}
void free_loaded(void*, void* data) {
    ++g_frees;
    delete[] static_cast<char*>(data);
}
}  // namespace

// The host's content loader is taken only with its release: a loader without
// one would leave every buffer it gives behind, so the file is read instead.
TEST_F(Content, TheContentLoaderIsTakenOnlyWithItsRelease) {
    info.platform_name = "SUPER NINTENDO";
    uint8_t digest[1][32];
    tamui_sha256_compute("FILE", 4, digest[0]);
    info.rom_sha256 = digest;
    info.rom_sha256_count = 1;
    const std::string game = file("game.sfc");
    struct Case {
        bool with_release;
        int loads, frees, verdict;
    } cases[] = {{true, 1, 1, 4}, {false, 0, 0, 1}};
    for (const Case& c : cases) {
        g_loads = g_frees = 0;
        info.load_rom = load_other_bytes;
        info.free_rom = c.with_release ? free_loaded : nullptr;
        LauncherModel& m = init();
        launcher_model_set_rom(&m, game.c_str());
        EXPECT_EQ(g_loads, c.loads) << c.with_release;
        EXPECT_EQ(g_frees, c.frees) << c.with_release;
        EXPECT_EQ(m.rom_verdict, c.verdict) << c.with_release;
    }
}
