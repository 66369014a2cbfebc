// The lobby client's table as the pages feed it: every error code shown once
// with its own text, and the block list pushed once per connection.
#include "launcher/model/gate.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/model/model.h"
#include "launcher/netplay/moderation.h"

#include "tests/launcher/fake_lobby_client.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

using Tamarind::test::FakeLobby;
using Tamarind::test::psx_model;

class LobbyClient : public testing::Test {
protected:
    void SetUp() override {
        table_ = lobby_.table();
        g_.netplay_offered = 1;
        g_.netplay = &table_;
        m_ = psx_model(g_);
        np_reset_block_push();
        recomp_moderation_load(dir_.path().string().c_str());
    }
    void TearDown() override { recomp_moderation_load(dir_.path().string().c_str()); }

    // The status line after the client reported code.
    std::string status_after(const char* code) {
        m_->np.netplay_status[0] = '\0';
        lobby_.last_error = code;
        np_ingest_last_error(m_.get(), &table_);
        return m_->np.netplay_status;
    }

    Tamarind::test::TempDir dir_;
    FakeLobby lobby_;
    RecompLauncherCNetplayCallbacks table_{};
    RecompLauncherCGameInfo g_{};
    std::unique_ptr<LauncherModel> m_;
};

TEST_F(LobbyClient, EachErrorCodeGivesItsTextOnce) {
    struct Case {
        const char* code;
        const char* text;
    } cases[] = {
        {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
        {"need_players", "Need two players before starting."},
        {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
        {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
        {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy vellumd main."},
        {"connect_timeout_lan",
         "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
        {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
        {"peer_needs_files",
         "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
        {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
        {"host_relay_spectators", launcher_model_relay_error_text("host_relay_spectators", 0)},
        {"made_up_code", "Lobby error: made_up_code"},
        // Peer text is never a format.
        {"%s%n%x", "Lobby error: %s%n%x"},
    };
    for (const Case& c : cases) {
        const int clears = lobby_.clears;
        EXPECT_EQ(status_after(c.code), c.text) << c.code;
        EXPECT_EQ(lobby_.clears, clears + 1) << c.code;
        // Cleared: the next frame shows nothing new.
        m_->np.netplay_status[0] = '\0';
        np_ingest_last_error(m_.get(), &table_);
        EXPECT_STREQ(m_->np.netplay_status, "") << c.code;
    }
}

TEST_F(LobbyClient, RelayWordingFollowsTheClientsFlag) {
    // The status line holds 159 bytes of the longer relay texts.
    const auto shown = [](const char* text) { return std::string(text).substr(0, kNetplayStatusBytes - 1); };
    EXPECT_EQ(status_after("relay_unavailable"), shown(launcher_model_relay_error_text("relay_unavailable", 0)));
    lobby_.relay_flag = 1;
    EXPECT_EQ(status_after("relay_unavailable"), shown(launcher_model_relay_error_text("relay_unavailable", 1)));
    table_.relay_flag = nullptr;
    EXPECT_EQ(status_after("relay_unavailable"), shown(launcher_model_relay_error_text("relay_unavailable", 0)));
}

TEST_F(LobbyClient, ALongUnknownCodeFillsTheStatusLine) {
    const std::string code(200, 'z');
    const std::string shown = ("Lobby error: " + code).substr(0, kNetplayStatusBytes - 1);
    EXPECT_EQ(status_after(code.c_str()), shown);
}

TEST_F(LobbyClient, CooldownNamesTheMatchmakersReason) {
    EXPECT_EQ(status_after("cooldown"), "Matchmaking: Cooldown For Declining");
    lobby_.automatch_error = "Wait 30 s (%d)";
    EXPECT_EQ(status_after("cooldown"), "Matchmaking: Wait 30 s (%d)");
    table_.automatch_error = nullptr;
    EXPECT_EQ(status_after("cooldown"), "Matchmaking: Cooldown For Declining");
}

TEST_F(LobbyClient, RefusedNamesReopenTheirDialogs) {
    std::strcpy(m_->settings.player_name, "Rude");
    std::strcpy(m_->np.netplay_status, "kept");
    lobby_.last_error = "name_rejected";
    np_ingest_last_error(m_.get(), &table_);
    EXPECT_STREQ(m_->np.name_error, "That name can't be used. Please pick another one.");
    EXPECT_STREQ(m_->settings.player_name, "");
    EXPECT_TRUE(m_->np.name_dialog_open);
    EXPECT_TRUE(m_->np.name_dialog_offered);
    EXPECT_STREQ(m_->np.netplay_status, "kept");

    lobby_.last_error = "lobby_name_rejected";
    np_ingest_last_error(m_.get(), &table_);
    EXPECT_STREQ(m_->np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
    EXPECT_TRUE(m_->np.host_dialog_open);
}

TEST_F(LobbyClient, NothingWithoutATableOrAnError) {
    np_ingest_last_error(m_.get(), nullptr);
    np_ingest_last_error(nullptr, &table_);
    EXPECT_EQ(status_after(""), "");
    EXPECT_EQ(lobby_.clears, 0);
    table_.clear_last_error = nullptr;
    EXPECT_EQ(status_after("need_players"), "Need two players before starting.");
}

TEST_F(LobbyClient, BlockListIsPushedOncePerConnection) {
    recomp_moderation_set("acct-1", "One", 2);
    recomp_moderation_set("acct-2", "Two", 1);  // ignored only: not a block
    np_push_blocks(m_.get());
    EXPECT_TRUE(lobby_.blocks_pushed.empty()) << "not connected";

    lobby_.connected = 1;
    np_push_blocks(m_.get());
    np_push_blocks(m_.get());
    ASSERT_EQ(lobby_.blocks_pushed, (std::vector<std::string>{"acct-1"}));

    recomp_moderation_set("acct-3", "Three", 2);
    np_push_blocks(m_.get());
    EXPECT_EQ(lobby_.blocks_pushed.back(), "acct-1;acct-3");
    EXPECT_EQ(lobby_.blocks_pushed.size(), 2u);

    // A reconnect pushes the same list again.
    lobby_.connected = 0;
    np_push_blocks(m_.get());
    lobby_.connected = 1;
    np_push_blocks(m_.get());
    EXPECT_EQ(lobby_.blocks_pushed.size(), 3u);
    EXPECT_EQ(lobby_.blocks_pushed.back(), "acct-1;acct-3");

    // An emptied list is pushed as an empty text.
    recomp_moderation_set("acct-1", "", 0);
    recomp_moderation_set("acct-3", "", 0);
    np_push_blocks(m_.get());
    EXPECT_EQ(lobby_.blocks_pushed.size(), 4u);
    EXPECT_EQ(lobby_.blocks_pushed.back(), "");
}

TEST_F(LobbyClient, NoTableWithoutNetplay) {
    RecompLauncherCGameInfo g{};
    g.netplay = &table_;  // a table, but netplay is not offered
    auto m = psx_model(g);
    EXPECT_EQ(np_callbacks(m.get()), nullptr);
    EXPECT_EQ(np_callbacks(m_.get()), &table_);
    lobby_.connected = 1;
    np_push_blocks(m.get());
    EXPECT_TRUE(lobby_.blocks_pushed.empty());
}

TEST_F(LobbyClient, ModelTakesItsNetplayDefaultsFromTheClient) {
    lobby_.default_name = std::string(80, 'n');
    lobby_.lobby_url = "wss://lobby.example";
    auto m = psx_model(g_);
    EXPECT_EQ(std::string(m->settings.player_name), std::string(63, 'n'));
    EXPECT_STREQ(m->np.lobby_url, "wss://lobby.example");
    EXPECT_STREQ(m->np.preferred_port, "7777");
    EXPECT_STREQ(m->np.advertised_ip, "Detecting...");
    EXPECT_STREQ(m->np.direct_host, "127.0.0.1");
    EXPECT_STREQ(m->np.direct_port, "7777");
    EXPECT_EQ(m->np.selected_lobby, -1);
    EXPECT_EQ(m->np.input_delay, 6);
    EXPECT_EQ(m->np.input_prediction, 10);
    EXPECT_TRUE(m->np.rollback_enabled);
}

// The operations the model and the entry call sit where the client's slot
// table puts them (pointer-size slots), not in the order they are used.
TEST(LobbyClientTable, TheModelsOperationsSitAtTheirSlots) {
    const struct {
        size_t offset;
        size_t slot;
        const char* name;
    } cases[] = {
        {offsetof(RecompLauncherCNetplayCallbacks, user), 0, "user"},
        {offsetof(RecompLauncherCNetplayCallbacks, get_lobby_url), 1, "lobby server"},
        {offsetof(RecompLauncherCNetplayCallbacks, default_name), 7, "player name"},
        {offsetof(RecompLauncherCNetplayCallbacks, signed_in), 21, "signed in"},
        {offsetof(RecompLauncherCNetplayCallbacks, launched), 22, "launched"},
        {offsetof(RecompLauncherCNetplayCallbacks, last_error), 30, "last error"},
        {offsetof(RecompLauncherCNetplayCallbacks, take_launch), 34, "take launch"},
        {offsetof(RecompLauncherCNetplayCallbacks, parse_launch), 35, "parse launch"},
        {offsetof(RecompLauncherCNetplayCallbacks, room_player_limit), 116, "room max players"},
        {offsetof(RecompLauncherCNetplayCallbacks, max_players_changed), 117, "room seats"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.offset, c.slot * sizeof(void*)) << c.name;
}

}  // namespace
