// The shell's header on a Dear ImGui context without a window: which view
// buttons it offers and where Back goes, and the Lobby view's mods label.
#include "launcher/controls/binds.h"
#include "launcher/mods/commit_job.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/notice.h"
#include "launcher/controls/input.h"
#include "launcher/netplay/lobby.h"
#include "launcher/ui/shell.h"
#include "launcher/ui/dashboard.h"
#include "launcher/ui/simple_home.h"

#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/imgui_text_log.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace {

using Tamarind::test::psx_model;

// The rightmost header button of the 1100-wide frame (110 wide, ending at
// the window's padding, 6 below the header's top).
const ImVec2 kRightButton(1037.0f, 31.0f);

class Shell : public Tamarind::test::ImGuiFrame {
protected:
    void SetUp() override {
        ImGuiFrame::SetUp();
        launcher_theme_for_game(&theme_, "psx");
        g_th = &theme_;
        g_.title = "Ruckus";
        g_.platform_key = "psx";
        simple_home::g = simple_home::State{};
        // A gamepad given to a player relabels the bindings, which load
        // their files: those stay in the test's folder.
        launcher_binds_load(nullptr, (dir_.path() / "config.ini").string().c_str(),
                            (dir_.path() / "keybinds.ini").string().c_str());
    }
    void TearDown() override {
        launcher_binds_load(nullptr, nullptr, nullptr);
        g_th = nullptr;
        ImGuiFrame::TearDown();
    }
    // The texts one frame of the shell draws.
    std::string frame_text() {
        return Tamarind::test::logged_text([] { ImGui::NewFrame(); }, [&] { draw_ui(m_.get(), theme_, 1100); },
                                           [] { ImGui::Render(); });
    }
    void frames(int n, ImVec2 mouse, int press_on = -1) {
        for (int i = 0; i < n; ++i) {
            ImGui::GetIO().MousePos = mouse;
            ImGui::GetIO().MouseDown[0] = i == press_on;
            ImGui::NewFrame();
            draw_ui(m_.get(), theme_, 1100);
            ImGui::Render();
        }
    }
    Tamarind::test::TempDir dir_;
    LauncherTheme theme_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
};

TEST_F(Shell, ModsNeedsAValidDisc) {
    RecompLauncherCModProvider provider{};
    g_.mod_provider = &provider;
    m_ = psx_model(g_);
    m_->mod_provider = &provider;
    m_->view = 0;
    frames(3, kRightButton, 1);
    EXPECT_EQ(m_->view, 0) << "the disabled Mods button takes no press";
    frames(40, kRightButton);
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr) << "hovering the disabled button shows why";
    EXPECT_TRUE(tip->Active);
}

// The host's credits give the Dashboard its Credits button, rightmost, and
// fill the Credits view; without them there is no button and the view says
// none were supplied.
TEST_F(Shell, CreditsComeFromTheHost) {
    struct Case {
        const char* credits;
        int after_press;
        const char* page_text;
    } cases[] = {
        {"Game by the original team. Runtime by its contributors.", 6,
         "Game by the original team. Runtime by its contributors."},
        {"", 1, "Credits have not been supplied for this title."},
        {nullptr, 1, "Credits have not been supplied for this title."},
    };
    for (const Case& c : cases) {
        g_.credits_text = c.credits;
        m_ = psx_model(g_);
        m_->view = 0;
        frames(3, kRightButton, 1);
        EXPECT_EQ(m_->view, c.after_press) << "credits " << (c.credits ? c.credits : "(none)");
        m_->view = 6;
        const std::string text = frame_text();
        EXPECT_NE(text.find(c.page_text), std::string::npos) << text;
        EXPECT_NE(text.find("CREDITS"), std::string::npos) << text;
    }
}

