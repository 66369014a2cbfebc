#include "mods/mod_activation.h"

#include "mods/launch_timing.h"
#include "mods/mod_counters.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_title_profile.h"
#include "runtime/core/ram_size.h"
#include "runtime/disc/disc_image.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "runtime/include/psx_memory.h"
#include "runtime/interp/fntrace.h"

#include <cstdio>
#include <map>
#include <string>

namespace TamarindV4 {

namespace {

constexpr uint32_t kPhysical = 0x1FFFFFFFu;

std::string s_override_activation_error;
void (*s_hud_reset)(void) = nullptr;

// A local-view plan only changes what this player sees: its plugins never
// touch the shared game.
bool plan_in_effect() {
    const RuntimeMods& s = state();
    return s.plan_in_effect() && !s.local_view_plan;
}

// Arming, before any activation callback runs: every override whose plugin
// the plan holds goes into the override table on that plugin's behalf. Answers false with the
// error set (and everything armed dropped again) on the first refusal.
bool arm_function_overrides(RuntimeMods& s) {
    for (FunctionOverridePlugin& r : function_override_plugins()) {
        const ModResolution::Plugin* owner = nullptr;
        for (const ModResolution::Plugin& p : s.plan.plugins) {
            if (p.id == r.plugin) {
                owner = &p;
                break;
            }
        }
        if (!owner) continue;
        int code = FUNC_OVERRIDE_INVALID;
        if (!s.local_view_plan) {
            uint32_t guards[4];
            for (uint32_t i = 0; i < r.guard_count; ++i) guards[i] = static_cast<uint32_t>(r.guards[i]);
            code = func_override_add_package_scoped(
                r.name.c_str(), r.address, r.function, r.guard_count ? guards : nullptr, r.guard_count, r.cycles,
                [](CPUState* cpu, FuncOverrideHandler handler, void* plugin) {
                    return invoke_package_override(cpu, handler, plugin);
                },
                const_cast<ModResolution::Plugin*>(owner));
        }
        if (code == FUNC_OVERRIDE_ADDED) {
            r.armed = true;
            continue;
        }
        s_override_activation_error =
            "Cannot arm function override " + r.name + " (registration error " + std::to_string(code) + ")";
        s.last_error = s_override_activation_error;
        s.plan.ok = false;
        disarm_function_overrides();
        clear_function_entry_hooks();
        return false;
    }
    return true;
}

// Every byte the plan's executable writes would put in guest memory; the
// first write naming an address wins.
std::map<uint32_t, uint8_t> planned_bytes(const ModResolution& plan) {
    std::map<uint32_t, uint8_t> bytes;
    auto put = [&](uint64_t address, const ModBytes& values) {
        for (size_t i = 0; i < values.size(); ++i) bytes.emplace(static_cast<uint32_t>(address + i), values[i]);
    };
    for (const ModResolution::Write& w : plan.writes) {
        if (w.target != kModTargetMainExe) continue;
        if (w.fields.empty()) put(w.address, w.replace);
        for (const ModResolution::Write::Field& f : w.fields) put(w.address + f.offset, f.bytes);
    }
    return bytes;
}

// The first guarded byte that is neither the expected byte nor (when
// `planned` is given) the byte the plan itself writes there; true when none.
bool guards_hold(const ModResolution& plan, const std::map<uint32_t, uint8_t>* planned, uint32_t& failed) {
    for (const ModResolution::Write& w : plan.writes) {
        if (w.target != kModTargetMainExe) continue;
        for (size_t i = 0; i < w.expected.size(); ++i) {
            const uint32_t address = static_cast<uint32_t>(w.address + i);
            const uint8_t now = static_cast<uint8_t>(psx_read_byte(address));
            if (now == w.expected[i]) continue;
            if (planned) {
                const auto it = planned->find(address);
                if (it != planned->end() && it->second == now) continue;
            }
            failed = address;
            return false;
        }
    }
    return true;
}

size_t apply_main_writes(const ModResolution& plan) {
    size_t applied = 0;
    for (const ModResolution::Write& w : plan.writes) {
        if (w.target != kModTargetMainExe) continue;
        apply_main_write(w);
        ++applied;
    }
    return applied;
}

bool lower_hex_digest(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

bool mod_runtime_savestate_scope(std::string& scope, std::string* error) {
    scope.clear();
    if (error) error->clear();
    const RuntimeMods& s = state();
    auto fail = [&](const char* text) {
        if (error) *error = text;
        return false;
    };
    // Not set up, or the catalog could not be scanned: no mod is in effect,
    // so the session's savestates are those of unmodded play. Refusing here
    // made a mods folder that cannot be scanned stop every start.
    if (!s.initialized) return true;
    if (!s.committed) return fail("Save-state content plan has not been committed");
    bool isolated = false;
    for (const auto& package : s.plan.packages) {
        if (package && package->save_compatibility == "isolated") isolated = true;
    }
    if (isolated) {
        if (!s.plan.ok || !lower_hex_digest(s.plan.fingerprint) || !netplay_resources_verified(s.plan, nullptr)) {
            return fail("Isolated save states require a verified content plan");
        }
        scope = s.plan.fingerprint;
    }
    if (g_psx_mod_immediate_live) {
        std::string text = "tamarind/fixed-immediates/v1\n" + scope + "\n";
        for (uint32_t i = 0; i < 64; ++i) text += std::to_string(psx_mod_immediate_select(i)) + ",";
        scope = sha256_text(text);
    }
    return true;
}

}  // namespace TamarindV4

using namespace TamarindV4;

extern "C" {

void mod_runtime_set_hud_reset_hook(void (*reset)(void)) { s_hud_reset = reset; }

void mod_runtime_activate_plugins(void) {
    HostLaunchTimingScope timing(HostLaunchStage::plugin_activation, host_launch_timing_ring());
    RuntimeMods& s = state();
    if (s_hud_reset) s_hud_reset();
    mod_reset_plugin_sessions();
    s_override_activation_error.clear();
    disarm_function_overrides();
    // A disc request provider and a native-scene predicate belong to the
    // plugin that set them last session; this session's plugins set their own.
    psx_mod_set_disc_request_provider(nullptr);
    gpu_ws_set_native_scene_predicate(nullptr);
    psx_ram_reset_size_request();
    psx_mod_clear_function_replacements();
    gpu_hd_textures_shutdown();
    if (!s.initialized || !s.plan.ok) {
        mod_runtime_install_hooks();
        timing.mark_ok();
        return;
    }
    s.clear_disc_additions();
    if (!arm_function_overrides(s)) {
        mod_runtime_install_hooks();
        return;
    }
    func_override_install();
    s.activating = true;
    psx_mod_immediate_begin_activation();
    for (const ModResolution::Plugin& plugin : s.plan.plugins) {
        HostLaunchTimingScope callback(HostLaunchStage::plugin_callback, plugin.package.c_str(),
                                       plugin.feature.c_str(), host_launch_timing_ring());
        {
            ModCallScope scope(&plugin, nullptr);
            mod_invoke_activation_plugin(plugin.id);
        }
        callback.mark_ok();
    }
    psx_mod_immediate_end_activation();
    s.activating = false;
    clear_function_entry_hooks();
    if (s.initialized && s.plan.ok) build_active_hook_tables(s.plan);
    mod_runtime_install_hooks();
    timing.mark_ok();
}

const char* mod_runtime_activation_error(void) {
    return s_override_activation_error.empty() ? nullptr : s_override_activation_error.c_str();
}

void mod_runtime_on_dispatch(uint32_t target) {
    RuntimeMods& s = state();
    if (!s.initialized || s.applied || (target & kPhysical) != s.apply_address) return;
    s.applied = true;
    uint32_t failed = 0;
    if (!guards_hold(s.plan, nullptr, failed)) {
        std::fprintf(stderr, "tamarind: mod plan %s rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n",
                     s.plan.fingerprint.c_str(), failed);
    } else {
        apply_main_writes(s.plan);
        if (!s.plan.writes.empty()) std::printf("tamarind: applied mod plan %s\n", s.plan.fingerprint.c_str());
    }
    // Nothing is left to watch for until the next plan.
    mod_runtime_install_hooks();
}

void mod_runtime_on_savestate_loaded(void) {
    RuntimeMods& s = state();
    if (!plan_in_effect()) return;
    if (!s.applied) {
        // The state may come from before the apply point or after it: the
        // plan's own bytes count as well as the expected ones.
        const std::map<uint32_t, uint8_t> planned = planned_bytes(s.plan);
        uint32_t failed = 0;
        if (!guards_hold(s.plan, &planned, failed)) {
            std::fprintf(stderr,
                         "tamarind: mod plan %s rejected after savestate restore at 0x%08X (expected-byte guard "
                         "failed)\n",
                         s.plan.fingerprint.c_str(), failed);
            return;
        }
    }
    const size_t applied = apply_main_writes(s.plan);
    s.applied = true;
    for (const ModResolution::Plugin& plugin : s.plan.plugins) {
        ModCallScope scope(&plugin, nullptr);
        mod_invoke_savestate_plugin(plugin.id);
    }
    if (applied > 0) {
        std::printf("tamarind: reapplied mod plan %s after savestate restore\n", s.plan.fingerprint.c_str());
    }
    mod_runtime_install_hooks();
}

void mod_runtime_on_vblank(void) {
    mod_counters_vblank();
    if (!plan_in_effect()) return;
    for (const ModResolution::Plugin& plugin : state().plan.plugins) {
        ModCallScope scope(&plugin, nullptr);
        mod_invoke_vblank_plugin(plugin.id);
    }
}

int mod_runtime_snapshot_package_active(const char* package) {
    if (!package || !plan_in_effect()) return 0;
    // While a title netplay profile's session runs only the profile's own
    // plugin keeps snapshots, so peers compare the same state.
    if (const ModNetplayProfile* profile = mod_title_profile(); profile && mod_title_profile_active()) {
        return !profile->simulation_plugin.empty() && profile->simulation_plugin == package ? 1 : 0;
    }
    // Snapshot entries are named by the plugin that owns them; a package id
    // names all of its plugins.
    for (const ModResolution::Plugin& p : state().plan.plugins) {
        if (p.id == package) return 1;
    }
    for (const auto& p : state().plan.packages) {
        if (p && p->id == package) return 1;
    }
    return 0;
}

int psx_mod_game_started(void) { return fntrace_is_game_started(); }

/* The dispatch observer watches only while a committed plan waits for its
 * apply address, and only that address: the plan may wait for the whole run
 * (a disc that never reaches the game's executable), so every other
 * dispatch passes it with one compare. Text translation watches on its own
 * terms (its hook returns at once while it neither captures nor applies). */
void mod_runtime_install_hooks(void) {
    const RuntimeMods& s = state();
    const bool watch = s.initialized && s.committed && !s.applied;
    static const PsxModExecHooks base = {
        psx_mod_dispatch_guest_function,
        mod_runtime_function_entry_context_save,
        mod_runtime_function_entry_context_restore,
        psx_mod_function_entry_active,
        psx_mod_instruction,
        psx_mod_memory_address,
        psx_mod_function_entry,
        nullptr,
        text_xlate_on_dispatch,
        0,
        0,
    };
    PsxModExecHooks hooks = base;
    if (watch) {
        hooks.on_dispatch = mod_runtime_on_dispatch;
        hooks.on_dispatch_one_address = 1;
        hooks.on_dispatch_address = s.apply_address;
    }
    psx_set_mod_exec_hooks(&hooks);
    text_xlate_note_hooks();
    static const GpuModHooks gpu = {mod_runtime_on_vblank, text_xlate_vram_upload};
    gpu_set_mod_hooks(&gpu);
    static const DiscModView disc = {mod_runtime_disc_extent_start, mod_runtime_disc_sector_count,
                                     mod_runtime_read_disc_extent,  mod_runtime_patch_disc_sector,
                                     mod_runtime_cdda_track_count,  mod_runtime_cdda_track_start,
                                     mod_runtime_read_cdda_sector};
    iso_set_mod_view(&disc);
}

}  // extern "C"
