// The memory card manager over a test card service: the chooser's dialog
// set-up and its queue of one, the requests and what follows each, the
// guard that keeps unsaved drafts, the confirmations, and the panes' texts.
#include "launcher/saves/card_manager.h"
#include "launcher/model/assets.h"
#include "launcher/saves/card_picker.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/pickers.h"
#include "launcher/ui/panels.h"

#include "tests/launcher/fake_card_service.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/imgui_text_log.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace cm = card_manager_ui;
using Tamarind::test::FakeCardService;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

TEST(CardChooser, EachKindSetsItsDialogUp) {
    using cardpicker::Dialog;
    constexpr uint32_t open_flags = 0x81808, save_flags = 0x8080A;
    const struct {
        int kind;
        bool save;
        const char* title;
        const char* extension;
        const char* filter;
        const char* patterns;
        uint32_t flags;
    } cases[] = {
        {0, false, "Open Card", "mcd", "PS1 memory cards", "*.mcd;*.mcr;*.mc;*.srm", open_flags},
        {1, true, "Save Card As", "mcd", "PS1 memory cards", "*.mcd;*.mcr;*.mc;*.srm", save_flags},
        {2, true, "Export PS1 save", "mcs", "PS1 single saves", "*.mcs", save_flags},
        {3, false, "Import PS1 save", "mcs", "PS1 single saves", "*.mcs", open_flags},
        {9, false, "Open Card", "mcd", "PS1 memory cards", "*.mcd;*.mcr;*.mc;*.srm", open_flags},
    };
    for (const auto& c : cases) {
        const Dialog d = cardpicker::dialog_for({static_cast<cardpicker::Kind>(c.kind), {}});
        EXPECT_EQ(d.save, c.save) << c.kind;
        EXPECT_EQ(d.title, c.title) << c.kind;
        EXPECT_EQ(d.default_extension, c.extension) << c.kind;
        EXPECT_EQ(d.flags, c.flags) << c.kind;
        ASSERT_EQ(d.filters.size(), 2u);
        EXPECT_STREQ(d.filters[0].label, c.filter);
        EXPECT_STREQ(d.filters[0].patterns, c.patterns);
        EXPECT_STREQ(d.filters[1].label, "All files");
        EXPECT_STREQ(d.filters[1].patterns, "*.*");
    }
    EXPECT_EQ(save_flags & Dialog::kOverwritePrompt, Dialog::kOverwritePrompt);
    EXPECT_EQ(open_flags & Dialog::kFileMustExist, Dialog::kFileMustExist);
}

TEST(CardChooser, AFolderOpensInItselfAFileIsSuggestedAndAnOverlongPathIsNot) {
    TempDir dir;
    cardpicker::Dialog d = cardpicker::dialog_for({cardpicker::OpenCard, dir.path()});
    EXPECT_EQ(d.initial_folder, dir.path());
    EXPECT_TRUE(d.file_name.empty());

    const fs::path card = dir / "card1.mcd";  // need not exist yet
    d = cardpicker::dialog_for({cardpicker::SaveCardAs, card});
    EXPECT_EQ(d.initial_folder, dir.path());
    EXPECT_EQ(d.file_name, card);

    const std::string fits = "/" + std::string(32766, 'a');
    EXPECT_EQ(cardpicker::dialog_for({cardpicker::OpenCard, fits}).file_name, fits);
    const std::string overlong = "/" + std::string(32767, 'a');
    d = cardpicker::dialog_for({cardpicker::OpenCard, overlong});
    EXPECT_TRUE(d.file_name.empty());
    EXPECT_EQ(d.initial_folder, "/");
}

TEST(CardChooser, TheAnswerACancelAndAFailure) {
    auto chosen = [](cardpicker::Dialog& d) {
        d.chosen = "/cards/one.mcd";
        return 1;
    };
    auto cancelled = [](cardpicker::Dialog&) { return 0; };
    cardpicker::Result r = cardpicker::choose({cardpicker::OpenCard, {}}, chosen, [] { return 7u; });
    EXPECT_EQ(r.path, "/cards/one.mcd");
    EXPECT_EQ(r.error, "");
    r = cardpicker::choose({cardpicker::OpenCard, {}}, cancelled, [] { return 0u; });
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(r.error, "");
    r = cardpicker::choose({cardpicker::ExportSave, {}}, cancelled, [] { return 12290u; });
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(r.error, "The Windows file dialog failed (code 12290). No card was changed.");
}

// A zenity that records its arguments and answers a fixed text.
struct FakeZenity {
    TempDir bin;
    explicit FakeZenity(const std::string& answer, int code = 0) {
        write_file(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv\"\nprintf '%s' '" +
                                       answer + "'\nexit " + std::to_string(code) + "\n");
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        launcher_pickers_set_program_folder(bin.path().string().c_str());
    }
    ~FakeZenity() { launcher_pickers_set_program_folder(nullptr); }
    std::vector<std::string> argv() const {
        std::ifstream in(bin / "argv");
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
};

bool has(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x == s) return true;
    return false;
}

TEST(CardChooser, TheDesktopDialogStartsAtTheSuggestionAndAddsTheExtension) {
    FakeZenity zenity("/saves/exported");
    cardpicker::Result r = cardpicker::choose({cardpicker::ExportSave, "/cards/BASLUS-99999RUCKUS.mcs"});
    EXPECT_EQ(r.path, "/saves/exported.mcs") << "a name typed without an extension takes .mcs";
    std::vector<std::string> a = zenity.argv();
    EXPECT_TRUE(has(a, "--save"));
    EXPECT_TRUE(has(a, "--confirm-overwrite"));
    EXPECT_TRUE(has(a, "--title=Export PS1 save"));
    EXPECT_TRUE(has(a, "--filename=/cards/BASLUS-99999RUCKUS.mcs"));
    EXPECT_TRUE(has(a, "--file-filter=PS1 single saves | *.mcs"));

    TempDir cards;
    write_file(cards / "x.mcd", "");
    FakeZenity open((cards / "x.mcd").string());
    r = cardpicker::choose({cardpicker::OpenCard, cards.path()});
    EXPECT_EQ(r.path, cards / "x.mcd");
    a = open.argv();
    EXPECT_FALSE(has(a, "--save"));
    EXPECT_TRUE(has(a, "--filename=" + cards.path().string() + "/")) << "a folder to start in";
}

