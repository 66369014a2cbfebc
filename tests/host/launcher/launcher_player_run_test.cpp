// The launcher as a player meets it: the real program started in a fresh
// folder (no settings, an empty home folder) on the test display, driven by
// its automation script. What it shows is read from the script's text dumps
// (one frame's text, checkboxes as "[x]" and "[ ]") and screenshots, what it
// keeps from the files it leaves behind.
#include "config/user_settings.h"
#include "launcher/model/handover.h"
#include "launcher/ui/platform.h"
#include "runtime/dynamic/overlay_loader.h"
#include "support/game_process.h"
#include "support/hd_texture_pack_support.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/x_screen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::GameRun;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

// Where the script's clicks land: the launcher window at its default logical
// size (1100 x 880) and scale 1.
constexpr const char* kSettingsTabDisplay = "click:153,148";
constexpr const char* kSettingsTabPgxp = "click:234,148";
constexpr const char* kSettingsTabHotkeys = "click:318,148";
constexpr const char* kSettingsTabGeneral = "click:66,148";
constexpr const char* kHeaderBack = "click:1020,47";
constexpr const char* kPlay = "click:970,818";
constexpr const char* kBiosBrowse = "click:466,250";  // Settings > General
// An empty place on the settings pages: the pointer leaves the last control
// so that its tooltip does not cover the page's text.
constexpr const char* kSettingsNowhere = "click:800,230";

class LauncherAsPlayer : public testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !d[0]) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
        display_ = d;
        // xvfb-run's server lets in only the holders of its cookie.
        if (const char* x = std::getenv("XAUTHORITY")) xauthority_ = x;
        Tamarind::test::install_test_game_folder(dir_.path());
        // The launcher's artwork and the mods that ship with the game, as the
        // build puts them beside the program.
        fs::copy(fs::path(TAMARIND_BINARY_DIR) / "assets", dir_ / "assets", fs::copy_options::recursive);
        fs::create_directories(dir_ / "mods");
        fs::copy(fs::path(TAMARIND_BINARY_DIR) / "mods/bundled", dir_ / "mods/bundled", fs::copy_options::recursive);
    }

    // The program with the launcher, the script and the test disc named on
    // the command line (unless with_disc is false).
    GameRun launch(const std::string& script, bool with_disc = true, std::vector<std::string> args = {},
                   const std::vector<std::string>& extra_env = {}) {
        if (with_disc) {
            args.insert(args.begin(), Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string());
            args.insert(args.begin(), "--disc");
        }
        return launch_in(dir_.path(), script, args, extra_env);
    }
    // The same for a program installed in another folder.
    GameRun launch_in(const fs::path& folder, const std::string& script, const std::vector<std::string>& args,
                      const std::vector<std::string>& extra_env = {}) {
        std::vector<std::string> env = {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11",
                                        "DUD_FORCE_USABLE_BOUNDS=1280x1024", "DUD_FORCE_SCALE=1",
                                        "DUD_SCRIPT=" + script};
        if (!xauthority_.empty()) env.push_back("XAUTHORITY=" + xauthority_);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        return Tamarind::test::run_game_program(folder, args, env);
    }
    // The test disc's .cue and .bin beside the program, where the launcher
    // finds them by itself.
    void put_disc_beside_program() const {
        const fs::path cue = Tamarind::test::native_boot_disc("hello").cue;
        for (const auto& e : fs::directory_iterator(cue.parent_path()))
            if (e.path().extension() == ".cue" || e.path().extension() == ".bin")
                fs::copy_file(e.path(), dir_ / e.path().filename());
    }
    // "dump:" and "shot:" commands writing into the program's folder.
    std::string dump_to(const std::string& name) const { return "dump:" + (dir_ / name).string(); }
    std::string shot_to(const std::string& name) const { return "shot:" + (dir_ / name).string(); }
    std::string dumped(const std::string& name) const { return read_file(dir_ / name); }

    // A save-state file whose header carries the given code-generation hash.
    static void write_state(const fs::path& p, uint32_t hash) {
        std::string b = {'B', 'X', 'S', 'P'};
        for (int i = 1; i < 9; ++i) {
            const uint32_t v = i == 4 ? hash : 0;
            for (int k = 0; k < 4; ++k) b += char(v >> (8 * k));
        }
        b.resize(100, '\xEE');
        fs::create_directories(p.parent_path());
        write_file(p, b);
    }

    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // A row that names a path: whole, or cut at the left behind an ellipsis
    // when the folder is too deep for the row, its file name still shown.
    static bool shows_path(const std::string& text, const std::string& before, const std::string& path,
                           const std::string& after) {
        if (has(text, before + path + after)) return true;
        const size_t name = path.size() - fs::path(path).filename().string().size();
        for (size_t cut = 1; cut <= name; ++cut) {
            if (has(text, before + "\xE2\x80\xA6" + path.substr(cut) + after)) return true;
        }
        return false;
    }

    // Pixels of the keyboard focus ring's colour in a screenshot: in the band
    // just around a control (x0, y0)-(x1, y1), in window units at scale 1, or
    // anywhere when around is false.
    int focus_ring_pixels(const std::string& shot, int x0, int y0, int x1, int y1, bool around = true) const {
        int w = 0, h = 0;
        uint8_t* rgba = launcher_image_load_rgba((dir_ / shot).string().c_str(), &w, &h);
        if (!rgba) return -1;
        if (!around) x0 = y0 = 5, x1 = w - 6, y1 = h - 6;
        int n = 0;
        for (int y = std::max(0, y0 - 5); y <= std::min(h - 1, y1 + 5); ++y)
            for (int x = std::max(0, x0 - 5); x <= std::min(w - 1, x1 + 5); ++x) {
                if (around && x > x0 + 2 && x < x1 - 2 && y > y0 + 2 && y < y1 - 2) continue;  // the control itself
                const uint8_t* p = rgba + (size_t(y) * size_t(w) + size_t(x)) * 4;
                if (std::abs(p[0] - 56) < 40 && std::abs(p[1] - 225) < 40 && std::abs(p[2] - 230) < 40) ++n;
            }
        launcher_image_free(rgba);
        return n;
    }
    // n presses of a key, each with time for the launcher to draw it.
    static std::string presses(const char* key, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::string("key:") + key + ";wait:2;";
        return s;
    }

    TempDir dir_;
    std::string display_;
    std::string xauthority_;
};

// A launcher run leaves every setting its pages do not show where the
// player put it: the adaptive view, the timing table and the flag of the
// one-time migration are not the launcher's to drop.
TEST_F(LauncherAsPlayer, SettingsTheLauncherDoesNotShowSurviveItsRun) {
    const std::string mine = "legacy_builtin_settings_migrated = true\n\n[video]\nadaptive_view = true\n\n"
                             "[corvane_timing]\nmode = \"medium\"\nextra_early = 5\n\n"
                             "[memcard]\ncard1 = \"profiles/New save.sav\"\n";
    write_file(dir_ / "settings.toml", mine);
    const GameRun r = launch("wait:5;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(has(r.out, "tamarind: launcher closed; exiting.")) << r.out << r.err;
    EXPECT_EQ(read_file(dir_ / "settings.toml"), mine);
}

// A font file beside the program that is no font (a download cut short,
// another file under its name) leaves the launcher its text in the
// built-in font; a fallback font of that kind is left out.
TEST_F(LauncherAsPlayer, AFontFileThatIsNoFontLeavesTheLauncherItsText) {
    fs::create_directories(dir_ / "assets/fonts");
    write_file(dir_ / "assets/fonts/LatoLatin-Regular.ttf", std::string(5000, 'x'));
    write_file(dir_ / "assets/fonts/NotoSansJP-Subset.ttf", "not a font either");
    const GameRun r = launch("wait:5;" + dump_to("text.txt") + ";wait:2;" + shot_to("text.png") + ";quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "tamarind: launcher closed; exiting.")) << r.out << r.err;
    EXPECT_TRUE(has(dumped("text.txt"), "PLAY")) << dumped("text.txt");
}

// The settings the player wrote keep their values through a launcher run
// that changes nothing, and their comments and the keys this program does
// not read stay in the file.
TEST_F(LauncherAsPlayer, TheSettingsThePlayerWroteAreKeptWhenNothingChanges) {
    const std::string mine = "# my settings\n"
                             "[video]\n"
                             "# software on this old laptop\n"
                             "renderer = \"software\"\n"
                             "my_unknown_key = 3\n"
                             "aspect_ratio = \"16:10\"\n"
                             "vsync = \"adaptive\"\n"
                             "window_width = 960\n"
                             "[audio]\n"
                             "volume = 70\n"
                             "[controller]\n"
                             "p1_deadzone = 3277\n"
                             "deadzone = 3277\n"
                             "[hotkeys]\n"
                             "fast_forward_speed = 2.5\n"
                             "[my_tools]\n"
                             "colour = \"green\"\n";
    write_file(dir_ / "settings.toml", mine);
    const TamarindV4::UserSettings before = TamarindV4::load_user_settings(dir_ / "settings.toml");
    const GameRun r = launch("wait:5;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string kept = read_file(dir_ / "settings.toml");
    const TamarindV4::UserSettings after = TamarindV4::load_user_settings(dir_ / "settings.toml");
    EXPECT_EQ(after.renderer, 0) << kept;
    EXPECT_EQ(after.aspect_width * 100 + after.aspect_height, before.aspect_width * 100 + before.aspect_height) << kept;
    EXPECT_EQ(after.vsync, before.vsync) << kept;
    EXPECT_EQ(after.window_width, before.window_width) << kept;
    EXPECT_EQ(after.volume, before.volume) << kept;
    EXPECT_EQ(after.pad_deadzone[0], 3277) << kept;
    EXPECT_EQ(after.deadzone, 3277) << kept;
    EXPECT_EQ(after.fast_forward_speed, before.fast_forward_speed) << kept;
    EXPECT_EQ(kept, mine) << "nothing changed, nothing written";
}

// PLAY starts the renderer settings.toml names.
TEST_F(LauncherAsPlayer, PlayStartsTheRendererTheSettingsName) {
    put_disc_beside_program();
    write_file(dir_ / "settings.toml", "[video]\nrenderer = \"software\"\n");
    const GameRun r = launch("wait:5;wait-play;keydown:space;wait:1;keyup:space;wait-ready;quit", false);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "tamarind: renderer backend requested: software")) << r.out;
    EXPECT_TRUE(has(read_file(dir_ / "settings.toml"), "[video]\nrenderer = \"software\"\n")) << read_file(dir_ / "settings.toml");
}

// The player's three files through the launcher: opened and closed with
// nothing changed, settings.toml, game.toml and keybinds.ini stay byte for
// byte; PLAY after one choice changes that choice's line and nothing else
// (game.toml, where no choice of the player's belongs, not at all), besides
// the save the game played on, which the saves page marked and the next start
// must find again.
TEST_F(LauncherAsPlayer, ThePlayersFilesChangeOnlyInTheLinesOfWhatWasChosen) {
    const std::string cue = Tamarind::test::native_boot_disc("hello").cue.string();
    const std::string settings = "# mine\n[video]\nrenderer = \"software\"   # old laptop\nwindow_width=1280\n\n"
                                 "[disc]\npath = \"" + cue + "\"\n\n# loud enough\n[audio]\nvolume = 70\n";
    const std::string keys = "# Keyboard bindings, one section per player.\n\n[player1]\ncross     = K, X\n";
    write_file(dir_ / "settings.toml", settings);
    write_file(dir_ / "keybinds.ini", keys);
    const std::string game = read_file(dir_ / "game.toml");

    const GameRun closed = launch("wait:5;quit", false, {"--disc", cue});
    ASSERT_EQ(closed.status, 0) << closed.out << closed.err;
    ASSERT_TRUE(has(closed.out, "tamarind: launcher closed; exiting.")) << closed.out << closed.err;
    EXPECT_EQ(read_file(dir_ / "settings.toml"), settings);
    EXPECT_EQ(read_file(dir_ / "game.toml"), game);
    EXPECT_EQ(read_file(dir_ / "keybinds.ini"), keys);

    // The window scale from 4x to 3x on the Display page, then PLAY.
    const GameRun played = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabDisplay +
                                      ";wait:3;click:352,342;wait:3;click:262,444;wait:3;" + dump_to("display.txt") +
                                      ";wait:1;" + kPlay + ";wait:60;quit",
                                  false, {"--disc", cue});
    EXPECT_EQ(played.status, 0) << played.out << played.err;
    ASSERT_TRUE(has(dumped("display.txt"), "Window scale { 3x }")) << dumped("display.txt");
    EXPECT_TRUE(has(played.out, "hello from the guest")) << played.out << played.err;
    std::string chosen = settings;
    chosen.replace(chosen.find("window_width=1280"), 17, "window_width=960");
    chosen += "\n[memcard]\ncard1   = \"profiles/New save.sav\"\n";
    EXPECT_EQ(read_file(dir_ / "settings.toml"), chosen);
    EXPECT_EQ(read_file(dir_ / "game.toml"), game);
    EXPECT_EQ(read_file(dir_ / "keybinds.ini"), keys);
}

