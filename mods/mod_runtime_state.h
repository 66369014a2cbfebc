// The mod runtime's one process-wide record: the catalog the launcher edits,
// the committed and preview plans, the mounted disc's identity, how far the
// plan is in effect, what plugins added to the disc, and on whose behalf a
// plugin callback runs. Only the mod runtime includes this header; the rest
// of the system uses the operations declared here and in mod_services.h.
#pragma once

#include "cpu_state.h"
#include "mods/mod_packages.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TamarindV4 {

struct RuntimeMods {
    // Sectors a plugin appended after the stock disc: count x 2336 bytes
    // each (subheader, user data, error correction), from a plan resource.
    struct DiscExtent {
        uint32_t first = 0;
        uint32_t count = 0;
        const uint8_t* sectors = nullptr;
    };
    // A byte patch of user-data space (sector x 2048 + offset).
    struct DerivedDiscPatch {
        uint64_t position = 0;
        std::vector<uint8_t> bytes;
    };
    // A track of the CD audio view: a stock track (source LBA, no sectors)
    // or count x 2352 bytes of a resource.
    struct AudioTrack {
        uint32_t start = 0;
        uint32_t count = 0;
        uint32_t source = 0;
        const uint8_t* sectors = nullptr;
    };
    using SectorIndex = std::map<uint32_t, std::vector<uint64_t>>;

    std::vector<DiscExtent> disc_extents;
    std::vector<DerivedDiscPatch> derived_disc_patches;
    std::vector<std::vector<uint8_t>> extent_buffers;
    std::vector<AudioTrack> cdda_tracks;
    uint32_t extent_start_sector = 0;
    bool activating = false;
    ModPackageManager manager{std::filesystem::path()};
    ModResolution plan;
    ModResolution preview_plan;
    SectorIndex raw_write_sectors;
    SectorIndex user_write_sectors;
    SectorIndex raw_overlay_sectors;
    SectorIndex user_overlay_sectors;
    std::string game_id;
    std::string last_error;
    std::string disc_sha256;
    std::string measured_disc_sha256;
    std::filesystem::path measured_disc_path;
    std::filesystem::path effective_disc_path;
    uint32_t apply_address = 0;
    uint64_t selection_generation = 1;
    bool initialized = false;
    bool committed = false;
    bool applied = false;
    bool disc_patches_enabled = false;
    bool disc_guard_failed = false;
    // The committed plan is a netplay session's own-view plan: what it does
    // is this player's alone (host-output hooks only look, its plugins keep
    // to the local view).
    bool local_view_plan = false;
    // The player's own catalog, kept while a netplay session runs with one
    // adjusted for it; null when nothing is kept.
    std::unique_ptr<ModPackageManager> offline_manager_before_netplay;
    const ModResolution::Plugin* current_plugin = nullptr;
    CPUState* current_cpu = nullptr;
    bool finish_requested = false;

    // Empties what plugins appended to the disc (activation, installation
    // and clearing for netplay all start from none).
    void clear_disc_additions();
    // Initialised, with a committed plan that is in effect.
    bool plan_in_effect() const { return initialized && plan.ok; }
};

// The record, made empty on first use and kept until the process ends.
RuntimeMods& state();

// Resource preparation for a disc: measures the disc first when `measure` is
// set and its digest is not known yet, then runs the catalog's media
// preparers (the runtime's catalog when `catalog` is null). Nothing to do
// before a successful initialisation.
bool prepare_resources(const std::filesystem::path& disc, std::string* error, bool measure,
                       ModPackageManager* catalog);
// Reports progress to a launcher-side preparation; false with "Preparation
// canceled." when the player cancelled.
bool preparation_continues(float progress, const char* message, std::string* error);
// The progress callback of the preparation running on this thread (null
// when none); the launcher's commit job sets it for its duration.
extern thread_local const ModProgress* active_prepare_progress;

// SHA-256 of the text's bytes as 64 lower-case hex digits.
std::string sha256_text(const std::string& text);
// Puts one main-executable write of the plan into guest memory and marks
// what it wrote as changed executable RAM.
void apply_main_write(const ModResolution::Write& write);

// The per-user cache folder: XDG_CACHE_HOME when it is an absolute path
// (the XDG rule ignores relative ones), else ~/.cache; empty when neither
// is known.
std::filesystem::path mod_user_cache_folder();
// The per-user folder for local data: the one LOCALAPPDATA names, else the
// user's cache folder; empty when neither is known.
std::filesystem::path mod_local_data_folder();
// The folder media preparers import into: "tamarind/imports" under the
// per-user local data folder, else under the system temporary folder.
std::filesystem::path prepare_imports_folder();

}  // namespace TamarindV4

extern "C" {
// Long disc reads call the host's heartbeat through this (may be null).
extern void (*g_progress_hook)(void);
}
