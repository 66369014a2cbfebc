// Smallest working forms of the content, disc, BIOS and setup operations of
// the model that the seat, card, extras and gate operations and the
// automation script call, until their real forms exist.
#pragma once

struct LauncherModel;

extern "C" {

// The host's BIOS switch is on and the chosen BIOS cannot run now.
bool launcher_model_bios_missing(const LauncherModel* model);
// Chooses start-from row `index`, or power-on (-1) for an invalid index.
void launcher_model_select_start(LauncherModel* model, int index);
// Makes `slot` the selected disc.
void launcher_model_select_disc(LauncherModel* model, int slot);
// Makes path the chosen content (null or empty: none).
void launcher_model_set_rom(LauncherModel* model, const char* path);
// Queues the import of a file as a mod feature's resource; 1 when queued.
int launcher_model_import_mod_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                                       const char* resource_id, const char* source_path);

}  // extern "C"
