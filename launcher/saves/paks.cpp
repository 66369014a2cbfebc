#include "launcher/saves/paks.h"

#include "launcher/model/assets.h"
#include "launcher/ui/draw.h"
#include "launcher/model/extras.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/panels.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool s_pw_editing = false;
char s_pw_buffer[128];

const char* file_part(const char* path) {
    if (!path) return "";
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* sep = std::max(slash, back);
    return sep ? sep + 1 : path;
}

bool file_checks(const LauncherModel* m) { return m->host && m->host->tpak_offered; }

bool valid_port(int port) { return port >= 0 && port < RECOMP_LAUNCHER_PAK_PORTS; }

const PakKind* kind_of(int id) {
    for (const PakKind& k : kPakKinds) {
        if (k.id == id) return &k;
    }
    return &kPakKinds[0];
}

// "Browse" and "Clear" side by side under an id of their own.
struct TwoButtons {
    bool browse, clear;
};
TwoButtons two_buttons(const char* id, float width, const LauncherTheme& th, bool browse_on, bool clear_on) {
    ImGui::PushID(id);
    const ImVec2 size((width - th.space_sm) / 2, 32);
    ImGui::BeginDisabled(!browse_on);
    const bool browse = ImGui::Button(tr("Browse"), size);
    ImGui::EndDisabled();
    ImGui::SameLine(0, th.space_sm);
    ImGui::BeginDisabled(!clear_on);
    const bool clear = ImGui::Button(tr("Clear"), size);
    ImGui::EndDisabled();
    ImGui::PopID();
    return {browse, clear};
}

void elided_line(const char* text, float width, const DudColor& color) {
    char buf[512];
    elide_left(text, width, buf, sizeof buf);
    ImGui::TextColored(theme_vec4(color), "%s", buf);
}

void password_part(LauncherModel* m, const LauncherTheme& th) {
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr(password_label(m)));
    ImGui::SameLine(0, th.space_xs);
    const float gap = th.space_sm;
    if (s_pw_editing) {
        ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 168 - 2 * gap));
        ImGui::InputText("##pwedit", s_pw_buffer, sizeof s_pw_buffer);
        ImGui::SameLine(0, gap);
        if (ImGui::Button(tr("Save"), ImVec2(84, 30))) {
            launcher_model_password_commit(m, s_pw_buffer);
            s_pw_editing = false;
        }
        ImGui::SameLine(0, gap);
        if (ImGui::Button(tr("Cancel"), ImVec2(84, 30))) s_pw_editing = false;
        return;
    }
    if (m->password_text[0]) ImGui::TextUnformatted(m->password_text);
    else ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("(Not set)"));
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - 84));
    if (ImGui::Button(tr("Edit"), ImVec2(84, 30))) {
        std::snprintf(s_pw_buffer, sizeof s_pw_buffer, "%s", m->password_text);
        s_pw_editing = true;
    }
}

}  // namespace

bool password_offered(const LauncherModel* m) {
    return m && m->host &&
           ((m->host->password_text_path && m->host->password_text_path[0]) ||
            (m->host->password_record_path && m->host->password_record_path[0]));
}

bool battery_save_offered(const LauncherModel* m) {
    const char* p = m ? launcher_model_native_save_path(m) : nullptr;
    return p && p[0];
}

const char* password_label(const LauncherModel* m) {
    if (!m) return "Password";
    for (const char* label : m->password_labels)
        if (label && label[0]) return label;
    return "Password";
}

const PakKind kPakKinds[3] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}, {2, "Rumble Pak", nullptr}};

PakGrid pak_grid(int cards, float avail, float gap) {
    if (cards < 1) return {0, 0};
    const int columns = std::clamp(static_cast<int>((avail + gap) / (300 + gap)), 1, cards);
    const float w = (avail - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    return {columns, w < 1 ? avail : w};
}

void draw_save_row(LauncherModel* m, const LauncherTheme& th) {
    if (!m) return;
    if (password_offered(m)) {
        password_part(m, th);
        if (!battery_save_offered(m)) return;
        ImGui::Dummy(ImVec2(0, 4));
    }
    if (!battery_save_offered(m)) return;
    const char* save = launcher_model_native_save_path(m);
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("Save"));
    ImGui::SameLine(76);
    const bool present = launcher_native_save_size(save) >= 0;
    if (present) {
        // Cut at its end: the file's own name matters more than its tail.
        const float room = std::max(0.0f, ImGui::GetContentRegionAvail().x - 168 - th.space_sm - th.space_md);
        std::string name = file_part(save);
        if (ImGui::CalcTextSize(name.c_str()).x > room) {
            while (!name.empty() && ImGui::CalcTextSize((name + "\xE2\x80\xA6").c_str()).x > room) {
                name.pop_back();
                while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
                if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
            }
            name += "\xE2\x80\xA6";
        }
        ImGui::TextUnformatted(name.c_str());
    } else {
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("no save yet"));
    }
    ImGui::SameLine(std::max(0.0f, ImGui::GetWindowContentRegionMax().x - 168 - th.space_sm));
    ImGui::BeginDisabled(!save || !save[0]);
    if (ImGui::Button(tr("Import"), ImVec2(84, 30))) {
        ui_pick_file(m, tr("Import SRAM save"), {"*.srm", "*.sav"}, tr("Battery save (.srm .sav)"),
                     [m](const char* path) {
                         if (path) launcher_model_import_sram(m, path);
                     });
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0, th.space_sm);
    ImGui::BeginDisabled(!present);
    if (ImGui::Button(tr("Clear"), ImVec2(84, 30))) launcher_model_clear_sram(m);
    ImGui::EndDisabled();
}

