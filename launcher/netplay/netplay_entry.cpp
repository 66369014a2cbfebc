// The netplay entry pages, the player's name and the network settings file.
#include "launcher/netplay/netplay_entry.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/netplay/emoji.h"
#include "launcher/model/gate.h"
#include "launcher/netplay/lobby_client.h"
#include "launcher/netplay/lobby_text.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "platform/atomic_file.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

void wrapped(const DudColor& c, const char* text, float width) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(c));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

constexpr const char* kUnavailable = "Online play is not available in this build.";
constexpr const char* kFindPlayers =
    "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
constexpr const char* kChecking = "Checking your saved sign-in\xE2\x80\xA6";
constexpr const char* kConnecting = "Connecting to lobby server\xE2\x80\xA6";
constexpr const char* kNameRefused = "That name can't be used. Please pick another one.";

bool s_network_settings_loaded = false;
double s_quiet_signin_since = 0.0;
double s_signin_waiting_since = 0.0;

int signin_state(const RecompLauncherCNetplayCallbacks* cb) {
    return cb && cb->signin_state ? cb->signin_state(cb->user) : -1;
}

bool signin_offered(const RecompLauncherCNetplayCallbacks* cb) {
    return cb && cb->signin_start && cb->signin_available && cb->signin_available(cb->user) != 0;
}

const char* account_name(const RecompLauncherCNetplayCallbacks* cb) {
    const char* name = cb && cb->account_name ? cb->account_name(cb->user) : nullptr;
    return name ? name : "";
}

const char* signin_message(const RecompLauncherCNetplayCallbacks* cb) {
    const char* text = cb && cb->signin_message ? cb->signin_message(cb->user) : nullptr;
    return text ? text : "";
}

void enter_online_browser(LauncherModel* m) {
    m->np.netplay_mode = 2;
    m->np.lobby_connect_started = false;
    np_set(m->np.netplay_status, kConnecting);
    launcher_model_set_view(m, 3);
}

void close_name_modal(LauncherModel* m) {
    m->np.name_dialog_open = false;
    m->np.name_error[0] = '\0';
}

// One value of the settings file: a line break would start a line of its own.
std::string one_line(const char* value) {
    std::string v = value ? value : "";
    return v.substr(0, v.find_first_of("\r\n"));
}

void signin_button(const RecompLauncherCNetplayCallbacks* cb, const char* label, ImVec2 size) {
    if (ImGui::Button(tr(label), size) && cb && cb->signin_start) cb->signin_start(cb->user);
}

}  // namespace

const char* np_effective_name(const LauncherModel* m) {
    if (!m) return "";
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (cb && cb->account_name && signin_state(cb) == 2) {
        const char* name = account_name(cb);
        if (name[0]) return name;
    }
    return m->settings.player_name;
}

void np_open_name_modal(LauncherModel* m) {
    if (!m) return;
    np_set(m->np.name_edit, np_effective_name(m));
    m->np.name_error[0] = '\0';
    m->np.name_dialog_open = true;
}

void np_offer_name_prompt(LauncherModel* m) {
    if (!m || np_effective_name(m)[0] || m->np.name_dialog_open || m->np.name_dialog_offered) return;
    m->np.name_dialog_offered = true;
    np_open_name_modal(m);
}

int np_save_network_settings_in(const LauncherModel* m, const std::string& root) {
    if (!m) return 0;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::path(root) / "saves" / "netplay";
    fs::create_directories(dir, ec);
    const LauncherNetplayState& np = m->np;
    const std::string text = "lobby_url=" + one_line(np.lobby_url) + "\n" + "preferred_ip=" +
                             one_line(np.preferred_ip[0] ? np.preferred_ip : np.advertised_ip) + "\n" +
                             "preferred_port=" + one_line(np.preferred_port) + "\n";
    const std::string_view parts[] = {text};
    return Tamarind::platform::atomic_replace_file(dir / "network settings", parts, nullptr) ? 1 : 0;
}

