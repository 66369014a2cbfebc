// Smallest working form of the mod runtime: no mod plan is ever committed and
// no plugin is active, so the disc is always the stock disc, the
// vertical-blank hook has nothing to call, no host-output scope is ever open,
// no replacement is ever registered, every execution hook declines and the
// entry context is four plain words. The mod runtime replaces this file.
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_scope.h"
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

uint32_t mod_runtime_disc_extent_start(void) { return 0; }
uint32_t mod_runtime_disc_sector_count(uint32_t stock_sector_count) { return stock_sector_count; }
int mod_runtime_read_disc_extent(uint32_t, int, uint8_t*, uint32_t) { return 0; }
int mod_runtime_patch_disc_sector(int, int, uint8_t*, int) { return 0; }
int mod_runtime_cdda_track_count(void) { return 0; }
uint32_t mod_runtime_cdda_track_start(int) { return 0; }
int mod_runtime_read_cdda_sector(uint32_t, uint8_t*, uint32_t, int*) { return 0; }

void mod_runtime_on_vblank(void) {}

/* No provider asks for a disc and no mod registered a frame hook. */
int mod_runtime_disc_request(int* armed) {
    if (armed) *armed = 0;
    return 0;
}

const PsxModFrameHook* mod_frame_hooks(int* count) {
    if (count) *count = 0;
    return nullptr;
}

int psx_mod_host_output_scope(void) { return 0; }

/* ---- Dispatch and execution hooks ---- */

uint32_t g_psx_mod_guest_functions;
static PsxModEntryContext s_entry_context;

int psx_mod_dispatch_guest_function(CPUState* ctx, uint32_t target) {
    (void)ctx; (void)target;
    return 0;
}
void mod_runtime_function_entry_context_save(PsxModEntryContext* buffer) {
    if (buffer) *buffer = s_entry_context;
}
void mod_runtime_function_entry_context_restore(const PsxModEntryContext* buffer) {
    if (buffer) s_entry_context = *buffer;
}
int psx_mod_function_entry_active(void) { return s_entry_context.words[0] != 0; }

/* Hooks on guest execution: no mod is active, so every switch is 0 and
 * every hook declines. */
uint32_t g_psx_mod_instruction_hooks;
uint32_t g_psx_mod_function_entry_hooks;

void psx_mod_instruction(CPUState* ctx, uint32_t pc, uint32_t insn) { (void)ctx, (void)pc, (void)insn; }

uint32_t psx_mod_memory_address(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address) {
    (void)ctx, (void)pc, (void)insn;
    return address;
}

int psx_mod_function_entry(CPUState* ctx, uint32_t target) {
    (void)ctx, (void)target;
    return 0;
}

void mod_runtime_on_dispatch(uint32_t target) { (void)target; }

void text_xlate_on_dispatch(CPUState* ctx, uint32_t target) { (void)ctx, (void)target; }

/* No mod reads statistics counters, so nothing is kept. */
void psx_mod_counter_add(const char* name, int n) { (void)name, (void)n; }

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
