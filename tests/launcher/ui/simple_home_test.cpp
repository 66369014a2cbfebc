// The simple home's import and export choosers and their completions, and
// the search for a disc image beside the program.
#include "launcher/model/discs.h"
#include "launcher/ui/file_picker.h"
#include "launcher/model/gate.h"
#include "launcher/model/links.h"
#include "launcher/saves/memcard_format.h"
#include "launcher/model/model.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/pickers.h"
#include "launcher/ui/setup_wizard.h"
#include "launcher/model/setup_files.h"
#include "launcher/ui/simple_home.h"
#include "launcher/ui/simple_home_screen.h"
#include "launcher/model/system_profiles.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

int g_checks = 0;
// Only images whose name holds "good" are this game's disc.
int disc_check(const char* path, RecompLauncherCDiscVerify* v) {
    ++g_checks;
    const bool good = path && std::strstr(path, "good");
    std::snprintf(v->serial, sizeof v->serial, good ? "SLUS-99999" : "SLUS-00001");
    v->verdict = good ? 1 : 3;
    v->tracks_as_expected = 1;
    return path && path[0];
}

std::string blank_card() {
    std::string card(TAMUI_MEMCARD_BYTES, '\0');
    tamui_memcard_format(reinterpret_cast<unsigned char*>(card.data()));
    return card;
}

class SimpleHome : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(program / "assets");
        launcher_setup_files_set_program_folder(program.string().c_str());
        launcher_backend_set_assets_directory((program / "assets").string().c_str());
        launcher_pickers_set_program_folder((dir / "no-dialogs").string().c_str());
        unsetenv("RECOMP_APPIMAGE_PATH");
        rui_saves::set_extension(".mcd");
        simple_home::g = simple_home::State();
        simple_home::g_last_dir.clear();
        g_picker = BuiltinPicker();
        g_checks = 0;
        info.title = "Ruckus";
        info.platform_name = "PLAYSTATION";
        info.disc_verify = disc_check;
        info.simple_home = &home;
        saves = (dir / "saves").string();
        info.profiles_folder = saves.c_str();
        info.setup_enabled = 1;
        launcher_model_init(model.get(), nullptr, &info, nullptr);
    }
    void TearDown() override {
        launcher_setup_files_set_program_folder(nullptr);
        launcher_backend_set_assets_directory(nullptr);
        launcher_pickers_set_program_folder(nullptr);
        g_picker = BuiltinPicker();
    }
    TempDir dir;
    ScopedCwd cwd{dir.path()};
    fs::path program = dir / "program";
    std::string saves;
    RecompLauncherCSimpleHome home{};
    RecompLauncherCGameInfo info{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
};

TEST_F(SimpleHome, ImportChooserPatternsFollowTheExtension) {
    EXPECT_EQ(simple_home::import_patterns().size(), 11u);
    rui_saves::set_extension(".srm");
    const std::vector<std::string> p = simple_home::import_patterns();
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0], "*.srm");
    EXPECT_EQ(p[5], "*.srm") << "and again in its usual place";

    simple_home::g_last_dir = (dir / "from").string();
    simple_home::do_import(model.get());
    ASSERT_TRUE(g_picker.open) << "no desktop dialog here: the built-in picker";
    EXPECT_STREQ(g_picker.title, "Import a save file");
    EXPECT_EQ(g_picker.description, "Save files (.sav .mcd .mcr .mc .srm .gme .mcs .psv)");
    home.standalone = 1;
    simple_home::do_import(model.get());
    EXPECT_EQ(g_picker.description, "Save files");
}