// A standalone header shows the simple home's subtitle under the game's
// name, or a blank line without one.
TEST_F(Shell, StandaloneHeaderShowsTheSubtitle) {
    RecompLauncherCSimpleHome home{};
    home.standalone = 1;
    home.header_title = "Ruckus";
    g_.simple_home = &home;
    g_.profiles_folder = "/saves";
    for (const char* sub : {"Native edition", ""}) {
        home.header_subtitle = sub;
        m_ = psx_model(g_);
        m_->view = 10;
        const std::string text = frame_text();
        EXPECT_NE(text.find("Ruckus"), std::string::npos) << text;
        if (sub[0]) EXPECT_NE(text.find(sub), std::string::npos) << text;
        else EXPECT_EQ(text.find("Native edition"), std::string::npos) << text;
    }
}

TEST_F(Shell, BackFromOptions) {
    RecompLauncherCSimpleHome home{};
    for (const bool with_home : {true, false}) {
        g_.simple_home = with_home ? &home : nullptr;
        g_.profiles_folder = "/saves";
        m_ = psx_model(g_);
        m_->view = 12;
        frames(3, kRightButton, 1);
        EXPECT_EQ(m_->view, with_home ? 10 : 0) << (with_home ? "with" : "without") << " a simple home";
    }
}

// A provider listing the features named, all enabled but the ones marked off.
struct Features {
    const char* names[4];
    bool enabled[4];
    int count;
};
Features g_features;
int feature_count(void*) { return g_features.count; }
int feature_get(void*, int i, RecompLauncherCModFeature* out) {
    std::snprintf(out->name, sizeof out->name, "%s", g_features.names[i]);
    std::snprintf(out->package_id, sizeof out->package_id, "pkg.%d", i);
    out->enabled = g_features.enabled[i] ? 1 : 0;
    return 1;
}

// The BIOS dialogs show the chosen file in the text's own colour after the
// muted "Selected:": a longer path adds no muted glyphs.
TEST_F(Shell, TheSwitchBiosDialogShowsThePathInTheTextColour) {
    m_ = psx_model(g_);
    m_->bios_switch_prompt_open = true;
    auto muted_vertices = [&](const std::string& path) {
        std::snprintf(m_->bios_pending, sizeof m_->bios_pending, "%s", path.c_str());
        frames(3, ImVec2(-FLT_MAX, -FLT_MAX));
        ImGuiWindow* w = ImGui::FindWindowByName("Switch BIOS?");
        EXPECT_NE(w, nullptr);
        if (!w) return -1;
        const ImU32 muted = ImGui::ColorConvertFloat4ToU32(theme_vec4(theme_.text_muted));
        int n = 0;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == muted;
        return n;
    };
    const int short_path = muted_vertices("/bios/" + std::string(8, 'W') + ".bin");
    const int long_path = muted_vertices("/bios/" + std::string(48, 'W') + ".bin");
    EXPECT_GT(short_path, 0) << "the muted label is drawn";
    EXPECT_EQ(long_path, short_path) << "the path's own glyphs are not muted";
    m_->bios_switch_prompt_open = false;
}

TEST(LobbyLabel, NamesTheRoomsMods) {
    RecompLauncherCGameInfo g{};
    auto m = psx_model(g);
    char out[320];
    EXPECT_STREQ(lobby_mods_label(m.get(), out, sizeof out), "LOBBY");
    RecompLauncherCModProvider p{};
    m->mod_provider = &p;
    EXPECT_STREQ(lobby_mods_label(m.get(), out, sizeof out), "Mods: vanilla match") << "no feature count";
    p.feature_count = feature_count;
    p.feature_get = feature_get;
    const struct {
        Features features;
        const char* label;
    } cases[] = {
        {{{"Turbo", "Big heads", "Mirror"}, {true, true, true}, 3}, "Mods: Turbo +2 more"},
        {{{"Turbo", "Big heads"}, {false, true}, 2}, "Mods: Big heads"},
        {{{"Turbo"}, {false}, 1}, "Mods: vanilla match"},
        {{{}, {}, 0}, "Mods: vanilla match"},
    };
    for (const auto& c : cases) {
        g_features = c.features;
        EXPECT_STREQ(lobby_mods_label(m.get(), out, sizeof out), c.label);
    }
}

}  // namespace

