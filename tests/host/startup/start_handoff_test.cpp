// What game.toml, settings.toml and the selected mods hand to the machine,
// seen in real headless runs of the game program on discs made for the test:
// the guest cycle scale's RAM condition, precision for mods only, the window
// width, a settings table of the wrong kind, a mod's disc patch as the drive
// and the kernel's program loader read it, disc speed and load acceleration.
#include "config/game_toml_fixture.h"
#include "host/video/image_files.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "runtime/disc/digest.h"
#include "support/temp_dir.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

bool has_line(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

Tamarind::test::GameRun run_disc(const fs::path& dir, const fs::path& cue, const std::string& frames,
                                 const std::vector<std::string>& env = {}) {
    return Tamarind::test::run_game_program(dir, {"--headless", "--disc", cue.string(), "--exit-at-frame", frames},
                                            env);
}

const fs::path& forever_disc() { return Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue; }

// "pace: <before> <after>": the busy loop's count per frame before and after
// the guest wrote the watched word.
bool pace_of(const std::string& out, long* before, long* after) {
    const size_t at = out.find("pace: ");
    return at != std::string::npos && std::sscanf(out.c_str() + at, "pace: %ld %ld", before, after) == 2;
}

// With a RAM condition the scale holds at 1 until the guest's word matches;
// then the guest does about four times the work per frame. Without one the
// scale applies from the start.
TEST(StartHandoff, TheGuestCycleScaleWaitsForItsRamCondition) {
    struct Case {
        const char* what;
        std::string timing;
        bool gated;
    };
    const Case cases[] = {
        {"a RAM condition", "guest_cycle_scale = 4\nguest_cycle_scale_gate = { addr = 0x80180000, value = 0x5A }\n",
         true},
        {"no condition", "guest_cycle_scale = 4\n", false},
    };
    const fs::path cue = Tamarind::test::native_boot_disc("pace").cue;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), "[timing]\n" + c.timing);
        const Tamarind::test::GameRun r = run_disc(dir.path(), cue, "600");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.err.find(std::string("[timing] guest_cycle_scale 4") + (c.gated ? ", RAM gate" : "") +
                             " (instructions charge 1/4"),
                  std::string::npos)
            << r.err;
        long before = 0, after = 0;
        ASSERT_TRUE(pace_of(r.out + r.err, &before, &after)) << r.out << r.err;
        ASSERT_GT(before, 0);
        if (c.gated) {
            EXPECT_GT(after, 3 * before) << before << " " << after;
        } else {
            EXPECT_LT(after, before + before / 4) << before << " " << after;
            EXPECT_GT(after, before - before / 4) << before << " " << after;
        }
    }
}

// Precision for mods only: geometry correction from game.toml stays off
// while no mod asks for it.
TEST(StartHandoff, PrecisionForModsOnlyStaysOffWithoutAMod) {
    struct Case {
        const char* video;
        bool geometry_line;
    };
    const Case cases[] = {
        {"geometry_correction = true\n", true},
        {"geometry_correction = true\npgxp_mod_only = true\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), std::string("[video]\n") + c.video);
        const Tamarind::test::GameRun r = run_disc(dir.path(), forever_disc(), "1");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("tamarind: geometry correction on") != std::string::npos, c.geometry_line) << r.out;
    }
}

// A game for three players gets the multitap in the port game.toml names: the
// kernel's pad buffer of port 1 holds the multitap's four-seat block only
// when it sits in port 1, and the pad in port 1 otherwise.
TEST(StartHandoff, TheMultitapGoesInThePortTheGameNames) {
    const struct {
        const char* port;
        unsigned id;  // second byte of port 1's pad buffer
    } cases[] = {{"1", 0x80}, {"2", 0x41}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        write_file(dir.path() / "game.toml",
                   Tamarind::test::minimal_game("players = 3\n", "bios_config = \"bios.toml\"",
                                                std::string("[controller]\nmultitap_port = ") + c.port + "\n"));
        const Tamarind::test::GameRun r = run_disc(dir.path(), Tamarind::test::native_boot_disc("hello").cue, "600");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string guest = r.out + r.err;
        const size_t at = guest.find("pad: ");
        unsigned status = 0, id = 0;
        ASSERT_TRUE(at != std::string::npos && std::sscanf(guest.c_str() + at, "pad: %x %x", &status, &id) == 2)
            << guest;
        EXPECT_EQ(status, 0u) << guest;
        EXPECT_EQ(id, c.id) << guest;
    }
}

