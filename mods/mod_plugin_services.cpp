#include "mods/mod_plugin_services.h"

#include "mods/mod_debug.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "runtime/gpu/textures/hdpack_path.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace TamarindV4 {

namespace {

struct CommandSlot {
    char name[PSX_MOD_COMMAND_NAME];
    PsxModCommandHandler handler;
};

struct CommandRegistry {
    std::mutex mutex;
    int count = 0;
    CommandSlot slots[PSX_MOD_COMMAND_SLOTS] = {};
};

CommandRegistry& mod_command_registry() {
    static CommandRegistry registry;
    return registry;
}


// Copies the whole text with its NUL, or leaves the buffer empty.
int copy_whole(const std::string& text, char* buffer, uint32_t size) {
    if (text.empty() || size < text.size() + 1) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

// The running plugin's resources of that id, in plan order; false from
// `visit` stops the search.
template <class Visit>
void current_resources(const char* resource, Visit visit) {
    const RuntimeMods& s = state();
    if (!state().plan_in_effect() || !s.current_plugin || !resource || !*resource) return;
    for (const ModResolution::Resource& r : s.plan.resources) {
        if (r.package == s.current_plugin->package && r.feature == s.current_plugin->feature && r.id == resource &&
            !visit(r)) {
            return;
        }
    }
}

const ModResolution::Resource* current_resource(const char* resource) {
    const ModResolution::Resource* found = nullptr;
    current_resources(resource, [&](const ModResolution::Resource& r) {
        found = &r;
        return false;
    });
    return found;
}

}  // namespace

std::map<std::string, std::string>& live_option_values() {
    static std::map<std::string, std::string> values;
    return values;
}

void reset_live_option_overrides() { live_option_values().clear(); }

std::map<std::string, ModOptionChangedCallback>& option_changed_plugins() {
    static std::map<std::string, ModOptionChangedCallback> plugins;
    return plugins;
}

}  // namespace TamarindV4

using namespace TamarindV4;

extern "C" {

int psx_mod_register_command(const char* name, PsxModCommandHandler handler) {
    if (!name || !*name || !handler || std::strlen(name) >= PSX_MOD_COMMAND_NAME) return 0;
    CommandRegistry& r = mod_command_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (int i = 0; i < r.count; ++i) {
        if (std::strcmp(r.slots[i].name, name) == 0) {
            r.slots[i].handler = handler;
            return 1;
        }
    }
    if (r.count == PSX_MOD_COMMAND_SLOTS) return 0;
    std::memcpy(r.slots[r.count].name, name, std::strlen(name) + 1);
    r.slots[r.count].handler = handler;
    ++r.count;
    return 1;
}

int psx_mod_run_command(const char* name, const char* args, char* out, int cap) {
    if (!out || cap <= 0) return -1;
    PsxModCommandHandler handler = nullptr;
    {
        CommandRegistry& r = mod_command_registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (int i = 0; name && i < r.count; ++i) {
            if (std::strcmp(r.slots[i].name, name) == 0) handler = r.slots[i].handler;
        }
    }
    // The handler runs outside the lock: it may register commands itself.
    out[0] = '\0';
    if (!handler) return -1;
    const int result = handler(args ? args : "", out, static_cast<uint32_t>(cap));
    out[cap - 1] = '\0';
    return result;
}

int psx_mod_option_value(const char* package, const char* feature, const char* option, char* buffer, uint32_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!package || !feature || !option || !buffer || size == 0 || !state().plan_in_effect()) return 0;
    const RuntimeMods& s = state();
    const auto live = live_option_values().find(live_option_key(package, feature, option));
    const std::string value = live != live_option_values().end()
                                  ? live->second
                                  : s.manager.feature_option_value(s.plan, package, feature, option);
    return copy_whole(value, buffer, size);
}

int psx_mod_current_option_value(const char* option, char* buffer, uint32_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    const ModResolution::Plugin* plugin = state().current_plugin;
    if (!plugin) return 0;
    return psx_mod_option_value(plugin->package.c_str(), plugin->feature.c_str(), option, buffer, size);
}

int psx_mod_option_live_capable(const char* package, const char* feature) {
    if (!package || !feature || !state().plan_in_effect()) return 0;
    for (const ModResolution::Plugin& p : state().plan.plugins) {
        if (p.package == package && p.feature == feature && option_changed_plugins().count(p.id)) return 1;
    }
    return 0;
}

int psx_mod_option_live_host_only(const char* package, const char* feature) {
    if (!package || !feature || !state().plan_in_effect()) return 0;
    bool any = false;
    for (const ModResolution::Plugin& p : state().plan.plugins) {
        if (p.package != package || p.feature != feature) continue;
        if (!p.netplay_host_only) return 0;
        any = true;
    }
    return any ? 1 : 0;
}

int psx_mod_feature_selected(const char* package, const char* feature) {
    return package && feature && state().initialized && state().manager.feature_enabled(package, feature) ? 1 : 0;
}

