// The game executable started as a player would, in a private folder beside
// a private copy (hard link) of the program, with a controlled environment
// and no window: each refused start must give its kind, title, message, log
// lines, refusal JSON and exit status.
#include "config/game_toml_fixture.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

using RunResult = Tamarind::test::GameRun;
using Tamarind::test::json_text;

RunResult run_program(const fs::path& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& extra_env = {}) {
    return Tamarind::test::run_game_program(dir, args, extra_env);
}

std::string refusal_json(const std::string& report) { return Tamarind::test::refusal_json_of(report); }

std::string refusal(const std::string& kind, const std::string& title, const std::string& message) {
    return Tamarind::test::refusal_record(kind, title, message);
}

// The built-in BIOS's image identity is not known in this build: without a
// BIOS profile no file is accepted for it, and the refusal says what to do.
const std::string kNoProfile =
    "The game runs on console BIOS code translated from one BIOS image, and only with a file that is that image. A "
    "BIOS profile names your image and its SHA-256; this game has none.\n\nWrite a BIOS profile, bios.toml beside "
    "the program, that names your BIOS image and its SHA-256 (sha256sum prints it), and add the line bios_config = "
    "\"bios.toml\" to the [recompiler] table of game.toml. The README shows both.";
const std::string kProfileNeeded = "BIOS Profile Needed";

struct StartCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool with_game_config;
    std::string kind;
    std::string title;
    std::string message;  // exact unless message_prefix is set
    bool message_prefix;
    std::vector<std::string> err_lines;  // each must appear as a whole line
    std::vector<std::string> absent_err;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartRefusal : public testing::TestWithParam<StartCase> {};

TEST_P(StartRefusal, RefusesWithItsRecordLogAndStatus) {
    const StartCase& c = GetParam();
    TempDir dir;
    if (c.with_game_config) write_file(dir / "game.toml", Tamarind::test::minimal_game());
    write_file(dir / "broken.toml", "[game]\nname = = \"Ruckus\"\n");
    write_file(dir / "blocked", "a file where a folder is wanted");
    write_file(dir / "wrong.bin", std::string(512 * 1024, '\0'));
    RunResult r = run_program(dir.path(), c.args, c.env);

    EXPECT_EQ(r.status, 1) << r.err;
    const std::string json = refusal_json(r.report);
    if (c.message_prefix) {
        EXPECT_EQ(json.rfind("{\"kind\": " + json_text(c.kind) + ", \"title\": " + json_text(c.title) +
                                 ", \"message\": " + json_text(c.message).substr(0, json_text(c.message).size() - 1),
                             0),
                  0u)
            << json;
        EXPECT_EQ(json.find(dir.path().string()), std::string::npos) << "folders must not reach the record";
    } else {
        EXPECT_EQ(json, refusal(c.kind, c.title, c.message));
    }
    EXPECT_NE(r.report.find("\"exit_origin\": \"start_refused\""), std::string::npos) << r.report;
    EXPECT_NE(r.err.find("tamarind: main() entered\n"), std::string::npos);
    for (std::string line : c.err_lines) {
        for (size_t at = line.find("{DIR}"); at != std::string::npos; at = line.find("{DIR}")) {
            line.replace(at, 5, dir.path().string());
        }
        EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << "missing: " << line << "\n--- stderr:\n" << r.err;
    }
    for (const std::string& line : c.absent_err) EXPECT_EQ(r.err.find(line), std::string::npos) << line;
}