TEST(SimpleHomeFolders, PickersStartInTheLastFolderElseTheUsersOwn) {
    const std::string kept = simple_home::g_last_dir;
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    simple_home::g_last_dir.clear();
    struct Case {
        const char* userprofile;
        const char* home;
        const char* want;
    };
    for (const Case& c : {Case{"/users/ana", "/home/ana", "/users/ana"}, Case{nullptr, "/home/ana", "/home/ana"},
                          Case{"", "/home/ana", "/home/ana"}, Case{nullptr, nullptr, ""}}) {
        if (c.userprofile) setenv("USERPROFILE", c.userprofile, 1); else unsetenv("USERPROFILE");
        if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
        EXPECT_EQ(simple_home::dialog_dir(), c.want) << (c.userprofile ? c.userprofile : "(unset)");
    }
    simple_home::g_last_dir = "/saves/from";
    EXPECT_EQ(simple_home::dialog_dir(), "/saves/from") << "the folder of the last import or export first";
    unsetenv("USERPROFILE");
    if (home) setenv("HOME", saved_home.c_str(), 1); else unsetenv("HOME");
    simple_home::g_last_dir = kept;
}

TEST_F(SimpleHome, ImportMarksTheNewProfile) {
    const fs::path card = dir / "from" / "Memory Card 1.mcr";
    fs::create_directories(card.parent_path());
    write_file(card, blank_card());
    simple_home::finish_import(model.get(), nullptr);
    EXPECT_TRUE(simple_home::g.status_message.empty()) << "a cancelled chooser changes nothing";
    simple_home::finish_import(model.get(), card.string().c_str());
    EXPECT_TRUE(simple_home::g.status_ok);
    EXPECT_EQ(simple_home::g.status_message, "Imported as \"Memory Card 1\". The original file was not changed.");
    EXPECT_EQ(std::string(model->settings.memcard_path[0]), (fs::path(saves) / "Memory Card 1.mcd").string());
    EXPECT_TRUE(simple_home::g.refresh_requested);
    EXPECT_EQ(simple_home::g_last_dir, card.parent_path().string());
    EXPECT_EQ(simple_home::dialog_dir(), card.parent_path().string());

    write_file(dir / "junk.bin", "junk");
    simple_home::g.refresh_requested = false;
    simple_home::finish_import(model.get(), (dir / "junk.bin").string().c_str());
    EXPECT_FALSE(simple_home::g.status_ok);
    EXPECT_EQ(simple_home::g.status_message, "That file is not a save file this game can read.");
    EXPECT_FALSE(simple_home::g.refresh_requested);
}

TEST_F(SimpleHome, ExportAsksBeforeReplacingAnotherFile) {
    fs::create_directories(saves);
    const std::string profile = (fs::path(saves) / "Mine.mcd").string();
    write_file(profile, blank_card());
    simple_home::g_last_dir = (dir / "out").string();
    simple_home::do_export(model.get(), profile, "Mine");
    ASSERT_TRUE(g_picker.open);
    EXPECT_EQ(g_picker.kind, kPickSave);
    EXPECT_STREQ(g_picker.selected, (dir / "out" / "Mine.mcd").string().c_str()) << "the suggestion";
    ASSERT_EQ(g_picker.patterns, (std::vector<std::string>{"*.mcd"}));
    EXPECT_EQ(g_picker.description, "Save file (.mcd)");

    write_file(dir / "other.mcd", "someone else's");
    simple_home::g.status_message = "before";
    simple_home::finish_export(model.get(), profile, (dir / "other.mcd").string().c_str());
    EXPECT_TRUE(simple_home::g.open_replace_popup);
    EXPECT_EQ(simple_home::g.export_destination, (dir / "other.mcd").string());
    EXPECT_EQ(simple_home::g.target_path, profile);
    EXPECT_EQ(simple_home::g.status_message, "before") << "nothing reported yet";
    EXPECT_EQ(read_file(dir / "other.mcd"), "someone else's");

    simple_home::g.open_replace_popup = false;
    simple_home::finish_export(model.get(), profile, profile.c_str());
    EXPECT_FALSE(simple_home::g.open_replace_popup);
    EXPECT_FALSE(simple_home::g.status_ok);
    EXPECT_EQ(simple_home::g.status_message, "Choose a different place: that is the save itself.");

    simple_home::finish_export(model.get(), profile, (dir / "copy").string().c_str());
    EXPECT_TRUE(simple_home::g.status_ok);
    EXPECT_EQ(read_file(dir / "copy.mcd"), blank_card());
}

