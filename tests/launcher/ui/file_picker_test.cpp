// The built-in browser: start location, listing and filters, and the steps of
// opening, saving and choosing folders.
#include "launcher/ui/file_picker.h"
#include "launcher/ui/pickers.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::psx_model;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

struct Outcome {
    int calls = 0;
    std::optional<std::string> path;  // empty: cancelled
};

PickRequest request(int kind, Outcome* out, std::string initial = {}) {
    PickRequest r;
    r.kind = kind;
    r.initial_path = std::move(initial);
    r.builtin_only = true;
    if (out)
        r.on_done = [out](const char* p) {
            ++out->calls;
            out->path = p ? std::optional<std::string>(p) : std::nullopt;
        };
    return r;
}

std::vector<std::string> names(const std::vector<PickerEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back((e.is_folder ? "/" : "") + e.path.filename().string());
    return out;
}

// A fake desktop dialog in `bin` that answers with the folder or file it
// was told to start in.
void echoing_dialog(const TempDir& bin) {
    const fs::path zenity = bin / "zenity";
    write_file(zenity, "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --filename=*) printf '%s' \"${a#--filename=}\";; "
                       "esac; done\n");
    fs::permissions(zenity, fs::perms::owner_all);
}

class BuiltinPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_ = psx_model(game_);
        g_picker = BuiltinPicker();
    }
    void TearDown() override { g_picker = BuiltinPicker(); }
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST(BuiltinPickerMatches, PatternsByTable) {
    struct Case {
        std::vector<std::string> patterns;
        const char* file;
        bool match;
    };
    const Case cases[] = {
        {{}, "/x/anything.bin", true},
        {{"*.cue", "*.chd"}, "/x/Game.CUE", true},
        {{"*.cue", "*.chd"}, "/x/game.ChD", true},
        {{"*.cue", "*.chd"}, "/x/game.bin", false},
        {{"*.cue"}, "/x/cue", false},
        {{"*"}, "/x/a", true},
        {{"*.*"}, "/x/noext", true},
        {{""}, "/x/a", true},
        {{"SCPH1001.BIN"}, "/bios/scph1001.bin", true},
        {{"game?.cue"}, "/x/game1.cue", false},  // no other wildcard
        {{"g*.cue"}, "/x/game.cue", false},
    };
    for (const Case& c : cases) {
        g_picker.patterns = c.patterns;
        EXPECT_EQ(builtin_picker_matches(c.file), c.match) << c.file;
    }
    g_picker = BuiltinPicker();
}

TEST_F(BuiltinPickerTest, ListsFoldersFirstThenMatchingFilesInAnyCase) {
    TempDir dir;
    fs::create_directory(dir / "zeta");
    fs::create_directory(dir / "Alpha");
    for (const char* f : {"b.CUE", "a.chd", "C.cue", "track.bin", "notes.txt"}) write_file(dir / f, "x");
    PickRequest r = request(kPickOpen, nullptr, dir.path().string());
    r.patterns = {"*.cue", "*.chd"};
    open_builtin_picker(model_.get(), std::move(r));
    EXPECT_EQ(names(builtin_picker_list()), (std::vector<std::string>{"/Alpha", "/zeta", "a.chd", "b.CUE", "C.cue"}));

    open_builtin_picker(model_.get(), request(kPickFolder, nullptr, dir.path().string()));
    EXPECT_EQ(names(builtin_picker_list()), (std::vector<std::string>{"/Alpha", "/zeta"}));
    EXPECT_STREQ(builtin_picker_confirm_label(), "Use this folder");
    EXPECT_STREQ(g_picker.title, "Select folder");
}

TEST_F(BuiltinPickerTest, StartFileIsPreselectedInItsFolder) {
    TempDir dir;
    write_file(dir / "game.cue", "x");
    open_builtin_picker(model_.get(), request(kPickOpen, nullptr, (dir / "game.cue").string()));
    EXPECT_EQ(fs::path(g_picker.folder), dir.path());
    EXPECT_EQ(fs::path(g_picker.selected), dir / "game.cue");
    EXPECT_EQ(g_picker.entry_focus_countdown, 1) << "controller use: focus goes to the list";

    // Without a usable start path: HOME.
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", dir.path().string().c_str(), 1);
    unsetenv("RECOMP_APPIMAGE_PATH");
    open_builtin_picker(model_.get(), request(kPickOpen, nullptr, (dir / "gone").string()));
    EXPECT_EQ(fs::path(g_picker.folder), dir.path());
    EXPECT_STREQ(g_picker.selected, "");
    if (old_home) setenv("HOME", saved.c_str(), 1);
}