bool pak_kind_offered(const LauncherModel* m, int kind) {
    // Bit k - 1 offers kind k; without the host's table only the Transfer
    // Pak is (mask 1). "None" is always there.
    return kind == 0 || (kind > 0 && kind < 32 && (launcher_model_n64_pak_options(m) & (1u << (kind - 1))));
}

void pak_kind_picker(LauncherModel* m, int port, float width) {
    if (!m || !valid_port(port)) return;
    ImGui::PushID("pak");
    ImGui::SetNextItemWidth(width);
    const int current = launcher_model_n64_pak_kind(m, port);
    if (ImGui::BeginCombo("##pakkind", tr(kind_of(current)->label))) {
        for (const PakKind& k : kPakKinds) {
            if (!pak_kind_offered(m, k.id)) continue;
            if (ImGui::Selectable(tr(k.label), k.id == current)) launcher_model_set_n64_pak_kind(m, port, k.id);
        }
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

void pak_body_transfer(LauncherModel* m, const LauncherTheme& th, int port) {
    if (!m || !valid_port(port)) return;
    const float w = std::min(ImGui::GetContentRegionAvail().x, 340.0f);
    const char* rom = m->settings.tpak_rom[port];
    const char* save = m->settings.tpak_save[port];
    const bool known = m->tpak_inspected[port];
    const RecompLauncherCTpakInspect& info = m->tpak_info[port];
    const int color = rom[0] && known ? std::clamp(info.cart_color, 0, 4) : 0;
    image_fit_centered(&g_cart[color], 120, 78, w);

    const bool rom_ok = rom[0] && (!file_checks(m) || m->tpak_rom_ok[port]);
    if (!rom[0]) {
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("No cartridge"));
    } else {
        elided_line(known && info.title[0] ? info.title : file_part(rom), w, rom_ok ? th.text : th.text_muted);
        if (!rom_ok) ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("Cartridge file unavailable"));
    }
    const TwoButtons cart = two_buttons("cartridge", w, th, true, rom[0] || save[0]);
    if (cart.browse) {
        ui_pick_file(m, tr("Select Game Boy cartridge"), {"*.gb", "*.gbc"}, tr("Game Boy cartridge (.gb .gbc)"),
                     [m, port](const char* path) {
                         if (path) launcher_model_set_tpak_rom(m, port, path);
                     });
    }
    if (cart.clear) {
        launcher_model_clear_tpak(m, port);
        launcher_model_set_n64_pak_kind(m, port, 1);
    }

    ImGui::Dummy(ImVec2(0, 6));
    ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("Battery save"));
    if (save[0]) elided_line(file_part(save), w, th.text);
    else ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("No save selected"));
    if (save[0] && file_checks(m) && !m->tpak_save_ok[port])
        ImGui::TextColored(theme_vec4(th.text_muted), "%s", tr("Battery save file unavailable"));
    if (known && info.title[0]) {
        if (info.id[0]) ImGui::TextColored(theme_vec4(th.text_muted), "%s  \xC2\xB7  ID %s", info.title, info.id);
        else ImGui::TextColored(theme_vec4(th.text_muted), "%s", info.title);
    }
    const TwoButtons battery = two_buttons("battery-save", w, th, rom_ok, save[0] != 0);
    if (battery.browse) {
        ui_pick_file(m, tr("Select battery save"), {"*.sav", "*.srm"}, tr("Game Boy battery save (.sav .srm)"),
                     [m, port](const char* path) {
                         if (path) launcher_model_set_tpak_save(m, port, path);
                     });
    }
    if (battery.clear) launcher_model_set_tpak_save(m, port, "");
}

void draw_pak_card(LauncherModel* m, const LauncherTheme& th, int port, float width) {
    if (!m || !valid_port(port)) return;
    const PakKind* kind = kind_of(launcher_model_n64_pak_kind(m, port));
    if (!kind->body) return;  // only a pak with something to show has a card
    char id[16];
    std::snprintf(id, sizeof id, "pk%d", port);
    begin_child_grow(id, width, 100000.0f, false);
    std::snprintf(id, sizeof id, "pak%d", port);
    begin_child_grow(id, ImGui::GetContentRegionAvail().x, 100000.0f, true);
    ImGui::PushID(port);
    char caption[96];
    std::snprintf(caption, sizeof caption, "%s %d - %s", tr("PLAYER"), port + 1, tr(kind->label));
    for (char* c = caption; *c; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    eyebrow_tracked(caption);
    kind->body(m, th, port);
    ImGui::PopID();
    end_child_grow();
    end_child_grow();
}

bool avail_tpak(const LauncherModel* m) {
    if (!m) return false;
    const int ports = launcher_model_pak_ports(m);
    for (int port = 0; port < ports; ++port) {
        if (launcher_model_n64_pak_kind(m, port) == 1) return true;
    }
    return false;
}

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* theme) {
    if (!m || !theme) return;
    int ports[4];
    int cards = 0;
    const int n = launcher_model_pak_ports(m);
    for (int port = 0; port < n && cards < 4; ++port) {
        if (launcher_model_n64_pak_kind(m, port) == 1) ports[cards++] = port;
    }
    if (cards == 0) return;
    const float gap = theme->space_md;
    const PakGrid grid = pak_grid(cards, ImGui::GetContentRegionAvail().x, gap);
    for (int i = 0; i < cards; ++i) {
        if (i % grid.columns != 0) ImGui::SameLine(0, gap);
        else if (i > 0) ImGui::Dummy(ImVec2(0, gap));
        draw_pak_card(m, *theme, ports[i], grid.card_width);
    }
}