int np_save_network_settings(const LauncherModel* m) { return np_save_network_settings_in(m, "."); }

bool np_read_network_settings(LauncherModel* m, const std::string& root) {
    if (!m) return false;
    const std::string path = root + "/saves/netplay/network settings";
    FILE* f = lm_open_for_reading(path.c_str());
    if (!f) return false;
    LauncherNetplayState& np = m->np;
    char line[320];
    while (std::fgets(line, sizeof line, f)) {
        const size_t len = std::strlen(line);
        // The rest of an over-long line is not a line of its own.
        if (len && line[len - 1] != '\n' && !std::feof(f)) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        line[std::strcspn(line, "\n")] = '\0';
        line[std::strcspn(line, "\r")] = '\0';
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        const char* value = eq + 1;
        if (!value[0]) continue;
        if (std::strcmp(line, "lobby_url") == 0) {
            np_set(np.lobby_url, value);
        } else if (std::strcmp(line, "preferred_ip") == 0) {
            np_set(np.advertised_ip, value);
            np_set(np.preferred_ip, value);
        } else if (std::strcmp(line, "preferred_port") == 0) {
            np_set(np.preferred_port, value);
        }
    }
    std::fclose(f);
    return true;
}

void np_load_network_settings_once(LauncherModel* m) {
    if (!m || s_network_settings_loaded) return;
    s_network_settings_loaded = true;
    const bool read = np_read_network_settings(m, ".");
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    if (read && cb->set_lobby_url && m->np.lobby_url[0]) cb->set_lobby_url(cb->user, m->np.lobby_url);
    if (cb->startup_option_a) cb->startup_option_a(cb->user, 1);
    if (cb->startup_option_b) cb->startup_option_b(cb->user, 1);
    np_refresh_host_ip(m);
}

void np_reset_network_settings_loaded() { s_network_settings_loaded = false; }

void np_refresh_host_ip(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    LauncherNetplayState& np = m->np;
    np.host_address_count = 0;
    const auto listed = [&](const char* address) {
        for (int i = 0; i < np.host_address_count; ++i)
            if (std::strcmp(np.host_addresses[i].address, address) == 0) return true;
        return false;
    };
    if (cb->local_address_get) {
        for (int i = 0; i < kNetplayMaxHostAddresses; ++i) {
            RecompLauncherCNetplayLocalAddress a{};
            if (!cb->local_address_get(cb->user, i, &a)) break;
            a.address[63] = '\0';
            a.label[63] = '\0';
            if (a.address[0] && !listed(a.address)) np.host_addresses[np.host_address_count++] = a;
        }
    }
    if (np.host_address_count == 0) {
        if (!cb->local_address) {
            np_set(np.advertised_ip, "Unavailable");
            return;
        }
        char buffer[64] = {};
        if (cb->local_address(cb->user, buffer, sizeof buffer) && (buffer[63] = '\0', buffer[0])) {
            RecompLauncherCNetplayLocalAddress& a = np.host_addresses[np.host_address_count++];
            np_set(a.address, buffer);
            np_set(a.label, "Local network");
        }
    }
    if (np.host_address_count == 0) {
        np_set(np.advertised_ip, "Unavailable");
        return;
    }
    const char* wanted = np.preferred_ip[0] ? np.preferred_ip : np.advertised_ip;
    const RecompLauncherCNetplayLocalAddress* chosen = &np.host_addresses[0];
    for (int i = 0; i < np.host_address_count; ++i)
        if (std::strcmp(np.host_addresses[i].address, wanted) == 0) chosen = &np.host_addresses[i];
    char address[64];
    np_set(address, chosen->address);
    np_set(np.advertised_ip, address);
    np_set(np.preferred_ip, address);
}

