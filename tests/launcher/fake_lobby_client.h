// A lobby client for the netplay pages' tests: the table's slots answer from
// the fields below and record what the pages asked of them. A test clears
// the slots it wants missing.
#pragma once

#include "launcher/netplay/lobby_client.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Tamarind::test {

struct FakeLobby {
    // Answers.
    std::string lobby_url = "lobby.example:443";
    std::string default_name;
    int connected = 0;
    int connecting = 0;
    int signin_available = 1;
    int signin_state = 0;
    int signin_start_result = 0;
    std::string account_name;
    std::string account_handle;
    std::string signin_message;
    int set_account_name_result = 0;
    std::vector<std::string> rejected_names;
    std::string last_error;
    std::string automatch_error;
    int relay_flag = 0;
    std::vector<RecompLauncherCNetplayLocalAddress> addresses;
    std::string local_address;  // empty: none known
    std::vector<RecompLauncherCNetplayChatLine> chat;
    std::vector<RecompLauncherCNetplayChatLine> server_chat;
    int send_result = 0;
    int report_result = 0;
    std::vector<RecompLauncherCNetplayLobbyEntry> lobbies;
    int join_result = 0;
    int automatch_available = 1;
    int automatch_state = 0;
    int automatch_pool = 0;
    int automatch_secs = 0;
    int automatch_queues = 1;

    // What was asked.
    std::vector<std::string> calls;  // slot names in call order
    std::vector<std::string> blocks_pushed;
    std::vector<std::string> sent;
    std::vector<std::string> display_names;
    std::string url_set;
    std::string report;  // "id|count|reason|note"
    RecompLauncherCNetplayLobbyEntry joined{};
    std::string join_password, join_bind;
    int clears = 0;

    RecompLauncherCNetplayCallbacks table();
};

inline FakeLobby* fake(void* user) { return static_cast<FakeLobby*>(user); }

