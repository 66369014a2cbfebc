// The cartridge consoles' save row and accessory paks, the identity panel and
// the card of a controller the host fixes: what each shows for the host's
// offer (nothing under this game's host), the Transfer Pak panel's layout,
// host data kept inside its bounds, and a typed name kept on one line.
#include "launcher/saves/paks.h"

#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/pickers.h"
#include "launcher/controls/player_cards.h"
#include "launcher/model/system_profiles.h"

#include "tests/launcher/themed_frame_fixture.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tamarind::test::psx_model;

class Paks : public Tamarind::test::ThemedFrame {
protected:
    void TearDown() override {
        recomp_launcher_set_n64_pak_options(1, nullptr);
        ThemedFrame::TearDown();
    }
    // Children grow to their content one frame late: the second frame's text.
    template <class Draw>
    std::string text_of(Draw&& draw) {
        logged(draw);
        return logged(draw);
    }
    void make(int pak_ports) {
        game_.pak_ports = pak_ports;
        game_.player_count = 4;
        model_ = psx_model(game_);
    }
    RecompLauncherCGameInfo game_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(Paks, ThisGamesHostShowsNoneOfThem) {
    make(0);
    LauncherModel* m = model_.get();
    EXPECT_FALSE(avail_tpak(m));
    EXPECT_FALSE(avail_identity(m));
    EXPECT_EQ(text_of([&] {
                  draw_save_row(m, theme_);
                  panel_tpak_draw(m, &theme_);
                  for (int port = 0; port < 4; ++port) draw_pak_card(m, theme_, port, 300);
              }),
              "");
    EXPECT_EQ(text_of([&] { panel_controller_draw(m, &theme_); }).find("Transfer Pak"), std::string::npos);
}

TEST_F(Paks, GridColumnsFollowTheWidth) {
    const struct {
        int cards;
        float avail;
        int columns;
        float width;
    } cases[] = {{1, 250, 1, 250}, {4, 900, 2, 444}, {3, 1000, 3, (1000 - 24) / 3.0f}, {4, 2000, 4, 491},
                 {2, 0.5f, 1, 0.5f}};
    for (const auto& c : cases) {
        const PakGrid g = pak_grid(c.cards, c.avail, 12);
        EXPECT_EQ(g.columns, c.columns) << c.cards << " over " << c.avail;
        EXPECT_FLOAT_EQ(g.card_width, c.width) << c.cards << " over " << c.avail;
    }
}

int inspect(const char*, const char* save, RecompLauncherCTpakInspect* out) {
    out->cart_color = 9;  // beyond the five pictures
    std::memset(out->title, 'T', sizeof out->title);  // no terminator
    std::snprintf(out->id, sizeof out->id, "%s", save ? "SAVE" : "NOSAVE");
    return 1;
}

TEST_F(Paks, OnlyTransferPaksGetCardsWithTheHostsInspection) {
    int32_t table[4] = {2, 1, 0, 1};
    recomp_launcher_set_n64_pak_options(0x3, table);
    game_.tpak_inspect = inspect;
    make(3);
    LauncherModel* m = model_.get();
    ASSERT_TRUE(avail_tpak(m));
    launcher_model_set_tpak_rom(m, 1, "/carts/Red Version.gb");
    EXPECT_TRUE(m->tpak_inspected[1]);
    EXPECT_EQ(std::strlen(m->tpak_info[1].title), sizeof m->tpak_info[1].title - 1);
    const std::string text = text_of([&] { panel_tpak_draw(m, &theme_); });
    EXPECT_EQ(text.find("PLAYER 1"), std::string::npos) << text;  // a Rumble Pak has no card
    EXPECT_NE(text.find("PLAYER 2 - TRANSFER PAK"), std::string::npos) << text;
    EXPECT_EQ(text.find("PLAYER 4"), std::string::npos) << text;  // beyond the three pak ports
    EXPECT_NE(text.find("TTTT  \xC2\xB7  ID NOSAVE"), std::string::npos) << text;
    EXPECT_NE(text.find("No save selected"), std::string::npos) << text;

    launcher_model_set_tpak_save(m, 1, "/carts/red.sav");
    EXPECT_STREQ(m->tpak_info[1].id, "SAVE");
    launcher_model_clear_tpak(m, 1);
    EXPECT_FALSE(m->tpak_inspected[1]);
    EXPECT_NE(text_of([&] { panel_tpak_draw(m, &theme_); }).find("No cartridge"), std::string::npos);
}

int g_inspected_color = 0;
int inspect_color(const char*, const char*, RecompLauncherCTpakInspect* out) {
    out->cart_color = g_inspected_color;
    return 1;
}

// The card shows the picture of the cartridge's colour; a colour the host
// gives outside the five pictures shows the nearest one, never a texture
// past them.
TEST_F(Paks, TheCartridgePictureFollowsItsColourWithinTheFive) {
    const LauncherTexture saved[5] = {g_cart[0], g_cart[1], g_cart[2], g_cart[3], g_cart[4]};
    for (int i = 0; i < 5; ++i) g_cart[i] = LauncherTexture{static_cast<uint32_t>(100 + i), 64, 42};
    game_.tpak_inspect = inspect_color;
    const struct {
        int color;
        uint32_t texture;
    } cases[] = {{0, 100}, {1, 101}, {4, 104}, {9, 104}, {-3, 100}};
    for (const auto& c : cases) {
        g_inspected_color = c.color;
        make(1);
        LauncherModel* m = model_.get();
        m->settings.pak_choice[0] = 1;
        launcher_model_set_tpak_rom(m, 0, "/carts/Gold.gbc");
        begin();
        pak_body_transfer(m, theme_, 0);
        end();
        std::vector<uint32_t> drawn;
        const ImDrawData* d = ImGui::GetDrawData();
        for (int l = 0; l < d->CmdListsCount; ++l)
            for (const ImDrawCmd& cmd : d->CmdLists[l]->CmdBuffer) {
                const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cmd.TextureId));
                if (id >= 100 && id < 110) drawn.push_back(id);
            }
        EXPECT_EQ(drawn, std::vector<uint32_t>{c.texture}) << "colour " << c.color;
    }
    for (int i = 0; i < 5; ++i) g_cart[i] = saved[i];
}