// Keyboard alone through the first-run disc prompt: Enter (or the keypad's
// Enter) presses the focused "Choose disc image..." button, a typed file
// name and Enter pick the file, and Escape closes the picker again.
TEST_F(LauncherAsPlayer, TheDiscPromptAndItsPickerWorkFromTheKeyboardAlone) {
    // Typed text goes to a screen of the test's own: on the shared display a
    // modifier another test holds would turn the typing into shortcuts.
    Tamarind::test::PrivateXScreen screen(1280, 1024);
    ASSERT_TRUE(screen.error().empty()) << screen.error();
    display_ = screen.display_env().substr(8);
    const std::string cue = Tamarind::test::native_boot_disc("hello").cue.string();
    for (const char* enter : {"Return", "Keypad Enter"}) {
        fs::remove(dir_ / "settings.toml");
        fs::remove(dir_ / "disc.cfg");
        const std::string press = std::string("keydown:") + enter + ";wait:1;keyup:" + enter + ";wait:3;";
        const GameRun r = launch("wait:5;" + press + dump_to("picker.txt") + ";keydown:escape;wait:1;keyup:escape;wait:3;" +
                                     dump_to("closed.txt") + ";" + press + "text:" + cue + ";wait:2;" + press +
                                     dump_to("picked.txt") + ";wait:1;quit",
                                 false);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string picker = dumped("picker.txt"), closed = dumped("closed.txt"), picked = dumped("picked.txt");
        EXPECT_TRUE(has(picker, "[ Use selected file ] [ Cancel ]")) << enter << "\n" << picker;
        EXPECT_FALSE(has(closed, "[ Use selected file ]")) << enter << "\n" << closed;
        EXPECT_TRUE(has(closed, "Choose disc image...")) << enter << "\n" << closed;
        EXPECT_FALSE(has(picked, "[ Use selected file ]")) << enter << "\n" << picked;
        EXPECT_TRUE(has(picked, "Disc image accepted. It is remembered: press PLAY.")) << enter << "\n" << picked;
    }
}

// A disc chosen in the picker and accepted is remembered though the launcher
// closes without PLAY; moved away later, it is named as gone and asked for
// again, never swapped for an older record of another disc.
TEST_F(LauncherAsPlayer, AChosenDiscIsRememberedAndAGoneOneIsAskedForAgain) {
    Tamarind::test::PrivateXScreen screen(1280, 1024);  // for the typing, as above
    ASSERT_TRUE(screen.error().empty()) << screen.error();
    display_ = screen.display_env().substr(8);
    const fs::path made = Tamarind::test::native_boot_disc("hello").cue;
    for (const char* folder : {"old", "new"}) {
        fs::create_directories(dir_ / folder);
        for (const auto& e : fs::directory_iterator(made.parent_path()))
            if (e.path().extension() == ".cue" || e.path().extension() == ".bin")
                fs::copy_file(e.path(), dir_ / folder / e.path().filename());
    }
    const std::string chosen = (dir_ / "new" / made.filename()).string();
    const std::string older = (dir_ / "old" / made.filename()).string();
    const std::string press = "keydown:Return;wait:1;keyup:Return;wait:3;";
    const GameRun pick = launch("wait:5;" + press + "text:" + chosen + ";wait:2;" + press + dump_to("picked.txt") +
                                    ";wait:1;quit",
                                false);
    ASSERT_EQ(pick.status, 0) << pick.out << pick.err;
    ASSERT_TRUE(has(dumped("picked.txt"), "Disc image accepted. It is remembered: press PLAY.")) << dumped("picked.txt");
    EXPECT_TRUE(has(read_file(dir_ / "settings.toml"), "path = \"new/" + made.filename().string() + "\""))
        << read_file(dir_ / "settings.toml");
    const GameRun again = launch("wait:5;" + dump_to("again.txt") + ";wait:1;quit", false);
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_FALSE(has(dumped("again.txt"), "Choose disc image...")) << dumped("again.txt");
    // An older record beside the program, and the chosen disc moved away.
    write_file(dir_ / "rom.cfg", older + "\n");
    fs::rename(dir_ / "new", dir_ / "moved");
    const GameRun gone = launch("wait:5;" + dump_to("gone.txt") + ";wait:1;quit", false);
    ASSERT_EQ(gone.status, 0) << gone.out << gone.err;
    const std::string shown = dumped("gone.txt");
    EXPECT_TRUE(has(shown, "The disc chosen last time is no longer at:")) << shown;
    EXPECT_TRUE(has(shown, chosen)) << shown;
    EXPECT_FALSE(has(shown, older)) << "an older disc took its place:\n" << shown;
}

// A disc of another game is named for what it is in the first-run prompt:
// one without a serial is a readable disc that lacks one, not an image the
// program cannot read.
TEST_F(LauncherAsPlayer, TheDiscPromptSaysWhyADiscOfAnotherGameCannotBeUsed) {
    Tamarind::test::PrivateXScreen screen(1280, 1024);  // for the typing, as above
    ASSERT_TRUE(screen.error().empty()) << screen.error();
    display_ = screen.display_env().substr(8);
    std::string game = read_file(dir_ / "game.toml");
    game.insert(game.find("[game]\n") + 7, "id = \"SLUS-99999\"\n");
    write_file(dir_ / "game.toml", game);
    const std::string cnf = Tamarind::test::system_cnf("HELLO.EXE");
    const fs::path no_serial = Tamarind::test::make_boot_disc(
        dir_ / "noserial", {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())},
                            {"HELLO.EXE", std::vector<uint8_t>(4096, 0)}});
    const struct {
        std::string cue;
        const char* why;
    } cases[] = {
        {no_serial.string(), "No serial was found on this disc. This build needs SLUS-99999."},
        {Tamarind::test::native_boot_disc("hello").cue.string(),
         "It is a different game or version (disc code TEST-00001). This program needs disc code SLUS-99999."},
    };
    const std::string press = "keydown:Return;wait:1;keyup:Return;wait:3;";
    for (const auto& c : cases) {
        fs::remove(dir_ / "settings.toml");
        const GameRun r =
            launch("wait:5;" + press + "text:" + c.cue + ";wait:2;" + press + dump_to("why.txt") + ";wait:1;quit", false);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string shown = dumped("why.txt");
        EXPECT_TRUE(has(shown, std::string("That file cannot be used:\n") + c.cue + "\n" + c.why)) << shown;
        EXPECT_FALSE(has(shown, "It is not a PlayStation disc image this program can read")) << shown;
    }
}

// F11 works in the standalone presentation only, and only that presentation
// shows the Options page that names it; a normal run's launcher never does.
TEST_F(LauncherAsPlayer, OnlyTheStandaloneLauncherNamesF11) {
    struct Case {
        std::vector<std::string> env;
        bool names_f11;
    } cases[] = {{{}, false}, {{"PSX_STANDALONE=1"}, true}};
    for (const Case& c : cases) {
        const GameRun r = launch("wait:5;view:options;wait:3;" + dump_to("options.txt") + ";wait:1;quit", true, {}, c.env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string page = dumped("options.txt");
        EXPECT_EQ(has(page, "While you play, F11 or Alt+Enter switches between the two."), c.names_f11) << page;
        EXPECT_EQ(has(page, "F11"), c.names_f11) << page;
    }
}

// An option changed on a settings page is saved at once, and the next
// launcher shows it as saved; the pages start from the values the game
// would use.
TEST_F(LauncherAsPlayer, AnOptionChangedOnASettingsPageIsSavedAndShownNextTime) {
    const GameRun first = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabDisplay +
                                 ";wait:3;click:778,384;wait:3;" + kSettingsNowhere + ";wait:3;" + dump_to("after_click.txt") + ";wait:1;quit");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string page = dumped("after_click.txt");
    EXPECT_FALSE(has(page, "Could not save settings.toml.")) << page;
    EXPECT_TRUE(has(page, "FMV chroma smoothing [x]")) << page;
    EXPECT_TRUE(has(page, "Anisotropic filtering (1-16) { 1 }")) << "the game's own value, not an empty field\n" << page;
    EXPECT_TRUE(has(page, "Dithering { on }")) << page;
    EXPECT_TRUE(has(read_file(dir_ / "settings.toml"), "fmv_chroma_smoothing = true")) << read_file(dir_ / "settings.toml");

    const GameRun second = launch("wait:5;view:settings;wait:3;" + dump_to("general.txt") + ";wait:1;" +
                                  kSettingsTabDisplay + ";wait:3;" + dump_to("again.txt") + ";wait:1;quit");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_TRUE(has(dumped("again.txt"), "FMV chroma smoothing [x]")) << dumped("again.txt");
    EXPECT_TRUE(has(dumped("general.txt"), "Audio buffer (milliseconds) { 180 }")) << dumped("general.txt");
}

