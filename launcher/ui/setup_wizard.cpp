#include "launcher/ui/setup_wizard.h"

#include "launcher/model/assets.h"
#include "launcher/model/bios.h"
#include "launcher/ui/dashboard.h"
#include "launcher/model/discs.h"
#include "launcher/ui/draw.h"
#include "launcher/mods/mods_view.h"
#include "launcher/ui/panels.h"
#include "launcher/model/setup_files.h"
#include "launcher/ui/progress.h"
#include "launcher/ui/simple_home.h"
#include "launcher/model/system_profiles.h"
#include "launcher/model/wizard.h"
#include "launcher/model/worker.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char* tr(const char* text) { return launcher_i18n_text(text); }

bool is_regular_file(const char* path) {
    std::error_code ec;
    return path && path[0] && fs::is_regular_file(fs::path(path), ec);
}

// The image itself when it is there, else the nearest folder above it.
std::string bios_start(const char* image) {
    if (is_regular_file(image)) return image;
    std::error_code ec;
    for (fs::path p = fs::path(image).parent_path(); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p, ec)) return p.string();
        if (p == p.parent_path()) break;
    }
    return {};
}

std::string fmt(const char* pattern, const char* a, const char* b = "") {
    char out[1024];
    std::snprintf(out, sizeof out, pattern, a, b);
    return out;
}

const char* media_word(const LauncherModel& m) { return m.media_noun && m.media_noun[0] ? m.media_noun : "ROM"; }
const char* game_name(const LauncherModel& m) { return m.title && m.title[0] ? m.title : "this game"; }

enum class Platform { playstation, gba, snes, other };

Platform platform_class(const LauncherModel& m) {
    const char* n = m.platform_name ? m.platform_name : "";
    using rui::setup_plat_contains_ci;
    if (setup_plat_contains_ci(n, "PLAYSTATION") || setup_plat_contains_ci(n, "PSX") || setup_plat_contains_ci(n, "PS1"))
        return Platform::playstation;
    if (setup_plat_contains_ci(n, "GAME BOY ADVANCE") || setup_plat_contains_ci(n, "GBA")) return Platform::gba;
    if (setup_plat_contains_ci(n, "SUPER NINTENDO") || setup_plat_contains_ci(n, "SNES")) return Platform::snes;
    return Platform::other;
}

// Wrapped where the window's text wrap position says (every page sets one).
void text_in(const DudColor& c, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(c));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

void text_plain(const std::string& text) { ImGui::TextUnformatted(text.c_str()); }

void tag(bool ok, const LauncherTheme& t) {
    ImGui::AlignTextToFramePadding();  // level with the row's button
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(ok ? t.good : t.warn));
    ImGui::TextUnformatted(tr(ok ? "OK" : "Needed"));
    ImGui::PopStyleColor();
    ImGui::SameLine();
}

// The BIOS and zip rows mute their placeholder; the content row draws it in
// the text colour like a path.
void elided_path(const char* path, const char* placeholder, float width, const LauncherTheme& t,
                 bool muted_placeholder = true) {
    char shown[512];
    const bool set = path && path[0];
    elide_left(set ? path : placeholder, width, shown, sizeof shown);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(set || !muted_placeholder ? t.text : t.text_muted));
    ImGui::TextUnformatted(shown);
    ImGui::PopStyleColor();
}

void close_if_job_started(LauncherModel* m) {
    if (m->job_running) ImGui::CloseCurrentPopup();
}

}  // namespace

const char* const* content_patterns(const LauncherModel& m, int* count, const char** filter) {
    const RecompLauncherCGameInfo* g = m.host;
    if (g && g->content_patterns && g->content_pattern_count > 0) {
        *count = g->content_pattern_count;
        *filter = g->content_description;
        return g->content_patterns;
    }
    if (m.system_profile && m.system_profile->content_patterns) {
        *count = m.system_profile->content_pattern_count;
        *filter = m.system_profile->content_description;
        return m.system_profile->content_patterns;
    }
    *count = 0;
    *filter = nullptr;
    return nullptr;
}

