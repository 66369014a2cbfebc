// A commit turns the player's mod selection into the committed plan for a
// disc image: the disc must be one the game accepts, it is measured, the
// selected features' media are prepared, the selection is resolved and the
// result installed. Start-up commits once before the machine is built; the
// launcher commits through its provider table while no game runs. Commits
// must not overlap: nothing here locks.
#pragma once

#include "mods/mod_packages.h"

#include <filesystem>
#include <string>

namespace TamarindV4 {

// The start-up's check that the disc is the build's required dump (both
// lists empty: any disc); false with the player's reason. Installed by the
// start-up; without one every disc passes.
using ModRequiredDiscCheck = bool (*)(const std::filesystem::path& disc, std::string* reason);
void mod_runtime_set_required_disc_check(ModRequiredDiscCheck check);
// The installed check's answer for the disc (true without a check).
bool mod_runtime_required_disc_matches(const std::filesystem::path& disc, std::string* reason);

// mod_runtime_commit (mod_services.h) with `progress` as this thread's
// preparation progress callback for its duration; the selection is saved.
bool mod_runtime_prepare_for_launcher(const std::filesystem::path& disc, std::string* error,
                                      const ModProgress& progress);

// Sets this thread's preparation progress callback for the scope's life and
// puts the previous one back, also when an exception passes.
class ModProgressScope {
public:
    explicit ModProgressScope(const ModProgress* progress);
    ~ModProgressScope();
    ModProgressScope(const ModProgressScope&) = delete;
    ModProgressScope& operator=(const ModProgressScope&) = delete;

private:
    const ModProgress* saved_;
};

}  // namespace TamarindV4
