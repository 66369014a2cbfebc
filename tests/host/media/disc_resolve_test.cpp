// The disc for a run: real images made at test time are checked against the
// serial the build needs and the disc roster of a multi-disc set, and every
// image that cannot be read as a disc is refused with the path and why,
// without ever blocking. Through the real program (its refusal record) and
// through the disc check itself.
#include "config/game_toml_fixture.h"
#include "host/media/disc_resolve.h"
#include "host/media/disc_roster.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "launcher/model/model.h"
#include "launcher/ui/pickers.h"
#include "runtime/disc/disc_identity.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <ostream>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// A disc whose boot file is named after serial ("SLUS_000.01" gives the
// serial SLUS-00001), as stem.cue and stem.bin in dir.
fs::path make_serial_disc(const fs::path& dir, const std::string& stem, const std::string& boot_name) {
    const fs::path work = dir / ("work_" + stem);
    fs::create_directories(work);
    const std::string cnf = Tamarind::test::system_cnf(boot_name);
    const fs::path cue = Tamarind::test::make_boot_disc(
        work, {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())}, {boot_name, std::vector<uint8_t>(4096, 1)}});
    fs::copy_file(work / "boot.bin", dir / (stem + ".bin"));
    std::string sheet = read_file(cue);
    sheet.replace(sheet.find("boot.bin"), 8, stem + ".bin");
    write_file(dir / (stem + ".cue"), sheet);
    fs::remove_all(work);
    return dir / (stem + ".cue");
}

// The folder of one refusal case: discs A (SLUS-00001) and B (SLUS-00002),
// disc A's data under B's roster name ("Bswap"), a cue naming a missing
// second track, a damaged CHD, a pipe, a folder.
struct Discs {
    TempDir dir;
    Discs() {
        make_serial_disc(dir.path(), "A", "SLUS_000.01");
        make_serial_disc(dir.path(), "B", "SLUS_000.02");
        make_serial_disc(dir.path(), "C", "SLUS_000.03");
        fs::create_directory(dir / "swap");
        make_serial_disc(dir / "swap", "B", "SLUS_000.01");
        write_file(dir / "two.cue", read_file(dir / "A.cue") +
                                        "\nFILE \"track2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
        fs::copy_file(dir / "A.bin", dir / "two.bin");
        std::string two = read_file(dir / "two.cue");
        two.replace(two.find("A.bin"), 5, "two.bin");
        write_file(dir / "two.cue", two);
        std::string gone = read_file(dir / "A.cue");
        gone.replace(gone.find("A.bin"), 5, "gone.bin");
        write_file(dir / "gone.cue", gone);
        write_file(dir / "broken.chd", std::string(4096, 'x'));
        mkfifo((dir / "pipe.cue").c_str(), 0600);
        fs::create_directory(dir / "folder.bin");
    }
};

struct DiscCase {
    const char* name;
    std::string game;                   // [game] keys after the fixture's
    std::string disc;                   // --disc, in the case's folder
    std::string kind, title, message;   // the refusal record
};

void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.name; }

const char* const kRoster = "discs = [\"A.cue\", \"B.cue\"]\ndisc_serials = [\"SLUS-00001\", \"SLUS-00002\"]\n";