namespace {

// ---- Toolchain page ----

void draw_toolchain_page(LauncherModel* model, const LauncherTheme& t) {
    LauncherModel& m = *model;
    const bool update = m.tools_ready && m.update_offered && !m.update_skipped;
    text_in(t.accent, tr(update ? "Toolchain update" : "Build tools"));
    text_in(t.text_muted,
            fmt(tr(update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current "
                            "install for this session, or install from an offline zip."
                          : "%s builds game sources on your machine. Install the portable cmake/clang pack "
                            "(cmake-clang-v1), or provide a matching zip for offline setup."),
                game_name(m)));
    ImGui::Dummy(ImVec2(0, 12));
    ImGui::TextUnformatted(tr("1. Portable toolchain"));
    text_in(t.text_muted, tr("Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse "
                             "across titles (no per-game version pin). Uncheck to browse a local zip instead (for "
                             "offline machines, grab a release asset from the repo below)."));
    if (update || m.toolchain_installed[0] || m.toolchain_latest[0]) {
        const std::string line = fmt(tr("Installed: %s   Latest: %s"),
                                     m.toolchain_installed[0] ? m.toolchain_installed : "\xE2\x80\x94",
                                     m.toolchain_latest[0] ? m.toolchain_latest : "\xE2\x80\x94");
        text_in(update ? t.warn : t.good, line);
    }
    const char* page = m.host && m.host->toolchain_page && m.host->toolchain_page[0] ? m.host->toolchain_page : nullptr;
    if (page) {
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(t.text_muted));
        ImGui::TextUnformatted(tr("Source / manual download:"));
        ImGui::PopStyleColor();
        ImGui::SameLine();
        mod_text_link(page, page);
    }
    const bool was = m.download_tools;
    ImGui::Checkbox(tr(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc"),
                    &m.download_tools);
    if (m.download_tools && !was) m.setup_error[0] = '\0';
    if (!m.download_tools) {
        ImGui::TextUnformatted(tr("Toolchain zip"));
        text_in(t.text_muted, tr("Choose a cmake-clang-v1-*.zip release asset of the toolchain's releases."));
        if (page) {
            const std::string releases = std::string(page) + "/releases";
            mod_text_link(tr("Open the releases page"), releases.c_str());
        }
        tag(m.toolchain_archive[0] != 0, t);
        elided_path(m.toolchain_archive, tr("(none selected)"), 320, t);
        ImGui::SameLine();
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
        if (ImGui::Button(tr("Browse zip\xE2\x80\xA6##tc"), ImVec2(128, 32))) {
            PickRequest r;
            r.kind = kPickOpen;
            r.title = tr("Select cmake-clang-v1 toolchain zip");
            r.patterns = {"*.zip"};
            r.description = tr("Toolchain zip archives");
            r.initial_path = m.toolchain_archive;
            r.in_wizard = true;
            r.on_done = [model](const char* path) {
                if (path && path[0]) wizard_toolchain_archive_picked(model, path);
            };
            ui_pick(model, std::move(r));
        }
        ImGui::PopStyleVar();
    }
    if (m.job_status[0]) ImGui::Dummy(ImVec2(0, 8)), text_in(t.good, m.job_status);
    if (m.setup_error[0]) ImGui::Dummy(ImVec2(0, 6)), text_in(t.warn, m.setup_error);
    ImGui::Dummy(ImVec2(0, 14));
    const bool can_advance = launcher_model_can_advance_toolchain(model);
    if (button_with_reason(tr(update ? "Update##tc_next" : "Next##tc_next"), ImVec2(140, 34), can_advance,
                           can_advance ? nullptr : tr("Enable automatic download or select a toolchain zip"))) {
        launcher_model_start_ensure_toolchain(model);
        close_if_job_started(model);
    }
    if (update) {
        ImGui::SameLine();
        if (button_with_reason(tr("Skip for now##tc_skip"), ImVec2(140, 34), true, nullptr))
            launcher_model_skip_toolchain_update(model);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Keep the installed toolchain for this session."));
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Quit"), ImVec2(100, 34))) m.exit_request = 2;
}

// ---- BIOS and media page ----

struct PageMode {
    bool confirm_only, needs_rebuild, rebuild_row;
};

void draw_rebuild_heading(LauncherModel& m, const LauncherTheme& t) {
    if (launcher_model_bios_prepare_available(&m)) {
        text_in(t.accent, launcher_model_bios_prepare_title(&m));
        text_in(t.text_muted, launcher_model_bios_prepare_note(&m));
        return;
    }
    text_in(t.accent, tr("Rebuild required for this BIOS"));
    text_in(t.text_muted,
            fmt(tr(launcher_model_bundled_bios_offered(&m)
                       ? "%s was built against a different BIOS. Keep your selection below and choose Generate & "
                         "rebuild to compile this one in (you need a disc image for that), or switch back to "
                         "Zovirarodu to play now."
                       : "%s was built against a different BIOS. Keep your selection below and choose Generate & "
                         "rebuild to compile this one in (you need a disc image for that)."),
                game_name(m)));
}

PageMode draw_media_heading(LauncherModel& m, const LauncherTheme& t) {
    PageMode mode{launcher_model_setup_media_confirm_only(&m), launcher_model_setup_needs_bios_regen(&m), false};
    const bool generation = m.host && (m.host->prepare_disc || m.prepare_with_progress);
    const Platform pc = platform_class(m);
    if (mode.confirm_only && !mode.needs_rebuild) {
        text_in(t.accent, fmt(tr(m.bios_applies ? "Confirm BIOS and %s" : "Confirm %s"), media_word(m)));
        if (pc == Platform::playstation && m.bios_applies)
            text_in(t.text_muted,
                    fmt(tr(launcher_model_bundled_bios_offered(&m)
                               ? "This build is already generated. Select a PlayStation BIOS (or keep Zovirarodu) "
                                 "and a Redump-style .cue with sibling .bin tracks so %s can launch. Your previous "
                                 "disc/BIOS picks were cleared from settings."
                               : "This build is already generated. Select a PlayStation BIOS and a Redump-style "
                                 ".cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were "
                                 "cleared from settings."),
                        game_name(m)));
        else if (!m.bios_applies)
            text_in(t.text_muted, fmt(tr("This build is already ready. Confirm a playable %s below \xE2\x80\x94 the "
                                         "previous pick was cleared from settings."),
                                      media_word(m)));
        else
            text_in(t.text_muted, fmt(tr("This build is already ready. Confirm a BIOS image and a playable %s below "
                                         "\xE2\x80\x94 previous picks were cleared from settings."),
                                      media_word(m)));
    } else if (mode.needs_rebuild) {
        draw_rebuild_heading(m, t);
        mode.rebuild_row = mode.confirm_only || !generation;
    } else {
        text_in(t.accent, tr("Setup required"));
        const char* text;
        if (pc == Platform::snes)
            text = "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must "
                   "legally own this dump).";
        else if (!m.bios_applies)
            text = "%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                   "dump).";
        else if (pc == Platform::playstation)
            text = "%s needs a %s to launch. You must legally own the dumps.";
        else if (pc == Platform::gba)
            text = "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                   "(you must legally own these dumps).";
        else
            text = "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must "
                   "legally own these dumps).";
        text_in(t.text_muted, fmt(tr(text), game_name(m), media_word(m)));
    }
    return mode;
}

void draw_bios_step(LauncherModel* model, const LauncherTheme& t) {
    LauncherModel& m = *model;
    const Platform pc = platform_class(m);
    const bool bundled = launcher_model_bundled_bios_offered(&m);
    const char *step, *note, *title, *placeholder = "(none selected)";
    if (pc == Platform::playstation) {
        step = bundled ? "1. PlayStation BIOS (optional)" : "1. PlayStation BIOS";
        note = bundled ? "Optional \xE2\x80\x94 Zovirarodu is used unless you browse for a retail dump (exactly 512 KB)."
                       : "This build needs a PlayStation BIOS image (exactly 512 KB). Select your own dump.";
        title = "Select PlayStation BIOS";
        if (bundled) placeholder = "Zovirarodu";
    } else if (pc == Platform::gba) {
        step = "1. GBA BIOS (required)";
        note = "Browse for your gba_bios.bin dump (16 KB, SHA-1 300c20df\xE2\x80\xA6 \xE2\x80\x94 dumped from a Game "
               "Boy Advance). Setup packages do not ship a redistributable GBA BIOS.";
        title = "Select GBA BIOS (gba_bios.bin)";
    } else {
        step = "1. BIOS";
        note = "Browse for a BIOS image required by this console.";
        title = "Select BIOS file";
    }
    ImGui::TextUnformatted(tr(step));
    text_in(t.text_muted, tr(note));
    tag(m.bios_usable, t);
    elided_path(m.settings.bios_path, tr(placeholder), 300, t);
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(tr("Browse BIOS##setup"), ImVec2(120, 32))) request_bios_picker(model, tr(title), true);
    if (pc == Platform::playstation && bundled) {
        ImGui::SameLine();
        const bool set = m.settings.bios_path[0] != 0;
        if (button_with_reason(tr("Use Zovirarodu##setup"), ImVec2(128, 32), set,
                               tr(set ? "Switch to bundled Zovirarodu (no rebuild)." : "Zovirarodu is already selected.")))
            launcher_model_request_bios_path(model, "");
    }
    ImGui::PopStyleVar();
    if (m.bios_status[0]) text_in(m.bios_needs_prep || m.bios_refused ? t.warn : t.text_muted, m.bios_status);
    ImGui::Dummy(ImVec2(0, 12));
}

}  // namespace