TEST(SimpleHomeOpenFolder, WithoutADesktopOnlyLogsTheEscapedAddress) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "My saves #1";
    setenv("VAZEVO_ZE_LOG_OPEN_FOLDER", "1", 1);
    testing::internal::CaptureStderr();
    std::string reason = "untouched";
    const bool ok = simple_home::open_folder(folder.string(), &reason);
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("VAZEVO_ZE_LOG_OPEN_FOLDER");
    EXPECT_TRUE(ok);
    EXPECT_EQ(reason, "untouched");
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "the folder is made first";
    EXPECT_EQ(log, "[launcher] open folder (not run: no desktop session): SDL_OpenURL(\"" +
                       launcher_directory_path_url(folder) + "\")\n");
    EXPECT_NE(log.find("My%20saves%20%231"), std::string::npos) << log;
}

TEST(SimpleHomeOpenFolder, AFolderThatCannotBeMadeGivesItsReason) {
    TempDir dir;
    write_file(dir.path() / "plain.txt", "not a folder");
    setenv("VAZEVO_ZE_LOG_OPEN_FOLDER", "1", 1);
    std::string reason;
    const bool ok = simple_home::open_folder((dir.path() / "plain.txt" / "saves").string(), &reason);
    unsetenv("VAZEVO_ZE_LOG_OPEN_FOLDER");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(reason.empty()) << "the system's reason is shown";
}

TEST_F(SimpleHome, DetectionTriesAtMostTwentyFourImagesAndClearsARejectedOne) {
    fs::create_directories(program / "disc");
    for (int i = 0; i < 30; ++i) write_file(program / ("other" + std::to_string(i) + ".cue"), "FILE");
    write_file(program / "disc" / "good.cue", "FILE");  // searched after the program's folder
    const int before = g_checks;
    simple_home::autodetect_disc(model.get());
    EXPECT_EQ(g_checks - before, 24);
    EXPECT_FALSE(model->rom_chosen && model->rom_path[0]) << "no rejected image stays chosen";
    EXPECT_FALSE(simple_home::g.found_beside_program);
}

TEST_F(SimpleHome, DetectionFindsTheDiscInAnyCaseButNotTrackFiles) {
    write_file(program / "good.bin", "FILE");
    write_file(program / "good.iso", "FILE");
    simple_home::autodetect_disc(model.get());
    EXPECT_EQ(g_checks, 0);
    EXPECT_FALSE(model->rom_path[0]) << "without a candidate the model stays as it was";

    fs::create_directories(program / "disc");
    write_file(program / "disc" / "Ruckus good.CUE", "FILE");
    simple_home::autodetect_disc(model.get());
    EXPECT_TRUE(simple_home::g.found_beside_program);
    EXPECT_EQ(std::string(model->rom_path), (program / "disc" / "Ruckus good.CUE").string());
    EXPECT_TRUE(simple_home::content_usable(model.get()));
}

TEST_F(SimpleHome, SearchFoldersAddTheDataFolderAndTheImagesFolder) {
    const char* names[5] = {nullptr, nullptr, nullptr, nullptr, "data"};
    std::copy(names, names + 5, home.file_names);
    setenv("RECOMP_APPIMAGE_PATH", "/opt/app/Ruckus.AppImage", 1);
    const std::vector<std::string> f = simple_home::disc_search_folders(model.get());
    unsetenv("RECOMP_APPIMAGE_PATH");
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(fs::path(f[0]).lexically_normal(), (program / "data").lexically_normal());
    EXPECT_EQ(fs::path(f[2]).filename(), "disc");
    EXPECT_EQ(f[3], "/opt/app/data");
    EXPECT_EQ(f[4], "/opt/app");
    EXPECT_EQ(f[5], "/opt/app/disc");
}