const DiscCase kCases[] = {
    {"WrongDisc", "id = \"SLUS-00001\"\n", "B.cue", "wrong_disc", "Disc verification failed",
     "This disc is SLUS-00002. This build needs SLUS-00001."},
    {"DiscOfAnotherRosterEntry", kRoster, "swap/B.cue", "wrong_disc", "Disc verification failed",
     "This disc is SLUS-00001. This build needs SLUS-00002."},
    {"DiscOfNoRosterEntry", kRoster, "C.cue", "wrong_disc", "Disc verification failed",
     "This disc is SLUS-00003. This build needs SLUS-00001, SLUS-00002."},
    {"MissingTrack", "", "gone.cue", "no_disc", "Disc Image Incomplete",
     "The cue sheet names the track file \"gone.bin\", which could not be opened: No such file or directory\n\n"
     "Selected path:\ngone.cue"},
    {"UnreadableImage", "", "broken.chd", "no_disc", "Disc Image Unreadable",
     "Could not open or decode the CHD disc image: not a CHD file (bad signature).\n\nSelected path:\nbroken.chd"},
    {"NamedPipe", "", "pipe.cue", "no_disc", "Disc Image Is Not a File",
     "The disc image is a named pipe, not a file\n\nSelected path:\npipe.cue"},
    {"Folder", "", "folder.bin", "no_disc", "Disc Image Is Not a File",
     "The disc image is a folder, not a file\n\nSelected path:\nfolder.bin"},
    {"Device", "", "/dev/zero", "no_disc", "Disc Image Is Not a File",
     "The disc image is a device, not a file\n\nSelected path:\nzero"},
};

class DiscRefusal : public testing::TestWithParam<DiscCase> {};

TEST_P(DiscRefusal, TheProgramRefusesWithTheExactRecord) {
    const DiscCase& c = GetParam();
    Discs discs;
    write_file(discs.dir / "game.toml", Tamarind::test::minimal_game(c.game));
    const std::string disc = c.disc[0] == '/' ? c.disc : (discs.dir / c.disc).string();
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(discs.dir.path(), {"--headless", "--disc", disc});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Tamarind::test::refusal_json_of(r.report), Tamarind::test::refusal_record(c.kind, c.title, c.message))
        << r.err;
    EXPECT_NE(r.err.find("tamarind: start refused (" + c.kind + ")\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Discs, DiscRefusal, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DiscCase>& info) { return std::string(info.param.name); });

// Mods committed for a disc they leave as it is: the session mounts the
// stock disc and never claims to mount a private mod copy of it.
TEST(SessionDisc, TheStockDiscIsMountedWithoutAPrivateCopyLine) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const std::string disc = Tamarind::test::native_boot_disc("hello").cue.string();
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", disc, "--exit-at-frame", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("mounting private mod cache"), std::string::npos) << r.out;
    EXPECT_NE((r.out + r.err).find("hello from the guest"), std::string::npos) << r.out;
}

class DiscCheck : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        g_headless = 0;
    }
    void reset() {
        disc_resolve_reset();
        start_refusal_reset_for_test();
        TamarindV4::required_disc_sha256().clear();
        TamarindV4::required_disc_fps().clear();
        g_headless = 1;
    }
    Discs discs_;
};

// An image without a disc's file system holds nothing to boot: refused with
// the reason and the file's name, as a wrong disc is.
TEST_F(DiscCheck, AnImageWithoutADiscFileSystemIsRefusedWithTheReason) {
    write_file(discs_.dir / "plain.iso", std::string(64 * 2048, '\0'));
    EXPECT_FALSE(validate_disc_for_launch(discs_.dir / "plain.iso", ""));
    EXPECT_EQ(player_message_title(), "Disc verification failed");
    EXPECT_EQ(player_message_text(), std::string(launcher_model_not_a_disc_text()) + "\n\nSelected:\nplain.iso");
    EXPECT_EQ(s_wrong_disc_sentence, player_message_text());
}

// A sheet whose audio track is missing is mounted as its data track alone.
std::vector<std::string> s_dialogs;