const StartCase kCases[] = {
    {"NoBios", {"--headless"}, {}, false, "no_bios", kProfileNeeded, kNoProfile, false,
     {"tamarind: no BIOS selected; exiting.", "tamarind: start refused (no_bios)",
      "BIOS Profile Needed: The game runs on console BIOS code translated from one BIOS image, and only with a "
      "file that is that image. A BIOS profile names your image and its SHA-256; this game has none."},
     {"No PlayStation BIOS selected"}},
    {"NoBiosHeadlessFromEnvironment", {}, {"PSX_HEADLESS=1"}, false, "no_bios", kProfileNeeded,
     kNoProfile, false, {"tamarind: start refused (no_bios)"}, {}},
    // Without a selectable backend a requested BIOS is never used: the
    // shipped image decides.
    {"WrongBiosFallsBackToShippedImage", {"--hidden-window", "--bios", "wrong.bin"}, {}, false, "no_bios",
     kProfileNeeded, kNoProfile, false,
     {"tamarind: no BIOS selected; exiting.", "tamarind: start refused (no_bios)"}, {"BIOS Mismatch"}},
    {"NoDisc", {"--headless"}, {}, true, "no_disc", "No disc selected",
     "No disc image was selected, so the game cannot start.", false,
     {"tamarind: no disc image selected; exiting.", "tamarind: start refused (no_disc)"},
     {"no BIOS selected"}},
    {"MissingDiscFile", {"--headless", "--disc", "missing.cue"}, {}, true, "no_disc", "Disc Image Not Found",
     "The disc image could not be opened: No such file or directory\n\nSelected path:\nmissing.cue", false,
     {"tamarind: no disc image selected; exiting.", "tamarind: start refused (no_disc)"}, {}},
    {"MemcardFolderCannotBeCreated", {"--headless", "--memcard-dir", "blocked/cards"}, {}, false, "memcard_dir",
     "Save folder could not be created",
     "The folder for memory cards could not be created, so the game cannot start.\n\ncards\n\nNot a directory",
     false,
     {"tamarind: cannot create --memcard-dir {DIR}/blocked/cards: Not a directory",
      "tamarind: start refused (memcard_dir)"},
     {}},
    // An empty folder names none: it is refused like one that cannot be
    // created, not taken as the program's folder with the chosen cards dropped.
    {"EmptyMemcardFolder", {"--headless", "--memcard-dir", ""}, {}, false, "memcard_dir",
     "Save folder could not be created",
     "The folder for memory cards could not be created, so the game cannot start.\n\n\n\nInvalid argument", false,
     {"tamarind: cannot create --memcard-dir : Invalid argument", "tamarind: start refused (memcard_dir)"},
     {}},
    {"UnreadableConfiguration", {"--headless", "--game", "broken.toml"}, {}, false, "config_unreadable",
     "Configuration could not be read",
     "This program could not read its configuration file and cannot start.\n\nbroken.toml\n\n", true,
     {}, {"tamarind: start refused"}},
    {"MissingConfiguration", {"--headless", "--game", "absent.toml"}, {}, false, "config_unreadable",
     "Configuration could not be read",
     "This program could not read its configuration file and cannot start.\n\nabsent.toml\n\n", true,
     {"tamarind: failed to load --game absent.toml: game config not found: {DIR}/absent.toml"},
     {"tamarind: start refused"}},
};

