// The chat panel, the player menu's choices and the report dialog against a
// fake lobby client: what is sent, what is hidden, when the log scrolls.
#include "launcher/netplay/emoji.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/model/model.h"
#include "launcher/netplay/moderation.h"
#include "launcher/netplay/netplay_chat.h"

#include "tests/launcher/fake_lobby_client.h"
#include "tests/launcher/netplay/netplay_page_fixture.h"
#include "tests/launcher/imgui_frame_fixture.h"
#include "tests/launcher/imgui_text_log.h"
#include "tests/launcher/psx_model_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <string>

namespace {

using Tamarind::test::chat_line;
using Tamarind::test::FakeLobby;
using Tamarind::test::psx_model;

class NetplayChat : public Tamarind::test::NetplayPageFrame {
protected:
    void SetUp() override {
        NetplayPageFrame::SetUp();
        m_->np.netplay_mode = 2;
        recomp_moderation_load(dir_.path().string().c_str());
    }
    void TearDown() override {
        recomp_moderation_load(dir_.path().string().c_str());
        NetplayPageFrame::TearDown();
    }
    std::string chat_frame() {
        return Tamarind::test::logged_text([&] { begin(); },
                                           [&] {
                                               draw_chat_panel(m_.get(), theme_, np_room_chat_io(&table_), "room",
                                                               "ROOM CHAT", "Nothing said yet.", "Say something",
                                                               "Room chat is not available right now.",
                                                               m_->np.chat_input, sizeof m_->np.chat_input,
                                                               &m_->np.chat_last_serial, &m_->np.chat_focus);
                                           },
                                           [&] { end(); });
    }