// The wrong-disc sentence is the player's to read in every windowed start,
// with the launcher or without it (started from a desktop, the terminal is
// not seen); a headless or hidden start never waits on a dialog, and the
// standalone layout keeps the sentence as it is (it names the disc needed).
TEST_F(DiscCheck, AWrongDiscDialogOpensInEveryWindowedStart) {
    s_program_start = true;
    s_dialogs.clear();
    start_dialogs_present_with_for_test([](const char* t, const char* m) { s_dialogs.push_back(std::string(t) + "|" + m); });
    const std::string sentence = "This disc is SLUS-00002. This build needs SLUS-00001.";
    const struct {
        const char* name;
        int headless, hidden;
        bool shown;
    } fronts[] = {{"windowed", 0, 0, true}, {"headless", 1, 0, false}, {"hidden window", 0, 1, false}};
    for (const auto& front : fronts) {
        for (const bool standalone : {false, true}) {
            for (const bool interactive : {false, true}) {
                SCOPED_TRACE(testing::Message() << front.name << ", standalone " << standalone << ", interactive "
                                                << interactive);
                g_headless = front.headless;
                g_hidden_window = front.hidden;
                g_standalone = standalone;
                s_start_interactive = interactive;
                s_dialogs.clear();
                const unsigned seq = s_player_message_seq;
                testing::internal::CaptureStderr();
                EXPECT_FALSE(validate_disc_for_launch(discs_.dir / "B.cue", "SLUS-00001"));
                const std::string err = testing::internal::GetCapturedStderr();
                EXPECT_EQ(s_wrong_disc_sentence, sentence);
                EXPECT_EQ(s_player_message_seq, seq + 1);
                EXPECT_EQ(player_message_title(), "Disc verification failed");
                EXPECT_EQ(player_message_text(), sentence);
                EXPECT_EQ(err, "Disc verification failed: " + sentence + "\n");
                EXPECT_EQ(s_dialogs, front.shown ? std::vector<std::string>{"Disc verification failed|" + sentence}
                                                 : std::vector<std::string>{});
            }
        }
    }
    start_dialogs_present_with_for_test(nullptr);
    s_program_start = false;
    g_headless = 0;
    g_hidden_window = 0;
    g_standalone = 0;
    s_start_interactive = false;
}

TEST_F(DiscCheck, ASheetMissingOnlyItsAudioTrackFallsBackToItsDataTrack) {
    EXPECT_EQ(normalize_disc_path_for_launch(discs_.dir / "two.cue"), discs_.dir / "two.bin");
    EXPECT_TRUE(validate_disc_for_launch(normalize_disc_path_for_launch(discs_.dir / "two.cue"), ""));
}

