// The netplay entry pages against a fake lobby client and against none: the
// mode cards' texts, the sign-in page, the name dialog's rules, the network
// settings file and the addresses a host may advertise.
#include "launcher/ui/draw.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/model/model.h"
#include "launcher/netplay/netplay_entry.h"

#include "tests/launcher/fake_lobby_client.h"
#include "tests/launcher/netplay/netplay_page_fixture.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/imgui_text_log.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

namespace {

using Tamarind::test::FakeLobby;
using Tamarind::test::psx_model;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class NetplayEntry : public Tamarind::test::NetplayPageFrame {
protected:
    void SetUp() override {
        NetplayPageFrame::SetUp();
        np_reset_signin_timers();
    }
    std::string mode_page() {
        return frame_text([&] { draw_netplay_mode_page(m_.get(), theme_); });
    }
    std::unique_ptr<LauncherModel> bare_model() {
        RecompLauncherCGameInfo g{};
        g.netplay_offered = 1;
        return psx_model(g);
    }

};

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST_F(NetplayEntry, WithoutAClientOnlyTheLanCardLeadsOn) {
    auto bare = bare_model();
    const std::string text = frame_text([&] { draw_netplay_mode_page(bare.get(), theme_); });
    EXPECT_TRUE(has(text, "LAN / Direct IP"));
    EXPECT_TRUE(has(text, "Online play is not available in this build."));
    EXPECT_EQ(np_effective_name(bare.get()), std::string(""));
    np_choose_lan(bare.get());
    EXPECT_EQ(bare->view, 3);
    EXPECT_EQ(bare->np.netplay_mode, 1);
    // The online card is disabled: a click on it does nothing.
    bare->view = 8;
    click_at(ImVec2(700, 150), [&] {
        draw_netplay_mode_page(bare.get(), theme_);
        return 0;
    });
    EXPECT_EQ(bare->view, 8);
}

TEST_F(NetplayEntry, OnlineCardFollowsTheSignInState) {
    struct Case {
        int state, available;
        bool connect;
        const char* card;
        const char* line;
    } cases[] = {
        {0, 1, true, "Sign in with Discord so your name is yours", nullptr},
        {0, 0, true, "Online play requires Discord sign-in. Sign-in is currently unavailable.", nullptr},
        {0, 1, false, "Online play is not available in this build.", nullptr},
        {1, 1, true, "Checking your saved sign-in", "Checking your saved sign-in"},
        {1, 1, false, "Online play is not available in this build.", "Checking your saved sign-in"},
        {2, 1, true, "Find players on the lobby server.", "Signed in as"},
        {3, 1, true, "Find players on the lobby server.", "Not signed in \xE2\x80\x94 token expired"},
    };
    lobby_.account_name = "Ace";
    lobby_.signin_message = "token expired";
    for (const Case& c : cases) {
        np_reset_signin_timers();
        lobby_.signin_state = c.state;
        lobby_.signin_available = c.available;
        table_.connect = c.connect ? lobby_.table().connect : nullptr;
        const std::string text = mode_page();
        EXPECT_TRUE(has(text, c.card)) << c.state << "/" << c.available << "\n" << text;
        if (c.line) {
            EXPECT_TRUE(has(text, c.line)) << c.state << "\n" << text;
        }
    }
}

TEST_F(NetplayEntry, QuietSignInCheckGivesUpWaitingAfterFiveSeconds) {
    lobby_.signin_state = 1;
    EXPECT_TRUE(has(mode_page(), "Checking your saved sign-in"));
    ImGui::GetIO().DeltaTime = 6.0f;
    const std::string later = mode_page();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    EXPECT_TRUE(has(later, "Find players on the lobby server."));
    EXPECT_TRUE(has(later, "Still checking your saved sign-in. Online play requires sign-in."));
}

TEST_F(NetplayEntry, ChoosingOnlineSignsInFirst) {
    np_choose_online(m_.get());
    EXPECT_EQ(m_->view, 9);
    lobby_.signin_state = 2;
    np_choose_online(m_.get());
    EXPECT_EQ(m_->view, 3);
    EXPECT_EQ(m_->np.netplay_mode, 2);
    EXPECT_STREQ(m_->np.netplay_status, "Connecting to lobby server\xE2\x80\xA6");

    // The sign-in page moves on by itself once signed in, drawing nothing.
    m_->view = 9;
    m_->np.netplay_mode = 0;
    const std::string text = frame_text([&] { draw_netplay_signin_page(m_.get(), theme_); });
    EXPECT_EQ(m_->view, 3);
    EXPECT_EQ(m_->np.netplay_mode, 2);
    EXPECT_FALSE(has(text, "SIGN IN"));
}

TEST_F(NetplayEntry, SignInPageOffersARetryAfterTenSeconds) {
    lobby_.signin_state = 1;
    auto page = [&] { return frame_text([&] { draw_netplay_signin_page(m_.get(), theme_); }); };
    EXPECT_TRUE(has(page(), "Waiting for Discord"));
    EXPECT_FALSE(has(page(), "Retry Discord Sign In"));
    ImGui::GetIO().DeltaTime = 11.0f;
    page();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    EXPECT_TRUE(has(page(), "Retry Discord Sign In"));
    lobby_.signin_state = 3;
    lobby_.signin_message = "denied";
    const std::string failed = page();
    EXPECT_TRUE(has(failed, "Sign in with Discord"));
    EXPECT_TRUE(has(failed, "denied"));
}

TEST_F(NetplayEntry, EffectiveNameIsTheAccountsWhenSignedIn) {
    std::strcpy(m_->settings.player_name, "Local");
    lobby_.account_name = "Account";
    EXPECT_STREQ(np_effective_name(m_.get()), "Local");
    lobby_.signin_state = 2;
    EXPECT_STREQ(np_effective_name(m_.get()), "Account");
    lobby_.account_name.clear();
    EXPECT_STREQ(np_effective_name(m_.get()), "Local");
    lobby_.account_name = "Account";
    np_open_name_modal(m_.get());
    EXPECT_STREQ(m_->np.name_edit, "Account");
    EXPECT_TRUE(m_->np.name_dialog_open);
}

TEST_F(NetplayEntry, RenamingKeepsATypedLobbyNameAndReplacesTheDefault) {
    std::strcpy(m_->settings.player_name, "Old");
    std::strcpy(m_->np.host_lobby_name, "Old's Lobby");
    std::strcpy(m_->np.name_edit, "New");
    m_->np.name_dialog_open = true;
    EXPECT_TRUE(np_name_modal_save(m_.get()));
    EXPECT_STREQ(m_->settings.player_name, "New");
    EXPECT_STREQ(m_->np.host_lobby_name, "New's Lobby");
    EXPECT_FALSE(m_->np.name_dialog_open);
    EXPECT_EQ(lobby_.display_names, (std::vector<std::string>{"New"}));

    std::strcpy(m_->np.host_lobby_name, "Friday %s night");
    std::strcpy(m_->np.name_edit, "Newer");
    EXPECT_TRUE(np_name_modal_save(m_.get()));
    EXPECT_STREQ(m_->np.host_lobby_name, "Friday %s night");
}

TEST_F(NetplayEntry, RefusedNamesKeepTheDialogOpen) {
    lobby_.rejected_names = {"Bad"};
    std::strcpy(m_->settings.player_name, "Good");
    std::strcpy(m_->np.name_edit, "Bad");
    m_->np.name_dialog_open = true;
    EXPECT_FALSE(np_name_modal_save(m_.get()));
    EXPECT_STREQ(m_->np.name_error, "That name can't be used. Please pick another one.");
    EXPECT_STREQ(m_->settings.player_name, "Good");
    EXPECT_TRUE(m_->np.name_dialog_open);

    // Signed in: the account's name changes, the local one does not.
    lobby_.signin_state = 2;
    std::strcpy(m_->np.name_edit, "Star");
    lobby_.set_account_name_result = 1;
    EXPECT_FALSE(np_name_modal_save(m_.get()));
    EXPECT_STREQ(m_->np.name_error, "That name can't be used. Please pick another one.");
    lobby_.set_account_name_result = 0;
    EXPECT_TRUE(np_name_modal_save(m_.get()));
    EXPECT_STREQ(m_->settings.player_name, "Good");
    EXPECT_EQ(lobby_.display_names.back(), "Star");

    // An empty name is never saved.
    m_->np.name_edit[0] = '\0';
    EXPECT_FALSE(np_name_modal_save(m_.get()));
}

TEST_F(NetplayEntry, CancellingTheFirstNamePromptReturnsToTheDashboard) {
    auto bare = bare_model();
    bare->view = 3;
    bare->np.name_dialog_open = bare->np.name_dialog_offered = true;
    std::strcpy(bare->np.name_edit, "half typed");
    np_name_modal_cancel(bare.get());
    EXPECT_EQ(bare->view, 0);
    EXPECT_FALSE(bare->np.name_dialog_offered);
    EXPECT_FALSE(bare->np.name_dialog_open);
    EXPECT_STREQ(bare->np.name_edit, "");

    // With a name the dialog only closes. Without a table it is stored locally.
    std::strcpy(bare->settings.player_name, "Kept");
    bare->view = 3;
    np_name_modal_cancel(bare.get());
    EXPECT_EQ(bare->view, 3);
    std::strcpy(bare->np.name_edit, "Local");
    EXPECT_TRUE(np_name_modal_save(bare.get()));
    EXPECT_STREQ(bare->settings.player_name, "Local");
}

TEST_F(NetplayEntry, NamePromptIsOfferedOncePerRun) {
    std::strcpy(m_->np.name_error, "old");
    np_offer_name_prompt(m_.get());
    EXPECT_TRUE(m_->np.name_dialog_open);
    EXPECT_TRUE(m_->np.name_dialog_offered);
    EXPECT_STREQ(m_->np.name_error, "");
    np_name_modal_cancel(m_.get());
    m_->np.name_dialog_offered = true;  // already offered in this run
    np_offer_name_prompt(m_.get());
    EXPECT_FALSE(m_->np.name_dialog_open);
    // A player with a name is not asked.
    auto named = bare_model();
    std::strcpy(named->settings.player_name, "Has one");
    np_offer_name_prompt(named.get());
    EXPECT_FALSE(named->np.name_dialog_open);
}

TEST_F(NetplayEntry, NameDialogDrawsItsSignInBlock) {
    m_->np.name_dialog_open = true;
    lobby_.signin_state = 2;
    lobby_.account_name = "Ace";
    lobby_.account_handle = "ace";
    auto dialog = [&] { return frame_text([&] { draw_netplay_player_modal(m_.get(), theme_); }); };
    dialog();
    const std::string signed_in = dialog();
    EXPECT_TRUE(has(signed_in, "@ace"));
    EXPECT_TRUE(has(signed_in, "Display name (other players see this)"));
    lobby_.signin_state = 0;
    const std::string out = dialog();
    EXPECT_TRUE(has(out, "Sign in with Discord so your name is yours across sessions."));
    EXPECT_TRUE(has(out, "Player name"));
}

TEST_F(NetplayEntry, NetworkSettingsRoundTrip) {
    TempDir dir;
    std::strcpy(m_->np.lobby_url, "wss://a.example");
    std::strcpy(m_->np.preferred_ip, "");
    std::strcpy(m_->np.advertised_ip, "10.0.0.5");
    std::strcpy(m_->np.preferred_port, "7780");
    ASSERT_EQ(np_save_network_settings_in(m_.get(), dir.path().string()), 1);
    const auto file = dir / "saves/netplay/network settings";
    EXPECT_EQ(read_file(file), "lobby_url=wss://a.example\npreferred_ip=10.0.0.5\npreferred_port=7780\n");

    auto fresh = bare_model();
    ASSERT_TRUE(np_read_network_settings(fresh.get(), dir.path().string()));
    EXPECT_STREQ(fresh->np.lobby_url, "wss://a.example");
    EXPECT_STREQ(fresh->np.preferred_ip, "10.0.0.5");
    EXPECT_STREQ(fresh->np.advertised_ip, "10.0.0.5");
    EXPECT_STREQ(fresh->np.preferred_port, "7780");
    EXPECT_EQ(np_save_network_settings(nullptr), 0);
}

TEST_F(NetplayEntry, NetworkSettingsReaderTakesOnlyWholeKnownLines) {
    TempDir dir;
    const auto file = dir / "saves/netplay/network settings";
    std::filesystem::create_directories(file.parent_path());
    // An empty value keeps the old one, CR LF endings are cut, unknown keys
    // and lines without "=" are skipped, and the tail of an over-long line
    // is not taken for a line of its own.
    write_file(file, "lobby_url=\r\n"
                     "preferred_port=7790\r\n"
                     "junk\n"
                     "Lobby_url=wrong\n"
                     "note=" + std::string(330, 'x') + "preferred_ip=6.6.6.6\n"
                     "preferred_ip=192.168.1.9=x\n");
    auto m = bare_model();
    std::strcpy(m->np.lobby_url, "kept");
    ASSERT_TRUE(np_read_network_settings(m.get(), dir.path().string()));
    EXPECT_STREQ(m->np.lobby_url, "kept");
    EXPECT_STREQ(m->np.preferred_port, "7790");
    EXPECT_STREQ(m->np.preferred_ip, "192.168.1.9=x");

    auto missing = bare_model();
    EXPECT_FALSE(np_read_network_settings(missing.get(), (dir / "nowhere").string()));
    EXPECT_STREQ(missing->np.advertised_ip, "Detecting...");
    EXPECT_STREQ(missing->np.preferred_port, "7777");
}

TEST_F(NetplayEntry, NetworkSettingsValuesCannotAddLines) {
    TempDir dir;
    std::strcpy(m_->np.lobby_url, "wss://a\npreferred_ip=6.6.6.6");
    std::strcpy(m_->np.preferred_ip, "10.0.0.1\rx");
    std::strcpy(m_->np.preferred_port, "7777");
    ASSERT_EQ(np_save_network_settings_in(m_.get(), dir.path().string()), 1);
    EXPECT_EQ(read_file(dir / "saves/netplay/network settings"),
              "lobby_url=wss://a\npreferred_ip=10.0.0.1\npreferred_port=7777\n");
}

TEST_F(NetplayEntry, FirstBrowserVisitReadsTheFileAndStartsTheClient) {
    TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    std::filesystem::create_directories("saves/netplay");
    write_file(dir / "saves/netplay/network settings", "lobby_url=wss://saved\n");
    lobby_.addresses = {};
    np_reset_network_settings_loaded();
    np_load_network_settings_once(m_.get());
    np_load_network_settings_once(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"set_lobby_url", "startup_option_a 1", "startup_option_b 1"}));
    EXPECT_EQ(lobby_.url_set, "wss://saved");
    np_reset_network_settings_loaded();
}