INSTANTIATE_TEST_SUITE_P(Player, StartRefusal, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// An argument the program cannot take ends the run with status 2 before
// anything starts: each one is named, and the start is not recorded as a
// refused start for the next launcher to show.
TEST(StartExe, BadArgumentsEndTheRunBeforeItStarts) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> err_lines;
        std::vector<std::string> absent_err;
    } kCases[] = {
        {"BadOptions",
         {"--frobnicate", "--renderer", "bogus", "--capture-bogus", "first", "second", "--headless", "--net-slot"},
         {"tamarind: unknown option --frobnicate", "tamarind: bad --renderer 'bogus' (software, opengl or vulkan)",
          "tamarind capture: unknown option --capture-bogus",
          "tamarind: bad BIOS 'second' (could not be opened: No such file or directory)",
          "tamarind: --net-slot needs a value (N)"},
         {"after BIOS selection: bogus", "BIOS 'first'", "bad BIOS 'bogus'"}},
        {"BadCaptureSize", {"--headless", "--capture-size", "10x10"},
         {"tamarind capture: bad --capture-size '10x10' (want WxH)"}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunResult r = run_program(dir.path(), c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        for (const std::string& line : c.err_lines) {
            EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << "missing: " << line << "\n--- stderr:\n" << r.err;
        }
        EXPECT_NE(r.err.find("tamarind: nothing was started: the command line has the mistakes named above (--help "
                             "lists the options)\n"),
                  std::string::npos)
            << r.err;
        for (const std::string& line : c.absent_err) EXPECT_EQ(r.err.find(line), std::string::npos) << line;
        EXPECT_EQ(r.err.find("start refused"), std::string::npos) << r.err;
        EXPECT_EQ(refusal_json(r.report), "null") << r.report;
        EXPECT_NE(r.report.find("\"exit_origin\": \"command_line_refused\""), std::string::npos) << r.report;
    }
}

TEST(StartExe, UnreadableConfigurationLogsThePathAndTheReadersText) {
    TempDir dir;
    write_file(dir / "broken.toml", "[game]\nname = = \"Ruckus\"\n");
    RunResult r = run_program(dir.path(), {"--headless", "--game", "broken.toml"});
    EXPECT_EQ(r.status, 1);
    const std::string head = "tamarind: failed to load --game " + (dir / "broken.toml").string() + ": ";
    EXPECT_NE(r.err.find(head), std::string::npos) << r.err;
}

// game.toml beside the program was not named on the command line: its
// failure does not call it "--game".
TEST(StartExe, AnUnreadableGameTomlBesideTheProgramIsNotCalledAnOption) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    write_file(dir / "game.toml", "[game]\nname = = \"Ruckus\"\n");
    RunResult r = run_program(dir.path(), {"--headless"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tamarind: failed to load the game configuration " + (dir / "game.toml").string() + ": "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("--game"), std::string::npos) << r.err;
}

// An empty "--game" names no file: the start is refused as for any name
// that cannot be read, and neither the game.toml beside the program nor no
// configuration at all is taken in its place.
TEST(StartExe, AnEmptyGameOptionIsRefusedAsAnUnreadableConfiguration) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    RunResult r = run_program(dir.path(), {"--headless", "--game", ""});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tamarind: failed to load --game : game config not found: no file was named (the path is "
                         "empty)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(refusal_json(r.report).rfind("{\"kind\": \"config_unreadable\", \"title\": \"Configuration could not "
                                           "be read\", \"message\": \"This program could not read its configuration "
                                           "file and cannot start.\\n\\n\\n\\n",
                                           0),
              0u)
        << r.report;
    EXPECT_EQ(r.out.find("tamarind: loaded game config"), std::string::npos) << r.out;
}

// The memory-card folder of the command line is made absolute and normal
// before it is created: a "stray/.." in it creates no folder "stray".
TEST(StartExe, TheCommandLinesMemoryCardFolderIsNormalBeforeItIsCreated) {
    TempDir dir;
    for (const std::string& given : {(dir / "stray" / ".." / "cards").string(), std::string("other/./../saves")}) {
        SCOPED_TRACE(given);
        RunResult r = run_program(dir.path(), {"--headless", "--memcard-dir", given});
        const fs::path made = given[0] == '/' ? dir / "cards" : dir / "saves";
        EXPECT_NE(r.out.find("tamarind: CLI writable-state directory = " + made.string() + "\n"), std::string::npos)
            << r.out;
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_FALSE(fs::exists(dir / "stray"));
        EXPECT_FALSE(fs::exists(dir / "other"));
    }
}

// A file without a disc's file system is refused at once with the reason,
// before anything starts; one with the file system but nothing on it that
// boots is refused when the boot finds nothing. Either way the reason is
// shown to the player and recorded, not ended silently.
TEST(StartExe, AFileThatIsNoDiscEndsWithTheReasonItCouldNotStart) {
    std::string noise;
    for (uint32_t i = 0, x = 12345; i < 300000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    // An ISO 9660 volume descriptor at sector 16 and nothing else.
    std::string header_only(600 * 1024, '\0');
    header_only.replace(16 * 2048, 7, std::string("\x01" "CD001" "\x01", 7));
    const std::string kNotADisc = "It is not a PlayStation disc image this program can read: no PlayStation file system "
                                  "(ISO 9660) was found in it. Pick the .cue or .bin file of the disc, or a .chd file."
                                  "\n\nSelected:\n";
    const std::string kNoGame = "This disc image holds no game this program can start (cannot read a valid disc boot "
                                "executable and SYSTEM.CNF).\n\nSelected:\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* kind;
        const char* title;
        std::string reason;
    } kCases[] = {
        {"noise.bin", noise, "wrong_disc", "Disc verification failed", kNotADisc},
        {"zeros.iso", std::string(600 * 1024, '\0'), "wrong_disc", "Disc verification failed", kNotADisc},
        {"header.iso", header_only, "disc_not_bootable", "Disc Could Not Be Started", kNoGame},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        write_file(dir / c.name, c.bytes);
        RunResult r = run_program(dir.path(), {"--headless", "--disc", c.name});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.find("will try to run it anyway"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(c.title) + ": " + c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("tamarind: start refused (") + c.kind + ")\n"), std::string::npos) << r.err;
        const std::string json = refusal_json(r.report);
        const std::string head = std::string("{\"kind\": \"") + c.kind + "\", \"title\": \"" + c.title +
                                 "\", \"message\": " + json_text(c.reason).substr(0, json_text(c.reason).size() - 1);
        EXPECT_EQ(json.rfind(head, 0), 0u) << json;
        EXPECT_NE(json.find(c.name), std::string::npos) << json;
        EXPECT_EQ(json.find(dir.path().string()), std::string::npos) << "folders must not reach the record: " << json;
        EXPECT_NE(r.report.find("\"exit_origin\": \"start_refused\""), std::string::npos) << r.report;
        // Refused at once: the machine was never built.
        if (std::string(c.kind) == "wrong_disc") {
            EXPECT_EQ(r.out.find("tamarind: headless frontend enabled"), std::string::npos) << r.out;
        }
    }
}