namespace {

TEST_F(Shell, NewGamepadsGoToTheFirstFreePlayer) {
    RecompLauncherCSimpleHome home{};
    g_.simple_home = &home;
    g_.profiles_folder = "/saves";
    m_ = psx_model(g_);
    ASSERT_GE(launcher_model_visible_player_count(m_.get()), 2);
    m_->settings.input_source[0] = LAUNCHER_SRC_KEYBOARD;
    m_->settings.input_source[1] = LAUNCHER_SRC_NONE;
    g_pad_count = 1;
    g_pads[0] = LauncherPad{};
    g_pads[0].instance_id = 7;
    std::strcpy(g_pads[0].name, "Pad A");
    frames(1, ImVec2(-1, -1));
    EXPECT_EQ(m_->settings.input_source[0], LAUNCHER_SRC_GAMEPAD);
    EXPECT_EQ(m_->player_pad_instance[0], 7);
    EXPECT_EQ(simple_home::g.status_message, "Pad A: Player 1 plays with it (change this under Controls).");
    EXPECT_TRUE(simple_home::g.status_ok);

    g_pad_count = 2;
    g_pads[1] = LauncherPad{};
    g_pads[1].instance_id = 9;
    std::strcpy(g_pads[1].name, "Pad B");
    frames(1, ImVec2(-1, -1));
    EXPECT_EQ(m_->settings.input_source[1], LAUNCHER_SRC_GAMEPAD) << "player 1 already plays with a pad";
    EXPECT_EQ(m_->player_pad_instance[1], 9);
    EXPECT_EQ(simple_home::g.status_message, "Pad B: Player 2 plays with it (change this under Controls).");

    // A pad once seen is not offered again, even when its player lets it go.
    m_->settings.input_source[0] = LAUNCHER_SRC_NONE;
    frames(2, ImVec2(-1, -1));
    EXPECT_EQ(m_->settings.input_source[0], LAUNCHER_SRC_NONE);
    g_pad_count = 0;
}

TEST_F(Shell, NewGamepadsLeaveTheHostsFixedPlayersAlone) {
    RecompLauncherCSimpleHome home{};
    g_.simple_home = &home;
    g_.profiles_folder = "/saves";
    g_.player_tabs_hidden = 1;  // the host gives each player its device
    m_ = psx_model(g_);
    ASSERT_TRUE(m_->players_fixed);
    m_->settings.input_source[0] = LAUNCHER_SRC_KEYBOARD;
    g_pad_count = 1;
    g_pads[0] = LauncherPad{};
    g_pads[0].instance_id = 7;
    std::strcpy(g_pads[0].name, "Pad A");
    frames(1, ImVec2(-1, -1));
    EXPECT_EQ(m_->settings.input_source[0], LAUNCHER_SRC_KEYBOARD);
    EXPECT_EQ(m_->player_pad_instance[0], 0);
    EXPECT_EQ(simple_home::g.status_message.find("plays with it"), std::string::npos);
    g_pad_count = 0;
}

}  // namespace