// A plain single-track image boots too; the .cue is preferred only because
// it names every track of a multitrack disc.
const char* const kDiscFormatsNote =
    "NOTE: this game needs an image of its disc: a .cue + .bin dump, a .chd compressed dump, an official "
    "re-release image (.car), or a single-track .bin or .iso image. When the disc has several tracks (Redump-style "
    "dumps, which a disc-dumping tool makes of your own disc), choose its .cue so that every track is found.";

namespace {

constexpr const char* kDiscDumperPage = "https://github.com/superg/redumper";

void draw_media_step(LauncherModel* model, const LauncherTheme& t, int number) {
    LauncherModel& m = *model;
    const Platform pc = platform_class(m);
    char line[160];
    std::snprintf(line, sizeof line, tr("%d. %s image"), number, media_word(m));
    ImGui::TextUnformatted(line);
    if (pc == Platform::playstation) {
        text_in(t.text_muted, tr(kDiscFormatsNote));
        mod_text_link(tr("redumper, a tool that dumps your own disc"), kDiscDumperPage);
    } else
        text_in(t.text_muted, tr(pc == Platform::gba    ? "Select your verified Game Boy Advance ROM (.gba)."
                                 : pc == Platform::snes ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                                        : "Select your game ROM file."));
    tag(simple_home::content_usable(model), t);
    elided_path(m.rom_path, tr("(none selected)"), 360, t, false);
    ImGui::SameLine();
    char label[48];
    std::snprintf(label, sizeof label, tr("Browse %s##setup"), media_word(m));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(label, ImVec2(128, 32))) {
        char title[96];
        std::snprintf(title, sizeof title,
                      tr(pc == Platform::playstation ? "Select %s (.cue/.bin/.car/.chd)" : "Select %s"), media_word(m));
        int count = 0;
        const char* filter = nullptr;
        const char* const* patterns = content_patterns(m, &count, &filter);
        request_rom_picker(model, title, patterns, count, filter, true);
    }
    ImGui::PopStyleVar();
    if (m.system_profile && m.system_profile->disc_platform)
        draw_verdict_block(model, t, ImGui::GetContentRegionAvail().x, true, false);
    if (pc == Platform::playstation && simple_home::content_present(model)) {
        const char* dot = std::strrchr(m.rom_path, '.');
        if (dot && (rui::lps_streq_ci(dot, ".bin") || rui::lps_streq_ci(dot, ".img")))
            text_in(t.warn, fmt(tr("You picked a track image (%s). Prefer the matching .cue in the same folder so "
                                   "multitrack discs are handled correctly."),
                                dot));
    }
}