// game.toml's window width sizes the game window, its height following the
// display aspect.
TEST(StartHandoff, TheConfiguredWindowWidthSizesTheGameWindow) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[video]\nwindow_width = 800\n");
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--hidden-window", "--disc", forever_disc().string(), "--exit-at-frame", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(", size 800x600\n"), std::string::npos) << r.out;
}

// A table name holding something else is skipped alone: the file stays where
// it is, nothing is said about it and its other tables count.
TEST(StartHandoff, ASettingsTableOfTheWrongKindIsSkippedAlone) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const std::string settings = "controller = 3\n[video]\nrenderer = \"vulkan\"\n";
    write_file(dir / "settings.toml", settings);
    const Tamarind::test::GameRun r = run_disc(dir.path(), forever_disc(), "1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "tamarind: settings requested Vulkan, but this game does not offer Vulkan in the "
                                "launcher; using OpenGL."))
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "settings.toml.bad"));
    EXPECT_EQ(r.err.find("Settings file ignored"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / "settings.toml"), settings);
}

// A mod package in the program's mods folder, selected in its state file.
void install_mod(const fs::path& dir, const std::string& id, const std::string& body) {
    const fs::path folder = dir / "mods" / "installed" / id / "1.0.0";
    fs::create_directories(folder);
    write_file(folder / "manifest.toml", "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"" +
                                             id + "\"\n[[target]]\ngame_id = \"*\"\n" + body);
    write_file(dir / "mods" / "state.toml",
               "format_version = 2\n[[package]]\nid = \"" + id + "\"\nenabled = true\nversion = \"1.0.0\"\n");
}

std::string feature(const std::string& id) {
    return "[[feature]]\nid = \"" + id + "\"\nname = \"" + id + "\"\ndefault_enabled = true\n";
}

std::string hex_of(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A mod's patch of the disc reaches the drive: the guest, reading sector 16
// through the CD-ROM controller's registers as a game does, gets the bytes
// the patch wrote.
TEST(StartHandoff, AModsDiscPatchReachesTheDrive) {
    const fs::path& cue = Tamarind::test::native_boot_disc("cdread").cue;
    // Sector 16's data starts 24 bytes into its 2,352-byte raw sector.
    const std::string stock = read_file(fs::path(cue).replace_extension(".bin")).substr(16 * 2352 + 24 + 1024, 8);
    ASSERT_EQ(stock.size(), 8u);
    std::string patched = stock;
    for (char& c : patched) c = char(~c);
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    install_mod(dir.path(), "test.volume-bytes",
                feature("bytes") + "[[patch]]\nfeature = \"bytes\"\ntarget = \"disc_user\"\noffset = " +
                    std::to_string(16 * 2048 + 1024) + "\nexpected = \"" + hex_of(stock) + "\"\nreplace = \"" +
                    hex_of(patched) + "\"\n");
    const Tamarind::test::GameRun r = run_disc(dir.path(), cue, "600");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string guest = r.out + r.err;
    EXPECT_NE(guest.find("cd ints: 3 3 3 1 3 2 bytes 2048"), std::string::npos) << guest;
    EXPECT_NE(guest.find("cd: " + hex_of(patched) + "\n"), std::string::npos) << "stock: " << hex_of(stock) << "\n"
                                                                              << guest;
}

// A mod's derived disc is the disc the game plays: built once from the stock
// image with the decoder, kept in the mods folder's cache, and mounted in
// the stock image's place; the next start takes the cached image.
TEST(StartHandoff, AModsDerivedDiscIsTheDiscTheGamePlays) {
    TempDir dir;
    const fs::path made = Tamarind::test::native_boot_disc("hello").cue;
    const fs::path stock_dir = dir / "stock";
    fs::create_directories(stock_dir);
    for (const auto& e : fs::directory_iterator(made.parent_path()))
        if (e.path().extension() == ".cue" || e.path().extension() == ".bin")
            fs::copy_file(e.path(), stock_dir / e.path().filename());
    const fs::path cue = stock_dir / made.filename();
    const fs::path bin = fs::path(cue).replace_extension(".bin");
    std::string image = read_file(bin);
    const size_t at = image.find("hello from the guest");
    ASSERT_NE(at, std::string::npos);
    image.replace(at, 5, "HELLO");
    write_file(dir / "derived.bin", image);

    Tamarind::test::install_test_game_folder(dir.path());
    const fs::path package = dir / "mods" / "installed" / "test.shouting-disc" / "1.0.0";
    fs::create_directories(package);
    ASSERT_TRUE(Tamarind::test::run_tool(
        {"xdelta3", "-e", "-f", "-s", bin.string(), (dir / "derived.bin").string(), (package / "disc.vcdiff").string()}));
    auto sha = [](const fs::path& p) {
        uint8_t d[32];
        EXPECT_EQ(psx_sha256_file(p, d), PsxFileHashResult::ok) << p;
        char hex[65];
        psx_digest_hex(d, sizeof d, hex);
        return std::string(hex);
    };
    write_file(package / "manifest.toml",
               "format_version = 1\nid = \"test.shouting-disc\"\nversion = \"1.0.0\"\nname = \"Shouting disc\"\n"
               "[[target]]\ngame_id = \"*\"\n[[derived_disc]]\nkind = \"vcdiff\"\npatch = \"disc.vcdiff\"\n"
               "patch_sha256 = \"" + sha(package / "disc.vcdiff") + "\"\noutput_size = " +
                   std::to_string(image.size()) + "\noutput_sha256 = \"" + sha(dir / "derived.bin") + "\"\n");
    write_file(dir / "mods" / "state.toml",
               "format_version = 2\n[[package]]\nid = \"test.shouting-disc\"\nenabled = true\nversion = \"1.0.0\"\n");

    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first start" : "second start");
        const Tamarind::test::GameRun r = run_disc(dir.path(), cue, "120");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string all = r.out + r.err;
        EXPECT_EQ(r.out.find("tamarind: building derived disc for test.shouting-disc...\n") != std::string::npos, first)
            << all;
        EXPECT_EQ(r.out.find("tamarind: cached derived disc " + (dir / "mods" / "cache").string() + "/") !=
                      std::string::npos,
                  first)
            << all;
        EXPECT_NE(all.find("mounting private mod cache " + (dir / "mods" / "cache").string()), std::string::npos) << all;
        EXPECT_NE(all.find("HELLO from the guest"), std::string::npos) << all;
        EXPECT_EQ(all.find("hello from the guest"), std::string::npos) << all;
    }
    EXPECT_EQ(read_file(bin).find("HELLO"), std::string::npos) << "the stock image is left as it was";
}