namespace {

TEST_F(Shell, ViewBookkeepingAndTheWayBackToControls) {
    RecompLauncherCSimpleHome home{};
    g_.simple_home = &home;
    g_.profiles_folder = "/saves";
    const struct {
        int view;
        bool controls_return;
        int back_to;
        bool return_kept;
    } cases[] = {
        {2, true, 11, true},   // the Controller view opened from Controls
        {2, false, 0, false},  // opened from the Dashboard
        {12, true, 10, false}, // any other view forgets the way back
    };
    for (const auto& c : cases) {
        m_ = psx_model(g_);
        m_->view = c.view;
        simple_home::g.controls_return = c.controls_return;
        simple_home::g.key_test_active = true;
        frames(1, ImVec2(-1, -1));
        EXPECT_FALSE(simple_home::g.key_test_active) << "the key test belongs to the Controls view";
        EXPECT_EQ(simple_home::g.last_view, c.view);
        EXPECT_EQ(simple_home::g.controls_return, c.return_kept) << "view " << c.view;
        frames(3, kRightButton, 1);
        EXPECT_EQ(m_->view, c.back_to) << "Back from view " << c.view;
    }
}

// The dashboard lays itself out by the window's logical width, the one the
// frame loop hands the shell, not by the narrower content width inside it.
TEST_F(Shell, TheDashboardChoosesItsLayoutByTheLogicalWidth) {
    m_ = psx_model(g_);
    m_->view = 0;
    ImGui::GetIO().DisplaySize = ImVec2(830, 880);
    auto columns = [&](int logical_width) {
        bool left = false;
        float content = 0.0f;
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            draw_ui(m_.get(), theme_, logical_width);
            ImGui::Render();
        }
        for (ImGuiWindow* w : GImGui->Windows) {
            if (w->Active && std::strstr(w->Name, "/dash_l")) left = true;
            if (w->Active && std::strcmp(w->Name, "##launcher") == 0) content = w->ContentRegionRect.GetWidth();
        }
        EXPECT_LT(content, 820.0f) << "the window's content is narrower than the logical width";
        return left;
    };
    EXPECT_TRUE(columns(830)) << "830 logical: the game column beside the others";
    EXPECT_FALSE(columns(819)) << "819 logical: stacked";
}

TEST_F(Shell, ARevealedDiscNoteIsScrolledIntoTheBody) {
    m_ = psx_model(g_);
    m_->view = 6;
    frames(1, ImVec2(-1, -1));
    ImGuiWindow* body = nullptr;
    for (ImGuiWindow* w : GImGui->Windows) {
        const char* at = std::strstr(w->Name, "/body_");
        if (at && !std::strchr(at + 1, '/')) body = w;  // the body, not a child inside it
    }
    ASSERT_NE(body, nullptr);
    const float bottom = body->Pos.y + body->Size.y;
    g_disc_note_reveal = true;
    g_disc_note_top = bottom + 100.0f;
    g_disc_note_bottom = bottom + 120.0f;
    frames(1, ImVec2(-1, -1));
    EXPECT_FALSE(g_disc_note_reveal);
    EXPECT_FLOAT_EQ(body->ScrollTarget.y, 130.0f) << "the note and a 10-unit margin come into view";

    // A note already in view asks for no scroll.
    g_disc_note_reveal = true;
    g_disc_note_top = body->Pos.y + 20.0f;
    g_disc_note_bottom = body->Pos.y + 40.0f;
    frames(1, ImVec2(-1, -1));
    EXPECT_FALSE(g_disc_note_reveal);
    EXPECT_EQ(body->ScrollTarget.y, FLT_MAX);
}

}  // namespace