// A cue sheet, or a file smaller than the sectors before a disc's
// descriptor, without a disc's file system goes on without the warning that
// the program will try to run it: the drive mounts it and the boot, finding
// nothing on it, ends the start with that reason.
TEST(StartExe, AnUnrecognisedSheetOrSmallFileEndsWithTheBootsReason) {
    std::string noise;
    for (uint32_t i = 0, x = 12345; i < 300000; ++i) noise.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    for (const char* name : {"noise.cue", "small.iso"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        write_file(dir / "data.bin", noise);
        write_file(dir / "noise.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
        write_file(dir / "small.iso", noise.substr(0, 5 * 2048));
        RunResult r = run_program(dir.path(), {"--headless", "--disc", name});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.find("Disc Image Warning"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Disc verification failed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Disc Could Not Be Started: This disc image holds no game this program can start"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("tamarind: start refused (disc_not_bootable)\n"), std::string::npos) << r.err;
    }
}

// The plugins of the program's builtin mods, in id order.
const char* const kBuiltinPluginIds[] = {"psx.8mb-ram",           "psx.bezel",
                                         "psx.cd-speed",          "psx.debug-server",
                                         "psx.fast-loading",      "psx.hd-textures",
                                         "psx.playable-replays",  "ruckus.revival.buttons",
                                         "ruckus.revival.charge", "ruckus.revival.dive"};

TEST(StartExe, PluginAuditWinsOverEveryOtherOption) {
    TempDir dir;
    RunResult r = run_program(dir.path(), {"--launcher", "--audit-mod-plugins"});
    EXPECT_EQ(r.status, 1);
    // The program's builtin mods are registered plugins no manifest here declares.
    std::string undeclared;
    for (const char* id : kBuiltinPluginIds) undeclared += std::string("  UNDECLARED (can never run): ") + id + "\n";
    EXPECT_EQ(r.out, "mod plugin audit: 0 manifest(s), 0 declared id(s), 10 registered id(s)\n" + undeclared +
                         "mod plugin audit: FAIL\n");
    EXPECT_NE(r.report.find("\"start_refused\": null"), std::string::npos) << r.report;
}

TEST(StartExe, PluginAuditPassesForAFolderWithReadableManifests) {
    TempDir dir;
    fs::create_directories(dir / "mods/one");
    write_file(dir / "mods/one/manifest.toml",
               "format_version = 1\nid = \"one\"\nversion = \"1.0.0\"\nname = \"One\"\n[[target]]\ngame_id = \"*\"\n");
    // The builtin mods' plugins, declared by a second package.
    std::string builtins = "format_version = 11\nid = \"builtins\"\nversion = \"1.0.0\"\nname = \"B\"\n"
                           "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n";
    for (const char* id : kBuiltinPluginIds) builtins += std::string("[[plugin]]\nfeature = \"f\"\nid = \"") + id + "\"\n";
    fs::create_directories(dir / "mods/builtins");
    write_file(dir / "mods/builtins/manifest.toml", builtins);
    RunResult r = run_program(dir.path(), {"--audit-mod-plugins", "mods", "--headless"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "mod plugin audit: 2 manifest(s), 10 declared id(s), 10 registered id(s)\nmod plugin audit: PASS\n");
}

// The setup self-check is the whole run: its report on standard output, its
// exit status, and no run report left in the folder it was started from.
TEST(StartExe, SetupSelfCheckEndsTheRunWithoutARunReport) {
    TempDir dir;
    RunResult r = run_program(dir.path(), {"--headless", "--setup-selfcheck"});
    EXPECT_TRUE(r.status >= 0 && r.status <= 2) << r.status << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
    EXPECT_EQ(r.report, "") << "psx_last_run_report.json was written";
    EXPECT_FALSE(fs::exists(dir / "psx_last_run_report.json"));
}

TEST(StartExe, BannerNamesTheExecutionAndIdentity) {
    TempDir dir;
    RunResult r = run_program(dir.path(), {"--headless"});
    const std::string err = r.err;
    const size_t at = err.find("tamarind: execution=ENHANCED identity=");
    ASSERT_NE(at, std::string::npos) << err;
    const size_t from = at + std::string("tamarind: execution=ENHANCED identity=").size();
    const std::string id = err.substr(from, err.find('\n', at) - from);
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_LT(err.find("tamarind: main() entered\n"), at);
    EXPECT_EQ(err.find("UTF-8 code page not active"), std::string::npos) << "the test runs under C.UTF-8";
}

// Under a locale whose codeset is not UTF-8 the banner says so, names the
// codeset and the kind of locale to use, and the start goes on.
TEST(StartExe, ANonUtf8LocaleIsNamedInTheBanner) {
    TempDir dir;
    RunResult r = run_program(dir.path(), {"--headless"}, {"LC_ALL=C"});
    const std::string line =
        "tamarind: UTF-8 code page not active (locale codeset ANSI_X3.4-1968, a UTF-8 locale such as C.UTF-8 "
        "needed); non-ASCII file paths may fail\n";
    const size_t at = r.err.find(line);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_LT(r.err.find("tamarind: main() entered\n"), at);
    EXPECT_LT(at, r.err.find("tamarind: execution=ENHANCED identity=")) << r.err;
}

}  // namespace