TEST_F(BuiltinPickerTest, NavigationUpIntoFoldersAndBadFolders) {
    TempDir dir;
    fs::create_directories(dir / "discs" / "inner");
    write_file(dir / "discs" / "game.cue", "x");
    open_builtin_picker(model_.get(), request(kPickOpen, nullptr, (dir / "discs").string()));
    auto list = builtin_picker_list();
    ASSERT_EQ(names(list), (std::vector<std::string>{"/inner", "game.cue"}));
    builtin_picker_click(list[1]);
    EXPECT_EQ(fs::path(g_picker.selected), dir / "discs" / "game.cue");
    EXPECT_TRUE(g_picker.focus_confirm);
    builtin_picker_click(list[0]);
    EXPECT_EQ(fs::path(g_picker.folder), dir / "discs" / "inner");
    EXPECT_STREQ(g_picker.selected, "") << "a folder change clears the choice";
    EXPECT_EQ(g_picker.entry_focus_countdown, 2);
    builtin_picker_up();
    EXPECT_EQ(fs::path(g_picker.folder), dir / "discs");

    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir / "missing").string().c_str());
    builtin_picker_check_folder();
    EXPECT_STREQ(g_picker.message, "That folder does not exist or cannot be opened.");
    EXPECT_TRUE(builtin_picker_list().empty());
    EXPECT_STREQ(g_picker.message, "That folder does not exist or cannot be opened.") << "the first message stays";
    g_picker.message[0] = 0;
    builtin_picker_list();
    EXPECT_STREQ(g_picker.message, "Unable to open this folder.");
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", dir.path().string().c_str());
    builtin_picker_check_folder();
    EXPECT_STREQ(g_picker.message, "");
}

TEST_F(BuiltinPickerTest, OpenConfirmsOnlyAnExistingMatchingFile) {
    TempDir dir;
    write_file(dir / "game.cue", "x");
    write_file(dir / "game.bin", "x");
    Outcome out;
    PickRequest r = request(kPickOpen, &out, dir.path().string());
    r.patterns = {"*.cue"};
    r.description = "Disc images";
    open_builtin_picker(model_.get(), std::move(r));
    builtin_picker_confirm();
    EXPECT_STREQ(g_picker.message, "Select an existing file matching: Disc images");
    builtin_picker_edit_selected((dir / "game.bin").string().c_str());
    builtin_picker_confirm();
    EXPECT_EQ(out.calls, 0);
    EXPECT_TRUE(g_picker.open);
    builtin_picker_edit_selected((dir / "game.cue").string().c_str());
    builtin_picker_confirm();
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.path, (dir / "game.cue").string());
    EXPECT_FALSE(g_picker.open);
    EXPECT_STREQ(g_picker.title, "Select file") << "back to the empty state";

    open_builtin_picker(model_.get(), request(kPickOpen, &out, dir.path().string()));
    builtin_picker_confirm();
    EXPECT_STREQ(g_picker.message, "Select an existing file of the right type.");
}

TEST_F(BuiltinPickerTest, SaveOverAnExistingFileTakesTwoPresses) {
    TempDir dir;
    write_file(dir / "game.sav", "old");
    Outcome out;
    open_builtin_picker(model_.get(), request(kPickSave, &out, dir.path().string()));
    EXPECT_STREQ(builtin_picker_confirm_label(), "Save here");
    builtin_picker_confirm();
    EXPECT_STREQ(g_picker.message, "Type a file name to save as.");
    builtin_picker_edit_selected("game.sav");
    builtin_picker_confirm();
    EXPECT_STREQ(g_picker.message, "That file already exists. Press Overwrite to replace it.");
    EXPECT_STREQ(builtin_picker_confirm_label(), "Overwrite");
    builtin_picker_edit_selected("game.sav");
    EXPECT_STREQ(builtin_picker_confirm_label(), "Save here") << "an edit disarms the overwrite";
    builtin_picker_confirm();
    EXPECT_EQ(out.calls, 0);
    builtin_picker_confirm();
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.path, (dir / "game.sav").string()) << "a bare name is joined to the folder";

    open_builtin_picker(model_.get(), request(kPickSave, &out, dir.path().string()));
    builtin_picker_edit_selected("new.sav");
    builtin_picker_confirm();
    EXPECT_EQ(out.path, (dir / "new.sav").string()) << "a new name saves at the first press";
    open_builtin_picker(model_.get(), request(kPickSave, &out, dir.path().string()));
    builtin_picker_edit_selected("nowhere/new.sav");
    builtin_picker_confirm();
    EXPECT_STREQ(g_picker.message, "That folder does not exist.");
}