int psx_mod_feature_active(const char* package, const char* feature) {
    if (!package || !feature || !state().plan_in_effect()) return 0;
    for (const ModResolution::Plugin& p : state().plan.plugins) {
        if (p.package == package && p.feature == feature) return 1;
    }
    return 0;
}

int psx_mod_current_resource_path(const char* resource, char* buffer, uint32_t size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!buffer || size == 0) return 0;
    const ModResolution::Resource* r = current_resource(resource);
    return r ? copy_whole(psx_path::utf8(r->path), buffer, size) : 0;
}

int psx_mod_current_resource_bytes(const char* resource, const uint8_t** data, uint64_t* size) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!resource || !data || !size) return 0;
    int found = 0;
    current_resources(resource, [&](const ModResolution::Resource& r) {
        if (!r.bytes) return true;
        *data = r.bytes->data();
        *size = r.bytes->size();
        found = 1;
        return false;
    });
    return found;
}

int psx_mod_set_hd_texture_pack(const char* resource, int replacements, int dumping) {
    const ModResolution::Resource* r = current_resource(resource);
    const std::string path = r ? psx_path::utf8(r->path) : std::string();
    if (path.empty() || path.size() >= 4096) {
        std::fprintf(stderr, "tamarind: HD textures require a selected pack folder\n");
        return 0;
    }
    char message[512] = {};
    if (!gpu_hd_textures_configure(path.c_str(), replacements, dumping, message, sizeof message)) {
        std::fprintf(stderr, "tamarind: HD textures: %s\n", message);
        return 0;
    }
    std::printf("tamarind: HD textures: %s (replacements %s, dumping %s)\n", path.c_str(), replacements ? "on" : "off",
                dumping ? "on" : "off");
    return 1;
}

int psx_mod_set_hd_texture_dump(int enabled) {
    GpuHdTextureDiag diag{};
    gpu_hd_textures_get_diag(&diag);
    if (!diag.root || !*diag.root) return 0;
    gpu_hd_textures_set_dump_enabled(enabled);
    return 1;
}

int psx_mod_reload_hd_texture_pack(void) {
    char message[512] = {};
    const int result = gpu_hd_textures_reload(message, sizeof message);
    if (result == 0) std::fprintf(stderr, "tamarind: HD textures: %s\n", message);
    return result;
}

int psx_mod_display_width(void) {
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return static_cast<int>(info.width);
}

int psx_mod_display_height(void) {
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return static_cast<int>(info.height);
}

int32_t psx_mod_widescreen_x_margin(void) { return psx_ws_x_margin(); }
int psx_mod_widescreen_view_x_margin(void) { return gpu_ws_configured_x_reveal(); }
int psx_mod_set_widescreen_view_anchor(int enable, uint32_t anchor) {
    return gpu_ws_set_manual_view_anchor(enable, static_cast<int>(anchor));
}
void psx_mod_tag_hud_primitive(int packet, int anchor) { gpu_ws_tag_hud_primitive(static_cast<uint32_t>(packet), anchor); }
void psx_mod_anchor_hud_primitive(int packet, int anchor) { gpu_ws_tag_hud_prim(static_cast<uint32_t>(packet), anchor); }
void psx_mod_anchor_hud_primitive_projected(int packet, int anchor) {
    gpu_ws_tag_hud_prim_projected(static_cast<uint32_t>(packet), anchor);
}
int psx_mod_set_gte_sxy_tracking(int enable) { return gpu_ws_set_gte_sxy_tracking(enable); }
int psx_mod_gte_sxy_recent(uint32_t x, uint32_t y) {
    return gpu_ws_gte_sxy_recent(static_cast<int>(x), static_cast<int>(y));
}
void psx_mod_tag_screen_mask_quad(int packet) { gpu_ws_tag_screen_mask_quad(static_cast<uint32_t>(packet)); }
void psx_mod_tag_reveal_edge_quad(int packet, uint32_t edges) {
    gpu_ws_tag_reveal_edge_quad(static_cast<uint32_t>(packet), static_cast<int>(edges));
}
void psx_mod_tag_radial_screen_mask_quad(int packet, float value) {
    gpu_ws_tag_radial_screen_mask_quad(static_cast<uint32_t>(packet), value);
}
void psx_mod_tag_world_primitive(int packet, int flag) { gpu_ws_tag_world_primitive(static_cast<uint32_t>(packet), flag); }
void psx_mod_tag_feedback_rect(int packet) { gpu_ws_tag_feedback_rect(static_cast<uint32_t>(packet)); }
void psx_mod_set_adaptive_backdrop_preload(int enable) { gpu_ws_set_adaptive_backdrop_preload(enable); }
int psx_mod_set_widescreen_hud_size(uint32_t size) {
    if (size > 1) return 0;
    gpu_ws_set_auto_ui_proportional(static_cast<int>(size));
    return 1;
}
void psx_mod_set_native_wide_near_clip(void) {}

}  // extern "C"