// An empty RECOMP_APPIMAGE_PATH names no file, so no folder is added: its
// folder's "disc" and data folders would be relative names, read from the
// working folder, which may hold any disc of the player's.
TEST_F(SimpleHome, AnEmptyAppImagePathAddsNoFolderToTheDiscSearch) {
    const char* names[5] = {nullptr, nullptr, nullptr, nullptr, "data"};
    std::copy(names, names + 5, home.file_names);
    fs::create_directories(dir / "disc");
    write_file(dir / "disc" / "Ruckus good.cue", "FILE");
    ASSERT_EQ(fs::current_path(), dir.path());
    setenv("RECOMP_APPIMAGE_PATH", "", 1);
    const std::vector<std::string> f = simple_home::disc_search_folders(model.get());
    simple_home::autodetect_disc(model.get());
    unsetenv("RECOMP_APPIMAGE_PATH");
    EXPECT_EQ(f.size(), 3u);
    EXPECT_FALSE(simple_home::g.found_beside_program);
    EXPECT_EQ(g_checks, 0) << "no image of the working folder was tried";
    EXPECT_FALSE(simple_home::content_present(model.get()));
}

// A fresh install with the disc unpacked beside the program: the wizard
// opens, the prompts find the disc once, finish the setup and Play can go.
TEST_F(SimpleHome, FreshInstallWalksTheWizardToAnEnabledPlay) {
    ASSERT_TRUE(model->setup_open) << "no content yet";
    EXPECT_EQ(launcher_model_can_launch(model.get()), 0);
    fs::create_directories(program / "disc");
    write_file(program / "disc" / "Ruckus good.cue", "FILE");
    EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::finished);
    EXPECT_FALSE(model->setup_open);
    EXPECT_TRUE(simple_home::g.status_ok);
    EXPECT_EQ(simple_home::g.status_message, "Found your disc image next to the program. Press PLAY.\n" +
                                                 (program / "disc" / "Ruckus good.cue").string());
    EXPECT_EQ(simple_home::g.focus_play_frames, 3);
    EXPECT_EQ(launcher_model_can_launch(model.get()), 1);
}

TEST_F(SimpleHome, PromptsAskForTheDiscUntilAUsableOneIsPicked) {
    write_file(program / "other.cue", "FILE");
    EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::prompt);
    EXPECT_FALSE(model->rom_path[0]);
    const int checks = g_checks;
    EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::prompt);
    EXPECT_EQ(g_checks, checks) << "the detection runs once per launcher run";
    g_picker.open = true;  // the built-in picker, opened by the prompt's chooser, is drawn in its place
    EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::picker_open);
    g_picker = BuiltinPicker();

    const fs::path other = dir / "elsewhere" / "other.cue";
    fs::create_directories(other.parent_path());
    write_file(other, "FILE");
    launcher_model_set_rom(model.get(), other.string().c_str());
    EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::prompt) << "a refused image keeps the prompt";
    EXPECT_STREQ(model->disc_serial, "SLUS-00001");

    simple_home::g.picked_in_prompt = true;
    const fs::path good = dir / "elsewhere" / "good.cue";
    write_file(good, "FILE");
    launcher_model_set_rom(model.get(), good.string().c_str());
    EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::finished);
    EXPECT_EQ(simple_home::g.status_message, "Disc image accepted. It is remembered: press PLAY.");
}