void np_connect_and_list(LauncherModel* m) {
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (!cb) return;
    LauncherNetplayState& np = m->np;
    if (cb->set_display_name && m->settings.player_name[0]) cb->set_display_name(cb->user, m->settings.player_name);
    const bool connected = cb->connected && cb->connected(cb->user) != 0;
    const bool connecting = cb->connecting && cb->connecting(cb->user) != 0;
    if (!connecting && cb->connect && !connected) {
        cb->connect(cb->user);
        if (cb->request_list) cb->request_list(cb->user);
        np.lobby_connect_started = true;
        np_set(np.netplay_status, kConnecting);
        return;
    }
    if (cb->request_list) cb->request_list(cb->user);
    np.lobby_connect_started = true;
    if (!connected) np_set(np.netplay_status, kConnecting);
}

void np_choose_lan(LauncherModel* m) {
    m->np.lobby_connect_started = false;
    m->np.netplay_mode = 1;
    m->np.netplay_status[0] = '\0';
    launcher_model_set_view(m, 3);
}

void np_choose_online(LauncherModel* m) {
    if (signin_state(np_callbacks(m)) == 2) enter_online_browser(m);
    else launcher_model_set_view(m, 9);
}

bool np_name_modal_save(LauncherModel* m) {
    LauncherNetplayState& np = m->np;
    if (!np.name_edit[0]) return false;
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (cb && cb->name_rejected && cb->name_rejected(cb->user, np.name_edit)) {
        np_set(np.name_error, kNameRefused);
        return false;
    }
    if (signin_state(cb) == 2 && signin_offered(cb)) {
        if (cb->set_account_name && cb->set_account_name(cb->user, np.name_edit)) {
            np_set(np.name_error, kNameRefused);
            return false;
        }
        if (cb->set_display_name) cb->set_display_name(cb->user, np.name_edit);
        close_name_modal(m);
        return true;
    }
    char old_default[96];
    std::snprintf(old_default, sizeof old_default, "%s's Lobby", m->settings.player_name);
    const bool default_lobby_name = !np.host_lobby_name[0] || std::strcmp(np.host_lobby_name, old_default) == 0;
    np_set(m->settings.player_name, np.name_edit);
    if (default_lobby_name)
        std::snprintf(np.host_lobby_name, sizeof np.host_lobby_name, "%s's Lobby", np_effective_name(m));
    if (cb && cb->set_display_name) cb->set_display_name(cb->user, m->settings.player_name);
    close_name_modal(m);
    return true;
}

void np_name_modal_cancel(LauncherModel* m) {
    np_set(m->np.name_edit, np_effective_name(m));
    close_name_modal(m);
    if (!np_effective_name(m)[0]) {
        m->np.name_dialog_offered = false;
        launcher_model_set_view(m, 0);
    }
}

void np_display_choice(LauncherModel* m) {
    if (!m || m->display_layout_count <= 1 || !m->display_layouts) return;
    int index = m->settings.display_layout;
    ImGui::SetNextItemWidth(200.0f);
    if (ImGui::Combo("Your display##netplay_view", &index, m->display_layouts, m->display_layout_count))
        m->settings.display_layout = index;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Only changes your view. Other players can use a different size.");
}

bool np_mode_card(const LauncherTheme& th, const char* id, const char* title, const char* text, float width,
                  bool primary, bool enabled) {
    ImGui::PushID(id);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150.0f));
    if (!enabled) ImGui::EndDisabled();
    const bool lit = enabled && (ImGui::IsItemHovered() || ImGui::IsItemFocused());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end(at.x + width, at.y + 150.0f);
    dl->AddRectFilled(at, end, theme_u32(lit ? th.panel_hovered : th.panel), 10.0f);
    if (lit) dl->AddRect(at, end, theme_u32(primary ? th.accent : th.focus_ring), 10.0f, 0, 2.0f);
    else dl->AddRect(at, end, theme_u32(th.border), 10.0f, 0, 1.0f);
    if (g_text_dump_on) ImGui::LogText("%s\n%s\n", title, text);
    dl->AddText(ImVec2(at.x + 20.0f, at.y + 18.0f), theme_u32(primary ? th.accent2 : th.text), title);
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x + 20.0f, at.y + 50.0f), theme_u32(th.text_muted),
                text, nullptr, width - 48.0f);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + 150.0f + 14.0f));
    ImGui::PopID();
    return clicked && enabled;
}