// A name typed without an extension that, with it, names an existing file:
// the dialog asked only about the name as typed, so it is shown again with the
// whole name, and its own overwrite question is asked about that file.
TEST(CardChooser, AnExtensionThatNamesAnExistingFileShowsTheDialogAgainWithIt) {
    TempDir saves;
    write_file(saves / "exported.mcs", "kept");
    TempDir bin;
    // First answer: the bare name; after that, whatever the dialog suggests.
    write_file(bin / "zenity",
               "#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho x >> \"$d/shown\"\nprintf '%s\\n' \"$@\" > \"$d/argv\"\n"
               "if [ ! -f \"$d/once\" ]; then : > \"$d/once\"; printf '%s' '" +
                   (saves / "exported").string() +
                   "'; exit 0; fi\nfor a in \"$@\"; do case \"$a\" in --filename=*) printf '%s' \"${a#--filename=}\";; "
                   "esac; done\nexit 0\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    launcher_pickers_set_program_folder(bin.path().string().c_str());
    cardpicker::Result r = cardpicker::choose({cardpicker::ExportSave, saves / "BASLUS-99999RUCKUS.mcs"});
    launcher_pickers_set_program_folder(nullptr);
    EXPECT_EQ(r.path, saves / "exported.mcs");
    EXPECT_EQ(r.error, "");
    std::ifstream shown(bin / "shown");
    int times = 0;
    for (std::string l; std::getline(shown, l);) ++times;
    EXPECT_EQ(times, 2) << "shown again with the whole name";
    std::ifstream in(bin / "argv");
    std::vector<std::string> a;
    for (std::string l; std::getline(in, l);) a.push_back(l);
    EXPECT_TRUE(has(a, "--filename=" + (saves / "exported.mcs").string()));
    EXPECT_TRUE(has(a, "--confirm-overwrite"));
}

// The desktop's dialog offers the kind's filter and "All files", so a card
// or save under another extension can be chosen too.
TEST(CardChooser, TheDesktopDialogAlsoOffersEveryFile) {
    TempDir cards;
    write_file(cards / "card.gme", "");
    FakeZenity open((cards / "card.gme").string());
    cardpicker::Result r = cardpicker::choose({cardpicker::OpenCard, cards.path()});
    EXPECT_EQ(r.path, cards / "card.gme");
    EXPECT_EQ(r.error, "");
    std::vector<std::string> a = open.argv();
    const auto first = std::find(a.begin(), a.end(), "--file-filter=PS1 memory cards | *.mcd *.mcr *.mc *.srm");
    const auto all = std::find(a.begin(), a.end(), "--file-filter=All files | *");
    EXPECT_NE(first, a.end());
    EXPECT_NE(all, a.end());
    EXPECT_LT(first, all) << "the card filter is the one selected";

    FakeZenity import_save((cards / "save.bin").string());
    r = cardpicker::choose({cardpicker::ImportSave, cards.path()});
    EXPECT_EQ(r.path, cards / "save.bin");
    a = import_save.argv();
    EXPECT_TRUE(has(a, "--file-filter=PS1 single saves | *.mcs"));
    EXPECT_TRUE(has(a, "--file-filter=All files | *"));
}

TEST(CardChooser, OneRequestWaitsAtATime) {
    cm::shutdown();
    int calls = 0;
    cm::pick(cardpicker::ImportSave, "/cards", [&](const fs::path&) { ++calls; });
    try {
        cm::pick(cardpicker::OpenCard, "/other", [&](const fs::path&) { calls += 10; });
        ADD_FAILURE() << "a second request was queued";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "A file selection is already pending");
    }
    EXPECT_TRUE(cm::picker.pending);
    EXPECT_EQ(cm::picker.kind, cardpicker::ImportSave);
    EXPECT_EQ(cm::picker.start, "/cards");
    cm::picker.done("/cards/a.mcs");
    EXPECT_EQ(calls, 1);
    cm::shutdown();
}

// The manager opened over the fake service, with the model's two card paths.
class CardManager : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        cm::shutdown();
        fake_.disk["/cards/one.mcd"] = {{"BASLUS-99999RUCKUS", "RUCKUS  Round 3", 1, 1},
                                        {"BASLUS-99999RUCKUS2", "RUCKUS  Round 7", 2, 2}};
        fake_.disk["/cards/two.mcd"] = {{"BASLUS-00001OTHER", "Another game", 3, 3}};
        g_.card_service = fake_.table();
        model_ = Tamarind::test::psx_model(g_);
        launcher_theme_for_game(&theme_, "psx");
    }
    void TearDown() override {
        cm::shutdown();
        launcher_pickers_set_program_folder(nullptr);
        ImGuiFrame::TearDown();
    }
    void open(const char* one, const char* two) {
        std::snprintf(model_->settings.memcard_path[0], sizeof model_->settings.memcard_path[0], "%s", one);
        std::snprintf(model_->settings.memcard_path[1], sizeof model_->settings.memcard_path[1], "%s", two);
        cm::open_manager(model_.get());
    }
    // Both drafts changed: a save of each copied to the other.
    void dirty_both() {
        cm::command(RECOMP_CARD_COPY, 0, 0, 1, {}, false, cm::kCurrentRevision);
        cm::command(RECOMP_CARD_COPY, 1, 0, 0, {}, false, cm::kCurrentRevision);
        ASSERT_TRUE(cm::cards[0].dirty && cm::cards[1].dirty);
    }
    // The text a frame of the manager's window shows (after one more frame:
    // a popup that just appeared draws nothing).
    std::string shown() {
        frames(1);
        return Tamarind::test::logged_text([&] { begin(); }, [&] { cm::draw(model_.get(), theme_); },
                                           [&] { end(); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            begin();
            cm::draw(model_.get(), theme_);
            end();
        }
    }
    // The queued chooser's answer, as the frame loop hands it over.
    void choose(const fs::path& path) {
        ASSERT_TRUE(cm::picker.pending);
        auto done = std::move(cm::picker.done);
        cm::picker = cm::Picker();
        done(path);
    }

    FakeCardService fake_;
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> model_;
    LauncherTheme theme_{};
};

TEST_F(CardManager, OpeningReadsBothCardsAndShowsWhyOneIsUnavailable) {
    open("/cards/one.mcd", "/cards/gone.mcd");
    EXPECT_TRUE(cm::open);
    ASSERT_EQ(fake_.count(RECOMP_CARD_OPEN), 2);
    EXPECT_EQ(fake_.log[0].path, "/cards/one.mcd");
    EXPECT_EQ(fake_.log[1].path, "/cards/gone.mcd");
    const cardview::View& one = cm::cards[0];
    EXPECT_TRUE(one.open);
    ASSERT_EQ(one.card.saves.size(), 2u);
    EXPECT_EQ(one.card.saves[1].blocks.size(), 2u);
    EXPECT_EQ(one.card.saves[1].icon_frames.size(), 2u);
    EXPECT_EQ(one.free_blocks, 12);
    EXPECT_TRUE(one.block_used[0] && one.block_used[2] && !one.block_used[3]);
    EXPECT_EQ(one.selected, -1);
    EXPECT_EQ(cm::cards[1].unavailable, "Cannot read /cards/gone.mcd");
    EXPECT_EQ(cm::cards[1].path, "/cards/gone.mcd");
    EXPECT_EQ(cm::notice, "Cannot read /cards/gone.mcd");
    const std::string text = shown();
    EXPECT_NE(text.find("Unavailable: Cannot read /cards/gone.mcd"), std::string::npos) << text;
    EXPECT_NE(text.find("Valid card"), std::string::npos) << text;
    EXPECT_NE(text.find("| 12 / 15 blocks free"), std::string::npos) << text;
}