// What the file-name field holds is read from the folder shown, whatever
// the program's own folder is; a folder typed there is opened instead.
TEST_F(BuiltinPickerTest, ATypedNameIsReadFromTheFolderShownAndATypedFolderOpens) {
    TempDir dir;
    fs::create_directories(dir / "discs/more");
    write_file(dir / "discs/game.cue", "x");
    for (const int kind : {int(kPickOpen), int(kPickSave)}) {
        SCOPED_TRACE(kind);
        Outcome out;
        PickRequest r = request(kind, &out, dir.path().string());
        if (kind == kPickOpen) r.patterns = {"*.cue"};
        open_builtin_picker(model_.get(), std::move(r));
        struct Typed {
            std::string text;
            fs::path folder_after;  // the folder shown after Enter, while the picker stays open
        } const steps[] = {{"discs", dir / "discs"},
                           {"more/", dir / "discs/more"},
                           {"..", dir / "discs"},
                           {(dir / "discs/more").string(), dir / "discs/more"},
                           {"../", dir / "discs"}};
        for (const Typed& t : steps) {
            builtin_picker_edit_selected(t.text.c_str());
            builtin_picker_confirm();
            ASSERT_TRUE(g_picker.open) << t.text;
            EXPECT_EQ(fs::path(g_picker.folder), t.folder_after) << t.text;
            EXPECT_STREQ(g_picker.selected, "") << t.text;
            EXPECT_TRUE(g_picker.focus_name_field) << "the next name is typed at once: " << t.text;
            EXPECT_STREQ(g_picker.message, "") << t.text;
        }
        builtin_picker_edit_selected(kind == kPickOpen ? "game.cue" : "new.sav");
        builtin_picker_confirm();
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.path, (dir / "discs" / (kind == kPickOpen ? "game.cue" : "new.sav")).string());
    }
}

TEST_F(BuiltinPickerTest, FolderKindNeedsAnExistingFolder) {
    TempDir dir;
    Outcome out;
    open_builtin_picker(model_.get(), request(kPickFolder, &out, dir.path().string()));
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir / "gone").string().c_str());
    builtin_picker_confirm();
    EXPECT_STREQ(g_picker.message, "Open an existing folder first.");
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", dir.path().string().c_str());
    builtin_picker_confirm();
    EXPECT_EQ(out.path, dir.path().string());
}

TEST_F(BuiltinPickerTest, ReplacedRequestDropsItsCallbackAndCallbacksMayReopen) {
    TempDir dir;
    Outcome first, second;
    open_builtin_picker(model_.get(), request(kPickOpen, &first, dir.path().string()));
    PickRequest next = request(kPickFolder, &second, dir.path().string());
    next.on_done = [&](const char* p) {
        ++second.calls;
        EXPECT_EQ(p, nullptr);
        EXPECT_FALSE(g_picker.open) << "the state is reset before the callback";
        open_builtin_picker(model_.get(), request(kPickSave, nullptr, dir.path().string()));
    };
    open_builtin_picker(model_.get(), std::move(next));
    builtin_picker_finish(nullptr);
    EXPECT_EQ(first.calls, 0) << "the dropped request is never called";
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(g_picker.open);
    EXPECT_EQ(g_picker.kind, kPickSave);
    EXPECT_STREQ(g_picker.title, "Save file");
    builtin_picker_finish(nullptr);  // no callback: just closes
    EXPECT_FALSE(g_picker.open);
}