// A port past the four the pak fields hold draws nothing; a kind the host's
// table holds outside the three reads as "None" and gets no card.
TEST_F(Paks, PortsAndKindsOutsideTheTablesDrawNothingOfTheirOwn) {
    make(4);
    LauncherModel* m = model_.get();
    for (const int port : {-1, 4, 1000}) {
        EXPECT_EQ(text_of([&] {
                      pak_body_transfer(m, theme_, port);
                      draw_pak_card(m, theme_, port, 300);
                      pak_kind_picker(m, port, 300);
                  }),
                  "")
            << "port " << port;
    }
    int32_t table[4] = {7, 1, -2, 0};
    recomp_launcher_set_n64_pak_options(0x3, table);
    const std::string text = text_of([&] {
        pak_kind_picker(m, 0, 300);
        for (int port = 0; port < 4; ++port) draw_pak_card(m, theme_, port, 300);
    });
    EXPECT_NE(text.find("None"), std::string::npos) << text;
    EXPECT_NE(text.find("PLAYER 2 - TRANSFER PAK"), std::string::npos) << text;
    EXPECT_EQ(text.find("PLAYER 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("PLAYER 3"), std::string::npos) << text;
}

TEST_F(Paks, ThePickerListsTheKindsTheHostOffers) {
    make(2);
    const LauncherModel* m = model_.get();
    // No host table: None and the Transfer Pak.
    EXPECT_TRUE(pak_kind_offered(m, 0));
    EXPECT_TRUE(pak_kind_offered(m, 1));
    EXPECT_FALSE(pak_kind_offered(m, 2));
    int32_t table[4] = {0, 0, 0, 0};
    recomp_launcher_set_n64_pak_options(0x2, table);
    EXPECT_TRUE(pak_kind_offered(m, 0));
    EXPECT_FALSE(pak_kind_offered(m, 1));
    EXPECT_TRUE(pak_kind_offered(m, 2));
    EXPECT_FALSE(pak_kind_offered(m, 40));
    EXPECT_FALSE(pak_kind_offered(m, -1));
}

// The pak picker stores the kind chosen from its list.
TEST_F(Paks, ThePickerStoresTheChosenKind) {
    int32_t table[4] = {0, 0, 0, 0};
    recomp_launcher_set_n64_pak_options(0x3, table);
    make(2);
    LauncherModel* m = model_.get();
    const auto draw = [&] {
        pak_kind_picker(m, 1, 300);
        return 0;
    };
    ASSERT_EQ(launcher_model_n64_pak_kind(m, 1), 0);
    click_at(ImVec2(150, 12), draw);  // opens the list under the box
    std::vector<int> kinds;
    for (float y = 30; y < 200 && kinds.size() < 3; y += 4) {
        const int before = launcher_model_n64_pak_kind(m, 1);
        click_at(ImVec2(150, y), draw);
        const int after = launcher_model_n64_pak_kind(m, 1);
        if (after != before) kinds.push_back(after);
        click_at(ImVec2(150, 12), draw);  // open it again
    }
    EXPECT_EQ(kinds, (std::vector<int>{1, 2})) << "the rows below None: Transfer Pak, then Rumble Pak";
    EXPECT_EQ(launcher_model_n64_pak_kind(m, 0), 0) << "the other port keeps its kind";
}

TEST_F(Paks, FileChecksMarkAFileThatCannotBeRead) {
    Tamarind::test::TempDir dir;
    const std::string rom = (dir / "blue.gbc").string();
    Tamarind::test::write_file(rom, "cart");
    game_.tpak_offered = 1;
    make(1);
    LauncherModel* m = model_.get();
    m->settings.pak_choice[0] = 1;
    launcher_model_set_tpak_rom(m, 0, rom.c_str());
    launcher_model_set_tpak_save(m, 0, (dir / "gone.sav").string().c_str());
    std::string text = text_of([&] { panel_tpak_draw(m, &theme_); });
    EXPECT_NE(text.find("blue.gbc"), std::string::npos) << text;
    EXPECT_EQ(text.find("Cartridge file unavailable"), std::string::npos) << text;
    EXPECT_NE(text.find("Battery save file unavailable"), std::string::npos) << text;
    launcher_model_set_tpak_rom(m, 0, (dir / "gone.gbc").string().c_str());
    text = text_of([&] { panel_tpak_draw(m, &theme_); });
    EXPECT_NE(text.find("Cartridge file unavailable"), std::string::npos) << text;
}

// Without the host's file checks nothing looks at the pak's files, so a set
// cartridge is taken as usable: its battery save can be chosen. With the
// checks on, a cartridge that cannot be read keeps that Browse off.
TEST_F(Paks, WithoutFileChecksASetCartridgeTakesABatterySave) {
    Tamarind::test::TempDir dir;  // no dialog program there: the built-in picker
    launcher_pickers_set_program_folder(dir.path().string().c_str());
    for (const bool checks : {false, true}) {
        game_.tpak_offered = checks ? 1 : 0;
        make(1);
        LauncherModel* m = model_.get();
        m->settings.pak_choice[0] = 1;
        launcher_model_set_tpak_rom(m, 0, (dir / "never-written.gb").string().c_str());
        // A press at every place down the card's left edge: the choosers that open.
        std::vector<std::string> opened;
        for (float y = 2; y < 400; y += 4) {
            click_at(ImVec2(20, y), [&] {
                pak_body_transfer(m, theme_, 0);
                return 0;
            });
            if (g_picker.open && (opened.empty() || opened.back() != g_picker.title)) opened.push_back(g_picker.title);
            g_picker = BuiltinPicker();
        }
        const std::vector<std::string> cartridge_only = {"Select Game Boy cartridge"};
        const std::vector<std::string> both = {"Select Game Boy cartridge", "Select battery save"};
        EXPECT_EQ(opened, checks ? cartridge_only : both) << (checks ? "checked and unreadable" : "no checks");
    }
    launcher_pickers_set_program_folder(nullptr);
}

TEST_F(Paks, TheSaveRowShowsWhatTheHostOffers) {
    game_.password_text_path = "/saves/password.txt";
    make(0);
    std::string text = text_of([&] { draw_save_row(model_.get(), theme_); });
    EXPECT_NE(text.find("Password"), std::string::npos) << text;
    EXPECT_NE(text.find("(Not set)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Import"), std::string::npos) << text;  // no battery save: the password part only

    Tamarind::test::TempDir dir;
    const std::string save = (dir / "Ruckus (USA).srm").string();
    game_.password_text_path = nullptr;
    game_.native_save_path = save.c_str();
    make(0);
    text = text_of([&] { draw_save_row(model_.get(), theme_); });
    EXPECT_EQ(text.find("Password"), std::string::npos) << text;
    EXPECT_NE(text.find("no save yet"), std::string::npos) << text;
    Tamarind::test::write_file(save, std::string(8192, '\0'));
    text = text_of([&] { draw_save_row(model_.get(), theme_); });
    EXPECT_NE(text.find("Ruckus (USA).srm"), std::string::npos) << text;
}

// A save name too long for the row is cut at its end (its start names the
// game), with "…" after it.
TEST_F(Paks, ALongSaveNameIsCutAtItsEnd) {
    Tamarind::test::TempDir dir;
    const std::string name = "Ruckus \xC3\xA9" "dition sp\xC3\xA9" "ciale (USA) (Rev 1) (Director's Cut).srm";
    const std::string save = (dir / name).string();
    Tamarind::test::write_file(save, std::string(8192, '\0'));
    game_.native_save_path = save.c_str();
    make(0);
    const std::string text = text_of([&] {
        ImGui::BeginChild("narrow", ImVec2(420, 200));
        draw_save_row(model_.get(), theme_);
        ImGui::EndChild();
    });
    const size_t at = text.find("Ruckus ");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t cut = text.find("\xE2\x80\xA6", at);
    ASSERT_NE(cut, std::string::npos) << "no ellipsis: " << text;
    const std::string kept = text.substr(at, cut - at);
    EXPECT_LT(kept.size(), name.size());
    EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << "the name's start is kept: " << kept;
    EXPECT_EQ(text.find(".srm"), std::string::npos) << text;
}

// The password row takes the host's label: its first, else its second.
TEST_F(Paks, ThePasswordLabelIsTheHosts) {
    game_.password_text_path = "/saves/password.txt";
    struct Case {
        const char* first;
        const char* second;
        const char* shown;
    } cases[] = {{nullptr, nullptr, "Password"}, {"Level code", "Code", "Level code"}, {"", "Code", "Code"}};
    for (const Case& c : cases) {
        game_.password_labels[0] = c.first;
        game_.password_labels[1] = c.second;
        make(0);
        EXPECT_STREQ(password_label(model_.get()), c.shown);
        const std::string text = text_of([&] { draw_save_row(model_.get(), theme_); });
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    }
}

TEST_F(Paks, ANicknameKeepsToOneLineAndWholeCharacters) {
    make(0);
    LauncherModel* m = model_.get();
    const struct {
        std::string typed, kept;
    } cases[] = {
        {"Rook\r\n[player1]\x07", "Rook[player1]"},
        {std::string(62, 'a') + "\xC3\xA9", std::string(62, 'a') + ""},  // é would need bytes 63 and 64
        {std::string(61, 'a') + "\xC3\xA9", std::string(61, 'a') + "\xC3\xA9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        launcher_model_set_nickname(m, c.typed.c_str());
        EXPECT_EQ(std::string(m->settings.nickname), c.kept);
    }
}

TEST_F(Paks, TheIdentityPanelShowsTheNameAndTheHostsNote) {
    game_.identity_offered = 1;
    game_.identity_note = "Shown in lobbies.";
    make(0);
    ASSERT_TRUE(avail_identity(model_.get()));
    const std::string text = text_of([&] { panel_identity_draw(model_.get(), &theme_); });
    EXPECT_NE(text.find("ONLINE"), std::string::npos) << text;
    EXPECT_NE(text.find("Player name"), std::string::npos) << text;
    EXPECT_NE(text.find("Shown in lobbies."), std::string::npos) << text;
}

// The host fills the record the launcher hands it: the test flag, the level,
// the 512-byte detail, then the 128-byte status line.
TEST(FixedControllerStatus, TheRecordLaysOutTheHostsFieldsInOrder) {
    EXPECT_EQ(offsetof(RecompLauncherCFixedStatus, testing), 0u);
    EXPECT_EQ(offsetof(RecompLauncherCFixedStatus, level), 4u);
    EXPECT_EQ(offsetof(RecompLauncherCFixedStatus, detail), 8u);
    EXPECT_EQ(offsetof(RecompLauncherCFixedStatus, text), 520u);
    EXPECT_EQ(sizeof(RecompLauncherCFixedStatus), 648u);
}

struct Mic {
    int ops[3] = {};
    bool testing = false;
};

void mic(void* user, int op, int, RecompLauncherCFixedStatus* status) {
    Mic& m = *static_cast<Mic*>(user);
    ++m.ops[op];
    if (op == 1) m.testing = true;
    if (op == 2) m.testing = false;
    status->testing = m.testing;
    status->level = 3.0f;
    std::memset(status->text, 'S', sizeof status->text);      // no terminator
    std::memset(status->detail, 'D', sizeof status->detail);  // nor here
}

// The device test is told the selected device whenever the host gives a
// selection, whether or not it also lists the devices to choose from.
void mic_index(void* user, int, int device, RecompLauncherCFixedStatus*) { *static_cast<int*>(user) = device; }

TEST_F(Paks, TheDeviceTestIsToldTheSelectionAlsoWithoutAList) {
    int32_t selected = 3;
    int told = -1;
    RecompLauncherCFixedController fixed{};
    fixed.name = "MICROPHONE";
    fixed.device_selected = &selected;
    fixed.device = mic_index;
    fixed.device_user = &told;
    make(0);
    text_of([&] { draw_fixed_controller(fixed, theme_, 340); });
    EXPECT_EQ(told, 3) << "the selection the host holds";
    EXPECT_EQ(selected, 3) << "nothing to choose from: the selection is left as it is";
    fixed.device_selected = nullptr;
    text_of([&] { draw_fixed_controller(fixed, theme_, 340); });
    EXPECT_EQ(told, 0) << "no selection: device 0";
}

TEST_F(Paks, TheFixedControllerCardTakesThePortsPlace) {
    static const char* const devices[] = {"Built-in", "Headset"};
    int32_t selected = 7, gain = 45;
    Mic state;
    RecompLauncherCFixedController fixed{};
    fixed.port = 0;
    fixed.name = "MICROPHONE";
    fixed.device_label = "Input device";
    fixed.devices = devices;
    fixed.device_count = 2;
    fixed.device_selected = &selected;
    fixed.input_gain_db = &gain;
    fixed.device = mic;
    fixed.device_user = &state;
    game_.fixed_controller = &fixed;
    make(0);
    const std::string text = text_of([&] { panel_controller_draw(model_.get(), &theme_); });
    EXPECT_NE(text.find("MICROPHONE"), std::string::npos) << text;
    EXPECT_NE(text.find("Headset"), std::string::npos) << text;
    EXPECT_NE(text.find("Test microphone"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(127, 'S')), std::string::npos);
    EXPECT_EQ(text.find(std::string(128, 'S')), std::string::npos);
    EXPECT_NE(text.find(std::string(511, 'D')), std::string::npos);
    EXPECT_EQ(text.find(std::string(512, 'D')), std::string::npos) << "the detail ends inside its field";
    EXPECT_EQ(text.find("Configure"), std::string::npos) << text;  // no player card beside it
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(gain, 30);
    EXPECT_EQ(state.ops[0], 2);
    EXPECT_EQ(state.ops[1], 0);

    // The test stops whenever the card is off screen, and only then.
    model_->view = 0;
    fixed_controller_stop_hidden(model_.get());
    EXPECT_EQ(state.ops[2], 0);
    model_->view = 1;
    fixed_controller_stop_hidden(model_.get());
    EXPECT_EQ(state.ops[2], 1);
}

}  // namespace