// Whatever else a slot holds, its reason for being unavailable is all it
// shows below its heading.
TEST_F(CardManager, AnUnavailableSlotShowsOnlyWhy) {
    open("/cards/one.mcd", "/cards/two.mcd");
    cardview::View& two = cm::cards[1];
    ASSERT_TRUE(two.open);
    two.valid = true;
    two.set_writable(false);
    two.card.problems = {"a problem of card two"};
    two.card.notes = {"a note of card two"};
    two.unavailable = "The card file changed on disk";
    const std::string text = shown();
    EXPECT_NE(text.find("Unavailable: The card file changed on disk"), std::string::npos) << text;
    for (const char* hidden : {"a problem of card two", "a note of card two", "Disk file is read-only"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << "\n" << text;
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("blocks free"), 1u) << "card one's status line only\n" << text;
}

TEST_F(CardManager, AServiceThatCannotStartOrIsNotVersionOneOpensNothing) {
    fake_.create_fails = true;
    open("/cards/one.mcd", "");
    EXPECT_FALSE(cm::open);
    EXPECT_EQ(cm::notice, "Cannot create card service");
    EXPECT_TRUE(fake_.log.empty());

    fake_.create_fails = false;
    fake_.mutable_table()->version = 2;
    open("/cards/one.mcd", "");
    EXPECT_FALSE(cm::open);
    EXPECT_EQ(cm::notice, "");
    try {
        cm::command(RECOMP_CARD_OPEN, 0, 0, 0, {}, false, cm::kCurrentRevision);
        ADD_FAILURE() << "a request went out without a service";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No card service");
    }
}

TEST_F(CardManager, ClosingWithBothCardsDirtyAsksAboutCardOneThenCardTwo) {
    open("/cards/one.mcd", "/cards/two.mcd");
    dirty_both();
    frames(2);
    ImGuiWindow* w = ImGui::FindWindowByName("Memory Card Manager");
    ASSERT_NE(w, nullptr);
    // The title bar's close button.
    const ImGuiStyle& st = ImGui::GetStyle();
    const ImVec2 close(w->Pos.x + w->Size.x - st.FramePadding.x - ImGui::GetFontSize() * 0.5f,
                       w->Pos.y + w->TitleBarHeight() * 0.5f);
    click_at(close, [&] {
        cm::draw(model_.get(), theme_);
        return 0;
    });
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    EXPECT_TRUE(cm::open) << "unsaved drafts keep the window";
    EXPECT_EQ(cm::guard.state, cm::kGuardClose);
    std::string text = shown();
    EXPECT_NE(text.find("Memory Card 1 has unsaved changes."), std::string::npos) << text;

    cm::discard_and_continue();
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_DISCARD);
    EXPECT_EQ(fake_.log.back().card, 0);
    EXPECT_EQ(fake_.log.back().confirmed, 1);
    text = shown();
    EXPECT_NE(text.find("Memory Card 2 has unsaved changes."), std::string::npos) << text;
    EXPECT_EQ(text.find("Memory Card 1 has unsaved changes."), std::string::npos) << text;

    cm::discard_and_continue();
    EXPECT_EQ(fake_.log.back().card, 1);
    EXPECT_FALSE(cm::open);
    EXPECT_FALSE(cm::exit_ready) << "a close is not a quit";
    frames(1);
    EXPECT_FALSE(ImGui::IsPopupOpen("Memory Card Manager", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(CardManager, KeepEditingLeavesTheWindowAndBothDrafts) {
    open("/cards/one.mcd", "/cards/two.mcd");
    dirty_both();
    cm::close_window();
    frames(2);
    cm::keep_editing();
    frames(1);
    EXPECT_TRUE(cm::open);
    EXPECT_EQ(cm::guard.state, cm::kGuardNone);
    EXPECT_TRUE(cm::cards[0].dirty && cm::cards[1].dirty);
    EXPECT_EQ(fake_.count(RECOMP_CARD_DISCARD), 0);
    EXPECT_EQ(shown().find("has unsaved changes."), std::string::npos);
}

TEST_F(CardManager, AQuitWithCardTwoDirtyAsksAboutItAndASavedCardLetsTheLauncherGo) {
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::command(RECOMP_CARD_COPY, 0, 0, 1, {}, false, cm::kCurrentRevision);
    cm::open = false;  // the manager was closed over a dirty draft
    EXPECT_TRUE(cm::hold_close(model_.get()));
    EXPECT_TRUE(cm::open);
    EXPECT_EQ(cm::guard.state, cm::kGuardQuit);
    EXPECT_EQ(cm::guard.card, 1);
    EXPECT_NE(shown().find("Memory Card 2 has unsaved changes."), std::string::npos);
    EXPECT_FALSE(cm::after_present(model_.get()));

    cm::save_and_continue();
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_SAVE);
    EXPECT_EQ(fake_.log.back().confirmed, 1);
    EXPECT_EQ(cm::notice, "Memory Card 2 saved. Backups verified.");
    EXPECT_FALSE(cm::open);
    EXPECT_TRUE(cm::exit_ready);
    EXPECT_TRUE(cm::after_present(model_.get())) << "the quit goes ahead";
    EXPECT_FALSE(cm::hold_close(model_.get()));
}

TEST_F(CardManager, AFailedSaveKeepsTheQuestionAndAReadOnlyCardCannotBeSavedInPlace) {
    fake_.read_only = {"/cards/two.mcd"};
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::command(RECOMP_CARD_COPY, 1, 0, 0, {}, false, cm::kCurrentRevision);
    cm::command(RECOMP_CARD_COPY, 0, 0, 1, {}, false, cm::kCurrentRevision);
    fake_.refuse_save = "Choose both backup folders first.";
    cm::close_window();
    cm::save_and_continue();
    EXPECT_EQ(cm::notice, "Choose both backup folders first.");
    EXPECT_EQ(cm::guard.card, 0) << "still asking about card 1";
    EXPECT_TRUE(cm::open);

    cm::discard_and_continue();
    ASSERT_EQ(cm::guard.card, 1);
    const size_t sent = fake_.log.size();
    cm::save_and_continue();
    EXPECT_EQ(fake_.log.size(), sent) << "a read-only file is not saved in place";
    const std::string text = shown();
    EXPECT_NE(text.find("Disk file is read-only: use Save Card As."), std::string::npos) << text;
    EXPECT_NE(text.find("Memory Card 2  * Unsaved changes"), std::string::npos) << text;
}

// Every refusal says why: one the service gives no reason for, and a card
// number other than the two cards', which is never sent.
TEST_F(CardManager, ARefusalWithoutAReasonAndANumberThatIsNoCardStillSayWhy) {
    open("/cards/one.mcd", "/cards/two.mcd");
    const size_t sent = fake_.log.size();
    const auto refusal = [](int card, int target) {
        try {
            cm::command(RECOMP_CARD_COPY, card, 0, target, {}, false, cm::kCurrentRevision);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("(accepted)");
    };
    const std::pair<int, int> bad[] = {{2, 0}, {-1, 0}, {0, 2}, {1, -1}};
    for (const auto& [card, target] : bad) {
        SCOPED_TRACE(testing::Message() << card << " to " << target);
        EXPECT_EQ(refusal(card, target), "No such memory card");
    }
    EXPECT_EQ(fake_.log.size(), sent) << "a bad card number reached the service";
    fake_.refuse_silently = true;
    EXPECT_EQ(refusal(0, 1), "The card service refused the request.");
    EXPECT_EQ(fake_.log.size(), sent + 1);
}

TEST_F(CardManager, AConfirmationRaisedBeforeTheDraftMovedOnSendsNothing) {
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::command(RECOMP_CARD_COPY, 1, 0, 0, {}, false, cm::kCurrentRevision);
    cm::save_prompt = {true, false, 0, cm::cards[0].revision, {}};
    const std::string asked = shown();
    EXPECT_NE(asked.find("Save Memory Card 1?"), std::string::npos) << asked;
    EXPECT_NE(asked.find("/cards/one.mcd"), std::string::npos) << asked;
    cm::cards[0].selected = 0;
    cm::delete_prompt = {true, false, 0, 0, cm::cards[0].revision, "BASLUS-99999RUCKUS", "RUCKUS  Round 3"};
    frames(2);
    cm::command(RECOMP_CARD_COPY, 1, 0, 0, {}, false, cm::kCurrentRevision);  // the draft moves on
    const size_t sent = fake_.log.size();
    cm::confirm_save();
    EXPECT_EQ(cm::notice, "Draft changed after confirmation was opened; review and save again.");
    cm::confirm_delete();
    EXPECT_EQ(cm::notice, "Save selection changed; select it again");
    EXPECT_EQ(fake_.log.size(), sent);
    EXPECT_FALSE(cm::save_prompt.active || cm::delete_prompt.active);

    cm::delete_prompt = {true, false, 0, 1, cm::cards[0].revision, "x", "y"};
    cm::confirm_delete();
    const size_t after_delete = fake_.log.size();
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_DELETE);
    EXPECT_EQ(fake_.log.back().index, 1u);
    EXPECT_EQ(cm::notice, "Save removed from the draft. Use Save Card to write changes.");
    EXPECT_EQ(cm::cards[0].card.saves.size(), 3u);

    // A delete still asked when the manager opens again is dropped with the
    // old instance, even where the new card's revision happens to match.
    cm::delete_prompt = {true, false, 0, 0, 0, "x", "y"};
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::delete_prompt.revision = cm::cards[0].revision;
    EXPECT_FALSE(cm::delete_prompt.active);
    cm::confirm_delete();
    EXPECT_EQ(fake_.count(RECOMP_CARD_DELETE), 1);
    EXPECT_EQ(fake_.log.size(), after_delete + 2) << "only the two opens";
}

// The delete confirmation is as wide as what it says.
TEST_F(CardManager, TheDeleteConfirmationIsAsWideAsItsContent) {
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::cards[0].selected = 0;
    cm::delete_prompt = {true, false, 0, 0, cm::cards[0].revision, "BASLUS-99999RUCKUS", "RUCKUS  Round 3"};
    frames(4);
    const ImGuiWindow* del = ImGui::FindWindowByName("Delete save from draft");
    ASSERT_NE(del, nullptr);
    const float widest = ImGui::CalcTextSize("Delete from Memory Card 1 draft?").x;
    EXPECT_GE(del->Size.x, widest);
    EXPECT_LT(del->Size.x, widest + 80) << "a fixed width leaves the heading in a wide, empty window";
}

TEST_F(CardManager, CopyToAnEmptyPaneAsksForItsCardFirst) {
    open("/cards/one.mcd", "");
    cm::cards[0].selected = 1;
    cm::copy_selected(0);
    EXPECT_EQ(fake_.count(RECOMP_CARD_COPY), 0);
    ASSERT_TRUE(cm::picker.pending);
    EXPECT_EQ(cm::picker.kind, cardpicker::OpenCard);
    cm::picker = cm::Picker();  // cancelled: nothing is copied
    EXPECT_EQ(fake_.count(RECOMP_CARD_COPY), 0);

    cm::copy_selected(0);
    const uint64_t asked_at = cm::cards[0].revision;
    choose("/cards/two.mcd");
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_COPY);
    EXPECT_EQ(fake_.log.back().index, 1u);
    EXPECT_EQ(fake_.log.back().target, 1);
    EXPECT_EQ(fake_.log.back().revision, asked_at);
    ASSERT_EQ(cm::cards[1].card.saves.size(), 2u);
    EXPECT_EQ(cm::cards[1].card.saves[1].title, "RUCKUS  Round 7");
    EXPECT_EQ(cm::notice, "Save copied to the other card draft. Use Save Card to write it.");
}

TEST_F(CardManager, TheChooserRunsAfterTheFrameThroughTheDesktopDialog) {
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::cards[0].selected = 0;
    cm::request_export(0);
    ASSERT_TRUE(cm::picker.pending);
    EXPECT_EQ(cm::picker.start, "/cards/BASLUS-99999RUCKUS.mcs");
    const uint64_t asked_at = cm::cards[0].revision;
    FakeZenity zenity("/saves/round3.mcs");
    EXPECT_FALSE(cm::after_present(model_.get()));
    EXPECT_FALSE(cm::picker.pending);
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_EXPORT);
    EXPECT_EQ(fake_.log.back().path, "/saves/round3.mcs");
    EXPECT_EQ(fake_.log.back().revision, asked_at);
    EXPECT_EQ(cm::notice, "MCS exported. No card changed and no backup created.");

    // A cancel is silent; a completion that fails reports in the notice.
    FakeZenity cancel("", 1);
    cm::notice.clear();
    cm::request_import(1);
    EXPECT_EQ(cm::picker.start, "/cards");
    cm::after_present(model_.get());
    EXPECT_EQ(cm::notice, "");
    cm::pick(cardpicker::OpenCard, {}, [](const fs::path&) { throw std::runtime_error("That card is damaged."); });
    FakeZenity answer("/cards/bad.mcd");
    cm::after_present(model_.get());
    EXPECT_EQ(cm::notice, "That card is damaged.");
}