inline RecompLauncherCNetplayCallbacks FakeLobby::table() {
    RecompLauncherCNetplayCallbacks t{};
    t.user = this;
    t.get_lobby_url = [](void* u) { return fake(u)->lobby_url.c_str(); };
    t.set_lobby_url = [](void* u, const char* url) {
        fake(u)->url_set = url;
        fake(u)->calls.push_back("set_lobby_url");
    };
    t.connect = [](void* u) { fake(u)->calls.push_back("connect"); };
    t.connected = [](void* u) { return fake(u)->connected; };
    t.connecting = [](void* u) { return fake(u)->connecting; };
    t.pump = [](void* u) { fake(u)->calls.push_back("pump"); };
    t.set_display_name = [](void* u, const char* name) { fake(u)->display_names.push_back(name); };
    t.default_name = [](void* u) { return fake(u)->default_name.c_str(); };
    t.request_list = [](void* u) { fake(u)->calls.push_back("request_list"); };
    t.list_count = [](void* u) { return static_cast<int>(fake(u)->lobbies.size()); };
    t.list_get = [](void* u, int i, RecompLauncherCNetplayLobbyEntry* out) {
        if (i < 0 || i >= static_cast<int>(fake(u)->lobbies.size())) return 0;
        *out = fake(u)->lobbies[static_cast<size_t>(i)];
        return 1;
    };
    t.join = [](void* u, const RecompLauncherCNetplayLobbyEntry* e, const char* password, const char* bind) {
        FakeLobby* f = fake(u);
        f->joined = *e;
        f->join_password = password;
        f->join_bind = bind;
        f->calls.push_back("join");
        return f->join_result;
    };
    t.local_address = [](void* u, char* buffer, int size) {
        if (fake(u)->local_address.empty()) return 0;
        std::snprintf(buffer, static_cast<size_t>(size), "%s", fake(u)->local_address.c_str());
        return 1;
    };
    t.local_address_get = [](void* u, int i, RecompLauncherCNetplayLocalAddress* out) {
        if (i < 0 || i >= static_cast<int>(fake(u)->addresses.size())) return 0;
        *out = fake(u)->addresses[static_cast<size_t>(i)];
        return 1;
    };
    t.last_error = [](void* u) { return fake(u)->last_error.c_str(); };
    t.clear_last_error = [](void* u) {
        fake(u)->last_error.clear();
        ++fake(u)->clears;
    };
    t.automatch_error = [](void* u) { return fake(u)->automatch_error.c_str(); };
    t.relay_flag = [](void* u, int) { return fake(u)->relay_flag; };
    t.set_blocks = [](void* u, const char* list) { fake(u)->blocks_pushed.push_back(list); };
    t.name_rejected = [](void* u, const char* name) {
        for (const std::string& n : fake(u)->rejected_names)
            if (n == name) return 1;
        return 0;
    };
    t.signin_available = [](void* u) { return fake(u)->signin_available; };
    t.signin_start = [](void* u) {
        fake(u)->calls.push_back("signin_start");
        return fake(u)->signin_start_result;
    };
    t.signin_state = [](void* u) { return fake(u)->signin_state; };
    t.account_name = [](void* u) { return fake(u)->account_name.c_str(); };
    t.account_handle = [](void* u) { return fake(u)->account_handle.c_str(); };
    t.signin_message = [](void* u) { return fake(u)->signin_message.c_str(); };
    t.sign_out = [](void* u) { fake(u)->calls.push_back("sign_out"); };
    t.set_account_name = [](void* u, const char* name) {
        fake(u)->calls.push_back(std::string("set_account_name ") + name);
        return fake(u)->set_account_name_result;
    };
    t.startup_option_a = [](void* u, int on) { fake(u)->calls.push_back("startup_option_a " + std::to_string(on)); };
    t.startup_option_b = [](void* u, int on) { fake(u)->calls.push_back("startup_option_b " + std::to_string(on)); };
    t.send_chat = [](void* u, const char* text) {
        fake(u)->sent.push_back(text);
        return fake(u)->send_result;
    };
    t.chat_count = [](void* u) { return static_cast<int>(fake(u)->chat.size()); };
    t.chat_get = [](void* u, int i, RecompLauncherCNetplayChatLine* out) {
        if (i < 0 || i >= static_cast<int>(fake(u)->chat.size())) return 0;
        *out = fake(u)->chat[static_cast<size_t>(i)];
        return 1;
    };
    t.send_server_chat = [](void* u, const char* text) {
        fake(u)->sent.push_back(std::string("server: ") + text);
        return fake(u)->send_result;
    };
    t.server_chat_count = [](void* u) { return static_cast<int>(fake(u)->server_chat.size()); };
    t.server_chat_get = [](void* u, int i, RecompLauncherCNetplayChatLine* out) {
        if (i < 0 || i >= static_cast<int>(fake(u)->server_chat.size())) return 0;
        *out = fake(u)->server_chat[static_cast<size_t>(i)];
        return 1;
    };
    t.report_chat = [](void* u, const char* const* ids, int count, const char* reason, const char* note) {
        fake(u)->report = std::string(count > 0 ? ids[0] : "") + "|" + std::to_string(count) + "|" + reason + "|" + note;
        return fake(u)->report_result;
    };
    t.set_browse_mode = [](void* u, int mode) { fake(u)->calls.push_back("set_browse_mode " + std::to_string(mode)); };
    t.automatch_available = [](void* u) { return fake(u)->automatch_available; };
    t.automatch_state = [](void* u) { return fake(u)->automatch_state; };
    t.automatch_pool = [](void* u) { return fake(u)->automatch_pool; };
    t.automatch_queued_secs = [](void* u) { return fake(u)->automatch_secs; };
    t.automatch_queue_count = [](void* u) { return fake(u)->automatch_queues; };
    t.automatch_cancel = [](void* u) { fake(u)->calls.push_back("automatch_cancel"); };
    return t;
}

// A chat line as the client lists it.
inline RecompLauncherCNetplayChatLine chat_line(const char* name, const char* account, const char* text, int serial,
                                                bool own = false, bool system = false, const char* message_id = "m1") {
    RecompLauncherCNetplayChatLine l{};
    std::snprintf(l.name, sizeof l.name, "%s", name);
    std::snprintf(l.account_id, sizeof l.account_id, "%s", account);
    std::snprintf(l.text, sizeof l.text, "%s", text);
    std::snprintf(l.message_id, sizeof l.message_id, "%s", message_id);
    l.serial = serial;
    l.own = own ? 1 : 0;
    l.system = system ? 1 : 0;
    return l;
}

}  // namespace Tamarind::test
