#include "host/startup/dynamic_start.h"

#include "debug/debug_hooks.h"
#include "debug/host_span.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/interp/precise.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

void dynamic_services_install() {
    PsxDynamicHostServices s{};
    s.mod_function_entry = psx_mod_function_entry;
    s.mod_instruction = psx_mod_instruction;
    s.mod_memory_address = psx_mod_memory_address;
    // The overlay loader leaves a hooked function to the dispatch path that
    // runs the hook; without the question it ran the function natively and
    // the hook never ran.
    s.mod_function_entry_has_hook = psx_mod_function_entry_has_hook;
    s.current_func_addr = &g_debug_current_func_addr;
    s.host_span_begin = host_span_begin;
    s.host_span_end = host_span_end;
    s.netplay_resimulating = psx_netplay_is_resimulating;
    psx_dynamic_set_host_services(&s);
    static const GteHostHooks gte = {psx_mod_counter_add, psx_overlay_shadow_diff_active, psx_netplay_active};
    gte_set_host_hooks(&gte);
}

void dynamic_layer_start(const std::filesystem::path& exe_dir, const std::string& game_id, bool overlay_cache,
                         uint32_t config_hash) {
    dynamic_services_install();
    psx_precise_slice_init_from_env();
    if (overlay_cache) overlay_loader_init((exe_dir / "cache").string().c_str(), game_id.c_str(), config_hash);
}