// A detection that finds the data takes back a complaint shown before it
// ("Try again" with the file missing); a message that is no complaint stays.
TEST_F(SimpleHome, StandaloneHomeFinishesSilentlyAfterADetection) {
    home.standalone = 1;
    write_file(program / "good.chd", "FILE");
    const struct {
        const char* before;
        bool ok;
        const char* after;
    } cases[] = {
        {"", true, ""},
        {"\"good.chd\" is not in that folder yet.", false, ""},
        {"\"Main save\" is now the save the game uses.", true, "\"Main save\" is now the save the game uses."},
    };
    for (const auto& c : cases) {
        launcher_model_set_rom(model.get(), "");  // as "Try again" leaves it
        model->setup_open = true;
        simple_home::g = simple_home::State();
        simple_home::g.status_message = c.before;
        simple_home::g.status_ok = c.ok;
        ASSERT_TRUE(model->setup_open) << c.before;
        EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::finished) << c.before;
        EXPECT_EQ(simple_home::g.status_message, c.after) << c.before;
        EXPECT_EQ(simple_home::g.status_ok, c.ok) << c.before;
        EXPECT_FALSE(model->setup_open) << c.before;
    }
}

// A usable file chosen before the first frame finishes the setup with no
// detection; what is said names only the player's own pick.
TEST_F(SimpleHome, TheFinishingMessageNamesOnlyAPickInThePrompt) {
    const fs::path good = dir / "elsewhere" / "good.cue";
    fs::create_directories(good.parent_path());
    write_file(good, "FILE");
    const struct {
        int standalone;
        bool picked;
        const char* said;
    } cases[] = {
        {0, false, ""},
        {0, true, "Disc image accepted. It is remembered: press PLAY."},
        {1, true, "Game data found. It is remembered: press PLAY."},
    };
    for (const auto& c : cases) {
        home.standalone = c.standalone;
        simple_home::g = simple_home::State();
        simple_home::g.picked_in_prompt = c.picked;
        launcher_model_set_rom(model.get(), good.string().c_str());
        model->setup_open = true;
        const int checks = g_checks;
        EXPECT_EQ(simple_home::prompt_decide(model.get()), PromptOutcome::finished) << c.said;
        EXPECT_EQ(g_checks, checks) << "no detection over a usable file: " << c.said;
        EXPECT_EQ(simple_home::g.status_message, c.said);
        EXPECT_EQ(simple_home::g.status_ok, c.said[0] != 0) << c.said;
        EXPECT_EQ(simple_home::g.focus_play_frames, 3) << c.said;
        EXPECT_FALSE(model->setup_open) << c.said;
    }
}

TEST_F(SimpleHome, ChooserRequestsTakeOnlyWhatExists) {
    const char* patterns[] = {"*.cue", nullptr, "*.chd"};
    PickRequest r = rom_pick_request(model.get(), "", patterns, 3, nullptr, true);
    EXPECT_EQ(r.title, "Select game file");
    EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.cue", "*.chd"}));
    EXPECT_TRUE(r.in_wizard);
    EXPECT_TRUE(r.initial_path.empty());
    write_file(dir / "hint.cue", "FILE");
    setenv("RECOMP_DISC_HINT", (dir / "hint.cue").string().c_str(), 1);
    safe_copy(model->rom_path, sizeof model->rom_path, (dir / "gone.cue").string().c_str());
    r = rom_pick_request(model.get(), "T", patterns, 0, "F", false);
    unsetenv("RECOMP_DISC_HINT");
    EXPECT_EQ(r.initial_path, (dir / "hint.cue").string()) << "a chosen file that is gone is not offered";
    EXPECT_TRUE(r.patterns.empty());
    EXPECT_EQ(r.description, "F");

    PickRequest b = bios_pick_request(model.get(), nullptr, false);
    EXPECT_EQ(b.title, "Select BIOS file");
    EXPECT_EQ(b.patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
    EXPECT_EQ(b.description, "BIOS image (.bin .rom)");
}

// The desktop dialog opens where the request starts: at the chosen disc or
// BIOS file while it exists, at the dialog's own default once it is gone.
TEST_F(SimpleHome, DesktopChoosersStartAtTheChosenFileWhileItExists) {
    TempDir bin;
    const fs::path args = dir / "args.txt";
    const fs::path zenity = bin.path() / "zenity";
    write_file(zenity, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args.string() + "'\nexit 1\n");
    fs::permissions(zenity, fs::perms::owner_all);
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    const fs::path disc = dir / "Ruckus.cue", bios = dir / "scph.bin";
    write_file(disc, "FILE");
    write_file(bios, "BIOS");
    const auto asked = [&] { return read_file(args); };
    const auto starts_at = [&](const fs::path& p) { return asked().find("--filename=" + p.string() + "\n"); };

    safe_copy(model->rom_path, sizeof model->rom_path, disc.string().c_str());
    const char* patterns[] = {"*.cue"};
    request_rom_picker(model.get(), "Disc", patterns, 1, "Disc images", false);
    EXPECT_NE(starts_at(disc), std::string::npos) << asked();

    safe_copy(model->settings.bios_path, sizeof model->settings.bios_path, bios.string().c_str());
    request_bios_picker(model.get(), nullptr, false);
    EXPECT_NE(starts_at(bios), std::string::npos) << asked();
    EXPECT_NE(asked().find("--title=Select BIOS file\n"), std::string::npos) << asked();

    fs::remove(bios);
    request_bios_picker(model.get(), nullptr, false);
    EXPECT_EQ(asked().find("--filename="), std::string::npos) << "a BIOS file that is gone is not offered: " << asked();
    EXPECT_STREQ(model->settings.bios_path, bios.string().c_str()) << "a cancelled chooser changes nothing";
    launcher_pickers_set_program_folder(nullptr);
}

}  // namespace