constexpr const char* kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};

void draw_discs_step(LauncherModel* model, const LauncherTheme& t, int number) {
    LauncherModel& m = *model;
    const int count = launcher_model_disc_count(model);
    const int ready = launcher_model_discs_ready_count(model);
    char line[160];
    std::snprintf(line, sizeof line, tr("%d. Disc images (%d)"), number, count);
    ImGui::TextUnformatted(line);
    std::snprintf(line, sizeof line, tr("%d of %d located"), ready, count);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(ready < count ? t.warn : t.good));
    ImGui::TextUnformatted(line);
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(t.text_muted));
    ImGui::TextUnformatted(tr("- all discs are required."));
    ImGui::SameLine();
    ImGui::TextUnformatted("(?)");
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
        ImGui::TextUnformatted(tr("Every disc needs a .cue + .bin dump, a .chd compressed dump, an official "
                                  "re-release image (.car), or a single-track .bin or .iso image."));
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("Redump-style dumps are the usual source; a disc-dumping tool such as redumper "
                                  "(https://github.com/superg/redumper) makes one of your own disc."));
        ImGui::Spacing();
        ImGui::TextUnformatted(tr("Always point Generate at the .cue when one exists."));
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float height = ImGui::GetFrameHeightWithSpacing() * static_cast<float>(count) + style.WindowPadding.y * 2.0f;
    begin_nav_child("##setup_discs", ImVec2(0, height), true, ImGuiWindowFlags_NoScrollbar);
    for (int i = 0; i < count; ++i) {
        ImGui::PushID(i);
        ImGui::AlignTextToFramePadding();
        const char* label = launcher_model_disc_label(model, i);
        ImGui::TextUnformatted(label);
        ImGui::SameLine(72);
        const float width = std::max(50.0f, ImGui::GetContentRegionAvail().x - 100.0f);
        if (launcher_model_disc_ready(model, i)) {
            const char* path = launcher_model_disc_path(model, i);
            elided_path(path, "", width, t);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
        } else if (const char* name = launcher_model_disc_suggested_name(model, i); name && name[0]) {
            elided_path(nullptr, name, width, t);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip(tr("Look for a file named:\n%s"), name);
        } else {
            elided_path(nullptr, tr("(not selected)"), width, t);
        }
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 88.0f);
        if (ImGui::Button(tr("Browse"), ImVec2(88, 0))) {
            char title[160];
            std::snprintf(title, sizeof title, tr("Select %.95s (.cue/.bin/.car/.chd)"), label);
            PickRequest r = rom_pick_request(model, title, kDiscPatterns, 6,
                                             tr("Disc image (.cue .bin .img .iso .car .chd)"), true);
            r.on_done = [model, i](const char* path) { dashboard_disc_slot_picked(model, i, path); };
            ui_pick(model, std::move(r));
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    const bool some = ready >= 1 && ready < count;
    if (button_with_reason(tr("Find other discs"), ImVec2(150, 28), some,
                           ready == 0 ? tr("Pick one disc first, then this looks for the rest.") : nullptr)) {
        const int found = launcher_model_autofill_sibling_discs(model);
        if (found >= 1)
            std::snprintf(m.job_status, sizeof m.job_status, tr("Located %d more disc image(s)."), found);
        else
            safe_copy(m.job_status, sizeof m.job_status,
                      tr("No sibling disc images found next to the one you picked -- browse for them."));
    }
}

