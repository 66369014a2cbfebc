#include "launcher/model/model_wiring.h"

#include "launcher/model/cards.h"
#include "launcher/model/handover.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/model/patches.h"
#include "launcher/ui/script.h"
#include "launcher/ui/shell.h"
#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/wizard.h"
#include "launcher/model/start_from.h"
#include "platform/c_locale_number.h"
#include "runtime/disc/scan_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <size_t N, size_t M>
void copy_text(char (&dst)[N], const char (&src)[M]) {
    std::snprintf(dst, N, "%s", src);
}

// The patch record is the model's fields gathered; it goes back after each
// operation.
LauncherRomPatch patch_of(const LauncherModel& m) {
    LauncherRomPatch p{};
    const RecompLauncherCSettings& s = m.settings;
    p.enabled = s.rom_patch_enabled;
    copy_text(p.patch_path, s.rom_patch_path);
    copy_text(p.prepared_source, s.rom_patch_source);
    copy_text(p.prepared_sha1, s.rom_patch_sha1);
    copy_text(p.prepared_crc, s.rom_patch_crc32);
    copy_text(p.status, m.rom_patch_status);
    copy_text(p.cache_path, m.prepared_path);
    copy_text(p.cache_sha1, m.prepared_sha1);
    p.offered = m.rom_patches_offered ? 1 : 0;
    // The patch page's second text names the patched-ROM cache folder.
    p.cache_dir = m.host ? m.host->rom_patch_texts[1] : nullptr;
    p.expected_sha1 = m.host ? m.host->rom_patch_sha1 : nullptr;
    p.rom_chosen = m.rom_chosen ? 1 : 0;
    copy_text(p.rom_path, m.rom_path);
    p.rom_verified = m.rom_verdict == 1 ? 1 : 0;
    copy_text(p.rom_sha1, m.rom_sha1);
    return p;
}

void store_patch(LauncherModel& m, const LauncherRomPatch& p) {
    RecompLauncherCSettings& s = m.settings;
    s.rom_patch_enabled = p.enabled;
    copy_text(s.rom_patch_path, p.patch_path);
    copy_text(s.rom_patch_source, p.prepared_source);
    copy_text(s.rom_patch_sha1, p.prepared_sha1);
    copy_text(s.rom_patch_crc32, p.prepared_crc);
    copy_text(m.rom_patch_status, p.status);
    copy_text(m.prepared_path, p.cache_path);
    copy_text(m.prepared_sha1, p.cache_sha1);
}

template <typename Op>
int with_patch(LauncherModel* m, Op op) {
    if (!m) return 1;
    LauncherRomPatch p = patch_of(*m);
    const int r = op(&p);
    store_patch(*m, p);
    return r;
}

void take_rows(void* user, const LauncherStartEntry* rows, int count, const LauncherStartSummary* summary) {
    static_assert(sizeof(LauncherStartSummary) == 16, "the summary is the list's 16-byte tag");
    launcher_model_set_start_entries(static_cast<LauncherModel*>(user), rows, count,
                                     reinterpret_cast<const uint8_t*>(summary));
}

// ---- The script's model operations ----

int op_exit_request(LauncherModel* m) { return m ? m->exit_request : 0; }
void op_set_exit_request(LauncherModel* m, int state) {
    if (m) m->exit_request = state;
}
// A launch PLAY asked for is prepared in the background too: a script that
// went on meanwhile could quit over it and cancel the start.
int op_job_running(LauncherModel* m) { return m && (m->job_running || launcher_model_launch_announced(m)) ? 1 : 0; }
void op_set_view(LauncherModel* m, int view, int clear_netplay_entry) {
    if (!m) return;
    if (clear_netplay_entry) m->netplay_page_transient = false;
    launcher_model_set_view(m, view);
}