    Tamarind::test::TempDir dir_;
};

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST_F(NetplayChat, AFullLineOfLongEmojiIsSentWhole) {
    // One glyph in the input stands for a 14-byte sequence: a full line of
    // them comes back to 882 bytes, more than 640.
    emoji_reset_for_test();
    const std::string rainbow = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88";
    EmojiSprite sprite;
    sprite.sequence = rainbow;
    sprite.codepoint = 0xF0000;
    sprite.ready = true;
    g_emoji_sprites.push_back(sprite);
    std::string typed, expected;
    for (int i = 0; i < 63; ++i) {
        typed += "\xF3\xB0\x80\x80";
        expected += rainbow;
    }
    char input[256];
    ASSERT_LT(typed.size(), sizeof input);
    std::strcpy(input, typed.c_str());
    const bool sent = np_chat_submit(m_.get(), np_room_chat_io(&table_), input, "down");
    emoji_reset_for_test();
    ASSERT_TRUE(sent);
    ASSERT_EQ(lobby_.sent.size(), 1u);
    EXPECT_EQ(lobby_.sent[0].size(), 882u);
    EXPECT_EQ(lobby_.sent[0], expected);
}

TEST_F(NetplayChat, SubmitTrimsAndKeepsTheTextWhenChatIsDown) {
    const ChatPanelIo io = np_room_chat_io(&table_);
    char input[256] = "   ";
    EXPECT_FALSE(np_chat_submit(m_.get(), io, input, "down"));
    EXPECT_STREQ(input, "") << "spaces only: nothing sent, the input emptied";
    EXPECT_TRUE(lobby_.sent.empty());

    std::strcpy(input, "  hello %s  ");
    EXPECT_TRUE(np_chat_submit(m_.get(), io, input, "down"));
    EXPECT_EQ(lobby_.sent, (std::vector<std::string>{"hello %s"}));
    EXPECT_STREQ(input, "");

    lobby_.send_result = 1;
    std::strcpy(input, "again");
    EXPECT_FALSE(np_chat_submit(m_.get(), io, input, "Room chat is not available right now."));
    EXPECT_STREQ(input, "again");
    EXPECT_STREQ(m_->np.netplay_status, "Room chat is not available right now.");

    // Without a send call the chat counts as unavailable.
    ChatPanelIo none = io;
    none.send = nullptr;
    m_->np.netplay_status[0] = '\0';
    EXPECT_FALSE(np_chat_submit(m_.get(), none, input, "down"));
    EXPECT_STREQ(m_->np.netplay_status, "down");
}

TEST_F(NetplayChat, IgnoredPlayersLinesAreHiddenButStillScrollTheLog) {
    lobby_.chat = {chat_line("Ann", "acct-a", "first", 1), chat_line("Bob", "acct-b", "second", 2),
                   chat_line("", "", "Bob joined", 3, false, true)};
    std::string text = chat_frame();
    EXPECT_TRUE(has(text, "Ann"));
    EXPECT_TRUE(has(text, "second"));
    EXPECT_TRUE(has(text, "Bob joined"));
    EXPECT_EQ(m_->np.chat_last_serial, 3u);

    recomp_moderation_set("acct-b", "Bob", 1);
    lobby_.chat.push_back(chat_line("Bob", "acct-b", "hidden line", 4));
    text = chat_frame();
    EXPECT_FALSE(has(text, "second"));
    EXPECT_FALSE(has(text, "hidden line"));
    EXPECT_TRUE(has(text, "first"));
    EXPECT_EQ(m_->np.chat_last_serial, 4u) << "a hidden line still moves the log to its end";

    // A blocked player is ignored too; own lines always show.
    recomp_moderation_set("acct-b", "Bob", 2);
    lobby_.chat.push_back(chat_line("Me", "acct-b", "mine", 5, true));
    text = chat_frame();
    EXPECT_TRUE(has(text, "mine"));
}

TEST_F(NetplayChat, EmptyLogAndOverlongFields) {
    EXPECT_TRUE(has(chat_frame(), "Nothing said yet."));
    RecompLauncherCNetplayChatLine l = chat_line("x", "acct", "", 9);
    std::memset(l.text, 'T', sizeof l.text);  // no terminator within the field
    std::memset(l.name, 'N', sizeof l.name);
    lobby_.chat = {l};
    const std::string text = chat_frame();
    EXPECT_TRUE(has(text, std::string(255, 'T').c_str()));
    EXPECT_FALSE(has(text, std::string(256, 'T').c_str()));
}

TEST_F(NetplayChat, IgnoreAndBlockChoices) {
    np_toggle_ignore("acct", "Name");
    EXPECT_EQ(recomp_moderation_level("acct"), 1);
    np_toggle_block("acct", "Name");
    EXPECT_EQ(recomp_moderation_level("acct"), 2) << "Block on an ignored player turns it into a block";
    np_toggle_ignore("acct", "Name");
    EXPECT_EQ(recomp_moderation_level("acct"), 2) << "Ignore is disabled on a blocked player";
    np_toggle_block("acct", "Name");
    EXPECT_EQ(recomp_moderation_level("acct"), 0) << "Block again removes the entry";
    EXPECT_EQ(recomp_moderation_count(), 0);
    np_toggle_ignore("acct", "Name");
    np_toggle_ignore("acct", "Name");
    EXPECT_EQ(recomp_moderation_level("acct"), 0);
    // A signed-out player has no account to remember.
    np_toggle_block("", "Guest");
    EXPECT_EQ(recomp_moderation_count(), 0);
}

TEST_F(NetplayChat, MenuOfASignedOutPlayerOffersNothing) {
    auto menu = [&](const char* account) {
        return frame_text([&] {
            ImGui::Button("name");
            ImGui::OpenPopup("##player_menu");
            np_player_menu(m_.get(), theme_, account, "Guest", "m1");
        });
    };
    menu("");
    const std::string out = menu("");
    EXPECT_TRUE(has(out, "Signed-out players cannot be ignored:"));
    EXPECT_FALSE(has(out, "Block Player"));
    menu("acct");
    const std::string in = menu("acct");
    EXPECT_TRUE(has(in, "Ignore Player"));
    EXPECT_TRUE(has(in, "Block Player"));
    EXPECT_TRUE(has(in, "Report Message..."));
    EXPECT_TRUE(has(in, "Moderation list..."));
}

TEST_F(NetplayChat, ReportSendsOneMessageWithItsReason) {
    np_open_report(m_.get(), "msg-77", "");
    EXPECT_TRUE(m_->np.report_dialog_open);
    EXPECT_STREQ(m_->np.report_player, "Player");
    m_->np.report_reason = 4;
    std::strcpy(m_->np.report_note, "flooding");
    lobby_.report_result = 1;
    EXPECT_FALSE(np_send_report(m_.get()));
    EXPECT_STREQ(m_->np.report_error, "Could not send the report. Are you still connected?");
    EXPECT_TRUE(m_->np.report_dialog_open);
    lobby_.report_result = 0;
    EXPECT_TRUE(np_send_report(m_.get()));
    EXPECT_EQ(lobby_.report, "msg-77|1|spam|flooding");
    EXPECT_FALSE(m_->np.report_dialog_open);
    EXPECT_STREQ(m_->np.netplay_status, "Report sent to the moderation queue.");

    // Reopening resets the reason and the note.
    np_open_report(m_.get(), "msg-78", "Bob");
    EXPECT_EQ(m_->np.report_reason, 0);
    EXPECT_STREQ(m_->np.report_note, "");
    EXPECT_STREQ(np_report_reason_key(6), "other");
    EXPECT_STREQ(np_report_reason_label(9), "Harassment");
}

TEST_F(NetplayChat, ReportDialogResetsAnUnknownReason) {
    np_open_report(m_.get(), "msg-1", "Bob");
    m_->np.report_reason = 12;
    auto dialog = [&] { return frame_text([&] { draw_netplay_report_modal(m_.get(), theme_); }); };
    dialog();
    const std::string text = dialog();
    EXPECT_EQ(m_->np.report_reason, 0);
    EXPECT_TRUE(has(text, "Reporting a message from"));
    EXPECT_TRUE(has(text, "Harassment"));

    // Below the first reason too: the label is looked up by it.
    m_->np.report_reason = -1;
    dialog();
    dialog();
    EXPECT_EQ(m_->np.report_reason, 0);
}

}  // namespace