void draw_preparation_step(LauncherModel* model, const LauncherTheme& t, int number) {
    LauncherModel& m = *model;
    const bool ps = platform_class(m) == Platform::playstation;
    ImGui::Dummy(ImVec2(0, 12));
    // The host names its own preparation step when it has one.
    const char* host_title = m.host && m.host->prepare_title && m.host->prepare_title[0] ? m.host->prepare_title : nullptr;
    const char* host_note = m.host && m.host->prepare_note && m.host->prepare_note[0] ? m.host->prepare_note : nullptr;
    char line[160];
    std::snprintf(line, sizeof line, "%d. %s", number,
                  host_title ? host_title : tr(ps ? "Generate from disc" : "Convert raw dump (optional)"));
    ImGui::TextUnformatted(line);
    text_in(t.text_muted,
            host_note ? host_note
                      : tr(ps ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with "
                                "the local SDK, then verifies digests against the game identity. Always point Generate "
                                "at the .cue when one exists."
                              : "If your disc image is a raw dump that this game cannot boot directly, convert it "
                                "here. Output is written next to the game."));
    // A host that builds the game again after generating says so on the button.
    const bool rebuilds = m.host && m.host->build_after_prepare && m.rebuild;
    const char* caption = m.host && m.host->prepare_button && m.host->prepare_button[0] ? m.host->prepare_button
                          : rebuilds ? "Generate & rebuild\xE2\x80\xA6"
                          : ps       ? "Prepare disc\xE2\x80\xA6"
                                     : "Convert raw dump\xE2\x80\xA6";
    if (!m.host || !m.host->prepare_uses_chosen_image) {
        // The host prepares a dump of its own kind: the player picks it here.
        if (ImGui::Button(tr(caption), ImVec2(240, 32))) {
            PickRequest r;
            r.kind = kPickOpen;
            r.title = tr(ps ? "Select disc (.cue/.bin/.car)" : "Select raw disc dump to convert");
            r.patterns = ps ? std::vector<std::string>{"*.cue", "*.bin", "*.car"}
                            : std::vector<std::string>{"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
            r.description = tr(ps ? "PlayStation disc (.cue/.bin/.car)" : "Disc dump");
            r.in_wizard = true;
            r.on_done = [model](const char* path) {
                if (path && path[0]) wizard_disc_picked(model, path);
            };
            ui_pick(model, std::move(r));
        }
        return;
    }
    const bool blocked_by_bios = launcher_model_setup_bios_blocks_generate(model);
    const bool ready = simple_home::content_present(model) && std::strcmp(m.rom_size_text, "--") != 0 && !blocked_by_bios;
    const std::string reason = blocked_by_bios ? std::string(tr("Select a PlayStation BIOS first"))
                                               : fmt(tr("Select a verified %s first"), media_word(m));
    if (button_with_reason(tr(caption), ImVec2(240, 32), ready, ready ? nullptr : reason.c_str())) {
        wizard_disc_picked(model, m.rom_path);
        close_if_job_started(model);
    }
}

const char* finish_blocker(const LauncherModel& m, std::string& scratch) {
    if (!simple_home::content_present(&m)) return (scratch = fmt(tr("Select a %s first"), media_word(m))).c_str();
    if (m.job_running) return tr("Wait for the current job to finish");
    const bool bundled = launcher_model_bundled_bios_offered(&m);
    const bool prep = launcher_model_bios_prepare_available(&m);
    if (m.bios_applies && m.bios_needs_prep) {
        if (bundled)
            return tr(prep ? "Prepare this BIOS first, or switch to Zovirarodu"
                           : "Generate & rebuild with this BIOS first, or switch to Zovirarodu");
        return tr(prep ? "Prepare this BIOS first" : "Generate & rebuild with this BIOS first");
    }
    if (m.bios_applies && !m.bios_usable) return tr("BIOS check required");
    if (m.netplay_client && m.system_profile && m.system_profile->disc_platform && !m.disc_tracks_confirmed)
        return tr("Disc mount / track layout not accepted");
    return nullptr;
}

void draw_media_page(LauncherModel* model, const LauncherTheme& t) {
    LauncherModel& m = *model;
    const PageMode mode = draw_media_heading(m, t);
    ImGui::Dummy(ImVec2(0, 10));
    if (m.bios_applies) draw_bios_step(model, t);
    const int media_number = m.bios_applies ? 2 : 1;
    if (launcher_model_disc_count(model) > 1) draw_discs_step(model, t, media_number);
    else draw_media_step(model, t, media_number);
    const bool generation = m.host && (m.host->prepare_disc || m.prepare_with_progress);
    if (!mode.confirm_only && generation) draw_preparation_step(model, t, media_number + 1);

    if (m.job_status[0]) ImGui::Dummy(ImVec2(0, 8)), text_in(t.good, m.job_status);
    if (m.setup_error[0]) ImGui::Dummy(ImVec2(0, 6)), text_in(t.warn, m.setup_error);
    ImGui::Dummy(ImVec2(0, 14));
    const bool toolchain = m.host && m.host->setup_has_toolchain;
    if (toolchain) {
        if (ImGui::Button(tr("Back"), ImVec2(100, 34))) {
            m.toolchain_step_passed = 0;
            m.update_skipped = false;
            m.setup_error[0] = m.job_status[0] = '\0';
        }
        ImGui::SameLine();
    }
    const bool requires_build = m.host && m.host->setup_requires_build;
    if (mode.rebuild_row) {
        const char* blocker = launcher_model_setup_bios_regen_blocker(model);
        if (button_with_reason(launcher_model_bios_prepare_available(model) ? launcher_model_bios_prepare_button(model)
                                                                            : tr("Generate & rebuild"),
                               ImVec2(220, 34), !blocker, blocker)) {
            launcher_model_setup_start_bios_regen(model);
            close_if_job_started(model);
        }
        if (launcher_model_bundled_bios_offered(model)) {
            ImGui::SameLine();
            if (button_with_reason(tr("Use Zovirarodu"), ImVec2(130, 34), true, nullptr))
                launcher_model_request_bios_path(model, "");
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Play now with the bundled Zovirarodu (no rebuild)."));
        }
        ImGui::SameLine();
    } else if (!requires_build) {
        char caption[64];
        if (mode.confirm_only)
            std::snprintf(caption, sizeof caption, tr(m.bios_applies ? "Confirm BIOS and %s" : "Confirm %s"),
                          media_word(m));
        else
            std::snprintf(caption, sizeof caption, "%s", tr("Continue to launcher"));
        std::string scratch;
        const bool can = launcher_model_can_finish_setup(model);
        if (button_with_reason(caption, ImVec2(220, 34), can, can ? nullptr : finish_blocker(m, scratch))) {
            launcher_model_finish_setup(model);
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
    } else if (launcher_model_can_finish_setup(model) && m.exit_request != 3) {
        launcher_model_finish_setup(model);
        ImGui::CloseCurrentPopup();
    }
    if (ImGui::Button(tr("Quit"), ImVec2(100, 34))) m.exit_request = 2;
    if (launcher_model_setup_error_reveal(model)) ImGui::SetScrollHereY(1.0f);
}

void draw_full_wizard(LauncherModel* model, const LauncherTheme& t) {
    LauncherModel& m = *model;
    const char* id = "First-run setup";
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const float width = g_picker.open && g_picker.in_wizard ? 720.0f : 640.0f;
    ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, vp->WorkSize.y * 0.92f));
    if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::PushTextWrapPos(0.0f);
        if (g_picker.open && g_picker.in_wizard)
            draw_builtin_rom_picker_contents(model, t, false);
        else if (m.host && m.host->setup_has_toolchain && m.toolchain_step_passed == 0)
            draw_toolchain_page(model, t);
        else
            draw_media_page(model, t);
        ImGui::PopTextWrapPos();
        ImGui::EndPopup();
    }
    if (m.job_running) draw_setup_progress_modal(model, t);
}

