// The two chats of the netplay pages (server chat under the lobby browser,
// room chat beside the room), the right-click menu on every player's name
// (ignore, block, report a line, the moderation list) and the "Report
// Message" dialog. Launcher UI thread only.
#pragma once

#include "launcher/netplay/lobby_client.h"
#include "launcher/ui/theme.h"

#include <cstddef>

struct LauncherModel;

// One chat's three lobby-client calls.
struct ChatPanelIo {
    void* user;
    int (*send)(void* user, const char* text);  // 0 sent
    int (*count)(void* user);
    int (*get)(void* user, int index, RecompLauncherCNetplayChatLine* out);
};

ChatPanelIo np_room_chat_io(const RecompLauncherCNetplayCallbacks* cb);
ChatPanelIo np_server_chat_io(const RecompLauncherCNetplayCallbacks* cb);

void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* unavailable_text,
                     char* input, size_t input_size, unsigned* last_serial, bool* focus);
// What Enter or Send does with the typed line: true when something was sent.
bool np_chat_submit(LauncherModel* model, const ChatPanelIo& io, char* input, const char* unavailable_text);

void np_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id, const char* name,
                    const char* message_id);
// The menu's choices.
void np_toggle_ignore(const char* account_id, const char* name);
void np_toggle_block(const char* account_id, const char* name);
void np_open_report(LauncherModel* model, const char* message_id, const char* name);

inline constexpr int kReportReasonCount = 7;
const char* np_report_reason_key(int reason);
const char* np_report_reason_label(int reason);

void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme& theme);
// "Send Report": true when the client took it (the dialog closes).
bool np_send_report(LauncherModel* model);