// Every built-in save the descriptor lists is read and judged, however many
// there are.
TEST_F(SimpleHome, EveryBuiltInSaveIsJudged) {
    const std::string card = blank_card();
    std::vector<RecompLauncherCBundledSave> bundled(40);
    for (RecompLauncherCBundledSave& b : bundled) {
        b.label = "included";
        b.data = reinterpret_cast<const uint8_t*>(card.data());
        b.size = static_cast<uint32_t>(card.size());
    }
    bundled[1].size = 16;  // no card
    home.bundled = bundled.data();
    home.bundled_count = static_cast<int32_t>(bundled.size());
    simple_home::refresh(model.get());
    ASSERT_EQ(simple_home::g.included_profiles.size(), bundled.size());
    for (size_t i = 0; i < bundled.size(); ++i) EXPECT_EQ(simple_home::included_usable(i), i != 1) << i;
    EXPECT_FALSE(simple_home::included_usable(bundled.size()));
}

// A disc chosen in the simple home's prompt is taken, and the next chooser
// of the simple home (an import) starts in its folder; a cancelled prompt
// changes nothing.
TEST_F(SimpleHome, TheContentPromptsChoiceIsRememberedForTheNextChooser) {
    const fs::path disc = dir / "games" / "Ruckus.cue";
    fs::create_directories(disc.parent_path());
    write_file(disc, "FILE \"Ruckus.bin\" BINARY\n");
    simple_home::g_last_dir = (dir / "saves-from").string();
    for (const char* cancelled : {static_cast<const char*>(nullptr), ""}) {
        simple_home::finish_content_prompt(model.get(), cancelled);
        EXPECT_FALSE(simple_home::g.picked_in_prompt);
        EXPECT_EQ(simple_home::g_last_dir, (dir / "saves-from").string());
    }
    simple_home::finish_content_prompt(model.get(), disc.string().c_str());
    EXPECT_TRUE(simple_home::g.picked_in_prompt);
    EXPECT_STREQ(model->rom_path, disc.string().c_str());
    EXPECT_EQ(simple_home::g_last_dir, disc.parent_path().string());
    simple_home::do_import(model.get());
    ASSERT_TRUE(g_picker.open);
    EXPECT_EQ(std::string(g_picker.title), "Import a save file");
    EXPECT_STREQ(g_picker.folder, disc.parent_path().string().c_str()) << "the import starts in the disc's folder";
}