// ---- The simple home's prompts ----

void choose_content(LauncherModel* model, const char* title, const char* const* patterns, int count,
                    const char* filter, bool start_in_dialog_dir) {
    PickRequest r = rom_pick_request(model, title, patterns, count, filter, false);
    if (start_in_dialog_dir) r.initial_path = simple_home::dialog_dir();
    r.builtin_only = simple_home::press_from_gamepad();
    r.on_done = [model](const char* path) { simple_home::finish_content_prompt(model, path); };
    ui_pick(model, std::move(r));
}

void prompt_window_begin(const char* id, float width) {
    if (!ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Always);
}

void prompt_title(const char* text) {
    ImGui::SetWindowFontScale(1.25f);
    ImGui::TextUnformatted(text);
    ImGui::SetWindowFontScale(1.0f);
}

void draw_game_data_prompt(LauncherModel* model, const LauncherTheme& t) {
    const char* id = "Game data is missing";
    prompt_window_begin(id, 620);
    if (!ImGui::BeginPopupModal(id, nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::PushTextWrapPos(590.0f);
    const std::string folder = simple_home::game_data_folder(model);
    const std::string file = simple_home::game_data_file_name(model);
    prompt_title(tr("Game data is missing"));
    text_plain(fmt(tr("Put the file \"%s\" into this folder, then press Try again:"), file.c_str()));
    text_in(t.accent2, folder);
    text_in(t.text_muted, tr("If you have the file somewhere else, Choose the file... also works; it is remembered."));
    simple_home::State& g = simple_home::g;
    if (simple_home::content_present(model)) {
        text_in(t.warn, tr("That file cannot be used:"));
        text_in(t.text_muted, model->rom_path);
        text_in(t.warn, tr("It is not the game data this program needs (or the file is damaged)."));
    } else if (!g.status_message.empty() && !g.status_ok) {
        text_in(t.warn, g.status_message);
    }
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (neon_cta("##retry_data", tr("Try again"), ImVec2(150, 42), true, false)) {
        launcher_model_set_rom(model, "");
        // The refused pick is gone with the file: the detection looks again.
        g.picked_in_prompt = false;
        g.autodetect_tried = false;
        g.status_message = "\"" + file + "\"" + tr(" is not in that folder yet.");
        g.status_ok = false;
    }
    ImGui::SameLine(0, 10);
    if (ImGui::Button(tr("Open that folder"), ImVec2(150, 42))) {
        std::string reason;
        if (!simple_home::open_folder(folder, &reason)) {
            g.status_message = std::string(tr("The folder could not be opened: ")) + reason;
            g.status_ok = false;
        }
    }
    ImGui::SameLine(0, 10);
    static const char* const kPatterns[] = {"*.chd", "*.cue", "*.bin"};
    if (ImGui::Button(tr("Choose the file..."), ImVec2(160, 42)))
        choose_content(model, tr("Choose the game data file"), kPatterns, 3, tr("Game data file"), true);
    ImGui::SameLine(0, 10);
    if (ImGui::Button(tr("Quit"), ImVec2(90, 42))) model->exit_request = 2;
    ImGui::PopTextWrapPos();
    ImGui::EndPopup();
}

void draw_disc_prompt(LauncherModel* model, const LauncherTheme& t) {
    const LauncherModel& m = *model;
    const char* id = "Choose your disc image";
    prompt_window_begin(id, 600);
    if (!ImGui::BeginPopupModal(id, nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::PushTextWrapPos(570.0f);
    const RecompLauncherCSimpleHome* h = m.simple_home;
    const char* title = h && h->disc_picker_title && h->disc_picker_title[0] ? h->disc_picker_title
                                                                             : tr("Choose your disc image");
    prompt_title(title);
    text_plain(h && h->disc_picker_help && h->disc_picker_help[0]
                   ? h->disc_picker_help
                   : tr("Pick the .cue or .bin file of your disc (keep the two together in one folder), or a .chd "
                        "file."));
    text_in(t.text_muted, tr("The game is not included with this program: it plays from your own copy of the disc. "
                             "You choose the file once; it is remembered."));
    const bool present = simple_home::content_present(model);
    if (present) {
        text_in(t.warn, tr("That file cannot be used:"));
        text_in(t.text_muted, m.rom_path);
        std::string why;
        if (m.disc_serial[0]) {
            if (m.disc_expected[0]) {
                why = fmt(tr("It is a different game or version (disc code %s). This program needs disc code %s."),
                          m.disc_serial, m.disc_expected);
            } else if (m.rom_verdict_text[0]) {
                why = m.rom_verdict_text;
            } else {
                char headline[64];
                launcher_model_rom_headline(model, headline, sizeof headline);
                why = headline;
            }
        } else {
            // A disc that was read but carries no serial is a readable disc:
            // the check's own sentence says what is missing.
            char note[256];
            bool refused = false;
            launcher_model_disc_note(model, note, sizeof note, &refused);
            why = refused && note[0] ? std::string(note) : tr(launcher_model_not_a_disc_text());
        }
        text_in(t.warn, why);
        text_in(t.text_muted, tr("Choose another file."));
    }
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    if (neon_cta("##choose_disc", tr(present ? "Choose another file..." : "Choose disc image..."), ImVec2(250, 42),
                 true, false)) {
        int count = 0;
        const char* filter = nullptr;
        const char* const* patterns = content_patterns(m, &count, &filter);
        choose_content(model, title, patterns, count, filter, !present);
    }
    ImGui::SameLine(0, 12);
    if (ImGui::Button(tr("Quit"), ImVec2(100, 42))) model->exit_request = 2;
    ImGui::PopTextWrapPos();
    ImGui::EndPopup();
}

}  // namespace

bool button_with_reason(const char* label, const ImVec2& size, bool enabled, const char* reason) {
    // A button that cannot be pressed looks it: flat, its caption muted.
    int colours = 0;
    if (!enabled && g_th) {
        ImGui::PushStyleColor(ImGuiCol_Text, theme_vec4(g_th->text_muted));
        for (const ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
            ImGui::PushStyleColor(c, theme_vec4(g_th->panel));
        colours = 4;
    }
    if (!enabled) ImGui::BeginDisabled();
    const bool pressed = ImGui::Button(label, size);
    if (!enabled) ImGui::EndDisabled();
    ImGui::PopStyleColor(colours);
    if (reason && reason[0] && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        // Above the button, so the reason never covers the buttons beside it.
        const ImVec2 at = ImGui::GetItemRectMin();
        ImGui::SetNextWindowPos(ImVec2(at.x, at.y - ImGui::GetStyle().ItemSpacing.y), ImGuiCond_Always,
                                ImVec2(0.0f, 1.0f));
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28.0f);
        ImGui::TextUnformatted(reason);
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    return pressed && enabled;
}

// ---- Choosers ----

PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* filter_name, bool embed) {
    PickRequest r;
    r.kind = kPickOpen;
    r.title = title && title[0] ? title : "Select game file";
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i]) r.patterns.push_back(patterns[i]);
    if (filter_name) r.description = filter_name;
    r.in_wizard = embed;
    const char* hint = std::getenv("RECOMP_DISC_HINT");
    if (model && is_regular_file(model->rom_path)) r.initial_path = model->rom_path;
    else if (is_regular_file(hint)) r.initial_path = hint;
    return r;
}

void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* filter_name, bool embed) {
    PickRequest r = rom_pick_request(model, title, patterns, count, filter_name, embed);
    r.on_done = [model](const char* path) { dashboard_rom_picked(model, path); };
    ui_pick(model, std::move(r));
}