// A program the game loads with the kernel's LoadExec comes from the disc as
// the mods changed it: the loader on the test disc starts SECOND.EXE (the
// greeting program), whose greeting a mod's patch changed.
TEST(StartHandoff, LoadExecReadsTheDiscAsTheModsChangedIt) {
    TempDir dir;
    const Tamarind::test::GuestProgram loader = Tamarind::test::build_guest_program("loadexec");
    const std::vector<uint8_t> loader_exe = Tamarind::test::make_psx_exe(loader);
    const std::string cnf = Tamarind::test::system_cnf("TEST_000.01");
    const fs::path cue = Tamarind::test::make_boot_disc(
        dir / "disc", {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())},
                       {"TEST_000.01", loader_exe},
                       {"SECOND.EXE", Tamarind::test::native_boot_disc("hello").exe}});
    const std::string bin = read_file(fs::path(cue).replace_extension(".bin"));
    const size_t at = bin.find("hello from the guest");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at % 2352, 24u);
    ASSERT_LE(at % 2352 + 5, 24u + 2048u);
    const size_t offset = at / 2352 * 2048 + at % 2352 - 24;
    for (const bool patched : {true, false}) {
        SCOPED_TRACE(patched ? "with the mod" : "without mods");
        const fs::path game = dir / (patched ? "modded" : "plain");
        Tamarind::test::install_test_game_folder(game);
        if (patched) {
            install_mod(game, "test.loud-greeting",
                        feature("loud") + "[[patch]]\nfeature = \"loud\"\ntarget = \"disc_user\"\noffset = " +
                            std::to_string(offset) + "\nexpected = \"68656c6c6f\"\nreplace = \"48454c4c4f\"\n");
        }
        const Tamarind::test::GameRun r = run_disc(game, cue, "120");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string guest = r.out + r.err;
        EXPECT_NE(guest.find("loading the second program"), std::string::npos) << guest;
        EXPECT_NE(guest.find(patched ? "HELLO from the guest" : "hello from the guest"), std::string::npos) << guest;
        EXPECT_EQ(guest.find("LoadExec returned"), std::string::npos) << guest;
    }
}