// A settings.toml that is a symbolic link stays one: what the launcher saves
// goes to the file the link leads to, where the player keeps it.
TEST_F(LauncherAsPlayer, ASettingsFileThatIsALinkIsWrittenThroughTheLink) {
    fs::create_directories(dir_ / "kept");
    write_file(dir_ / "kept" / "mine.toml", "settings_format = 2\n[audio]\nvolume = 70\n");
    fs::create_symlink(fs::path("kept") / "mine.toml", dir_ / "settings.toml");
    const GameRun r = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabDisplay +
                             ";wait:3;click:778,384;wait:3;" + kSettingsNowhere + ";wait:3;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "settings.toml"))) << "the link was replaced";
    EXPECT_EQ(fs::read_symlink(dir_ / "settings.toml"), fs::path("kept") / "mine.toml");
    const std::string kept = read_file(dir_ / "kept" / "mine.toml");
    EXPECT_TRUE(has(kept, "fmv_chroma_smoothing = true")) << kept;
    EXPECT_TRUE(has(kept, "volume = 70")) << kept;
}

// The saves page keeps its profiles in the memory-card folder: beside the
// program by default, in the folder the command line names otherwise.
TEST_F(LauncherAsPlayer, TheSavesPageKeepsItsProfilesInTheMemoryCardFolder) {
    struct Case {
        std::vector<std::string> args;
        fs::path folder;
    } cases[] = {{{}, dir_ / "profiles"}, {{"--memcard-dir", (dir_ / "cards").string()}, dir_ / "cards" / "profiles"}};
    for (const Case& c : cases) {
        const GameRun r = launch("wait:5;" + dump_to("home.txt") + ";wait:1;quit", true, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string home = dumped("home.txt");
        EXPECT_TRUE(has(home, "YOUR SAVES")) << home;
        EXPECT_TRUE(has(home, "Save folder: " + c.folder.string() + " |")) << home;
        EXPECT_FALSE(has(home, "Could not create the save folder")) << home;
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.folder;
    }
}

// The saves page says a save was lost only when the settings named one that
// is gone; settings that name no card select the first save without a word.
TEST_F(LauncherAsPlayer, ASaveIsCalledLostOnlyWhenTheSettingsNamedOne) {
    const GameRun first = launch("wait:5;quit");  // makes the folder's first save
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(fs::is_regular_file(dir_ / "profiles" / "New save.sav"));
    const struct {
        const char* settings;
        bool lost;
    } cases[] = {{"[video]\nrenderer = \"software\"\n", false},
                 {"[memcard]\ncard1 = \"profiles/Gone.sav\"\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        write_file(dir_ / "settings.toml", c.settings);
        const GameRun r = launch("wait:5;" + dump_to("home.txt") + ";wait:1;quit");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string home = dumped("home.txt");
        EXPECT_EQ(has(home, "The save used last time was not found; \"New save\" is selected."), c.lost) << home;
        EXPECT_TRUE(has(home, "IN USE")) << home;
    }
}

// The card a start without the launcher made beside the program is no
// stranger to the saves page: left blank, the first save stays the one in
// use without a warning; holding a save, it becomes a save of the list, in
// use from now on, and the file itself stays as it was.
TEST_F(LauncherAsPlayer, TheCardADirectStartMadeIsNoStranger) {
    const GameRun first = launch("wait:5;quit");  // makes the folder's first save
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ASSERT_TRUE(fs::is_regular_file(dir_ / "profiles" / "New save.sav"));
    fs::remove(dir_ / "settings.toml");
    const GameRun direct = Tamarind::test::run_one_frame(dir_.path());
    ASSERT_EQ(direct.status, 0) << direct.out << direct.err;
    ASSERT_TRUE(fs::is_regular_file(dir_ / "card1.mcd")) << direct.out << direct.err;
    for (const bool holds_a_save : {false, true}) {
        SCOPED_TRACE(holds_a_save ? "card holding a save" : "blank card");
        std::string card = read_file(dir_ / "card1.mcd");
        if (holds_a_save) {
            card[128] = '\x51';  // the first block's directory frame: in use
            write_file(dir_ / "card1.mcd", card);
        }
        const GameRun r = launch("wait:5;" + dump_to("home.txt") + ";wait:1;quit");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string home = dumped("home.txt");
        EXPECT_FALSE(has(home, "not in this list")) << home;
        EXPECT_TRUE(has(home, "IN USE")) << home;
        EXPECT_EQ(read_file(dir_ / "card1.mcd"), card) << "the card file is left as it was";
        const std::string settings = fs::exists(dir_ / "settings.toml") ? read_file(dir_ / "settings.toml") : "";
        if (holds_a_save) {
            EXPECT_TRUE(has(home, "are now the save \"My save\"")) << home;
            ASSERT_TRUE(fs::is_regular_file(dir_ / "profiles" / "My save.sav"));
            EXPECT_EQ(read_file(dir_ / "profiles" / "My save.sav"), card);
            EXPECT_TRUE(has(settings, "My save.sav")) << settings;
        } else {
            EXPECT_FALSE(has(settings, "card1")) << "nothing the player chose:\n" << settings;
        }
    }
}

// PLAY keeps the memory cards in the run's memory-card folder, whether the
// command line or game.toml names it: the launcher is shown them there and
// hands them back, and none is made beside the program.
TEST_F(LauncherAsPlayer, PlayKeepsTheCardsInTheRunsMemoryCardFolder) {
    const std::string game_toml = read_file(dir_ / "game.toml");
    struct Case {
        std::vector<std::string> args;
        std::string game_toml_tail;
        fs::path folder;
    } cases[] = {{{"--memcard-dir", (dir_ / "cards").string()}, "", dir_ / "cards"},
                 {{}, "[runtime]\nmemcard_dir = \"saves\"\n", dir_ / "saves"}};
    put_disc_beside_program();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        write_file(dir_ / "game.toml", game_toml + "\n" + c.game_toml_tail);
        for (const char* left : {"settings.toml", "card1.mcd", "card2.mcd"}) fs::remove(dir_ / left);
        const GameRun r =
            launch("wait:5;wait-play;keydown:space;wait:1;keyup:space;wait-ready;quit", false, c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
        // Card 1 is the saves page's profile, kept in the folder's profiles.
        const std::string settings = read_file(dir_ / "settings.toml");
        EXPECT_TRUE(fs::is_regular_file(c.folder / "profiles" / "New save.sav")) << settings;
        EXPECT_TRUE(fs::is_regular_file(c.folder / "card2.mcd")) << settings;
        EXPECT_FALSE(fs::exists(dir_ / "card1.mcd"));
        EXPECT_FALSE(fs::exists(dir_ / "card2.mcd"));
    }
}

// Back from the bindings that the Controls page opened goes back to that
// page, not to the dashboard.
TEST_F(LauncherAsPlayer, BackFromChangeBindingsReturnsToTheControlsPage) {
    const GameRun r = launch(std::string("wait:5;view:controls;wait:3;click:295,174;wait:3;") + dump_to("bindings.txt") +
                             ";wait:1;" + kHeaderBack + ";wait:3;" + dump_to("back.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(dumped("bindings.txt"), "KEYBOARD BINDINGS - PLAYER 1")) << dumped("bindings.txt");
    EXPECT_TRUE(has(dumped("back.txt"), "[ Test my controls ]")) << dumped("back.txt");
}

// Each tab of the settings shows its own page, however many tabs the
// player has looked at before in the same visit.
TEST_F(LauncherAsPlayer, EverySettingsTabShowsItsOwnPage) {
    struct Tab {
        const char* click;
        const char* heading;  // a heading only this page has
    } tabs[] = {{kSettingsTabDisplay, "|IMAGE QUALITY"}, {kSettingsTabPgxp, "PGXP CPU AND CULLING"},
                {kSettingsTabHotkeys, "HOTKEYS"}, {kSettingsTabGeneral, "|SYSTEM"}, {kSettingsTabDisplay, "|IMAGE QUALITY"}};
    std::string script = "wait:5;view:settings;wait:3;";
    for (size_t i = 0; i < std::size(tabs); ++i)
        script += std::string(tabs[i].click) + ";wait:3;" + dump_to("tab" + std::to_string(i) + ".txt") + ";wait:1;";
    const GameRun r = launch(script + "quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (size_t i = 0; i < std::size(tabs); ++i) {
        const std::string page = dumped("tab" + std::to_string(i) + ".txt");
        for (const Tab& other : tabs) {
            EXPECT_EQ(has(page, other.heading), std::string(other.heading) == tabs[i].heading)
                << "after tab " << i << ", heading " << other.heading << "\n" << page;
        }
    }
}

// The Hotkeys tab names the game window's keys it does not rebind as well:
// the pause menu, the scanlines and the pad's analog mode.
TEST_F(LauncherAsPlayer, TheHotkeysTabNamesThePauseMenuF6AndF3) {
    const GameRun r = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabHotkeys + ";wait:3;" +
                             dump_to("hotkeys.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("hotkeys.txt");
    for (const char* said : {"F10 opens the pause menu", "F6 turns the scanlines on and off", "F3 switches the pad's analog mode"})
        EXPECT_TRUE(has(page, said)) << said << "\n" << page;
}

// The launcher reads the hotkeys from the player's config.ini beside the
// program and finds the keyboard bindings there: a first run writes the
// game's default keybinds.ini, which a later run leaves as the player made it.
TEST_F(LauncherAsPlayer, TheBindingFilesBesideTheProgramAreTheLaunchersOwn) {
    write_file(dir_ / "config.ini", "[KeyMap]\nQuickSave = Ctrl+F2\nScreenshot = None\n");
    const GameRun r = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabHotkeys + ";wait:3;" +
                             dump_to("hotkeys.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("hotkeys.txt");
    EXPECT_TRUE(has(page, "Quick save")) << page;
    EXPECT_TRUE(has(page, "Ctrl+F2")) << page;
    EXPECT_TRUE(has(page, "Shift+F5")) << "a hotkey config.ini leaves alone keeps its default\n" << page;
    const std::string keybinds = read_file(dir_ / "keybinds.ini");
    EXPECT_TRUE(has(keybinds, "[player1]\nup = Up, W\n")) << keybinds;
    EXPECT_TRUE(has(keybinds, "[guncon]")) << keybinds;
    // The player's own file is read, not replaced.
    write_file(dir_ / "keybinds.ini", "[player1]\ncross = Space\ntriangle = A\n");
    const GameRun again = launch(std::string("wait:5;view:dashboard;wait:2;quit"));
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(has(read_file(dir_ / "keybinds.ini"), "cross = Space")) << read_file(dir_ / "keybinds.ini");
}

// A program without its configuration file names no game: the launcher
// says so in words and never prints a null text, on any of its views.
TEST_F(LauncherAsPlayer, WithoutAGameConfigurationNoViewPrintsANullText) {
    fs::remove(dir_ / "game.toml");
    std::string script = "wait:5;" + dump_to("first_run.txt") + ";wait:1;";
    for (const char* view : {"dashboard", "settings", "controller", "mods", "home", "controls", "options"})
        script += std::string("view:") + view + ";wait:3;" + dump_to(std::string(view) + ".txt") + ";wait:1;";
    const GameRun r = launch(script + "quit", false);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(dumped("first_run.txt"), "\nUnknown Game\n")) << dumped("first_run.txt");
    for (const char* name : {"first_run", "dashboard", "settings", "controller", "mods", "home", "controls", "options"}) {
        const std::string page = dumped(std::string(name) + ".txt");
        EXPECT_FALSE(page.empty()) << name;
        EXPECT_FALSE(has(page, "(null)")) << name << "\n" << page;
    }
}

// The dashboard's start-from list tells what it does not list: states of
// another BIOS or game, and whether this build's own states could be told
// from others (here they can: the build's hash sits beside the program).
TEST_F(LauncherAsPlayer, TheStartFromListCountsWhatItLeavesOut) {
    write_file(dir_ / "overlay_codegen_hash.h", "#define PSX_OVERLAY_CODEGEN_HASH 0x1234ABCDu\n");
    write_state(dir_ / "scph1001/state_0000ABCD_slot00.pst", 0x1234ABCDu);
    // The newest state decides which BIOS the list shows.
    fs::last_write_time(dir_ / "scph1001/state_0000ABCD_slot00.pst", fs::file_time_type::clock::now() - std::chrono::hours(1));
    write_state(dir_ / "zovirarodu/state_0000ABCD_slot02.pst", 0x1234ABCDu);
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("dashboard.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("dashboard.txt");
    EXPECT_TRUE(has(page, "Slot 3")) << page;
    EXPECT_TRUE(has(page, "1 of the other BIOS or of another program are not listed.")) << page;
    EXPECT_FALSE(has(page, "Not checked: whether this build made them")) << page;
}

// A save state's thumbnail companion shows in the start-from row of the
// real launcher in its own colours: the file keeps B, G, R, X bytes, so a
// blue thumbnail is drawn blue, not red; a state of disc 2 is titled so.
TEST_F(LauncherAsPlayer, AStatesThumbnailShowsInItsRowInItsOwnColours) {
    const fs::path state = dir_ / "zovirarodu/state_0000ABCD_disc2_slot02.pst";
    write_state(state, 0x1234ABCDu);
    std::string thumb = {'P', 'S', 'T', 'H', 16, 0, 0, 0, 12, 0, 0, 0};
    for (int i = 0; i < 16 * 12; ++i) thumb += std::string("\xFF\x00\x00\x00", 4);
    write_file(fs::path(state).replace_extension(".thumb"), thumb);
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("dashboard.txt") + ";wait:1;scroll:100000;wait:3;" +
                             shot_to("dashboard.png") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(dumped("dashboard.txt"), "Slot 3 \xC2\xB7 Disc 2")) << dumped("dashboard.txt");
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba((dir_ / "dashboard.png").string().c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    int blue = 0, red = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint8_t* p = rgba + i * 4;
        if (p[2] > 240 && p[0] < 16 && p[1] < 16) ++blue;
        if (p[0] > 240 && p[1] < 16 && p[2] < 16) ++red;
    }
    launcher_image_free(rgba);
    EXPECT_GT(blue, 56 * 42 / 2) << "the thumbnail's box is drawn from its pixels";
    EXPECT_EQ(red, 0);
}

// The build puts its own code-generation hash beside the program, so a
// player's start-from list tells this build's states from another build's
// without anyone writing that file by hand.
TEST_F(LauncherAsPlayer, TheBuildsOwnHashBesideTheProgramMarksOtherBuildsStates) {
    fs::copy_file(fs::path(TAMARIND_BINARY_DIR) / "overlay_codegen_hash.h", dir_ / "overlay_codegen_hash.h");
    uint32_t hash = 0;
    ASSERT_EQ(psx_start_codegen_hash(dir_.path().string().c_str(), &hash), 1);
    ASSERT_EQ(hash, overlay_loader_codegen_hash()) << "the shipped hash is the runtime's own";
    write_state(dir_ / "zovirarodu/state_0000ABCD_slot00.pst", hash);
    write_state(dir_ / "zovirarodu/state_0000ABCD_slot01.pst", hash ^ 1u);
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("dashboard.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("dashboard.txt");
    EXPECT_TRUE(has(page, "Slot 1")) << page;
    EXPECT_TRUE(has(page, "Slot 2")) << page;
    EXPECT_FALSE(has(page, "Not checked: whether this build made them")) << page;
    const size_t first = page.find("other build");
    ASSERT_NE(first, std::string::npos) << "the state of another build is marked\n" << page;
    EXPECT_EQ(page.find("other build", first + 1), std::string::npos) << "only that one\n" << page;
}

// A disc image beside the program is found by itself, and the home screen
// then lands on PLAY: one press of the keyboard's activate key starts the
// game (the test disc's program prints its lines and ends the run).
TEST_F(LauncherAsPlayer, AFoundDiscLandsOnPlayAndOneKeyStartsTheGame) {
    put_disc_beside_program();
    const GameRun r = launch("wait:5;" + dump_to("home.txt") + ";wait-play;keydown:space;wait:1;keyup:space;wait-ready;quit",
                             false);
    EXPECT_TRUE(has(dumped("home.txt"), "Found your disc image next to the program. Press PLAY.\n" +
                                            (dir_ / Tamarind::test::native_boot_disc("hello").cue.filename()).string()))
        << dumped("home.txt");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
    EXPECT_FALSE(has(r.out, "tamarind: launcher closed; exiting.")) << r.out;
    EXPECT_FALSE(has(r.err, "wait-play: PLAY is not ready")) << r.err;
}

// A start through the launcher identifies the disc against the game id the
// launcher checked it with: a disc whose boot file names no serial (the id
// is found elsewhere on it, as the check asks) takes the game id's region, a
// PAL id giving the PAL power-on standard; a direct start with the same disc
// knows no region.
TEST_F(LauncherAsPlayer, ALauncherStartTakesTheRegionOfTheGameIdForADiscWithoutASerial) {
    std::string toml = read_file(dir_ / "game.toml");
    const size_t at = toml.find("[game]\n");
    ASSERT_NE(at, std::string::npos) << toml;
    toml.insert(at + 7, "id = \"SLES-00001\"\n");
    write_file(dir_ / "game.toml", toml);
    const std::string cnf = Tamarind::test::system_cnf("HELLO.EXE");
    const std::string note = "SLES_000.01\n";
    const fs::path disc = Tamarind::test::make_boot_disc(
        dir_.path(), {{"SYSTEM.CNF", std::vector<uint8_t>(cnf.begin(), cnf.end())},
                      {"HELLO.EXE", Tamarind::test::native_boot_disc("hello").exe},
                      {"NOTE.TXT", std::vector<uint8_t>(note.begin(), note.end())}});
    const GameRun played = launch("wait:5;wait-play;keydown:space;wait:1;keyup:space;wait-ready;quit", false);
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    EXPECT_TRUE(has(played.out, "hello from the guest")) << played.out << played.err;
    EXPECT_TRUE(has(played.out, "tamarind: disc region PAL (serial )\n")) << played.out;
    const GameRun direct = Tamarind::test::run_game_program(dir_.path(), {"--headless", "--disc", disc.string()});
    EXPECT_TRUE(has(direct.out, "hello from the guest")) << direct.out << direct.err;
    EXPECT_FALSE(has(direct.out, "tamarind: disc region")) << direct.out;
}

// Every start is one Enter (or the keypad's Enter) from the game, whether or
// not the window's first frames landed the keyboard focus on PLAY, and the
// home page shows no focus before that key: a disc named on the command
// line and one found beside the program, several starts each.
TEST_F(LauncherAsPlayer, EveryStartPlaysOnEnterAndShowsNoFocusBeforeIt) {
    // The test disc whose program ends the run once it has printed its lines.
    const std::string cue = Tamarind::test::native_boot_disc("hello").cue.string();
    for (const bool found : {false, true}) {
        if (found) put_disc_beside_program();
        for (int start = 0; start < 4; ++start) {
            SCOPED_TRACE((found ? "found disc, start " : "named disc, start ") + std::to_string(start));
            fs::remove(dir_ / "settings.toml");
            fs::remove(dir_ / "disc.cfg");
            const char* enter = start % 2 ? "Keypad Enter" : "Return";
            const GameRun r = launch("wait:5;wait-play;" + shot_to("before.png") + ";keydown:" + enter +
                                         ";wait:1;keyup:" + enter + ";wait-ready;quit",
                                     false, found ? std::vector<std::string>{} : std::vector<std::string>{"--disc", cue});
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
            EXPECT_FALSE(has(r.out, "tamarind: launcher closed; exiting.")) << "Enter did not play\n" << r.out;
            EXPECT_FALSE(has(r.err, "wait-play: PLAY is not ready")) << r.err;
            if (!found) {
                EXPECT_EQ(focus_ring_pixels("before.png", 0, 0, 0, 0, false), 0) << "a focus drawn before a key";
            }
        }
    }
}

// A gamepad player takes the pad that is plugged in, and PLAY writes that
// pad's profile into input.ini beside keybinds.ini, where the game reads it.
TEST_F(LauncherAsPlayer, PlayHandsTheGamepadPlayersPadToTheGame) {
    put_disc_beside_program();
    // A dead zone of 30 % (the settings keep it out of 32767).
    write_file(dir_ / "settings.toml", "[controller]\np1_device = \"gamepad\"\np1_deadzone = 9830\n");
    const GameRun r = launch("vpad:add:Ruckus Test Pad;wait:10;wait-play;keydown:space;wait:1;keyup:space;wait-ready;quit",
                             false);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
    const std::string ini = read_file(dir_ / "input.ini");
    EXPECT_TRUE(has(ini, "[gamepads]\n")) << ini;
    EXPECT_TRUE(has(ini, " = Ruckus Test Pad\n")) << ini;
    EXPECT_TRUE(has(ini, "[mapping.")) << ini;
    EXPECT_TRUE(has(ini, "name_custom = 0\n")) << ini;
    EXPECT_TRUE(has(ini, "deadzone  = 30\n")) << "the player's dead zone, written at PLAY\n" << ini;
}

// A program in a folder whose path is longer than any fixed buffer (some
// 1,200 bytes, well within what the system takes) keeps its files there:
// PLAY writes the pad's profile into its own input.ini, the window opens at
// the size its launcher-window.ini keeps, and nothing is written anywhere
// else.
TEST_F(LauncherAsPlayer, AProgramInADeepFolderKeepsItsFilesInThatFolder) {
    fs::path deep = dir_.path();
    for (char c : std::string("abcdef")) deep /= std::string(200, c);
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 1200u);
    Tamarind::test::install_test_game_folder(deep);
    fs::copy(fs::path(TAMARIND_BINARY_DIR) / "assets", deep / "assets", fs::copy_options::recursive);
    fs::create_directories(deep / "mods");
    fs::copy(fs::path(TAMARIND_BINARY_DIR) / "mods/bundled", deep / "mods/bundled", fs::copy_options::recursive);
    const fs::path cue = Tamarind::test::native_boot_disc("hello").cue;
    for (const auto& e : fs::directory_iterator(cue.parent_path()))
        if (e.path().extension() == ".cue" || e.path().extension() == ".bin")
            fs::copy_file(e.path(), deep / e.path().filename());
    write_file(deep / "settings.toml", "[controller]\np1_device = \"gamepad\"\np1_deadzone = 9830\n");
    write_file(deep / "launcher-window.ini", "logical_width=1000\nlogical_height=800\n");
    // Everything outside the deep folder before the run.
    const auto outside = [&] {
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(dir_.path()); it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == dir_.path() / std::string(200, 'a')) it.disable_recursion_pending();
            else if (it->path().filename() != "shot.png") files.push_back(it->path().string());
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> before = outside();
    const GameRun r = launch_in(deep,
                                "vpad:add:Ruckus Test Pad;wait:10;" + shot_to("shot.png") +
                                    ";wait:1;wait-play;keydown:space;wait:1;keyup:space;wait-ready;quit",
                                {});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out << r.err;
    const std::string ini = read_file(deep / "input.ini");
    EXPECT_TRUE(has(ini, "[gamepads]\n")) << ini;
    EXPECT_TRUE(has(ini, " = Ruckus Test Pad\n")) << ini;
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba((dir_ / "shot.png").string().c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    launcher_image_free(rgba);
    EXPECT_EQ(w, 1000) << "the size launcher-window.ini keeps";
    EXPECT_EQ(h, 800);
    EXPECT_EQ(outside(), before) << "a file was written outside the program's folder";
}

// A game.toml that fixes each player's device reaches the launcher: a pad
// plugged in is not handed to player 1, who keeps the keyboard; without the
// lock the launcher gives the pad to player 1.
TEST_F(LauncherAsPlayer, AGameThatLocksTheDevicesKeepsANewPadFromThePlayers) {
    const std::string game_toml = read_file(dir_ / "game.toml");
    const struct {
        const char* controller;
        bool pad_taken;
    } cases[] = {{"", true}, {"[controller]\nlock_device = true\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        write_file(dir_ / "game.toml", game_toml + "\n" + c.controller);
        fs::remove(dir_ / "settings.toml");
        const GameRun r = launch("vpad:add:Ruckus Test Pad;wait:10;quit");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string settings = read_file(dir_ / "settings.toml");
        const TamarindV4::UserSettings kept = TamarindV4::load_user_settings(dir_ / "settings.toml");
        EXPECT_EQ(kept.has_pad_device[0] && kept.pad_device[0] != "keyboard", c.pad_taken) << settings;
    }
}

// A start refused after PLAY is shown where the player pressed PLAY, in a
// launcher window of its own, and the launcher shows it again when it opens
// next, from the refusal record the refused run published. The refusal is
// one the launcher cannot foresee: the compiler of the game's code cache is
// missing.
TEST_F(LauncherAsPlayer, ARefusalAfterPlayIsShownThenAndAtTheNextStart) {
    write_file(dir_ / "game.toml", read_file(dir_ / "game.toml") + "\n[runtime]\noverlay_cache = true\n");
    fs::create_directories(dir_ / "overlay_toolchain");
    write_file(dir_ / "overlay_toolchain" / "compiler.txt", "bin/cc\n");
    const GameRun refused = launch("wait:5;" + std::string(kPlay) + ";wait:10;" + dump_to("refused.txt") + ";" +
                                   shot_to("refused.png") + ";wait:1;quit");
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_TRUE(has(refused.err, "tamarind: start refused (overlay_cache)")) << refused.err;
    EXPECT_TRUE(has(refused.err, "[dbg] shot -> " + (dir_ / "refused.png").string() + " (640x400)"))
        << "the shot is of the refusal's own window\n" << refused.err;
    const std::string shown = dumped("refused.txt");
    EXPECT_TRUE(has(shown, "Game could not start\n")) << shown;
    EXPECT_TRUE(has(shown, "bundled overlay compiler is missing")) << shown;
    EXPECT_TRUE(has(shown, "[ OK ]")) << shown;
    const std::string record = Tamarind::test::refusal_json_of(refused.report);
    EXPECT_TRUE(has(record, "\"kind\": \"overlay_cache\", \"title\": \"Game could not start\"")) << record;

    fs::remove_all(dir_ / "overlay_toolchain");
    const GameRun next = launch("wait:5;" + dump_to("next.txt") + ";wait:1;quit");
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    const std::string again = dumped("next.txt");
    EXPECT_TRUE(has(again, "Game could not start\n")) << again;
    EXPECT_TRUE(has(again, "The game did not start the last time.")) << again;
    // Shown once: the run that showed it published no refusal of its own.
    const GameRun after = launch("wait:5;" + dump_to("after.txt") + ";wait:1;quit");
    EXPECT_FALSE(has(dumped("after.txt"), "The game did not start the last time.")) << dumped("after.txt");
}

// The BIOS is judged before PLAY, beside the disc: the home page and the
// game panel say its state, why and what to do, and PLAY starts nothing
// when the start would be refused. Only the image the profile names plays.
TEST_F(LauncherAsPlayer, TheBiosStateIsShownBeforePlayAndARefusedOneGreysPlay) {
    const std::string profile = read_file(dir_ / "bios.toml");
    const std::string game = read_file(dir_ / "game.toml");
    const std::string image = read_file(dir_ / "bios/test.bin");
    const std::string wrong(64, 'a');
    const struct {
        const char* name;
        bool wrong_digest, no_image, no_profile;
        std::vector<std::string> said;  // on the home page and the game panel
        bool plays;
    } cases[] = {
        {"the image the profile names", false, false, false,
         {"BIOS image found; its SHA-256 matches the BIOS profile\n" + (dir_ / "bios/test.bin").string()}, true},
        {"a digest that differs", true, false, false,
         {"The BIOS file's SHA-256 differs from the BIOS profile's", "SHA-256 the profile gives:\naaaaaaaaaaaaaaaa...",
          "write its SHA-256 (sha256sum prints it) as [program.image] sha256"},
         false},
        {"a missing image", false, true, false,
         {"The BIOS image the BIOS profile names is not there", "That is the program's folder",
          "Put your BIOS image at that path"},
         false},
        {"no profile", false, false, true,
         {"No BIOS profile, so no BIOS image can be checked", "add the line bios_config = \"bios.toml\""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = profile;
        if (c.wrong_digest) p.replace(p.find("sha256 = \"") + 10, 64, wrong);
        write_file(dir_ / "bios.toml", p);
        std::string g = game;
        if (c.no_profile) g.erase(g.find("bios_config"), g.find('\n', g.find("bios_config")) - g.find("bios_config"));
        write_file(dir_ / "game.toml", g);
        if (c.no_image) fs::remove(dir_ / "bios/test.bin");
        else write_file(dir_ / "bios/test.bin", image);
        const GameRun r = launch("wait:5;" + dump_to("home.txt") + ";view:dashboard;wait:3;" + dump_to("panel.txt") +
                                     ";view:home;wait:3;" + kPlay + ";wait:10;quit",
                                 false, {"--disc", Tamarind::test::native_boot_disc("hello").cue.string()});
        // The home page has no disc panel: the disc's check stands above the BIOS's.
        EXPECT_TRUE(has(dumped("home.txt"), "Disc verified (warnings): boot.cue\n" + c.said.front()))
            << dumped("home.txt");
        for (const std::string& part : c.said) {
            EXPECT_TRUE(has(dumped("home.txt"), part)) << part << "\n" << dumped("home.txt");
            EXPECT_TRUE(has(dumped("panel.txt"), part)) << part << "\n" << dumped("panel.txt");
        }
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(has(r.err, "start refused")) << r.err;
        EXPECT_EQ(has(r.out, "hello from the guest"), c.plays) << r.out << r.err;
        EXPECT_EQ(has(r.out, "tamarind: launcher closed; exiting."), !c.plays) << r.out;
    }
}

// Settings > General's BIOS row names the image the profile names, and its
// Browse opens there (the folder it is missing from), never at the disc.
TEST_F(LauncherAsPlayer, TheBiosBrowseOpensAtTheProfilesImage) {
    const struct {
        bool image_there;
        std::string folder, file;
    } cases[] = {{true, (dir_ / "bios").string(), (dir_ / "bios/test.bin").string()},
                 {false, (dir_ / "bios").string(), ""}};
    const std::string image = read_file(dir_ / "bios/test.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image_there);
        if (c.image_there) write_file(dir_ / "bios/test.bin", image);
        else fs::remove(dir_ / "bios/test.bin");
        const GameRun r = launch("wait:5;view:settings;wait:3;" + std::string(kSettingsTabGeneral) + ";wait:3;" +
                                 kBiosBrowse + ";wait:5;" + dump_to("picker.txt") + ";quit");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string shown = dumped("picker.txt");
        EXPECT_TRUE(shows_path(shown, "BIOS ", (dir_ / "bios/test.bin").string(), " [ Browse ]")) << shown;
        EXPECT_TRUE(has(shown, "Select BIOS file\n")) << shown;
        EXPECT_TRUE(has(shown, "Folder { " + c.folder + " }")) << shown;
        EXPECT_TRUE(has(shown, c.file.empty() ? std::string("File { }") : "File { " + c.file + " }")) << shown;
        EXPECT_FALSE(has(shown, "boot.cue")) << shown;
    }
}

// The test disc carries a serial but no region: the dashboard accepts it
// with a warning instead of calling it verified beside a failed check.
TEST_F(LauncherAsPlayer, ADiscWithAFailedCheckIsNotCalledVerified) {
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("dashboard.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("dashboard.txt");
    EXPECT_TRUE(has(page, "Region | \xE2\x80\x94 |")) << page;
    EXPECT_TRUE(has(page, "Disc verified (warnings)")) << page;
}

// The mods that ship with the game are beside it and on the Mods page.
TEST_F(LauncherAsPlayer, TheModsThatShipWithTheGameAreListed) {
    const GameRun r = launch("wait:5;view:mods;wait:3;" + dump_to("mods.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("mods.txt");
    EXPECT_FALSE(has(page, "No mod features installed.")) << page;
    for (const char* feature : {"Button layout", "Easier dive", "Throw power bar"})
        EXPECT_TRUE(has(page, feature)) << feature << "\n" << page;
}

// The game window opens at the window scale the launcher shows, and at the
// one the player chose there; the OpenGL pipeline draws at the internal
// resolution the Display page shows.
TEST_F(LauncherAsPlayer, TheGameWindowOpensAtTheScaleTheLauncherShows) {
    const std::string disc = Tamarind::test::native_boot_disc("hello").cue.string();
    struct Case {
        std::string choose;  // clicks on the scale's list, or none
        const char* shown;
        const char* size;
    } cases[] = {{"", "Window scale { 4x }", "size 1280x960"},
                 {"click:352,342;wait:3;click:262,444;wait:3;", "Window scale { 3x }", "size 960x720"}};
    for (const Case& c : cases) {
        const GameRun r = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabDisplay + ";wait:3;" +
                                     c.choose + dump_to("display.txt") + ";wait:1;" + kPlay + ";wait:60;quit",
                                 false, {"--disc", disc});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(has(dumped("display.txt"), c.shown)) << dumped("display.txt");
        EXPECT_TRUE(has(r.out, c.size)) << r.out;
        EXPECT_TRUE(has(r.out, "hello from the guest")) << r.out;
        EXPECT_TRUE(has(dumped("display.txt"), "Internal resolution { 4x }")) << dumped("display.txt");
        EXPECT_TRUE(has(r.out + r.err, "tamarind: GL GPU pipeline ready (internal scale 4x")) << r.out << r.err;
    }
}

// The launcher remembers the size the player leaves its window at, not one
// the automation script set.
TEST_F(LauncherAsPlayer, AScriptedWindowSizeIsNotRemembered) {
    const std::string players = "# Launcher dimensions in logical UI units.\nlogical_width=1000\nlogical_height=800\n";
    write_file(dir_ / "launcher-window.ini", players);
    const GameRun r = launch("wait:3;size:900x700;wait:3;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir_ / "launcher-window.ini"), players);
}

// A scale forced for one start (DUD_FORCE_SCALE) measures the window in its
// own units: the size remembered stays the player's, and a folder without
// one gets none from that start.
TEST_F(LauncherAsPlayer, AForcedScaleLeavesTheRememberedSizeAlone) {
    const std::string players = "# Launcher dimensions in logical UI units.\nlogical_width=1000\nlogical_height=800\n";
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "a size remembered" : "no size remembered");
        if (remembered) write_file(dir_ / "launcher-window.ini", players);
        else fs::remove(dir_ / "launcher-window.ini");
        const GameRun r = launch("wait:5;quit", true, {}, {"DUD_FORCE_SCALE=2"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        if (remembered) EXPECT_EQ(read_file(dir_ / "launcher-window.ini"), players);
        else EXPECT_FALSE(fs::exists(dir_ / "launcher-window.ini")) << read_file(dir_ / "launcher-window.ini");
    }
}

// The save panel offers the memory card manager over this program's own
// card files, and the manager shows the cards the game plays with.
TEST_F(LauncherAsPlayer, TheMemoryCardManagerOpensOverTheGamesCards) {
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("dashboard.txt") +
                             ";click:552,401;wait:4;" + dump_to("manager.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(dumped("dashboard.txt"), "Open Memory Card Manager")) << dumped("dashboard.txt");
    const std::string manager = dumped("manager.txt");
    EXPECT_TRUE(has(manager, "Drag or copy saves between card drafts.")) << manager;
    EXPECT_TRUE(has(manager, "Valid card  | 15 / 15 blocks free")) << "card 1, the saves page's profile\n" << manager;
}

// This game keeps the players' keys in its own settings, so the launcher
// has no keyboard profiles to offer: the profile row of the Controller view
// says so instead of offering a Load and a Save that can only fail.
TEST_F(LauncherAsPlayer, AGameThatKeepsItsOwnKeysOffersNoProfileActions) {
    constexpr const char* kProfileLoad = "click:700,668";
    constexpr const char* kProfileSaveAs = "click:795,668";
    const GameRun r = launch(std::string("wait:5;view:controller;wait:3;") + kProfileLoad + ";wait:2;" +
                             kProfileSaveAs + ";wait:3;" + dump_to("controller.txt") + ";quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string shown = dumped("controller.txt");
    EXPECT_TRUE(has(shown, "Keys in use: not saved as a profile")) << shown;
    EXPECT_TRUE(has(shown, "Keyboard profiles are not offered: this game keeps its keys in its own settings."))
        << "the pointer rests on Save as..., which says why it is off\n" << shown;
    EXPECT_FALSE(has(shown, "The profile could not be read or written.")) << shown;
    EXPECT_FALSE(has(shown, "keys as a profile. Every game lists it.")) << "no save dialog\n" << shown;
}

// The launcher reads the flag sheet from its artwork folder when it starts,
// and says so when there is none: player flags then fall back to letters.
TEST_F(LauncherAsPlayer, TheFlagSheetBesideTheArtworkIsReadAtStart) {
    const GameRun bare = launch("wait:3;quit");
    ASSERT_EQ(bare.status, 0) << bare.out << bare.err;
    EXPECT_TRUE(has(bare.err, "[rui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n"))
        << bare.err;
    EXPECT_TRUE(has(bare.err, "[rui] color emoji backend: none; flags: provider\n")) << bare.err;

    // A sheet of 26 x 26 one-pixel cells, every flag drawn.
    fs::create_directories(dir_ / "assets/img");
    Tamarind::hdtest::write_png(dir_ / "assets/img/flags.png", 26, 26, 0xFF0000FFu);
    const GameRun sheet = launch("wait:3;quit");
    ASSERT_EQ(sheet.status, 0) << sheet.out << sheet.err;
    EXPECT_FALSE(has(sheet.err, "no flag sheet")) << sheet.err;
    EXPECT_TRUE(has(sheet.err, "[rui] color emoji backend: none; flags: bundled sheet\n")) << sheet.err;
}

// Without a lobby client the netplay mode page still draws: LAN / Direct IP
// leads on, online play is offered as unavailable, and the lobby browser
// it leads to draws nothing.
TEST_F(LauncherAsPlayer, WithoutALobbyClientTheNetplayPagesOfferOnlyLan) {
    const GameRun r = launch("wait:5;view:netplay_mode;wait:3;" + dump_to("mode.txt") + ";" + shot_to("mode.png") +
                             ";click:230,250;wait:3;" + dump_to("after.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string mode = dumped("mode.txt");
    EXPECT_TRUE(has(mode, "How do you want to play? You can change this any time by coming back here.")) << mode;
    EXPECT_TRUE(has(mode, "LAN / Direct IP")) << mode;
    EXPECT_TRUE(has(mode, "Online play is not available in this build.")) << mode;
    const std::string after = dumped("after.txt");
    EXPECT_FALSE(has(after, "How do you want to play?")) << "the LAN card leads to the browser\n" << after;
    EXPECT_FALSE(has(after, "LOBBIES")) << "without a client the browser draws nothing\n" << after;
    EXPECT_TRUE(has(after, "Join Direct")) << "the LAN browser's footer\n" << after;
}

// "Skip launcher on boot", ticked and confirmed, is kept: the next start
// goes straight to the game; --launcher brings the launcher back, and
// unticking the box there lets the launcher open again.
TEST_F(LauncherAsPlayer, SkipLauncherOnBootIsKeptForTheNextStart) {
    constexpr const char* kSkipBox = "click:40,818";
    constexpr const char* kSkipOnBoot = "click:549,496";  // the confirmation's button
    const GameRun ticked = launch(std::string("wait:5;view:dashboard;wait:3;") + kSkipBox + ";wait:3;" +
                                  dump_to("asked.txt") + ";wait:1;" + kSkipOnBoot + ";wait:3;" + dump_to("kept.txt") +
                                  ";wait:1;quit");
    ASSERT_EQ(ticked.status, 0) << ticked.out << ticked.err;
    ASSERT_TRUE(has(dumped("asked.txt"), "[ Skip on Boot ]")) << dumped("asked.txt");
    ASSERT_TRUE(has(dumped("kept.txt"), "[x] Skip launcher on boot")) << dumped("kept.txt");
    EXPECT_TRUE(has(read_file(dir_ / "settings.toml"), "skip_launcher = true")) << read_file(dir_ / "settings.toml");

    const GameRun direct = launch("wait:5;quit", true, {"--exit-at-frame", "30"});
    EXPECT_EQ(direct.status, 0) << direct.out << direct.err;
    EXPECT_FALSE(has(direct.out, "tamarind: launcher closed; exiting.")) << direct.out;
    EXPECT_TRUE(has(direct.out, "hello from the guest")) << direct.out << direct.err;

    const GameRun unticked = launch(std::string("wait:5;view:dashboard;wait:3;") + kSkipBox + ";wait:3;" +
                                        dump_to("unticked.txt") + ";wait:1;quit",
                                    true, {"--launcher"});
    ASSERT_EQ(unticked.status, 0) << unticked.out << unticked.err;
    EXPECT_TRUE(has(dumped("unticked.txt"), "[ ] Skip launcher on boot")) << dumped("unticked.txt");
    EXPECT_TRUE(has(read_file(dir_ / "settings.toml"), "skip_launcher = false")) << read_file(dir_ / "settings.toml");
    const GameRun again = launch("wait:5;quit");
    EXPECT_TRUE(has(again.out, "tamarind: launcher closed; exiting.")) << again.out << again.err;
}

// What the game itself records shows in the start-from list: a replay
// recorded from power-on lands in the memory-card folder's "replays", the
// list offers it, and choosing it and PLAY plays it back.
TEST_F(LauncherAsPlayer, AReplayTheGameRecordedIsOfferedAndPlaysBack) {
    const std::string disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    const GameRun rec = Tamarind::test::run_game_program(
        dir_.path(), {"--headless", "--disc", disc, "--exit-at-frame", "200"},
        {"PSX_REPLAY_RECORD_BOOT=1", "PSX_REPLAY_RECORD_FRAMES=20", "PSX_REPLAY_EXIT_AT_END=1"});
    ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
    std::vector<fs::path> recorded;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ / "replays", ec)) recorded.push_back(e.path());
    ASSERT_EQ(recorded.size(), 1u) << rec.out << rec.err;

    // The played-back session ends with its replay.
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("list.txt") + ";wait:1;start:0;wait:3;" + kPlay +
                                 ";wait:200;quit",
                             true, {}, {"PSX_REPLAY_EXIT_AT_END=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string list = dumped("list.txt");
    EXPECT_TRUE(has(list, "Replay from power-on\n")) << list;
    EXPECT_FALSE(has(list, "No replay yet.")) << list;
    EXPECT_TRUE(has(r.out, "replay_playing: path=" + recorded[0].string() + " frames=20")) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "replay_end: frames=20 result=in_sync")) << r.out;
}

// A match negotiated by another process reaches the launcher through
// RECOMP_NETPLAY_LAUNCH; this build takes no such match, so the start ends
// without a window, says why on standard error and in the record's status
// file, and exits as a closed launcher does.
TEST_F(LauncherAsPlayer, AMatchThisBuildDidNotNegotiateIsRefusedWithItsStatusFile) {
    const fs::path record = dir_ / "launch.json";
    write_file(record, "{\"session\":7}\n");
    const GameRun r = launch("wait:5;" + shot_to("never.png") + ";quit", true, {}, {"RECOMP_NETPLAY_LAUNCH=" + record.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string why = "this build of the game cannot start a match it did not negotiate itself; update the game";
    EXPECT_TRUE(has(r.err, "netplay handoff: " + why + "\n")) << r.err;
    EXPECT_EQ(read_file(dir_ / "launch.json.status"), "{\"ok\":false,\"why\":\"" + why + "\"}\n");
    EXPECT_TRUE(has(r.out, "tamarind: launcher closed; exiting.")) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "never.png")) << "no launcher window opened";
}

}  // namespace

// Removing a mod package on the mods page takes its last version's folder
// away; the player's choices for it stay stored, inactive (the next
// start says so), and hold again once the package is back. Another
// package's folder and choices stay as they were.
TEST_F(LauncherAsPlayer, RemovingAModPackageTakesItsVersionAwayAndKeepsItsChoicesAside) {
    const auto package = [&](const std::string& id, const std::string& name, const std::string& feature) {
        fs::create_directories(dir_ / "mods/installed" / id / "1.0.0");
        write_file(dir_ / "mods/installed" / id / "1.0.0/manifest.toml",
                   "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"" + name +
                       "\"\n[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"" + feature + "\"\nname = \"" + name +
                       " feature\"\n");
    };
    package("demo.pack", "Demo Pack", "f");  // listed first of the installed packages
    package("other.pack", "Other Pack", "g");
    write_file(dir_ / "mods/state.toml",
               "format_version = 2\n\n[quick_mods]\n\"demo.pack/f\" = true\n\"other.pack/g\" = true\n\n[[package]]\n"
               "id = \"demo.pack\"\nversion = \"1.0.0\"\n\n[[package]]\nid = \"other.pack\"\n\n[[feature]]\n"
               "package_id = \"demo.pack\"\nid = \"f\"\nenabled = false\n[feature.values]\nlevel = \"3\"\n\n"
               "[[feature]]\npackage_id = \"other.pack\"\nid = \"g\"\nenabled = false\n");
    // The installed packages, Demo Pack's Remove button, then the dialog's.
    const GameRun r = launch("wait:5;view:mods;wait:5;click:152,148;wait:3;" + dump_to("before.txt") +
                             ";wait:1;click:406,298;wait:3;click:572,470;wait:3;" + dump_to("after.txt") +
                             ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(dumped("before.txt"), "Demo Pack 1.0.0\n[ Remove ]")) << dumped("before.txt");
    EXPECT_FALSE(has(dumped("after.txt"), "Demo Pack")) << dumped("after.txt");
    EXPECT_FALSE(fs::exists(dir_ / "mods/installed/demo.pack/1.0.0"));
    EXPECT_TRUE(fs::is_empty(dir_ / "mods/installed/demo.pack")) << "the package's folder, emptied";
    EXPECT_TRUE(fs::exists(dir_ / "mods/installed/other.pack/1.0.0/manifest.toml"));
    const std::string state = read_file(dir_ / "mods/state.toml");
    for (const char* kept : {"\"demo.pack/f\" = true", "id = \"demo.pack\"\nversion = \"1.0.0\"",
                             "package_id = \"demo.pack\"\nid = \"f\"\nenabled = false\n[feature.values]\nlevel = \"3\"",
                             "\"other.pack/g\" = true", "package_id = \"other.pack\"\nid = \"g\""}) {
        EXPECT_TRUE(has(state, kept)) << kept << "\n" << state;
    }

    const GameRun next = Tamarind::test::run_one_frame(dir_.path());
    ASSERT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_TRUE(has(next.out, "tamarind: mod selection kept but inactive: demo.pack is not in this build's mod catalog\n"))
        << next.out;
    EXPECT_FALSE(has(next.out, "other.pack is not")) << next.out;

    // The package back: its choices are in force again, nothing was lost.
    package("demo.pack", "Demo Pack", "f");
    const GameRun back = Tamarind::test::run_one_frame(dir_.path());
    ASSERT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_FALSE(has(back.out, "mod selection kept but inactive")) << back.out;
    EXPECT_EQ(read_file(dir_ / "mods/state.toml"), state);
}

// The launcher looks for a disc image only beside the program (its folder
// and that folder's "disc"), never in the folder above; and a disc the
// player named that cannot be used is shown as such, not swapped for an
// image the launcher found by itself.
TEST_F(LauncherAsPlayer, TheLauncherNeverSwapsThePlayersDiscForOneFoundElsewhere) {
    const fs::path game = dir_ / "game";  // the program's folder, without artwork
    Tamarind::test::install_test_game_folder(game);
    const fs::path cue = Tamarind::test::native_boot_disc("hello").cue;
    const auto put_disc = [&](const fs::path& where) {
        fs::create_directories(where);
        for (const auto& e : fs::directory_iterator(cue.parent_path()))
            if (e.path().extension() == ".cue" || e.path().extension() == ".bin")
                fs::copy_file(e.path(), where / e.path().filename(), fs::copy_options::overwrite_existing);
    };
    put_disc(dir_.path());
    put_disc(dir_ / "disc");
    std::string junk(1 << 20, '\0');
    uint32_t x = 1;
    for (char& c : junk) c = char((x = x * 1103515245u + 12345u) >> 24);
    write_file(game / "junk.iso", junk);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"nothing named, a disc only in the folder above", {"--launcher"}, {"Choose your Ruckus (USA) disc image"}},
        {"a named file that is no disc, a disc beside the program",
         {"--launcher", "--disc", (game / "junk.iso").string()},
         {"That file cannot be used:\n" + (game / "junk.iso").string() + "\nIt is not a PlayStation disc image"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (i == 1) put_disc(game);
        const std::string page = "page" + std::to_string(i) + ".txt";
        const GameRun r = launch_in(game, "wait:5;dump:" + (game / page).string() + ";wait:1;quit", c.args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string shown = read_file(game / page);
        for (const std::string& text : c.shown) EXPECT_TRUE(has(shown, text)) << shown;
        EXPECT_FALSE(has(shown, "Found your disc image next to the program.")) << shown;
        EXPECT_FALSE(has(read_file(game / "settings.toml"), cue.filename().string())) << read_file(game / "settings.toml");
    }
}

// The Display card offers the runtime's vsync modes, variable refresh among
// them; the mode the player picks is the one the game starts with, and the
// launcher shows it again next time.
TEST_F(LauncherAsPlayer, TheVsyncModeIsChosenOnTheDisplayCard) {
    const std::string open_display = std::string("wait:5;view:settings;wait:3;") + kSettingsTabDisplay + ";wait:3;";
    const std::string open_vsync = "click:352,594;wait:3;";
    struct Case {
        const char* item;  // the entry of the open list
        const char* shown;
        const char* stored;
    } cases[] = {{"click:268,644;", "VSync { Off }", "vsync             = \"immediate\""},
                 {"click:268,696;", "VSync { Adaptive }", "vsync             = \"adaptive\""},
                 {"click:268,722;", "VSync { VRR }", "vsync             = \"vrr\""}};
    for (const Case& c : cases) {
        const GameRun first = launch(open_display + dump_to("before.txt") + ";wait:1;" + open_vsync + c.item +
                                     "wait:3;" + kSettingsNowhere + ";wait:3;" + dump_to("chosen.txt") + ";wait:1;quit");
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        EXPECT_TRUE(has(dumped("before.txt"), "VSync { On }")) << dumped("before.txt");
        EXPECT_TRUE(has(dumped("chosen.txt"), c.shown)) << dumped("chosen.txt");
        const std::string kept = read_file(dir_ / "settings.toml");
        EXPECT_TRUE(has(kept, c.stored)) << kept;

        const GameRun again = launch(open_display + dump_to("again.txt") + ";wait:1;quit");
        ASSERT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_TRUE(has(dumped("again.txt"), c.shown)) << dumped("again.txt");
        fs::remove(dir_ / "settings.toml");
    }
}

// The picker's File field takes what the player sees: a folder typed there
// and Enter opens that folder, and a bare file name is the file listed in
// the folder shown, not one beside the program.
TEST_F(LauncherAsPlayer, ThePickersFileFieldOpensAFolderAndTakesANameListedInIt) {
    Tamarind::test::PrivateXScreen screen(1280, 1024);  // for the typing, as above
    ASSERT_TRUE(screen.error().empty()) << screen.error();
    display_ = screen.display_env().substr(8);
    const fs::path cue = Tamarind::test::native_boot_disc("hello").cue;
    // A file of the same name beside the program that is no disc: the name
    // must not be read from there.
    write_file(dir_ / cue.filename(), "not a disc");
    const std::string press = "keydown:Return;wait:1;keyup:Return;wait:3;";
    const GameRun r = launch("wait:5;" + press + "text:" + cue.parent_path().string() + ";wait:2;" + press +
                                 dump_to("opened.txt") + ";" + shot_to("opened.png") + ";text:" +
                                 cue.filename().string() + ";wait:2;" + press + dump_to("picked.txt") + ";wait:1;quit",
                             false);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string opened = dumped("opened.txt"), picked = dumped("picked.txt");
    EXPECT_TRUE(has(opened, "[ Use selected file ] [ Cancel ]")) << "the picker stays open\n" << opened;
    EXPECT_TRUE(has(opened, "{ " + cue.parent_path().string() + " }")) << "the folder is shown\n" << opened;
    EXPECT_TRUE(has(opened, cue.filename().string())) << "and listed\n" << opened;
    EXPECT_FALSE(has(opened, "Select an existing file")) << opened;
    EXPECT_FALSE(has(picked, "[ Use selected file ]")) << picked;
    EXPECT_TRUE(has(picked, "Disc image accepted. It is remembered: press PLAY.")) << picked;
    EXPECT_TRUE(has(read_file(dir_ / "disc.cfg"), cue.string())) << read_file(dir_ / "disc.cfg");
}

// A named pipe given as the disc ("--launcher --disc pipe.iso") is refused
// on the first page with what it is; nothing the launcher reads waits on it.
TEST_F(LauncherAsPlayer, ANamedPipeGivenAsTheDiscIsRefusedWithoutBlocking) {
    const fs::path pipe = dir_ / "pipe.iso";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const GameRun r = launch("wait:5;" + dump_to("page.txt") + ";wait:1;quit", false,
                             {"--launcher", "--disc", pipe.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "tamarind: launcher closed; exiting.")) << r.out << r.err;
    const std::string page = dumped("page.txt");
    EXPECT_TRUE(has(page, "That file cannot be used:\n" + pipe.string() + "\nIt is a named pipe, not a file.")) << page;
}

// A file of random bytes named like a disc image is shown for what it is on
// the dashboard: no region is named for it (the check knows only the
// game's), and a sentence under the check says why it is refused.
TEST_F(LauncherAsPlayer, AFileOfRandomBytesIsRefusedWithItsReasonAndNoRegion) {
    std::string game = read_file(dir_ / "game.toml");
    game.insert(game.find("[game]\n") + 7, "id = \"SLUS-99999\"\n");
    write_file(dir_ / "game.toml", game);
    std::string junk(1 << 20, '\0');
    uint32_t x = 7;
    for (char& c : junk) c = char((x = x * 1103515245u + 12345u) >> 24);
    write_file(dir_ / "random.bin", junk);
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + dump_to("dashboard.txt") + ";wait:1;quit", false,
                             {"--disc", (dir_ / "random.bin").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string page = dumped("dashboard.txt");
    EXPECT_TRUE(has(page, "Disc verification failed")) << page;
    EXPECT_TRUE(has(page, "| Region | \xE2\x80\x94 |")) << page;
    EXPECT_FALSE(has(page, "NTSC-U")) << page;
    EXPECT_TRUE(has(page, "| ISO header | Mismatch | | It is not a PlayStation disc image this program can read: no "
                          "PlayStation file system (ISO 9660) was found in it."))
        << "the reason stands under the check\n" << page;
}

// The vertex-precision page's CPU and culling card holds the CPU
// propagation and precise culling it names, and a change there is kept.
TEST_F(LauncherAsPlayer, TheCpuAndCullingCardHoldsItsTwoOptions) {
    constexpr const char* kCpuPropagationBox = "click:785,250";
    const GameRun r = launch(std::string("wait:5;view:settings;wait:3;") + kSettingsTabPgxp + ";wait:3;" +
                             dump_to("before.txt") + ";wait:1;" + kCpuPropagationBox + ";wait:3;" + kSettingsNowhere +
                             ";wait:3;" + dump_to("after.txt") + ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string before = dumped("before.txt"), after = dumped("after.txt");
    EXPECT_TRUE(has(before, "|PGXP CPU AND CULLING\n PGXP CPU propagation [ ]\nPGXP precise culling [ ] |")) << before;
    EXPECT_TRUE(has(before, "|PGXP\n PGXP vertex correction [ ]\nPerspective-correct textures [ ]\n")) << before;
    EXPECT_TRUE(has(after, "|PGXP CPU AND CULLING\n PGXP CPU propagation [x]\n")) << after;
    EXPECT_TRUE(has(read_file(dir_ / "settings.toml"), "pgxp_cpu_mode = true")) << read_file(dir_ / "settings.toml");
}

// A mod feature whose package has its own name shows one line in the
// middle of its row: selected, the row shows no empty second line.
TEST_F(LauncherAsPlayer, AModFeatureOfOneLineStandsInTheMiddleOfItsRow) {
    constexpr int kRowX = 320, kRowY = 609;  // inside "Faster CD Drive"'s row, right of its label
    const GameRun r = launch("wait:5;view:mods;wait:5;click:200," + std::to_string(kRowY) +
                             ";wait:3;click:700,700;wait:3;" + dump_to("mods.txt") + ";" + shot_to("mods.png") +
                             ";wait:1;quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(has(dumped("mods.txt"), "[ ] Faster CD Drive\nFaster CD Drive Loading\n")) << dumped("mods.txt");
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba((dir_ / "mods.png").string().c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(w, 1100);
    const auto px = [&](int x, int y) { return rgba + (size_t(y) * size_t(w) + size_t(x)) * 4; };
    const auto luma = [&](int x, int y) { return (int(px(x, y)[0]) + px(x, y)[1] + px(x, y)[2]) / 3; };
    const auto like_seed = [&](int y) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(px(kRowX, y)[c]) - int(px(kRowX, kRowY)[c])) > 6) return false;
        return true;
    };
    // The selected row's box, then the rows of its label's bright pixels.
    int top = kRowY, bottom = kRowY;
    while (top > 0 && like_seed(top - 1)) --top;
    while (bottom + 1 < h && like_seed(bottom + 1)) ++bottom;
    int text_top = -1, text_bottom = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 92; x < kRowX; ++x)
            if (luma(x, y) > luma(kRowX, kRowY) + 100) {
                if (text_top < 0) text_top = y;
                text_bottom = y;
                break;
            }
    launcher_image_free(rgba);
    ASSERT_GT(bottom - top, 30) << "the selected row's box";
    ASSERT_GE(text_top, 0) << "its label";
    EXPECT_LE(std::abs((text_top + text_bottom) - (top + bottom)), 6)
        << "label rows " << text_top << ".." << text_bottom << ", box " << top << ".." << bottom;
}

// The home page by keyboard: the first Tab shows the focus on the first
// control of the page (the header's Controls), each further Tab the next one
// in reading order (the saves, the footer), Shift+Tab the one before, and
// Space presses the one that has it.
TEST_F(LauncherAsPlayer, TabShowsTheFocusOnTheHomePageAndGoesInReadingOrder) {
    constexpr int kControls[4] = {850, 30, 960, 64};  // the header's Controls button
    constexpr const char* kSkipAsked = "Skip the launcher on boot?";
    const GameRun r = launch("wait:5;" + shot_to("before.png") + ";" + presses("Tab", 1) + shot_to("tab.png") + ";" +
                             presses("Tab", 9) + "key:space;wait:3;" + dump_to("tabbed.txt") + ";quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(focus_ring_pixels("before.png", 0, 0, 0, 0, false), 0) << "no focus is drawn before a key";
    EXPECT_GT(focus_ring_pixels("tab.png", kControls[0], kControls[1], kControls[2], kControls[3]), 100)
        << "the ring around Controls";
    // Controls, Advanced, the save's row, its five buttons, the included
    // save's button, then the footer's check box.
    EXPECT_TRUE(has(dumped("tabbed.txt"), kSkipAsked)) << dumped("tabbed.txt");

    // Back from PLAY, where the page starts, is that check box too.
    const GameRun back = launch("wait:5;keydown:Left Shift;wait:1;" + presses("Tab", 1) +
                                "keyup:Left Shift;wait:1;key:space;wait:3;" + dump_to("back.txt") + ";quit");
    ASSERT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_TRUE(has(dumped("back.txt"), kSkipAsked)) << dumped("back.txt");
}

// On Advanced, Browse For Disc is five Tabs away (the header's three
// buttons, the cover's, then it), with the focus drawn; Enter opens its
// picker. The arrows cross from panel to panel: Up from PLAY on the home page
// goes to the included save's button above it, not to the header.
TEST_F(LauncherAsPlayer, TabReachesBrowseForDiscAndTheArrowsCrossThePanels) {
    const GameRun r = launch("wait:5;view:dashboard;wait:3;" + presses("Tab", 5) + shot_to("focus.png") +
                             ";key:Return;wait:3;" + dump_to("picker.txt") + ";quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_GT(focus_ring_pixels("focus.png", 0, 0, 0, 0, false), 100) << "the focus is drawn";
    EXPECT_TRUE(has(dumped("picker.txt"), " Select Disc\n")) << dumped("picker.txt");
    EXPECT_TRUE(has(dumped("picker.txt"), "[ Use selected file ] [ Cancel ]")) << dumped("picker.txt");

    const GameRun up = launch("wait:5;" + presses("Up", 1) + "key:space;wait:3;" + dump_to("up.txt") + ";quit");
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_TRUE(has(dumped("up.txt"), "Added \"Complete game (100%)\" to your saves.")) << dumped("up.txt");
}

// A text field reached by Tab takes the typing; Tab on from it keeps the
// field's own value: the next text option drawn beside it puts nothing in.
TEST_F(LauncherAsPlayer, TabThroughTheSettingsTextFieldsKeepsTheirValues) {
    const GameRun r = launch("wait:5;view:settings;wait:3;" + presses("Tab", 14) + dump_to("settings.txt") + ";quit");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const TamarindV4::UserSettings kept = TamarindV4::load_user_settings(dir_ / "settings.toml");
    EXPECT_FALSE(kept.has_memcard_dir) << "the card folder field was only passed through, never edited: "
                                       << kept.memcard_dir << "\n" << read_file(dir_ / "settings.toml");
}