// A request queued without a completion function: the chosen path has
// nowhere to go, and the notice says so in words.
TEST_F(CardManager, ARequestWithoutACompletionSaysSoInTheNotice) {
    open("/cards/one.mcd", "/cards/two.mcd");
    const size_t sent = fake_.log.size();
    cm::pick(cardpicker::OpenCard, {}, {});
    FakeZenity answer("/cards/one.mcd");
    cm::after_present(model_.get());
    EXPECT_FALSE(cm::picker.pending);
    EXPECT_EQ(cm::notice, "The file choice has nowhere to go");
    EXPECT_EQ(fake_.log.size(), sent) << "nothing was sent to the service";
}

// A dialog program that fails (neither a choice nor a cancel) says so in
// the notice, and no card is touched; the player's cancel stays silent.
TEST_F(CardManager, ADialogThatFailsSaysSoAndChangesNoCard) {
    open("/cards/one.mcd", "/cards/two.mcd");
    const size_t sent = fake_.log.size();
    const struct {
        int code;
        const char* notice;
    } cases[] = {
        {5, "The Windows file dialog failed (code 5). No card was changed."},
        {255, "The Windows file dialog failed (code 255). No card was changed."},
        {1, ""},
    };
    for (const auto& c : cases) {
        cm::notice.clear();
        FakeZenity zenity("/cards/picked.mcs", c.code);
        cm::request_import(0);
        cm::after_present(model_.get());
        EXPECT_FALSE(cm::picker.pending);
        EXPECT_EQ(cm::notice, c.notice) << "exit " << c.code;
    }
    EXPECT_EQ(fake_.log.size(), sent) << "nothing was sent to the service";
    // A dialog that answers after a failed one is not taken for another failure.
    FakeZenity zenity("/cards/round.mcs");
    cm::request_import(0);
    cm::after_present(model_.get());
    EXPECT_EQ(cm::notice, "Save imported into the draft. Use Save Card to write changes.");
}