PickRequest bios_pick_request(LauncherModel* model, const char* title, bool embed) {
    PickRequest r;
    r.kind = kPickOpen;
    r.title = title && title[0] ? title : "Select BIOS file";
    r.in_wizard = embed;
    const RecompLauncherCGameInfo* g = model ? model->host : nullptr;
    if (g && g->bios_patterns && g->bios_pattern_count > 0) {
        for (int i = 0; i < g->bios_pattern_count; ++i)
            if (g->bios_patterns[i]) r.patterns.push_back(g->bios_patterns[i]);
        r.description = g->bios_description ? g->bios_description : "BIOS image";
    } else {
        r.patterns = {"*.bin", "*.rom"};
        r.description = "BIOS image (.bin .rom)";
    }
    // A file that has since gone is not offered: the chooser opens at its own default.
    if (model && is_regular_file(model->settings.bios_path)) r.initial_path = model->settings.bios_path;
    // Nothing chosen: the image the BIOS profile names, or the folder it is
    // missing from; never the disc's path.
    else if (model && model->bios_image[0]) r.initial_path = bios_start(model->bios_image);
    r.on_done = [model](const char* path) {
        if (path && path[0]) launcher_model_request_bios_path(model, path);
    };
    return r;
}

void request_bios_picker(LauncherModel* model, const char* title, bool embed) {
    ui_pick(model, bios_pick_request(model, title, embed));
}