namespace {

int g_in_room = 0;
int in_lobby(void*) { return g_in_room; }

TEST_F(Shell, LobbyViewFollowsTheRoom) {
    RecompLauncherCNetplayCallbacks with_query{};
    with_query.in_lobby = in_lobby;
    RecompLauncherCNetplayCallbacks without_query{};
    const struct {
        bool offered;
        const RecompLauncherCNetplayCallbacks* table;
        int in_room;
        bool room_is_lan;
        int view;
        int view_after;
    } cases[] = {
        {true, &with_query, 1, false, 3, 7},     // the client reports a room
        {true, &with_query, 0, true, 7, 3},      // its answer wins over the LAN flag
        {true, &without_query, 0, true, 7, 7},   // without the query the LAN session decides
        {true, &without_query, 0, false, 7, 3},
        {true, nullptr, 0, true, 7, 7},          // no client: no room to follow, the view stays
        {false, &with_query, 1, false, 3, 3},    // nothing without netplay
    };
    for (const auto& c : cases) {
        m_ = psx_model(g_);
        m_->netplay_offered = c.offered;
        m_->netplay = c.table;
        m_->netplay_client = c.table != nullptr;
        g_in_room = c.in_room;
        m_->np.room_is_lan = c.room_is_lan;
        m_->np.lobby_settings_open = m_->np.lobby_mods_open = m_->np.lan_scan_requested = true;
        m_->view = c.view;
        g_lobby_settings_synced = true;
        frames(1, ImVec2(-1, -1));
        EXPECT_EQ(m_->view, c.view_after) << "case from view " << c.view << ", room " << c.in_room;
        const bool changed = c.view != c.view_after;
        EXPECT_EQ(g_lobby_settings_synced, !changed) << "a change of room reads the room again";
        if (c.view_after == 3 && changed) {
            EXPECT_FALSE(m_->np.room_is_lan);
            EXPECT_FALSE(m_->np.lobby_settings_open || m_->np.lobby_mods_open || m_->np.lan_scan_requested);
        }
    }
    g_in_room = 0;
}

}  // namespace

// A notice the host hands the launcher (why the last start was refused)
// comes before every other dialog; they wait until it is answered.
TEST_F(Shell, AStartNoticeComesBeforeTheOtherDialogs) {
    m_ = psx_model(g_);
    m_->restore_prompt_open = true;
    recomp_launcher_set_start_notice("The game could not start", "The game did not start the last time.");
    frames(2, ImVec2(-FLT_MAX, -FLT_MAX));
    const std::string with_notice = frame_text();
    EXPECT_TRUE(launcher_start_notice_pending());
    EXPECT_NE(with_notice.find("The game did not start the last time."), std::string::npos) << with_notice;
    EXPECT_EQ(with_notice.find("This resets display"), std::string::npos) << "the other dialogs wait";
    recomp_launcher_set_start_notice(nullptr, nullptr);
    frames(2, ImVec2(-FLT_MAX, -FLT_MAX));
    const std::string after = frame_text();
    EXPECT_NE(after.find("This resets display"), std::string::npos) << after;
    m_->restore_prompt_open = false;
}

// While a preparation job is queued the shell draws none of its dialogs; a
// prepared-but-idle one does not hold them back.
TEST_F(Shell, APreparationJobHoldsTheDialogsBack) {
    m_ = psx_model(g_);
    m_->restore_prompt_open = true;
    LauncherModPreparation prep;
    s_launch_commit = &prep;
    for (const bool queued : {true, false}) {
        prep.job.queued = queued;
        frames(2, ImVec2(-FLT_MAX, -FLT_MAX));
        const std::string text = frame_text();
        EXPECT_EQ(text.find("This resets display") != std::string::npos, !queued) << "queued " << queued << text;
    }
    s_launch_commit = nullptr;
    m_->restore_prompt_open = false;
}

