// The player's edits of the mod selection, from the launcher's mods pages
// (provider table slots, first argument the unused user pointer) and the
// in-game menu (mods/mod_runtime.h, without it). Every edit is one
// transaction: applied to the catalog, written to state.toml at once, and
// the launcher's preview plan resolved again; a refused edit leaves its
// reason as the runtime's last error. 1 when taken and saved, else 0.
#pragma once

namespace TamarindV4 {

int provider_install(void* user, const char* archive);
int provider_remove(void* user, const char* package, const char* version);
int provider_enable(void* user, const char* package, int enabled);
int provider_select(void* user, const char* package, const char* version);
int provider_set_option(void* user, const char* package, const char* option, const char* value);
int provider_feature_enable(void* user, const char* package, const char* feature, int enabled);
int provider_feature_set_option(void* user, const char* package, const char* feature, const char* option,
                                const char* value);
int provider_feature_resource_set_path(void* user, const char* package, const char* feature, const char* resource,
                                       const char* path);

}  // namespace TamarindV4