RecompLauncherCNetplayLocalAddress address(const char* a, const char* label) {
    RecompLauncherCNetplayLocalAddress r{};
    std::snprintf(r.address, sizeof r.address, "%s", a);
    std::snprintf(r.label, sizeof r.label, "%s", label);
    return r;
}

TEST_F(NetplayEntry, HostAddresses) {
    // No enumeration at all.
    table_.local_address_get = nullptr;
    table_.local_address = nullptr;
    np_refresh_host_ip(m_.get());
    EXPECT_STREQ(m_->np.advertised_ip, "Unavailable");

    // A saved preference that is gone: the first address is taken; doubles
    // and empty addresses are left out; fields are cut at 63 characters.
    table_ = lobby_.table();
    lobby_.addresses = {address("10.0.0.2", "eth0"), address("10.0.0.2", "again"), address("", "none"),
                        address(std::string(64, '9').c_str(), "long")};
    std::strcpy(m_->np.preferred_ip, "10.9.9.9");
    np_refresh_host_ip(m_.get());
    ASSERT_EQ(m_->np.host_address_count, 2);
    EXPECT_STREQ(m_->np.advertised_ip, "10.0.0.2");
    EXPECT_STREQ(m_->np.preferred_ip, "10.0.0.2");
    EXPECT_EQ(std::string(m_->np.host_addresses[1].address), std::string(63, '9'));

    // The preferred one when present.
    std::strcpy(m_->np.preferred_ip, m_->np.host_addresses[1].address);
    np_refresh_host_ip(m_.get());
    EXPECT_EQ(std::string(m_->np.advertised_ip), std::string(63, '9'));

    // Only one known address.
    lobby_.addresses.clear();
    lobby_.local_address = "172.16.0.4";
    np_refresh_host_ip(m_.get());
    ASSERT_EQ(m_->np.host_address_count, 1);
    EXPECT_STREQ(m_->np.host_addresses[0].label, "Local network");
    EXPECT_STREQ(m_->np.advertised_ip, "172.16.0.4");
    lobby_.local_address.clear();
    np_refresh_host_ip(m_.get());
    EXPECT_STREQ(m_->np.advertised_ip, "Unavailable");
}

TEST_F(NetplayEntry, ConnectingAsksOnceAndListsEveryTime) {
    std::strcpy(m_->settings.player_name, "Me");
    np_connect_and_list(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"connect", "request_list"}));
    EXPECT_EQ(lobby_.display_names, (std::vector<std::string>{"Me"}));
    EXPECT_TRUE(m_->np.lobby_connect_started);
    EXPECT_STREQ(m_->np.netplay_status, "Connecting to lobby server\xE2\x80\xA6");

    lobby_.calls.clear();
    lobby_.connecting = 1;
    np_connect_and_list(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"request_list"}));

    lobby_.calls.clear();
    lobby_.connecting = 0;
    lobby_.connected = 1;
    m_->np.netplay_status[0] = '\0';
    np_connect_and_list(m_.get());
    EXPECT_EQ(lobby_.calls, (std::vector<std::string>{"request_list"}));
    EXPECT_STREQ(m_->np.netplay_status, "");
}

}  // namespace