// The desktop dialog first: a fake zenity answers; without one, or when the
// request asks for it, the built-in browser opens instead.
TEST_F(BuiltinPickerTest, DesktopDialogFirstThenTheBuiltInBrowser) {
    TempDir bin;
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    Outcome out;
    ui_pick_file(model_.get(), "Disc", {"*.cue"}, "Disc images", [&](const char* p) {
        ++out.calls;
        out.path = p ? std::optional<std::string>(p) : std::nullopt;
    });
    EXPECT_EQ(out.calls, 0) << "no dialog program: nothing answered yet";
    EXPECT_TRUE(g_picker.open);
    EXPECT_STREQ(g_picker.title, "Disc");
    EXPECT_EQ(g_picker.description, "Disc images");
    EXPECT_FALSE(g_picker.builtin_only);
    EXPECT_TRUE(g_picker.focus_name_field);

    const fs::path zenity = bin / "zenity";
    write_file(zenity, "#!/bin/sh\nprintf '%s' /games/Ruckus.cue\n");
    fs::permissions(zenity, fs::perms::owner_all);
    g_picker = BuiltinPicker();
    ui_pick_file(model_.get(), "Disc", {"*.cue"}, nullptr, [&](const char* p) {
        ++out.calls;
        out.path = p ? std::optional<std::string>(p) : std::nullopt;
    });
    EXPECT_EQ(out.calls, 1) << "the dialog answers before ui_pick returns";
    EXPECT_EQ(out.path, "/games/Ruckus.cue");
    EXPECT_FALSE(g_picker.open);

    ui_pick(model_.get(), request(kPickFolder, &out, bin.path().string()));
    EXPECT_TRUE(g_picker.open) << "builtin_only never asks the desktop";
    EXPECT_EQ(out.calls, 1);
    launcher_pickers_set_program_folder(nullptr);
}

// The request's start reaches the desktop dialog of every kind, so a prompt
// that names the folder its chooser starts in opens the desktop's dialog
// there too, not only the built-in browser.
TEST_F(BuiltinPickerTest, TheDesktopDialogStartsWhereTheRequestSays) {
    TempDir bin;
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    echoing_dialog(bin);
    const std::string start = (bin / "start.cue").string();
    struct Case {
        int kind;
        std::string initial, expected;
    };
    for (const Case& c : {Case{kPickOpen, start, start}, Case{kPickSave, start, start},
                          Case{kPickFolder, bin.path().string(), bin.path().string() + "/"}}) {
        SCOPED_TRACE(c.kind);
        Outcome out;
        PickRequest r = request(c.kind, &out, c.initial);
        r.builtin_only = false;
        ui_pick(model_.get(), std::move(r));
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.path, c.expected);
        EXPECT_FALSE(g_picker.open);
    }
    launcher_pickers_set_program_folder(nullptr);
}

// A file deep in folders (a path of some 1,800 bytes, well inside what the
// system takes) is chosen whole, from the built-in browser's list and from
// the desktop dialog's answer alike; a cut path would name another file.
TEST_F(BuiltinPickerTest, AFileDeepInFoldersIsChosenWhole) {
    TempDir dir;
    fs::path deep = dir.path();
    for (char c = 'a'; c < 'i'; ++c) deep /= std::string(200, c);
    fs::create_directories(deep);
    write_file(deep / "game.cue", "x");
    const std::string file = (deep / "game.cue").string();
    ASSERT_GT(file.size(), 1600u);

    Outcome browsed;
    open_builtin_picker(model_.get(), request(kPickOpen, &browsed, deep.string()));
    const auto list = builtin_picker_list();
    ASSERT_EQ(names(list), (std::vector<std::string>{"game.cue"}));
    builtin_picker_click(list[0]);
    builtin_picker_confirm();
    EXPECT_EQ(browsed.path, file);

    TempDir bin;
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    echoing_dialog(bin);
    Outcome asked;
    PickRequest r = request(kPickOpen, &asked, file);
    r.builtin_only = false;
    ui_pick(model_.get(), std::move(r));
    launcher_pickers_set_program_folder(nullptr);
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.path, file);
}