TEST_F(DiscCheck, NoImageIsEverOpenedInAWayThatBlocks) {
    for (const fs::path& p : {discs_.dir / "pipe.cue", fs::path("/dev/zero")}) {
        auto done = std::async(std::launch::async, [&] { return validate_disc_image(p, ""); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << p << " blocked";
        EXPECT_FALSE(done.get().opened);
    }
    // A pipe named like a cue sheet beside a .bin is not taken for its sheet.
    ASSERT_EQ(mkfifo((discs_.dir / "A2.cue").c_str(), 0600), 0);
    fs::copy_file(discs_.dir / "A.bin", discs_.dir / "A2.bin");
    auto done = std::async(std::launch::async, [&] { return validate_disc_image(discs_.dir / "A2.bin", ""); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "A2.bin blocked";
    EXPECT_TRUE(done.get().recognised);
}

TEST_F(DiscCheck, RosterSerialsDecideDiscsOutsideTheRoster) {
    g_disc_metadata_roster = {discs_.dir / "A.cue", discs_.dir / "B.cue"};
    g_disc_serials = {"SLUS_000.01", "SLUS-00002"};
    EXPECT_TRUE(validate_disc_image(discs_.dir / "A.cue", "").serial_ok);
    // Disc A's data named like roster entry B is judged as entry B.
    EXPECT_FALSE(validate_disc_image(discs_.dir / "swap/B.cue", "").serial_ok);
    // Outside the roster, a disc whose serial is a roster serial is accepted.
    fs::copy_file(discs_.dir / "A.bin", discs_.dir / "elsewhere.bin");
    EXPECT_TRUE(validate_disc_image(discs_.dir / "elsewhere.bin", "").serial_ok);
    EXPECT_FALSE(validate_disc_image(discs_.dir / "C.cue", "").serial_ok);
    g_disc_serials = {"SLUS-00001", ""};  // incomplete: no judgement
    EXPECT_TRUE(validate_disc_image(discs_.dir / "C.cue", "").serial_ok);
}

// The run's disc comes from the first usable source: a command-line disc
// that fails its check ends the search (the remembered disc is not tried,
// no picker opens); with no other source the picker asks, a picked .bin is
// remembered as the cue sheet beside it; a remembered disc of another
// program of the set is passed over for the picker.
TEST_F(DiscCheck, TheRunsDiscComesFromTheFirstUsableSource) {
    TempDir program, bin;
    const std::string argv0 = (program / "Ruckus_Zovirarodu").string();
    runtime_paths_set_module_path_for_test(argv0.c_str(), true);
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    start_dialogs_present_with_for_test([](const char*, const char*) {});
    g_headless = 0;
    const fs::path asked = bin / "asked.txt";
    const auto picker_answers = [&](const fs::path& picked) {
        write_file(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + asked.string() + "'\n" +
                                       (picked.empty() ? std::string("exit 1\n") : "printf '%s' '" + picked.string() + "'\n"));
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        fs::remove(asked);
    };
    const fs::path a_cue = discs_.dir / "A.cue";
    const std::string remembered_a = a_cue.string() + "\n";

    // A command-line disc that fails: nothing else is tried.
    write_file(program / "disc.cfg", remembered_a);
    picker_answers(a_cue);
    testing::internal::CaptureStderr();
    EXPECT_EQ(resolve_disc_for_runtime({}, (discs_.dir / "B.cue").string(), "SLUS-00001", argv0.c_str()), fs::path());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_wrong_disc_sentence, "This disc is SLUS-00002. This build needs SLUS-00001.");
    EXPECT_FALSE(fs::exists(asked)) << "no picker for a command-line disc";

    // Nothing remembered: the picked .bin is taken, and remembered, as its cue sheet.
    fs::remove(program / "disc.cfg");
    picker_answers(discs_.dir / "A.bin");
    EXPECT_EQ(resolve_disc_for_runtime({}, "", "", argv0.c_str()), a_cue);
    EXPECT_TRUE(fs::exists(asked));
    EXPECT_NE(read_file(asked).find("--title=Select Ruckus disc image (.cue / .bin / .img / .iso / .car / .chd)\n"),
              std::string::npos)
        << read_file(asked);
    EXPECT_EQ(read_file(program / "disc.cfg"), remembered_a);

    // A remembered disc of another program of the set is passed over.
    g_disc_metadata_roster = {a_cue, discs_.dir / "B.cue"};
    g_program_discs = {1};
    write_file(program / "disc.cfg", (discs_.dir / "B.cue").string() + "\n");
    picker_answers(a_cue);
    EXPECT_EQ(resolve_disc_for_runtime({}, "", "", argv0.c_str()), a_cue);
    EXPECT_TRUE(fs::exists(asked)) << "the picker asks in its place";
    EXPECT_EQ(read_file(program / "disc.cfg"), remembered_a);

    // A cancelled picker gives no disc.
    fs::remove(program / "disc.cfg");
    picker_answers({});
    EXPECT_EQ(resolve_disc_for_runtime({}, "", "", argv0.c_str()), fs::path());
    EXPECT_FALSE(fs::exists(program / "disc.cfg"));

    start_dialogs_present_with_for_test(nullptr);
    launcher_pickers_set_program_folder(nullptr);
    runtime_paths_set_module_path_for_test(nullptr, false);
}

// With every roster serial known, a disc outside the roster that names no
// serial is none of them: the sentence lists the roster's serials.
TEST_F(DiscCheck, ADiscWithoutASerialOutsideAKnownRosterIsNamedAsSuch) {
    const fs::path noserial = make_serial_disc(discs_.dir.path(), "N", "HELLO.EXE");
    g_disc_metadata_roster = {discs_.dir / "A.cue", discs_.dir / "B.cue"};
    g_disc_serials = {"SLUS_000.01", "SLUS-00002"};
    const DiscValidation v = validate_disc_image(noserial, "");
    EXPECT_TRUE(v.opened && v.recognised);
    EXPECT_FALSE(v.serial_ok);
    EXPECT_EQ(v.message, "No serial was found on this disc. This build needs SLUS-00001, SLUS-00002.");
    g_disc_serials = {"SLUS-00001", ""};  // a serial not known: no judgement
    EXPECT_TRUE(validate_disc_image(noserial, "").serial_ok);
}

TEST_F(DiscCheck, AnotherProgramsDiscIsNotThisPrograms) {
    g_disc_metadata_roster = {discs_.dir / "A.cue", discs_.dir / "B.cue"};
    g_disc_serials = {"SLUS-00001", "SLUS-00002"};
    g_program_discs = {1};
    EXPECT_FALSE(disc_belongs_to_other_program(discs_.dir / "A.cue"));
    EXPECT_TRUE(disc_belongs_to_other_program(discs_.dir / "B.bin"));
    EXPECT_TRUE(disc_belongs_to_other_program(discs_.dir / "swap/../B.cue"));
    // Outside the roster, its serial tells.
    fs::copy_file(discs_.dir / "B.bin", discs_.dir / "elsewhere.bin");
    EXPECT_TRUE(disc_belongs_to_other_program(discs_.dir / "elsewhere.bin"));
    EXPECT_FALSE(disc_belongs_to_other_program(discs_.dir / "C.cue"));
    // The serial on its data track tells even when a later track's file is
    // missing: the image is another program's all the same.
    std::string sheet = read_file(discs_.dir / "two.cue");
    sheet.replace(sheet.find("two.bin"), 7, "B.bin");
    write_file(discs_.dir / "Btwo.cue", sheet);
    EXPECT_TRUE(disc_belongs_to_other_program(discs_.dir / "Btwo.cue"));
}

TEST_F(DiscCheck, TheRequiredDumpIsCheckedByLayoutThenContent) {
    std::string digest;
    ASSERT_TRUE(TamarindV4::disc_dump_sha256(discs_.dir / "A.cue", digest));
    ASSERT_EQ(digest.size(), 64u);
    TamarindV4::required_disc_sha256() = {digest};
    std::string reason;
    EXPECT_TRUE(TamarindV4::required_original_disc_matches(discs_.dir / "A.bin", &reason)) << reason;
    // The same cue sheet over changed data is another dump: the sectors
    // count, not the sheet's text.
    const fs::path changed = discs_.dir / "changed";
    fs::create_directories(changed);
    fs::copy_file(discs_.dir / "A.cue", changed / "A.cue");
    fs::copy_file(discs_.dir / "A.bin", changed / "A.bin");
    {
        std::fstream bin(changed / "A.bin", std::ios::in | std::ios::out | std::ios::binary);
        bin.seekp(20 * 2352 + 100);
        bin.put('\x5A');
    }
    EXPECT_FALSE(TamarindV4::required_original_disc_matches(changed / "A.bin", &reason));
    EXPECT_EQ(reason.rfind("Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc "
                           "SHA-256: ",
                           0),
              0u)
        << reason;
    EXPECT_FALSE(TamarindV4::required_original_disc_matches(discs_.dir / "B.cue", &reason));
    EXPECT_EQ(reason.rfind("Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc "
                           "SHA-256: ",
                           0),
              0u);
    EXPECT_FALSE(validate_disc_for_launch(discs_.dir / "B.cue", ""));
    TamarindV4::required_disc_fps() = {std::string(64, '0')};
    EXPECT_FALSE(TamarindV4::required_original_disc_matches(discs_.dir / "A.cue", &reason));
    EXPECT_EQ(reason, "Unsupported disc layout. Use the original disc and track layout; apply changes through Mods.");
    EXPECT_FALSE(TamarindV4::required_original_disc_matches(discs_.dir / "broken.chd", &reason));
    EXPECT_EQ(reason, "Cannot verify the required original disc layout. Select the original supported disc image.");
}

// With both lists set the layout is checked first and the content after
// it: the same track layout over changed data passes the first and fails
// the second, the reason ending in the changed dump's own digest.
TEST_F(DiscCheck, WithBothListsTheRightLayoutOverChangedDataFailsByItsDigest) {
    std::string digest;
    ASSERT_TRUE(TamarindV4::disc_dump_sha256(discs_.dir / "A.cue", digest));
    const std::string fp = TamarindV4::identify_disc(discs_.dir / "A.cue").toc_fingerprint;
    ASSERT_EQ(fp.size(), 64u);
    TamarindV4::required_disc_sha256() = {digest};
    TamarindV4::required_disc_fps() = {fp};
    std::string reason;
    EXPECT_TRUE(TamarindV4::required_original_disc_matches(discs_.dir / "A.cue", &reason)) << reason;
    const fs::path changed = discs_.dir / "changed_both";
    fs::create_directories(changed);
    fs::copy_file(discs_.dir / "A.cue", changed / "A.cue");
    fs::copy_file(discs_.dir / "A.bin", changed / "A.bin");
    {
        std::fstream bin(changed / "A.bin", std::ios::in | std::ios::out | std::ios::binary);
        bin.seekp(21 * 2352 + 64);
        bin.put('\x33');
    }
    std::string changed_digest;
    ASSERT_TRUE(TamarindV4::disc_dump_sha256(changed / "A.cue", changed_digest));
    ASSERT_NE(changed_digest, digest);
    EXPECT_EQ(TamarindV4::identify_disc(changed / "A.cue").toc_fingerprint, fp) << "the layout is the same";
    EXPECT_FALSE(TamarindV4::required_original_disc_matches(changed / "A.cue", &reason));
    EXPECT_EQ(reason, "Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc "
                      "SHA-256: " +
                          changed_digest);
    // No reason asked: the answer alone.
    EXPECT_FALSE(TamarindV4::required_original_disc_matches(changed / "A.cue", nullptr));
}

// On this system a backslash is a file-name byte, not a separator: a name
// holding one is another file than the one under a folder of that name, and
// each keeps its own roster entry.
TEST(DiscRoster, ABackslashIsPartOfTheNameNotASeparator) {
    EXPECT_NE(TamarindV4::disc_roster_key("/g/a\\b.cue"), TamarindV4::disc_roster_key("/g/a/b.cue"));
    const TamarindV4::DiscRoster roster = {"/g/a\\b.cue", "/g/a/b.cue"};
    EXPECT_EQ(TamarindV4::disc_roster_index(roster, "/g/a/b.bin"), 1);
    EXPECT_EQ(TamarindV4::disc_roster_index(roster, "/g/a\\b.bin"), 0);
}

TEST(DiscRoster, KeysIndexesSerialsAndSubsets) {
    const TamarindV4::DiscRoster roster = {"/g/A/Disc 1.cue", "/g/B/Disc 1.cue"};
    EXPECT_EQ(TamarindV4::disc_roster_index(roster, "/g/c/disc 1.bin"), -1) << "two equal stems";
    EXPECT_EQ(TamarindV4::disc_roster_index(roster, "/g/A/Disc 1.bin"), 0);
    EXPECT_EQ(TamarindV4::disc_roster_index(roster, "/g/A/./x/../Disc 1.iso"), 0);
    EXPECT_EQ(TamarindV4::disc_roster_index(roster, ""), -1);
    EXPECT_EQ(TamarindV4::disc_roster_key("/g/a/disc1.cue"), TamarindV4::disc_roster_key("/G/A/DISC1.bin"));
    EXPECT_EQ(TamarindV4::disc_roster_index({"/x/One.cue", "/y/Two.cue"}, "/z/two.bin"), 1) << "one equal stem";

    struct {
        const char* in;
        const char* out;
    } const serials[] = {{"slus-99999", "SLUS-99999"},     {"SLUSX99999", "SLUS-99999"},
                         {"SLUS_999.99", "SLUS-99999"},    {"HELLO", "HELLO"},
                         {"cdrom:\\SLUS_999.99;1", "CDROM:\\SLUS_999.99;1"}, {"abcd12345xyz", "ABCD-12345"}};
    for (const auto& s : serials) EXPECT_EQ(TamarindV4::disc_roster_serial_key(s.in), s.out) << s.in;
    EXPECT_EQ(TamarindV4::disc_roster_serial_list({"SLUS_999.99", "", "custom id"}), "SLUS-99999, custom id");

    EXPECT_EQ(TamarindV4::disc_roster_program_subset(roster, {}), roster);
    EXPECT_EQ(TamarindV4::disc_roster_program_subset(roster, {3, 1, 3}), TamarindV4::DiscRoster{roster[0]});
    const TamarindV4::DiscRoster two = {"/d/1.cue", "/d/2.cue"};
    EXPECT_EQ(TamarindV4::disc_roster_expected_serial(two, {}, {}, "/d/2.cue", "FALLBACK"), "FALLBACK");
    EXPECT_EQ(TamarindV4::disc_roster_expected_serial(two, {"S1", "S2"}, {1}, "/d/2.cue", "FALLBACK"), "FALLBACK");
    EXPECT_EQ(TamarindV4::disc_roster_expected_serial(two, {"S1", "S2"}, {2}, "/d/2.cue", "FALLBACK"), "S2");
    EXPECT_EQ(TamarindV4::disc_roster_expected_serial(two, {"S1"}, {}, "/d/2.cue", "FALLBACK"), "");
    EXPECT_EQ(TamarindV4::disc_roster_expected_serial(two, {"S1", "S2"}, {}, "/d/3.cue", "FALLBACK"), "");
    EXPECT_EQ(region_label_from_serial("LSP-12345"), "(USA)");
    EXPECT_EQ(region_label_from_serial("sles-00001"), "(Europe)");
    EXPECT_EQ(region_label_from_serial("SL"), "");
}

}  // namespace

// The disc tray on the drive's roster of real images.
#include "host/media/disc_tray.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/machine_fixture.h"

namespace {

class DiscTray : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        psx_disc_tray_reset();
    }
    void TearDown() override {
        psx_disc_tray_reset();
        MachineCoreTest::TearDown();
    }
    void mount_roster() {
        a_ = (discs_.dir / "A.cue").string();
        b_ = (discs_.dir / "B.cue").string();
        const char* paths[] = {a_.c_str(), b_.c_str()};
        cdrom_init(a_.c_str());
        cdrom_disc_roster_set(paths, 2, 1);
    }
    static void hook(void* self, int disc, const char* path) {
        static_cast<DiscTray*>(self)->changes_.push_back(std::to_string(disc) + ":" + (path ? path : ""));
    }
    Discs discs_;
    std::string a_, b_;
    std::vector<std::string> changes_;
};

TEST_F(DiscTray, ASingleDiscGameOnlyReinserts) {
    cdrom_init((discs_.dir / "A.cue").string().c_str());
    EXPECT_EQ(psx_disc_tray_disc_count(), 0);
    EXPECT_EQ(psx_disc_tray_cycle(2, PSX_DISC_TRAY_ORIGIN_MENU), PSX_DISC_TRAY_NO_ROSTER);
    EXPECT_EQ(psx_disc_tray_cycle(0, PSX_DISC_TRAY_ORIGIN_HOTKEY_REINSERT), PSX_DISC_TRAY_OK);
    const PsxDiscTrayLogEntry* ring = nullptr;
    ASSERT_EQ(psx_disc_tray_log(&ring), 2u);
    EXPECT_EQ(ring[0].result, PSX_DISC_TRAY_NO_ROSTER);
    EXPECT_EQ(ring[0].requested, 2);
    EXPECT_EQ(ring[1].origin, PSX_DISC_TRAY_ORIGIN_HOTKEY_REINSERT);
    EXPECT_STREQ(psx_disc_tray_result_name(ring[0].result), "no_roster");
    EXPECT_STREQ(psx_disc_tray_origin_name(6), "auto");
    EXPECT_STREQ(psx_disc_tray_result_name(9), "unknown");
}

TEST_F(DiscTray, ChangesGoThroughTheRosterAndTellTheHost) {
    mount_roster();
    psx_disc_tray_set_host_hook(hook, this);
    EXPECT_EQ(psx_disc_tray_disc_count(), 2);
    EXPECT_EQ(psx_disc_tray_cycle(3, PSX_DISC_TRAY_ORIGIN_MENU), PSX_DISC_TRAY_OUT_OF_RANGE);
    EXPECT_EQ(psx_disc_tray_cycle(1, PSX_DISC_TRAY_ORIGIN_MENU), PSX_DISC_TRAY_OK);
    EXPECT_TRUE(changes_.empty()) << "the mounted disc again is no change";
    EXPECT_EQ(psx_disc_tray_cycle(2, PSX_DISC_TRAY_ORIGIN_MENU), PSX_DISC_TRAY_OK);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0], "2:" + b_);
    EXPECT_EQ(psx_disc_tray_mounted_disc(), 2);
    EXPECT_STREQ(psx_disc_tray_disc_path(1), a_.c_str());
    EXPECT_EQ(psx_disc_tray_disc_path(3), nullptr);
}