void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    np_display_choice(m);
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (cb && cb->pump) cb->pump(cb->user);

    const float page_w = ImGui::GetContentRegionAvail().x;
    np_text(th.accent2, tr("NETPLAY"));
    wrapped(th.text_muted, tr("How do you want to play? You can change this any time by coming back here."),
            std::min(page_w, 760.0f));
    ImGui::Dummy(ImVec2(0.0f, 18.0f));

    const float card_w = page_w > 900.0f ? 420.0f : (page_w - 30.0f) / 2.0f;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (np_mode_card(th, "lan", tr("LAN / Direct IP"),
                     tr("Play with someone on your network, or connect straight to an address they give you. No "
                        "account, no lobby server."),
                     card_w, false))
        np_choose_lan(m);

    const bool offered = signin_offered(cb);
    const int state = signin_state(cb);
    const double now = ImGui::GetTime();
    const char* text = kUnavailable;
    bool enabled = false;
    if (cb && state == 1 && offered) {
        if (s_quiet_signin_since == 0.0) s_quiet_signin_since = now;
        if (!cb->connect) {
        } else if (now - s_quiet_signin_since > 5.0) {
            text = kFindPlayers;
            enabled = true;
        } else {
            text = kChecking;
        }
    } else if (cb) {
        s_quiet_signin_since = 0.0;
        if (cb->connect) {
            text = offered ? kFindPlayers : "Online play requires Discord sign-in. Sign-in is currently unavailable.";
            enabled = true;
        }
    }
    ImGui::SetCursorScreenPos(ImVec2(top.x + card_w + 24.0f, top.y));
    if (np_mode_card(th, "online", tr("Online Netplay"), tr(text), card_w, true, enabled)) np_choose_online(m);

    ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + 190.0f));
    if (state == 2 && offered) {
        np_text(th.text_muted, tr("Signed in as"));
        ImGui::SameLine();
        char shown[128];
        emoji_display(account_name(cb), shown, sizeof shown);
        np_text(th.good, shown);
    } else if (state == 1 && offered) {
        np_text(th.text_muted, now - s_quiet_signin_since > 5.0
                                   ? tr("Still checking your saved sign-in. Online play requires sign-in.")
                                   : tr(kChecking));
    } else if (state == 3) {
        const char* why = signin_message(cb);
        char line[400];
        std::snprintf(line, sizeof line, "Not signed in%s%s", why[0] ? " \xE2\x80\x94 " : "", why);
        wrapped(th.warn, line, 760.0f);
    }
}

void draw_netplay_signin_page(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    if (cb && cb->pump) cb->pump(cb->user);
    const int state = signin_state(cb);
    if (cb && state == 2) {
        enter_online_browser(m);
        return;
    }
    np_text(th.accent2, tr("SIGN IN"));
    wrapped(th.text,
            tr("Signing in with Discord gives you a name that is yours across sessions and devices, on this server "
               "and any other that uses it."),
            640.0f);
    wrapped(th.text_muted,
            tr("Online play on this server needs an account. LAN and Direct IP do not \xE2\x80\x94 go back and pick "
               "those to play without signing in."),
            640.0f);
    ImGui::Dummy(ImVec2(0.0f, 16.0f));
    const double now = ImGui::GetTime();
    if (state == 1) {
        if (s_signin_waiting_since == 0.0) s_signin_waiting_since = now;
        np_text(th.accent2, tr("Waiting for Discord\xE2\x80\xA6"));
        wrapped(th.text_muted,
                tr("Finish signing in on the page that opened in your browser. This screen will move on by itself."),
                640.0f);
        if (now - s_signin_waiting_since > 10.0) {
            np_text(th.text_muted,
                    tr("Still waiting. If the browser never opened, or you closed the page, start again:"));
            if (ImGui::Button(tr("Retry Discord Sign In"), ImVec2(240.0f, 36.0f)) && cb && cb->signin_start) {
                cb->signin_start(cb->user);
                s_signin_waiting_since = now;
            }
        }
    } else {
        s_signin_waiting_since = 0.0;
        signin_button(cb, "Sign in with Discord", ImVec2(240.0f, 40.0f));
        const char* why = signin_message(cb);
        if (state == 3 && why[0]) wrapped(th.warn, why, 640.0f);
    }
    ImGui::Dummy(ImVec2(0.0f, 20.0f));
    if (ImGui::Button(tr("Back"), ImVec2(120.0f, 34.0f))) launcher_model_set_view(m, 8);
}

