// The small services plugins call while their callbacks run: named debug
// commands, the option values and resources of their own feature, the
// texture-replacement pack, the display size and the widescreen margin. The
// running plugin (the mod call context) decides whose feature is meant.
#pragma once

#include "cpu_state.h"

#include <cstdint>
#include <map>
#include <string>

namespace TamarindV4 {

// Option values changed while the game runs, by live option key; they win
// over the plan's values until the next plan is installed.
std::map<std::string, std::string>& live_option_values();
void reset_live_option_overrides();
// Plugins that take option changes while the game runs, by plugin id.
// The callback answers non-zero when it applied the value.
using ModOptionChangedCallback = int (*)(const char* option, const char* value);
std::map<std::string, ModOptionChangedCallback>& option_changed_plugins();

}  // namespace TamarindV4

extern "C" {
typedef int (*PsxModCommandHandler)(const char* arguments, char* reply, uint32_t reply_size);
enum { PSX_MOD_COMMAND_SLOTS = 16, PSX_MOD_COMMAND_NAME = 64 };
// 1 when registered or rebound; 0 for a missing or over-long name, a missing
// handler or a full registry.
int psx_mod_register_command(const char* name, PsxModCommandHandler handler);

// The option of the running plugin's own feature; 0 without one.
int psx_mod_current_option_value(const char* option, char* buffer, uint32_t size);
// The running plugin's resource: its UTF-8 path, or its loaded bytes.
int psx_mod_current_resource_path(const char* resource, char* buffer, uint32_t size);
int psx_mod_current_resource_bytes(const char* resource, const uint8_t** data, uint64_t* size);

// The texture-replacement pack of the running plugin's folder resource.
int psx_mod_set_hd_texture_pack(const char* resource, int replacements, int dumping);
int psx_mod_set_hd_texture_dump(int enabled);
int psx_mod_reload_hd_texture_pack(void);

int psx_mod_display_width(void);
int psx_mod_display_height(void);

// Widescreen and HUD: each passes its arguments to the widescreen layer and
// answers what it answers. Packets are named by the guest address of their
// header word.
int32_t psx_mod_widescreen_x_margin(void);
int psx_mod_widescreen_view_x_margin(void);
int psx_mod_set_widescreen_view_anchor(int enable, uint32_t anchor);
void psx_mod_tag_hud_primitive(int packet, int anchor);
void psx_mod_anchor_hud_primitive(int packet, int anchor);
void psx_mod_anchor_hud_primitive_projected(int packet, int anchor);
int psx_mod_set_gte_sxy_tracking(int enable);
int psx_mod_gte_sxy_recent(uint32_t x, uint32_t y);
void psx_mod_tag_screen_mask_quad(int packet);
void psx_mod_tag_reveal_edge_quad(int packet, uint32_t edges);
void psx_mod_tag_radial_screen_mask_quad(int packet, float value);
void psx_mod_tag_world_primitive(int packet, int flag);
void psx_mod_tag_feedback_rect(int packet);
void psx_mod_set_adaptive_backdrop_preload(int enable);
// The HUD size takes 0 or 1 (proportional) and refuses larger ones; the
// near clip has no effect.
int psx_mod_set_widescreen_hud_size(uint32_t size);
void psx_mod_set_native_wide_near_clip(void);
}