TEST_F(DiscTray, AnAutomaticRequestIsTriedOnceUntilItChanges) {
    mount_roster();
    fs::remove(discs_.dir / "B.bin");  // disc 2 cannot open
    EXPECT_EQ(psx_disc_tray_auto_poll(2, 1), PSX_DISC_TRAY_OPEN_FAILED);
    EXPECT_EQ(psx_disc_tray_auto_poll(2, 1), -1) << "one attempt per request, even a failed one";
    EXPECT_EQ(psx_disc_tray_mounted_disc(), 0) << "the failed change left the drive empty";
    EXPECT_EQ(psx_disc_tray_auto_poll(1, 1), PSX_DISC_TRAY_OK) << "a new request";
    EXPECT_EQ(psx_disc_tray_mounted_disc(), 1);
    EXPECT_EQ(psx_disc_tray_auto_poll(2, 1), PSX_DISC_TRAY_OPEN_FAILED) << "disc 2 again is a new request";
    EXPECT_EQ(psx_disc_tray_auto_poll(3, 0), -1) << "automatic changes disabled";
    EXPECT_EQ(psx_disc_tray_auto_poll(0, 1), -1);
    ASSERT_EQ(psx_disc_tray_cycle(1, PSX_DISC_TRAY_ORIGIN_MENU), PSX_DISC_TRAY_OK);
    psx_disc_tray_reset_session();
    EXPECT_EQ(psx_disc_tray_auto_poll(1, 1), -1) << "disc 1 is mounted";
    const PsxDiscTrayLogEntry* ring = nullptr;
    ASSERT_EQ(psx_disc_tray_log(&ring), 4u);
    EXPECT_EQ(ring[0].origin, PSX_DISC_TRAY_ORIGIN_AUTO);
    EXPECT_EQ(ring[0].before, 1);
    EXPECT_EQ(ring[0].after, 0);
}

TEST_F(DiscTray, TheLogKeepsTheLast32Changes) {
    cdrom_init((discs_.dir / "A.cue").string().c_str());
    for (int i = 0; i < 33; ++i) psx_disc_tray_cycle(i, PSX_DISC_TRAY_ORIGIN_DEBUG_SELECT);
    const PsxDiscTrayLogEntry* ring = nullptr;
    EXPECT_EQ(psx_disc_tray_log(&ring), 33u);
    EXPECT_EQ(ring[0].seq, 32u) << "entry 0 overwritten";
    EXPECT_EQ(ring[1].seq, 1u);
    EXPECT_EQ(ring[0].requested, 32);
}

}  // namespace
