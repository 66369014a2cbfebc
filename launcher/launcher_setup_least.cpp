// Smallest working forms: no BIOS state is kept yet, so the BIOS counts as
// usable; choosing content stores the path without evaluating it; no mod
// resource import job exists.
#include "launcher/launcher_setup_least.h"

#include "launcher/launcher_model.h"

#include <cstdio>

extern "C" {

bool launcher_model_bios_missing(const LauncherModel*) { return false; }

void launcher_model_select_start(LauncherModel* m, int index) {
    if (!m) return;
    const LauncherStartEntry* e = launcher_model_start_entry(m, index);
    if (!e || (e->kind != LAUNCHER_START_STATE && e->kind != LAUNCHER_START_REPLAY)) {
        m->start_selected = -1;
        return;
    }
    if (e->kind == LAUNCHER_START_STATE && e->disc > 0) {
        for (int i = 0; i < m->disc_count; ++i) {
            if (launcher_model_disc_number(m, i) == e->disc) m->disc_selected = i;
        }
    }
    m->settings.record_replay = 0;
    m->start_selected = index;
}

void launcher_model_select_disc(LauncherModel* m, int slot) {
    if (!m || slot < 0 || slot >= m->disc_count || slot == m->disc_selected) return;
    m->disc_selected = slot;
    const LauncherStartEntry* e = launcher_model_start_entry(m, m->start_selected);
    if (e && e->kind == LAUNCHER_START_STATE && e->disc > 0 && e->disc != launcher_model_disc_number(m, slot))
        m->start_selected = -1;
}

void launcher_model_set_rom(LauncherModel* m, const char* path) {
    if (!m) return;
    std::snprintf(m->rom_path, sizeof m->rom_path, "%s", path ? path : "");
    m->rom_chosen = m->rom_path[0] != '\0';
}

int launcher_model_import_mod_resource(LauncherModel*, const char*, const char*, const char*, const char*) { return 0; }

}  // extern "C"