// Which player a first-seen gamepad goes to: none when a visible player
// already plays with it (by instance, or by GUID while its instance is not
// known), else player 1 unless it has a gamepad, else the first later player
// with neither a keyboard nor a gamepad.
TEST_F(Shell, ANewGamepadGoesToThePlayerFreeForIt) {
    RecompLauncherCSimpleHome home{};
    g_.simple_home = &home;
    g_.profiles_folder = "/saves";
    constexpr int G = LAUNCHER_SRC_GAMEPAD, K = LAUNCHER_SRC_KEYBOARD, N = LAUNCHER_SRC_NONE;
    const struct {
        int sources[4];
        int instances[4];
        const char* guid1;  // player 1's gamepad GUID
        int seat;           // -1: nobody takes it
    } cases[] = {
        {{K, N, N, N}, {0, 0, 0, 0}, "", 0},
        {{G, K, N, N}, {7, 0, 0, 0}, "", 2},
        {{G, K, K, G}, {7, 0, 0, 8}, "", -1},
        {{G, N, N, N}, {9, 0, 0, 0}, "", -1},       // player 1 plays with this pad already
        {{G, N, N, N}, {0, 0, 0, 0}, "pad-9", -1},  // known by its GUID alone
        {{G, N, N, N}, {0, 0, 0, 0}, "pad-7", 1},
    };
    for (const auto& c : cases) {
        simple_home::g = simple_home::State{};
        m_ = psx_model(g_);
        m_->settings.multitap = 1;
        m_->player_count = 4;
        ASSERT_EQ(launcher_model_visible_player_count(m_.get()), 4);
        for (int p = 0; p < 4; ++p) {
            m_->settings.input_source[p] = c.sources[p];
            m_->player_pad_instance[p] = c.instances[p];
        }
        std::snprintf(m_->settings.gamepad_guid[0], sizeof m_->settings.gamepad_guid[0], "%s", c.guid1);
        g_pad_count = 1;
        g_pads[0] = LauncherPad{};
        g_pads[0].instance_id = 9;
        std::strcpy(g_pads[0].name, "Pad C");
        std::strcpy(g_pads[0].guid, "pad-9");
        frames(1, ImVec2(-1, -1));
        for (int p = 0; p < 4; ++p) {
            const bool took = p == c.seat;
            EXPECT_EQ(m_->settings.input_source[p], took ? G : c.sources[p]) << "case seat " << c.seat << " player " << p;
            EXPECT_EQ(m_->player_pad_instance[p], took ? 9 : c.instances[p]) << "case seat " << c.seat << " player " << p;
        }
        EXPECT_EQ(simple_home::g.status_message.find("plays with it") != std::string::npos, c.seat >= 0) << c.seat;
    }
    g_pad_count = 0;
}

// The brand mark stands centred on the title block as drawn: the title and
// the wordmark under it, the title alone, or the title and the platform name.
TEST_F(Shell, TheBrandMarkIsCentredOnTheTitleBlock) {
    const struct {
        bool wordmark;
        const char* platform;
    } cases[] = {{true, "PLAYSTATION"}, {false, ""}, {false, "PLAYSTATION"}};
    for (const auto& c : cases) {
        m_ = psx_model(g_);
        m_->platform_name = c.platform;
        g_brand = LauncherTexture{901, 44, 33};
        g_wordmark = c.wordmark ? LauncherTexture{902, 240, 20} : LauncherTexture{};
        frames(1, ImVec2(-1, -1));
        // Where each picture was drawn, and where the title block ends.
        auto span = [](uint32_t id, float& top, float& bottom) {
            top = FLT_MAX;
            bottom = -FLT_MAX;
            const ImDrawData* data = ImGui::GetDrawData();
            for (int l = 0; l < data->CmdListsCount; ++l) {
                const ImDrawList* dl = data->CmdLists[l];
                for (const ImDrawCmd& cmd : dl->CmdBuffer) {
                    if (cmd.UserCallback || cmd.TextureId != reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(id)))
                        continue;
                    for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                        const float y = dl->VtxBuffer[dl->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos.y;
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
        };
        float mark_top, mark_bottom;
        span(901, mark_top, mark_bottom);
        ASSERT_LT(mark_top, mark_bottom) << "the brand mark is drawn";
        const float block_top = ImGui::GetStyle().WindowPadding.y;
        const float font = ImGui::GetFontSize();
        float block_bottom = block_top + font * 1.55f;
        if (c.wordmark) {
            float wm_top, wm_bottom;
            span(902, wm_top, wm_bottom);
            block_bottom = wm_bottom;
        } else if (c.platform[0]) {
            block_bottom += ImGui::GetStyle().ItemSpacing.y + font;
        }
        EXPECT_NEAR((mark_top + mark_bottom) * 0.5f, (block_top + block_bottom) * 0.5f, 0.5f)
            << "wordmark " << c.wordmark << " platform '" << c.platform << "'";
    }
    g_brand = LauncherTexture{};
    g_wordmark = LauncherTexture{};
}