// A desktop dialog program that fails (it neither answers nor is
// cancelled) hands the request to the built-in browser; a cancel does not.
TEST_F(BuiltinPickerTest, AFailingDesktopDialogFallsBackToTheBuiltInBrowser) {
    TempDir bin;
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    const fs::path zenity = bin / "zenity";
    const struct {
        int exit;
        bool browser;
    } cases[] = {{1, false}, {255, true}, {5, true}};
    for (const auto& c : cases) {
        write_file(zenity, "#!/bin/sh\nexit " + std::to_string(c.exit) + "\n");
        fs::permissions(zenity, fs::perms::owner_all);
        g_picker = BuiltinPicker();
        g_native_picker_failed = false;
        Outcome out;
        ui_pick_file(model_.get(), "Disc", {"*.cue"}, "Disc images", [&](const char* p) {
            ++out.calls;
            out.path = p ? std::optional<std::string>(p) : std::nullopt;
        });
        EXPECT_EQ(g_picker.open, c.browser) << "exit " << c.exit;
        EXPECT_EQ(g_native_picker_failed, c.browser) << "exit " << c.exit;
        EXPECT_EQ(out.calls, c.browser ? 0 : 1) << "a cancel answers at once, a failure waits for the browser";
    }
    g_picker = BuiltinPicker();
    g_native_picker_failed = false;
    launcher_pickers_set_program_folder(nullptr);
}

// A folder holding game.cue, and a model and theme to draw the browser with.
class PickerFrame : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        m = psx_model(g);
        launcher_theme_for_game(&theme, "psx");
        write_file(dir / "game.cue", "x");
    }
    RecompLauncherCGameInfo g{};
    std::unique_ptr<LauncherModel> m;
    LauncherTheme theme{};
    TempDir dir;
};

TEST_F(PickerFrame, DrawsTheBrowserAndCancelFinishes) {
    Outcome out;
    PickRequest r = request(kPickOpen, &out, dir.path().string());
    r.patterns = {"*.cue"};
    open_builtin_picker(m.get(), std::move(r));
    for (int i = 0; i < 2; ++i) {
        begin();
        draw_builtin_rom_picker_contents(m.get(), theme, false);
        end();
    }
    EXPECT_EQ(g_picker.entry_focus_countdown, 0) << "focus went to the first entry";
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    EXPECT_TRUE(g_picker.open);
    builtin_picker_finish(nullptr);
    EXPECT_EQ(out.calls, 1);
    EXPECT_FALSE(out.path.has_value());
}

// A file whose name holds "##" is listed whole, as one holding two other
// characters is (as an interface label the name would be shown cut there).
TEST_F(PickerFrame, AFileNameHoldingTwoHashesIsListedWhole) {
    auto list_vertices = [&](const char* name) {
        TempDir folder;
        write_file(folder / name, "x");
        PickRequest r = request(kPickOpen, nullptr, folder.path().string());
        r.patterns = {"*.cue"};
        open_builtin_picker(m.get(), std::move(r));
        int vertices = -1;
        for (int i = 0; i < 2; ++i) {
            begin();
            draw_builtin_rom_picker_contents(m.get(), theme, false);
            for (const ImGuiWindow* w : GImGui->Windows)
                if (std::string(w->Name).find("##builtin_picker_entries") != std::string::npos)
                    vertices = w->DrawList->VtxBuffer.Size;
            end();
        }
        g_picker = BuiltinPicker();
        return vertices;
    };
    const int plain = list_vertices("Diskxx1.cue");
    ASSERT_GT(plain, 0);
    EXPECT_EQ(list_vertices("Disk##1.cue"), plain) << "as many glyphs drawn as with two other characters";
}

// The list and the controls around it navigate as one window for every
// request, not only a gamepad's: from the keyboard a list of its own was a
// trap, Escape (its way out) cancelling the whole browser.
TEST_F(PickerFrame, TheListNavigatesWithItsControlsForEveryRequest) {
    for (const bool pad : {false, true}) {
        PickRequest r = request(kPickOpen, nullptr, dir.path().string());
        r.builtin_only = pad;
        open_builtin_picker(m.get(), std::move(r));
        begin();
        draw_builtin_rom_picker_contents(m.get(), theme, false);
        end();
        const ImGuiWindow* list = nullptr;
        for (const ImGuiWindow* w : GImGui->Windows)
            if (std::string(w->Name).find("##builtin_picker_entries") != std::string::npos) list = w;
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Flags & ImGuiWindowFlags_NavFlattened) << "builtin_only " << pad;
        g_picker = BuiltinPicker();
    }
}

}  // namespace