void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    LauncherNetplayState& np = m->np;
    const char* title = "Player Name";
    if (np.name_dialog_open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!np.name_dialog_open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const RecompLauncherCNetplayCallbacks* cb = np_callbacks(m);
    const int state = signin_state(cb);
    const char* label = "Player name";
    if (cb && cb->signin_state && cb->signin_available && cb->signin_available(cb->user)) {
        if (state == 2) {
            np_text(th.text_muted, tr("Signed in as"));
            ImGui::SameLine();
            char shown[128];
            const char* name = account_name(cb);
            emoji_display(name[0] ? name : "Signed in", shown, sizeof shown);
            np_text(th.good, shown);
            const char* handle = cb->account_handle ? cb->account_handle(cb->user) : nullptr;
            if (handle && handle[0]) {
                ImGui::SameLine();
                char at[80];
                std::snprintf(at, sizeof at, "@%s", handle);
                np_text(th.text_muted, at);
            }
            if (ImGui::Button(tr("Sign out"), ImVec2(120.0f, 0.0f))) {
                if (cb->sign_out) cb->sign_out(cb->user);
                np.name_error[0] = '\0';
            }
            label = "Display name (other players see this)";
        } else if (state == 1) {
            np_text(th.accent2, tr("Waiting for Discord\xE2\x80\xA6"));
            wrapped(th.text_muted,
                    tr("Finish signing in on the page that opened in your browser, then come back here."), 360.0f);
        } else {
            wrapped(th.text_muted,
                    tr("Sign in with Discord so your name is yours across sessions. Online play requires sign-in; "
                       "LAN does not."),
                    360.0f);
            if (ImGui::Button(tr("Sign in with Discord"), ImVec2(200.0f, 0.0f)) && cb->signin_start) {
                if (cb->signin_start(cb->user)) {
                    const char* why = signin_message(cb);
                    np_set(np.name_error, why[0] ? why : "Could not start the sign-in.");
                } else {
                    np.name_error[0] = '\0';
                }
            }
            const char* why = signin_message(cb);
            if (state == 3 && why[0]) wrapped(th.warn, why, 360.0f);
        }
    }
    ImGui::TextUnformatted(tr(label));
    ImGui::SetNextItemWidth(320.0f);
    const bool entered = ImGui::InputText("##player_name", np.name_edit, sizeof np.name_edit,
                                          ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::IsItemEdited()) np.name_error[0] = '\0';
    else if (np.name_error[0]) wrapped(th.warn, np.name_error, 320.0f);

    bool close = false;
    if (ImGui::Button(tr("Cancel"), ImVec2(120.0f, 0.0f))) {
        np_name_modal_cancel(m);
        close = true;
    }
    ImGui::SameLine();
    const bool empty = !np.name_edit[0];
    if (empty) ImGui::BeginDisabled();
    const bool save = ImGui::Button(tr("Save"), ImVec2(120.0f, 0.0f));
    if (empty) ImGui::EndDisabled();
    if (!close && (save || entered) && !empty) close = np_name_modal_save(m);
    if (close) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void np_reset_signin_timers() {
    s_quiet_signin_since = 0.0;
    s_signin_waiting_since = 0.0;
}