// ---- The simple home's decisions ----

namespace simple_home {

void finish_content_prompt(LauncherModel* model, const char* path) {
    if (!model || !path || !path[0]) return;
    g.picked_in_prompt = true;
    // Every chooser of the simple home starts where its last file was chosen.
    remember_dir(path);
    launcher_model_set_rom(model, path);
}

std::string game_data_folder(const LauncherModel* model) {
    fs::path base = fs::path(program_folder());
    const char* image = std::getenv("RECOMP_APPIMAGE_PATH");
    if (image && image[0]) base = fs::path(image).parent_path();
    const RecompLauncherCSimpleHome* h = model ? model->simple_home : nullptr;
    if (h && h->file_names[4] && h->file_names[4][0]) base /= h->file_names[4];
    return base.lexically_normal().string();
}

std::string game_data_file_name(const LauncherModel* model) {
    const RecompLauncherCSimpleHome* h = model ? model->simple_home : nullptr;
    return h && h->default_disc_name && h->default_disc_name[0] ? h->default_disc_name : "the game data file";
}

PromptOutcome prompt_decide(LauncherModel* model) {
    State& st = g;
    const bool standalone = launcher_model_standalone(model);
    if (!st.autodetect_tried) {
        st.autodetect_tried = true;
        const bool chosen = standalone ? st.picked_in_prompt : content_present(model);
        if (!content_usable(model) && !chosen) {
            const bool had_problem = !st.status_message.empty() && !st.status_ok;
            autodetect_disc(model);
            if (had_problem && content_usable(model)) st.status_message.clear();
        }
    }
    if (launcher_model_can_finish_setup(model)) {
        launcher_model_finish_setup(model);
        st.focus_play_frames = 3;
        const char* said = nullptr;
        if (!standalone)
            said = st.picked_in_prompt       ? "Disc image accepted. It is remembered: press PLAY."
                   : st.found_beside_program ? "Found your disc image next to the program. Press PLAY."
                                             : nullptr;
        else if (st.picked_in_prompt)
            said = "Game data found. It is remembered: press PLAY.";
        if (said) {
            st.status_message = tr(said);
            // Which image was found, so that the player knows what PLAY starts.
            const bool found = !standalone && !st.picked_in_prompt && st.found_beside_program;
            if (found) st.status_message += "\n" + std::string(model->rom_path);
            st.status_ok = true;
        }
        return PromptOutcome::finished;
    }
    if (content_usable(model)) return PromptOutcome::full_wizard;
    return g_picker.open ? PromptOutcome::picker_open : PromptOutcome::prompt;
}

}  // namespace simple_home

void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& theme) {
    if (!model) return;
    LauncherModel& m = *model;
    if (!((m.setup_enabled && m.setup_open) || m.job_running)) return;
    launcher_model_poll_prepare_disc(model);
    if (m.job_running) {
        draw_setup_progress_modal(model, theme);
        return;
    }
    // The frame's poll may have ended a job: draw only a setup that is offered
    // and open now.
    if (!(m.setup_enabled && m.setup_open)) return;
    if (launcher_model_simple_home(model)) {
        switch (simple_home::prompt_decide(model)) {
        case PromptOutcome::finished:
        case PromptOutcome::picker_open:
            return;
        case PromptOutcome::prompt:
            if (launcher_model_standalone(model)) draw_game_data_prompt(model, theme);
            else draw_disc_prompt(model, theme);
            return;
        case PromptOutcome::full_wizard:
            break;
        }
    }
    draw_full_wizard(model, theme);
}