TEST_F(CardManager, WithoutADesktopDialogTheBuiltInBrowserOpensInsideTheWindow) {
    open("/cards/one.mcd", "/cards/two.mcd");
    TempDir empty;
    launcher_pickers_set_program_folder(empty.path().string().c_str());
    cm::request_import(0);
    cm::after_present(model_.get());
    ASSERT_TRUE(g_picker.open);
    EXPECT_STREQ(g_picker.title, "Import PS1 save");
    EXPECT_EQ(g_picker.patterns, std::vector<std::string>{"*.mcs"});
    EXPECT_TRUE(g_picker.in_wizard) << "the shell's own picker popup stays away";
    frames(2);
    EXPECT_TRUE(ImGui::IsPopupOpen("Memory Card Manager", ImGuiPopupFlags_AnyPopupId));
    ImGuiWindow* w = ImGui::FindWindowByName("##card_picker");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    builtin_picker_finish("/cards/round.mcs");
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_IMPORT);
    EXPECT_EQ(fake_.log.back().path, "/cards/round.mcs");
    EXPECT_EQ(cm::notice, "Save imported into the draft. Use Save Card to write changes.");
    g_picker = BuiltinPicker();
}

// The built-in picker asks before replacing the name typed; the extension
// added afterwards can name an existing file, which goes back to the picker.
TEST_F(CardManager, WithoutADesktopDialogACompletedNameThatExistsGoesBackToThePicker) {
    open("/cards/one.mcd", "/cards/two.mcd");
    TempDir empty, cards;
    write_file(cards / "mine.mcd", "kept");
    launcher_pickers_set_program_folder(empty.path().string().c_str());
    cm::request_save(0);
    cm::after_present(model_.get());
    ASSERT_TRUE(g_picker.open);
    builtin_picker_finish((cards / "mine").string().c_str());
    EXPECT_FALSE(cm::save_prompt.active) << "nothing goes on before the picker asks";
    ASSERT_TRUE(g_picker.open);
    EXPECT_EQ(g_picker.kind, kPickSave);
    EXPECT_EQ(fs::path(g_picker.selected), cards / "mine.mcd");
    builtin_picker_finish((cards / "mine.mcd").string().c_str());  // the player confirmed the whole name
    EXPECT_TRUE(cm::save_prompt.active);
    EXPECT_EQ(cm::save_prompt.path, cards / "mine.mcd");
    cm::save_prompt = cm::SavePrompt();
    g_picker = BuiltinPicker();
    launcher_pickers_set_program_folder(nullptr);
}

// Shown again for the existing file the extension names, the built-in
// picker says why at once: the question stands, and Overwrite replaces it.
TEST_F(CardManager, AShownAgainBuiltInPickerAsksAboutTheCompletedNameAtOnce) {
    open("/cards/one.mcd", "/cards/two.mcd");
    TempDir empty, cards;
    write_file(cards / "mine.mcs", "kept");
    launcher_pickers_set_program_folder(empty.path().string().c_str());
    cm::cards[0].selected = 0;
    cm::request_export(0);
    cm::after_present(model_.get());
    ASSERT_TRUE(g_picker.open);
    EXPECT_FALSE(g_picker.overwrite_armed) << "a fresh picker asks nothing yet";
    builtin_picker_finish((cards / "mine").string().c_str());
    ASSERT_TRUE(g_picker.open);
    EXPECT_EQ(fs::path(g_picker.selected), cards / "mine.mcs");
    EXPECT_STREQ(g_picker.message, "That file already exists. Press Overwrite to replace it.");
    EXPECT_STREQ(builtin_picker_confirm_label(), "Overwrite");
    const size_t sent = fake_.log.size();
    builtin_picker_confirm();  // one press answers the question
    EXPECT_FALSE(g_picker.open);
    ASSERT_EQ(fake_.log.size(), sent + 1);
    EXPECT_EQ(fake_.log.back().op, RECOMP_CARD_EXPORT);
    EXPECT_EQ(fs::path(fake_.log.back().path), cards / "mine.mcs");
    g_picker = BuiltinPicker();
    launcher_pickers_set_program_folder(nullptr);
}

// The manager has two cards; a pane asked for another number draws nothing
// rather than read past them.
TEST_F(CardManager, APaneForANumberThatIsNoCardDrawsNothing) {
    open("/cards/one.mcd", "/cards/two.mcd");
    auto pane_text = [&](int card) {
        return Tamarind::test::logged_text(
            [&] {
                begin();
                ImGui::Begin("panes");
            },
            [&] {
                if (card != 99) cm::pane(model_.get(), card, ImVec2(400, 400));
            },
            [&] {
                ImGui::End();
                end();
            });
    };
    const std::string nothing = pane_text(99);
    EXPECT_NE(pane_text(1).find("Memory Card 2"), std::string::npos);
    EXPECT_EQ(pane_text(2), nothing);
    EXPECT_EQ(pane_text(-1), nothing);
}

TEST_F(CardManager, AFailedOpenIntoAnEmptyPaneKeepsTheActionPending) {
    open("/cards/one.mcd", "");
    cm::request_open(1, nullptr);
    choose("/cards/nope.mcd");
    EXPECT_EQ(cm::guard.state, cm::kGuardOpen);
    EXPECT_EQ(cm::cards[1].unavailable, "Cannot read /cards/nope.mcd");
    EXPECT_EQ(cm::cards[1].path, "/cards/nope.mcd");
    const std::string text = shown();
    EXPECT_NE(text.find("Memory Card 2 has unsaved changes."), std::string::npos) << text;
    cm::keep_editing();
    EXPECT_EQ(cm::guard.state, cm::kGuardNone);

    // Opening a dirty pane waits for the answer, then runs.
    cm::command(RECOMP_CARD_DELETE, 0, 0, 0, {}, true, cm::kCurrentRevision);
    cm::request_open(0, nullptr);
    choose("/cards/two.mcd");
    EXPECT_EQ(cm::cards[0].path, "/cards/one.mcd") << "not opened over an unsaved draft";
    cm::discard_and_continue();
    EXPECT_EQ(cm::cards[0].path, "/cards/two.mcd");
    EXPECT_EQ(cm::guard.state, cm::kGuardNone);
}