// The speed mods: instant reads (a divisor of 0) and load acceleration, and
// a title that opts out of the latter.
TEST(StartHandoff, TheSpeedModsReachTheDriveAndTheHostFrame) {
    struct Case {
        const char* what;
        std::string package, feature, plugin, options, game_toml_tail;
        std::vector<std::string> lines, absent;
    };
    const Case cases[] = {
        {"instant reads", "psx.enhancement.cd-speed", "cd-speed", "psx.cd-speed",
         "[[option]]\nfeature = \"cd-speed\"\nid = \"instant\"\nlabel = \"Instant\"\ntype = \"boolean\"\n"
         "default = \"true\"\n",
         "",
         {"tamarind: disc speed divisor=0 (applied post-BIOS, instant budget 32/frame)"},
         {}},
        {"load acceleration", "psx.enhancement.fast-loading", "fast-loading", "psx.fast-loading", "", "",
         {"tamarind: mod selected 4x load acceleration (0 release frames)"},
         {}},
        {"a title that opts out", "psx.enhancement.fast-loading", "fast-loading", "psx.fast-loading", "",
         "[runtime]\nfast_loading_optout = true\n",
         {"tamarind: Fast Loading is off for this title (game.toml [runtime] fast_loading_optout)"},
         {"load acceleration ("}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), c.game_toml_tail);
        install_mod(dir.path(), c.package,
                    feature(c.feature) + c.options + "[[plugin]]\nfeature = \"" + c.feature + "\"\nid = \"" +
                        c.plugin + "\"\n");
        const Tamarind::test::GameRun r = run_disc(dir.path(), forever_disc(), "1");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (const std::string& line : c.lines) EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
        for (const std::string& text : c.absent) EXPECT_EQ(r.out.find(text), std::string::npos) << text;
    }
}

// The bezel mod's artwork (a resource of its package) reaches the OpenGL
// presenter when the game window opens.
TEST(StartHandoff, ABezelModsArtworkReachesTheGameWindow) {
    const std::vector<std::string> x = Tamarind::test::x_display_env();
    if (x.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    install_mod(dir.path(), "psx.enhancement.bezel",
                feature("bezel") +
                    "[[resource]]\nfeature = \"bezel\"\nid = \"artwork\"\nlabel = \"Artwork\"\n"
                    "default = \"frame.png\"\n[[plugin]]\nfeature = \"bezel\"\nid = \"psx.bezel\"\n");
    const std::vector<uint8_t> rgb(16 * 9 * 3, 0x40);
    std::string png;
    ASSERT_TRUE(png_encode_rgb(rgb.data(), 16, 9, png));
    write_file(dir / "mods" / "installed" / "psx.enhancement.bezel" / "1.0.0" / "frame.png", png);
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--hidden-window", "--disc", forever_disc().string(), "--exit-at-frame", "5"}, x);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: mod selected bezel artwork "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tamarind: bezel artwork 16x9 from "), std::string::npos) << r.out;
}

}  // namespace

namespace {

// The translation tables are found under the game's project root: the
// program's folder for the game.toml beside the program (in a shipped
// folder, or in a build folder inside a source tree), the top of the source
// tree for a developer's game.toml kept in the tree.
TEST(StartHandoff, TranslationTablesAreReadFromTheProjectRoot) {
    struct Case {
        const char* what;
        bool in_tree;
        bool tree_config;  // the program reads the game.toml at the tree's top
    };
    for (const Case& c : {Case{"a developer's game.toml at a source tree's top", true, true},
                          Case{"a build folder inside a source tree", true, false},
                          Case{"a shipped program folder", false, false}}) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const fs::path program = c.in_tree ? root / "build" : root.path();
        Tamarind::test::install_test_game_folder(program);
        std::vector<std::string> args = {"--headless"};
        if (c.in_tree) {
            // The tree's top holds the marker, and a game.toml kept there
            // reads its relative paths from there.
            fs::rename(program / ".gitignore", root / ".gitignore");
            fs::copy_file(program / "bios.toml", root / "bios.toml");
            fs::copy(program / "bios", root / "bios", fs::copy_options::recursive);
        }
        if (c.tree_config) {
            fs::rename(program / "game.toml", root / "game.toml");
            args = {"--headless", "--game", (root / "game.toml").string()};
        }
        const fs::path base = c.tree_config ? root.path() : program;
        const fs::path tables = fs::weakly_canonical(base) / "translations";
        fs::create_directories(tables);
        write_file(tables / "en.toml", "[[entry]]\nsrc_hex = \"414243\"\nen = \"xyz\"\n");
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(program, args);
        EXPECT_NE(r.err.find("[xlate] loaded 1 entries"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" in " + tables.string() + " (lang="), std::string::npos) << r.err;
    }
}

}  // namespace
