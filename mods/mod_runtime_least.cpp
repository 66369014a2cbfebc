// Smallest working form of the mod runtime: no mod plan is ever committed and
// no plugin is active, so the vertical-blank hook has nothing to call, no
// host-output scope is ever open, no replacement is ever registered, every
// execution hook declines and the entry context is four plain words. The mod runtime replaces this file.
#include "mods/mod_counters.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_scope.h"
#include "runtime/disc/disc_image.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_vblank.h"

#include <cstdio>
#include <cstring>

extern "C" {

/* No plugin has a frame callback; the counters' clock still advances. */
void mod_runtime_on_vblank(void) { mod_counters_vblank(); }

/* No mod registered a frame hook. */
const PsxModFrameHook* mod_frame_hooks(int* count) {
    if (count) *count = 0;
    return nullptr;
}


/* The hook points themselves are mods/mod_guest_hooks.cpp's. */

void mod_runtime_on_dispatch(uint32_t target) { (void)target; }

/* No plan is committed, so only text translation watches dispatches (its
 * hook returns at once while it neither captures nor applies). */
void mod_runtime_install_hooks(void) {
    static const PsxModExecHooks hooks = {
        psx_mod_dispatch_guest_function,
        mod_runtime_function_entry_context_save,
        mod_runtime_function_entry_context_restore,
        psx_mod_function_entry_active,
        psx_mod_instruction,
        psx_mod_memory_address,
        psx_mod_function_entry,
        nullptr,
        text_xlate_on_dispatch,
    };
    psx_set_mod_exec_hooks(&hooks);
    static const GpuModHooks gpu = {mod_runtime_on_vblank, text_xlate_vram_upload};
    gpu_set_mod_hooks(&gpu);
    static const DiscModView disc = {mod_runtime_disc_extent_start, mod_runtime_disc_sector_count,
                                     mod_runtime_read_disc_extent,  mod_runtime_patch_disc_sector,
                                     mod_runtime_cdda_track_count,  mod_runtime_cdda_track_start,
                                     mod_runtime_read_cdda_sector};
    iso_set_mod_view(&disc);
}


}  // extern "C"

// ---- Mod features and options as the in-game menu asks them ----
// No mod is installed: no feature is selected or active, no option has a
// value, nothing is taken, and there is no launcher provider.

extern "C" {
int psx_mod_feature_set_option(const char*, const char*, const char*, const char*) { return 0; }
int psx_mod_set_option_live(const char*, const char*, const char*, const char*) { return 0; }
int psx_mod_feature_enable(const char*, const char*, int) { return 0; }
void psx_mod_save_selection(void) {}
int psx_mod_feature_selected(const char*, const char*) { return 0; }
int psx_mod_feature_active(const char*, const char*) { return 0; }
int psx_mod_option_value(const char*, const char*, const char*, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}
int psx_mod_option_live_host_only(const char*, const char*) { return 0; }
int psx_mod_option_live_capable(const char*, const char*) { return 0; }
void mod_runtime_on_savestate_loaded(void) {}
}

namespace TamarindV4 {
RecompLauncherCModProvider* mod_runtime_launcher_provider() { return nullptr; }
}

// ---- What the debug server reads ----
// No mod registers a command and no resident pack is loaded (the named
// counters are mods/mod_counters.cpp's).

namespace {

int write_text(char* buf, long cap, const char* text) {
    const size_t n = std::strlen(text);
    if (!buf || cap <= 0 || n >= static_cast<size_t>(cap)) {
        if (buf && cap > 0) buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, text, n + 1);
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

int psx_mod_run_command(const char* name, const char* args, char* out, int cap) {
    (void)name, (void)args;
    if (out && cap > 0) out[0] = '\0';
    return -1;
}

int psx_resident_status_json(char* buf, uint32_t cap) { return write_text(buf, cap, "[]"); }

int psx_resident_events_json(char* buf, uint32_t cap, int frame_lo, int frame_hi, int count) {
    (void)frame_lo, (void)frame_hi, (void)count;
    return write_text(buf, cap, "{\"total\":0,\"events\":[]}");
}

}  // extern "C"