TEST_F(CardManager, PanesShowTheirCardsState) {
    open("/cards/one.mcd", "");
    const std::string text = shown();
    for (const char* want : {"Memory Card 1", "one.mcd", "Memory Card 2", "No card selected", "Open Card",
                             "Save Card As", "RUCKUS  Round 3", "BASLUS-99999RUCKUS2", "Copy to Card 2",
                             "Copy to Card 1", "Backup locations (required before Save)"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(text.find("Unsaved changes"), std::string::npos);
    EXPECT_EQ(text.find("No saves."), std::string::npos);

    fake_.disk["/cards/blank.mcd"] = {};
    cm::command(RECOMP_CARD_OPEN, 1, 0, 0, "/cards/blank.mcd", false, cm::kCurrentRevision);
    EXPECT_NE(shown().find("No saves. Drop a save from the other card here."), std::string::npos);
}

// A translation that marks every text it is asked for.
const char* marked(const char* text) {
    static std::map<std::string, std::string> done;
    auto [it, fresh] = done.try_emplace(text ? text : "");
    if (fresh) it->second = "[fr] " + it->first;
    return it->second.c_str();
}

// The window's and the panes' texts come through the launcher's text lookup:
// with a translation in its place, the panes show the translated texts, and
// the notices of their actions and refusals read translated too.
TEST_F(CardManager, PanesAndTheWindowShowTheirTextsTranslated) {
    struct Restore {
        ~Restore() { cm::text_lookup = launcher_i18n_text; }
    } restore;
    ASSERT_EQ(cm::text_lookup, &launcher_i18n_text) << "the launcher's own lookup is the one in use";
    cm::text_lookup = marked;
    open("/cards/one.mcd", "");
    std::string text = shown();
    for (const char* want :
         {"[fr] Memory Card 1", "[fr] Memory Card 2", "[fr] No card selected", "[fr] Open Card", "[fr]    Refresh",
          "[fr] Save Card As", "[fr] Valid card", "[fr]  | 12 / 15 blocks free", "[fr] Icon", "[fr] Save / PS1 file",
          "[fr] Blocks", "[fr] Export", "[fr] Import", "[fr] Copy to Card 2", "[fr] Copy to Card 1", "[fr] Delete",
          "[fr] Details", "[fr] Drag or copy saves between card drafts.",
          "[fr] Backup locations (required before Save)"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    EXPECT_EQ(text.find("[fr] ##"), std::string::npos) << "an id that shows no text was looked up\n" << text;

    cm::command(RECOMP_CARD_OPEN, 1, 0, 0, "/cards/two.mcd", false, cm::kCurrentRevision);
    cm::cards[0].selected = 0;
    cm::copy_selected(0);
    EXPECT_EQ(cm::notice, "[fr] Save copied to the other card draft. Use Save Card to write it.");
    text = shown();
    EXPECT_NE(text.find("[fr] Memory Card 2[fr]   * Unsaved changes"), std::string::npos) << text;
    ASSERT_TRUE(cm::save_now(1, {}));
    EXPECT_EQ(cm::notice, "[fr] Memory Card 2 saved. Backups verified.");
    fake_.refuse_silently = true;
    cm::attempt([] { cm::command(RECOMP_CARD_COPY, 0, 0, 1, {}, false, cm::kCurrentRevision); });
    EXPECT_EQ(cm::notice, "[fr] The card service refused the request.");
}

// The card choosers' titles and filter names, the dialog's failure and the
// details' size line are shown too: each comes through the same lookup, in
// the desktop's dialog as in the launcher's own browser.
TEST_F(CardManager, TheChoosersAndTheDetailsShowTheirTextsTranslated) {
    struct Restore {
        ~Restore() { cm::text_lookup = launcher_i18n_text; }
    } restore;
    open("/cards/one.mcd", "/cards/two.mcd");
    cm::text_lookup = marked;
    {
        FakeZenity zenity("/cards/picked.mcs", 5);
        const cardpicker::Result r = cardpicker::choose({cardpicker::ImportSave, "/cards"}, {}, [] { return 5u; });
        EXPECT_EQ(r.error, "[fr] The Windows file dialog failed (code 5). No card was changed.");
        const std::vector<std::string> a = zenity.argv();
        EXPECT_TRUE(has(a, "--title=[fr] Import PS1 save"));
        EXPECT_TRUE(has(a, "--file-filter=[fr] PS1 single saves | *.mcs"));
        EXPECT_TRUE(has(a, "--file-filter=[fr] All files | *"));
    }
    TempDir empty;
    launcher_pickers_set_program_folder(empty.path().string().c_str());
    cm::request_open(0, nullptr);
    cm::after_present(model_.get());
    ASSERT_TRUE(g_picker.open);
    EXPECT_STREQ(g_picker.title, "[fr] Open Card");
    EXPECT_EQ(g_picker.description, "[fr] PS1 memory cards");
    g_picker = BuiltinPicker();
    launcher_pickers_set_program_folder(nullptr);

    cm::cards[0].selected = 0;
    cm::details = true;
    cm::details_slot = 0;
    const std::string text = shown();
    EXPECT_NE(text.find("[fr] Size: "), std::string::npos) << text;
    EXPECT_NE(text.find("[fr] Structure: "), std::string::npos) << text;
}

// The nth active child window, from the left, whose own name (the last part
// of "parent/child_id") begins with child.
ImGuiWindow* window_named(const std::string& child, int nth) {
    std::vector<ImGuiWindow*> found;
    for (ImGuiWindow* w : GImGui->Windows) {
        const std::string name = w->Name;
        if (w->Active && name.compare(name.rfind('/') + 1, child.size(), child) == 0) found.push_back(w);
    }
    std::sort(found.begin(), found.end(), [](ImGuiWindow* a, ImGuiWindow* b) { return a->Pos.x < b->Pos.x; });
    return nth < static_cast<int>(found.size()) ? found[nth] : nullptr;
}

// Presses on the second save of pane from, drags it to the middle of pane
// to's body and lets go there.
void drag_save(int from, int to, const std::function<void()>& frame) {
    ImGuiWindow* saves = window_named("saves_", from);
    ImGuiWindow* target = window_named("card_body_", to);
    ASSERT_NE(saves, nullptr);
    ASSERT_NE(target, nullptr);
    const ImVec2 row(saves->Pos.x + 80, saves->Pos.y + ImGui::GetFrameHeight() + 60);
    const ImVec2 drop(target->Pos.x + target->Size.x * 0.5f, target->Pos.y + target->Size.y * 0.5f);
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 path[] = {row, row, ImVec2(row.x + 20, row.y), drop, drop, drop};
    for (int i = 0; i < 6; ++i) {
        io.MousePos = path[i];
        io.MouseDown[0] = i >= 1 && i <= 4;
        frame();
    }
    io.MousePos = ImVec2(-1, -1);
}

TEST_F(CardManager, DraggingASaveOntoTheOtherPaneCopiesItIntoThatDraft) {
    fake_.disk["/cards/two.mcd"].push_back({"BASLUS-00001OTHER2", "Another game, 2", 1, 0});
    open("/cards/one.mcd", "/cards/two.mcd");
    frames(3);
    drag_save(0, 1, [&] { frames(1); });
    ASSERT_EQ(fake_.count(RECOMP_CARD_COPY), 1) << "one drop, one copy";
    EXPECT_EQ(fake_.log.back().card, 0);
    EXPECT_EQ(fake_.log.back().index, 1u);
    EXPECT_EQ(fake_.log.back().target, 1);
    EXPECT_EQ(cm::notice, "Save copied to the other card draft. Use Save Card to write it.");
    EXPECT_TRUE(cm::cards[1].dirty);
    EXPECT_FALSE(cm::cards[0].dirty) << "the source draft is untouched";
    EXPECT_EQ(fake_.disk["/cards/two.mcd"].size(), 2u) << "no file was written";
    const std::string text = shown();
    EXPECT_NE(text.find("Memory Card 2  * Unsaved changes"), std::string::npos) << text;

    // A card whose chains do not hold together neither gives nor takes.
    fake_.drafts[1].structure_valid = false;
    cm::command(RECOMP_CARD_SET_PRIMARY_BACKUP, 0, 0, 0, "/backups", false, cm::kCurrentRevision);
    ASSERT_FALSE(cm::editable(1));
    frames(2);
    drag_save(0, 1, [&] { frames(1); });
    drag_save(1, 0, [&] { frames(1); });
    EXPECT_EQ(fake_.count(RECOMP_CARD_COPY), 1);
}

// A save's icon: one frame stands still, two take turns every 0.32 s,
// three every 0.22 s (the test service paints frame k's pixels with red
// 0x40 x (k + 1)).
TEST_F(CardManager, IconFramesTakeTurnsAtTheirPeriod) {
    const struct {
        uint32_t frames;
        std::vector<std::pair<double, int>> at;  // time in seconds, frame shown
    } cases[] = {
        {1, {{0.10, 0}, {0.40, 0}, {0.80, 0}}},
        {2, {{0.10, 0}, {0.30, 0}, {0.34, 1}, {0.62, 1}, {0.66, 0}, {0.98, 1}}},
        {3, {{0.10, 0}, {0.24, 1}, {0.42, 1}, {0.46, 2}, {0.64, 2}, {0.68, 0}, {0.90, 1}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.frames << " frame(s)");
        ImGuiIO& io = ImGui::GetIO();
        fake_.disk["/cards/icons.mcd"] = {{"BASLUS-99999RUCKUS", "RUCKUS  Round 3", 1, k.frames}};
        open("/cards/icons.mcd", "");
        ASSERT_EQ(cm::cards[0].card.saves.size(), 1u);
        frames(2);  // the window appears
        ASSERT_LT(ImGui::GetTime(), 0.09);
        for (const auto& [t, shown_frame] : k.at) {
            io.DeltaTime = static_cast<float>(t - ImGui::GetTime());
            frames(1);
            for (uint32_t f = 0; f < 3; ++f) {
                const ImU32 first_pixel = 0xFF000000u | (0x40u * (f + 1));
                EXPECT_EQ(drew_color(first_pixel), static_cast<int>(f) == shown_frame)
                    << "frame " << f << " at " << t << " s";
            }
        }
        io.DeltaTime = 1.0f / 60.0f;
        // A fresh context for the next case's clock.
        cm::shutdown();
        ImGuiFrame::TearDown();
        ImGuiFrame::SetUp();
    }
}

// The pane's footer buttons wrap onto as many rows as its width needs, and
// the body gives up the room of the extra rows: at every width the footer
// ends the same distance above the pane's bottom edge.
TEST_F(CardManager, OnANarrowPaneTheFooterWrapsAndTheBodyShrinks) {
    open("/cards/one.mcd", "/cards/two.mcd");
    auto measure = [&](float width) {
        for (int i = 0; i < 3; ++i) {
            begin();
            ImGui::Begin("panes");
            cm::pane(model_.get(), 0, ImVec2(width, 600));
            ImGui::End();
            end();
        }
        ImGuiWindow* pane = window_named("card_pane_", 0);
        ImGuiWindow* body = window_named("card_body_", 0);
        EXPECT_NE(pane, nullptr);
        EXPECT_NE(body, nullptr);
        if (!pane || !body) return std::pair<float, float>(-1, -1);
        return std::pair<float, float>(pane->WorkRect.Max.y - pane->DC.CursorMaxPos.y, body->Size.y);
    };
    const auto [wide_gap, wide_body] = measure(1000);
    ASSERT_GE(wide_gap, 0.0f) << "the footer stays inside the pane";
    const float row = ImGui::GetFrameHeightWithSpacing();
    float last_body = wide_body;
    for (float width : {400.0f, 300.0f, 200.0f}) {
        SCOPED_TRACE(width);
        const auto [gap, body] = measure(width);
        EXPECT_NEAR(gap, wide_gap, 0.5f) << "a footer row too many or too few";
        EXPECT_LE(body, last_body);
        last_body = body;
    }
    EXPECT_LE(last_body, wide_body - 2 * row) << "at 200 pixels the footer and the card buttons take more rows";
}

// What each button does on the cards the pane must refuse something to: no
// card chosen, a read-only card that is dirty, a card whose structure does
// not hold together. A disabled button does nothing when activated.
TEST_F(CardManager, ButtonsActOnlyWhereTheCardAllowsThem) {
    fake_.read_only = {"/cards/two.mcd"};
    fake_.disk["/cards/broken.mcd"] = {{"BASLUS-99999RUCKUS", "RUCKUS  Round 3", 1, 1}};
    enum Act { kNone, kOpenChooser, kSavePrompt, kSaveAsChooser, kExportChooser, kImportChooser, kCopy,
               kDeletePrompt, kDetails };
    auto acted = [&](int card, const char* label) {
        frames(2);
        cm::picker = cm::Picker();
        cm::save_prompt = cm::SavePrompt();
        cm::delete_prompt = cm::DeletePrompt();
        cm::details = false;
        const size_t copies = static_cast<size_t>(fake_.count(RECOMP_CARD_COPY));
        ImGuiWindow* w = window_named("card_pane_", card);
        if (!w) return -1;
        ImGui::ActivateItem(w->GetID(cm::tr(label)));
        frames(2);
        if (static_cast<size_t>(fake_.count(RECOMP_CARD_COPY)) != copies) return static_cast<int>(kCopy);
        if (cm::save_prompt.active) return static_cast<int>(kSavePrompt);
        if (cm::delete_prompt.active) return static_cast<int>(kDeletePrompt);
        if (cm::details) return static_cast<int>(kDetails);
        if (!cm::picker.pending) return static_cast<int>(kNone);
        switch (cm::picker.kind) {
        case cardpicker::OpenCard: return static_cast<int>(kOpenChooser);
        case cardpicker::SaveCardAs: return static_cast<int>(kSaveAsChooser);
        case cardpicker::ExportSave: return static_cast<int>(kExportChooser);
        case cardpicker::ImportSave: return static_cast<int>(kImportChooser);
        default: return 100;
        }
    };
    const struct {
        const char* name;
        std::function<void()> set_up;
        int card;
        std::vector<std::pair<const char*, Act>> buttons;
    } cases[] = {
        {"no card chosen", [&] { open("/cards/one.mcd", ""); }, 1,
         {{"Open Card", kOpenChooser}, {"Save Card", kNone}, {"Save Card As", kNone}, {"Export", kNone},
          {"Import", kNone}, {"Copy to Card 1", kNone}, {"Delete", kNone}, {"Details", kNone}}},
        {"a read-only card that is dirty",
         [&] {
             open("/cards/one.mcd", "/cards/two.mcd");
             cm::command(RECOMP_CARD_COPY, 0, 0, 1, {}, false, cm::kCurrentRevision);
             ASSERT_TRUE(cm::cards[1].dirty && cm::cards[1].read_only);
             cm::cards[1].selected = 0;
         },
         1,
         {{"Save Card", kNone}, {"Save Card As", kSaveAsChooser}, {"Export", kExportChooser},
          {"Import", kImportChooser}, {"Copy to Card 1", kCopy}, {"Delete", kDeletePrompt}, {"Details", kDetails}}},
        {"a card whose structure does not hold",
         [&] {
             open("/cards/broken.mcd", "/cards/two.mcd");
             fake_.drafts[0].structure_valid = false;
             cm::command(RECOMP_CARD_SET_PRIMARY_BACKUP, 0, 0, 0, "/backups", false, cm::kCurrentRevision);
             ASSERT_FALSE(cm::editable(0));
             cm::cards[0].selected = 0;
         },
         0,
         {{"Open Card", kOpenChooser}, {"Save Card", kNone}, {"Save Card As", kNone}, {"Export", kNone},
          {"Import", kNone}, {"Copy to Card 2", kNone}, {"Delete", kNone}, {"Details", kDetails}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.set_up();
        for (const auto& [label, want] : k.buttons) EXPECT_EQ(acted(k.card, label), want) << label;
    }
    EXPECT_NE(shown().find("Disk file is read-only: use Save Card As."), std::string::npos);
}

// A host whose report is out of bounds: more blocks than a card has, more
// icon frames than a save has, a save list that is not there, null texts.
const RecompCardSnapshot* odd_report(void*, int32_t card) {
    static RecompCardSaveInfo save{};
    static RecompCardSnapshot s{};
    save = RecompCardSaveInfo{};
    save.file = save.title = save.region = save.game_id = save.raw_title = "x";
    save.block_count = 0xFFFFFFFFu;
    save.frame_count = 9;
    s = RecompCardSnapshot{};
    s.loaded = 1;
    s.free_blocks = card == 0 ? 99 : -4;
    s.save_count = 1;
    s.saves = card == 0 ? &save : nullptr;
    if (card == 1) s.save_count = 5;
    return &s;
}
int32_t refuse_silently(void*, const RecompCardRequest* r, char*, uint64_t) { return r->op == RECOMP_CARD_OPEN; }

TEST_F(CardManager, AReportOutOfBoundsIsHeldToACardsLimits) {
    fake_.mutable_table()->card_info = odd_report;
    fake_.mutable_table()->run = refuse_silently;
    open("/cards/one.mcd", "/cards/two.mcd");
    ASSERT_EQ(cm::cards[0].card.saves.size(), 1u);
    EXPECT_EQ(cm::cards[0].card.saves[0].blocks.size(), 15u);
    EXPECT_EQ(cm::cards[0].card.saves[0].icon_frames.size(), 3u);
    EXPECT_EQ(cm::cards[0].free_blocks, 15);
    EXPECT_TRUE(cm::cards[1].card.saves.empty()) << "a count without a list is no saves";
    EXPECT_EQ(cm::cards[1].free_blocks, 0);
    EXPECT_EQ(cm::cards[1].path, "");
    EXPECT_EQ(cm::cards[1].unavailable, "");
    frames(2);  // and draws

    // A refusal without a reason still says that nothing happened.
    cm::cards[0].selected = 0;
    cm::copy_selected(0);
    EXPECT_EQ(cm::notice, "The card service refused the request.");
}

TEST_F(CardManager, TheSavePanelOffersTheManagerOnlyWithAVersionOneService) {
    auto panel = [&] {
        return Tamarind::test::logged_text([&] { begin(); }, [&] { panel_save_draw(model_.get(), &theme_); },
                                           [&] { end(); });
    };
    EXPECT_NE(panel().find("Open Memory Card Manager"), std::string::npos);
    fake_.mutable_table()->version = 2;
    EXPECT_EQ(panel().find("Open Memory Card Manager"), std::string::npos);
    g_.card_service = nullptr;
    auto bare = Tamarind::test::psx_model(g_);
    EXPECT_EQ(Tamarind::test::logged_text([&] { begin(); }, [&] { panel_save_draw(bare.get(), &theme_); },
                                          [&] { end(); })
                  .find("Open Memory Card Manager"),
              std::string::npos);

    fake_.mutable_table()->version = 1;
    std::snprintf(model_->settings.memcard_path[0], sizeof model_->settings.memcard_path[0], "%s", "/cards/one.mcd");
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    click_at(ImVec2(pad.x + 6, pad.y + 6), [&] {
        panel_save_draw(model_.get(), &theme_);
        return 0;
    });
    EXPECT_TRUE(cm::open);
    EXPECT_TRUE(cm::cards[0].open);
}

TEST(CardManagerFit, LongTextsEndInAnEllipsisAndNeverCutACharacter) {
    auto bytes = [](const std::string& s) { return static_cast<float>(s.size()); };  // one unit a byte
    const struct {
        const char* text;
        float width;
        const char* want;
    } cases[] = {
        {"Memory card", 11, "Memory card"},
        {"Memory card", 10, "Memory ..."},
        {"Z\xC3\xABn card", 5, "Z..."},  // the two-byte letter is not split
        {"Z\xC3\xABn card", 6, "Z\xC3\xAB..."},
        {"Memory card", 2, "..."},
        {"", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cm::fit(c.text, c.width, bytes), c.want) << c.text << " at " << c.width;
}

}  // namespace
