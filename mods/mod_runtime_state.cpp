#include "mods/mod_runtime_state.h"

#include "mods/launch_timing.h"
#include "mods/mod_disc_digests.h"
#include "mods/mod_services.h"
#include "runtime/disc/digest.h"
#include "runtime/include/psx_memory.h"
#include "runtime/validity/dirty_ram.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

extern "C" {
void (*g_progress_hook)(void) = nullptr;
void mod_runtime_set_progress_hook(void (*hook)(void)) { g_progress_hook = hook; }
}

namespace TamarindV4 {

thread_local const ModProgress* active_prepare_progress = nullptr;

void RuntimeMods::clear_disc_additions() {
    disc_extents.clear();
    derived_disc_patches.clear();
    extent_buffers.clear();
    cdda_tracks.clear();
    extent_start_sector = 0;
}

RuntimeMods& state() {
    static RuntimeMods* mods = new RuntimeMods();  // lives until the process ends, past static destructors
    return *mods;
}

const std::string& mod_runtime_fingerprint() { return state().plan.fingerprint; }
const fs::path& mod_runtime_root() { return state().manager.root; }
const fs::path& mod_runtime_effective_disc_path() { return state().effective_disc_path; }
bool mod_runtime_try_prepare_cached(const fs::path&) { return false; }

std::string& session_plan_fp() {
    static std::string fp;
    return fp;
}

void mod_runtime_set_session_plan_fp(const std::string& fp) {
    ++state().selection_generation;
    session_plan_fp() = fp;
}

const std::string& mod_runtime_session_plan_fp() { return session_plan_fp(); }


fs::path mod_user_cache_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache && fs::u8path(cache).is_absolute()) return fs::u8path(cache);
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::u8path(home) / ".cache";
    return {};
}

fs::path mod_local_data_folder() {
    // LOCALAPPDATA names the per-user local folder where it exists (it is
    // Windows' name for it); elsewhere the user's cache folder serves.
    const char* local = std::getenv("LOCALAPPDATA");
    return local && *local ? fs::u8path(local) : mod_user_cache_folder();
}

fs::path prepare_imports_folder() {
    fs::path base = mod_local_data_folder();
    if (base.empty()) {
        std::error_code ec;
        base = fs::temp_directory_path(ec);
    }
    return base / "tamarind" / "imports";
}

bool prepare_resources(const fs::path& disc, std::string* error, bool measure, ModPackageManager* catalog) {
    HostLaunchTimingScope scope(HostLaunchStage::prepare_resources, host_launch_timing_ring());
    RuntimeMods& s = state();
    if (!s.initialized) {
        scope.mark_ok();
        return true;
    }
    ModPackageManager& manager = catalog ? *catalog : s.manager;
    if (measure && !disc.empty() && (disc != s.measured_disc_path || s.measured_disc_sha256.empty())) {
        std::string digest, why;
        const bool measured = measured_disc_digest(disc, digest, &why);
        // Only a plan that matches discs by digest needs one; any other
        // plays on a disc that cannot be measured.
        if (!measured && manager.selection_names_disc_digest()) {
            s.last_error = why;
            if (error) *error = s.last_error;
            return false;
        }
        s.measured_disc_path = disc;
        s.measured_disc_sha256 = digest;
    }
    const ModProgress progress = active_prepare_progress ? *active_prepare_progress : ModProgress();
    const bool ok = manager.prepare_resources(s.game_id, disc, prepare_imports_folder(), &s.last_error, false, progress);
    if (ok) scope.mark_ok();
    else if (error) *error = s.last_error;
    return ok;
}

bool mod_runtime_prepare_resources(const fs::path& disc, std::string* error) {
    return prepare_resources(disc, error, true, nullptr);
}

bool preparation_continues(float progress, const char* message, std::string* error) {
    if (active_prepare_progress && *active_prepare_progress &&
        !(*active_prepare_progress)(progress, message ? message : "")) {
        if (error) *error = "Preparation canceled.";
        return false;
    }
    return true;
}

std::string sha256_text(const std::string& text) {
    uint8_t digest[32];
    psx_sha256_compute(text.data(), text.size(), digest);
    char hex[65];
    psx_digest_hex(digest, sizeof digest, hex);
    return hex;
}

namespace {

void write_bytes(uint64_t address, const ModBytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        psx_host_write_byte(static_cast<uint32_t>(address + i), bytes[i]);
    }
    dirty_ram_mark_executable_range(static_cast<uint32_t>(address) & 0x1FFFFFFFu, static_cast<uint32_t>(bytes.size()));
}

}  // namespace

void apply_main_write(const ModResolution::Write& write) {
    if (write.fields.empty()) {
        write_bytes(write.address, write.replace);
        return;
    }
    for (const ModResolution::Write::Field& field : write.fields) write_bytes(write.address + field.offset, field.bytes);
}

}  // namespace TamarindV4