// "NAME:PATH" with NAME of at most 95 characters (an empty one too).
void resource_import(LauncherModel* m, const char* arg) {
    const char* colon = std::strchr(arg, ':');
    if (!colon || colon - arg > 95) return;
    char name[96];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(colon - arg), arg);
    const RecompLauncherCModProvider* p = m->mod_provider;
    RecompLauncherCModFeature feature{};
    if (!p || !p->feature_get || !p->feature_get(p->user, m->mod_selected, &feature)) return;
    launcher_model_import_mod_resource(m, feature.package_id, feature.id, name, colon + 1);
}

void op_command(LauncherModel* m, const char* name, const char* arg) {
    if (!m || !name || !arg) return;
    const int n = Tamarind::platform::c_locale_atoi(arg);
    const std::string_view c(name);
    if (c == "mod-select") m->mod_selected = n;
    else if (c == "resource-import") resource_import(m, arg);
    else if (c == "player") m->current_player = std::clamp(n, 0, 7);
    else if (c == "tab") launcher_model_set_player_tab(m, n);
    else if (c == "start") launcher_model_select_start(m, n);
    else if (c == "disc") launcher_model_select_disc(m, n);
    else if (c == "cardtab") launcher_model_set_card_tab(m, n);
    else if (c == "capbtn") launcher_model_begin_capture(m, n);
    else if (c == "cappad") launcher_model_begin_pad_capture(m, n);
    else if (c == "caphk") launcher_model_begin_hk_capture(m, n);
    else if (c == "capassist") {
        int assist = 0, pad = 0;
        if (TamarindV4::scan_line(arg, "%d,%d", &assist, &pad) == 2) launcher_model_begin_assist_capture(m, assist, pad != 0);
    }
}

int op_play_ready(LauncherModel*) { return launcher_play_ready(); }

constexpr LauncherScriptModelOps kOps = {op_exit_request, op_set_exit_request, op_job_running, op_set_view,
                                         op_command,      op_play_ready};

}  // namespace

extern "C" {

void psx_start_from_load(LauncherModel* m, const char* root, const char* saves) {
    if (m) psx_start_from_load_into(m->start_from_offered ? 1 : 0, root, saves, take_rows, m);
}

namespace {
PsxStartChoice start_choice_of(LauncherModel* m) {
    PsxStartChoice choice{PSX_START_POWER_ON, -1, nullptr};
    if (m) choice.kind = launcher_model_start_handover(m, &choice.slot, &choice.path);
    return choice;
}
}  // namespace

void psx_start_from_vars(LauncherModel* m, int clear_only, PsxStartVars* out) {
    const PsxStartChoice choice = start_choice_of(clear_only ? nullptr : m);
    psx_start_choice_vars(&choice, clear_only, out);
}

int psx_start_from_apply(LauncherModel* m, int clear_only) {
    const PsxStartChoice choice = start_choice_of(clear_only ? nullptr : m);
    return psx_start_choice_apply(&choice, clear_only);
}

void launcher_model_start_from_on_close(LauncherModel* m, int end) {
    if (!m || !m->start_from_offered) return;
    launcher_model_start_sync(m);
    psx_start_from_apply(m, psx_start_from_close_clears(end, m->settings.netplay_launch.active != 0 ? 1 : 0));
}

void launcher_model_set_rom_patch(LauncherModel* m, const char* path) {
    with_patch(m, [path](LauncherRomPatch* p) {
        launcher_rom_patch_set(p, path);
        return 1;
    });
}

void launcher_model_clear_rom_patch(LauncherModel* m) {
    with_patch(m, [](LauncherRomPatch* p) {
        launcher_rom_patch_clear(p);
        return 1;
    });
}

void launcher_model_toggle_rom_patch(LauncherModel* m) {
    with_patch(m, [](LauncherRomPatch* p) {
        launcher_rom_patch_toggle(p);
        return 1;
    });
}

int launcher_model_prepare_rom_patch(LauncherModel* m) { return with_patch(m, launcher_rom_patch_prepare); }

const char* launcher_model_rom_patch_status(const LauncherModel* m) { return m ? m->rom_patch_status : ""; }

void launcher_model_install_script_ops(void) { launcher_debug_set_model_ops(&kOps); }

}  // extern "C"
