// The launcher's view of the mods: one table of plain functions over fixed
// records (launcher/model/c_api.h) that lists the catalog's
// packages, versions, features, options and the previewed plan's
// diagnostics, and passes the player's edits and commits to the runtime.
#pragma once

#include "launcher/model/c_api.h"
#include "mods/mod_runtime.h"  // mod_runtime_launcher_provider

#include <string>

namespace TamarindV4 {

// mod_runtime_launcher_provider() answers the process-wide table, storing
// the quick-list slot again each time.
// Writes 1 or 0 into the first word of the table's settings slot.
void mod_runtime_set_hide_hidden_features(bool hide);

// The slot numbers of the table, as the launcher counts them (0 is the user
// pointer handed to every slot).
enum ModProviderSlot : int {
    kSlotPackageCount = 1,
    kSlotPackageGet = 2,
    kSlotOptionGet = 3,
    kSlotChoiceGet = 4,
    kSlotVersionCount = 5,
    kSlotVersionGet = 6,
    kSlotInstall = 7,
    kSlotRemove = 8,
    kSlotEnable = 9,
    kSlotSelect = 10,
    kSlotSetOption = 11,
    kSlotCommit = 12,
    kSlotDiagnosticCount = 20,
    kSlotDiagnosticGet = 21,
    kSlotFeatureResourceCount = 25,
    kSlotFeatureResourceGet = 26,
    kSlotFeatureResourceSetPath = 27,
    kSlotSettingsWords = 30,
    kSlotFeatureSetQuick = 33,
};
// The pointer-size word of a slot by its number (0 for 13 to 19 and 30,
// which are not function words to reach by number).
void* provider_slot(const RecompLauncherCModProvider& table, int slot);

// The forms of the slots reached through provider_slot.
using ProviderCountFn = int (*)(void* user);
using ProviderPackageGetFn = int (*)(void* user, int index, RecompLauncherCModPackage* out);
using ProviderOptionGetFn = int (*)(void* user, const char* package, int index, RecompLauncherCModOption* out);
using ProviderChoiceGetFn = int (*)(void* user, const char* package, const char* option, int index,
                                    RecompLauncherCModChoice* out);
using ProviderVersionCountFn = int (*)(void* user, const char* package);
using ProviderVersionGetFn = int (*)(void* user, const char* package, int index, RecompLauncherCModVersion* out);
using ProviderTextFn = int (*)(void* user, const char* text);
using ProviderPairFn = int (*)(void* user, const char* a, const char* b);
using ProviderSwitchFn = int (*)(void* user, const char* package, int enabled);
using ProviderOptionSetFn = int (*)(void* user, const char* package, const char* option, const char* value);
using ProviderDiagnosticGetFn = int (*)(void* user, const char* package, const char* feature, int index,
                                        RecompLauncherCModDiagnostic* out);
using ProviderResourcePathFn = int (*)(void* user, const char* package, const char* feature,
                                       const char* resource, const char* path);
using ProviderQuickFn = int (*)(void* user, const char* package, const char* feature, int visible);

}  // namespace TamarindV4
