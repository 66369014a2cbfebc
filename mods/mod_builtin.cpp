#include "mods/mod_builtin.h"
#include "mods/mod_revival.h"

#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime.h"
#include "runtime/core/ram_size.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TamarindV4 {

namespace {

ModBuiltinServices s_services;

constexpr const char* kFastLoadingPackage = "psx.enhancement.fast-loading";
constexpr const char* kFastLoadingFeature = "fast-loading";
constexpr const char* kCdSpeedPackage = "psx.enhancement.cd-speed";
constexpr const char* kCdSpeedFeature = "cd-speed";

bool switch_on(const char* package, const char* feature, const char* option) {
    char text[16];
    return psx_mod_option_value(package, feature, option, text, sizeof text) && std::strcmp(text, "true") == 0;
}

// A whole base-10 number above 0 (leading blanks and a sign as strtol takes
// them), else the fallback.
unsigned number_or(const char* package, const char* feature, const char* option, unsigned fallback) {
    char text[32];
    if (!psx_mod_option_value(package, feature, option, text, sizeof text) || text[0] == '\0') return fallback;
    char* end = nullptr;
    // A number past a long's range is still a number: strtol gives its
    // limit, and the services refuse it below.
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0) return fallback;
    // Above the unsigned range the services refuse it as they refuse any
    // value past their limits.
    return value > 0xFFFFFFFFL ? 0xFFFFFFFFu : static_cast<unsigned>(value);
}

}  // namespace

void mod_builtin_set_services(const ModBuiltinServices& services) { s_services = services; }

int replay_on() { return s_services.replay_recording_request ? s_services.replay_recording_request(1) : 0; }
int replay_off() { return s_services.replay_recording_request ? s_services.replay_recording_request(0) : 0; }

int builtin_fast_loading_activate() {
    if (!s_services.load_acceleration) return 0;
    if (switch_on(kFastLoadingPackage, kFastLoadingFeature, "uncapped")) return s_services.load_acceleration(0, 0);
    return s_services.load_acceleration(number_or(kFastLoadingPackage, kFastLoadingFeature, "multiplier", 4), 0);
}

int builtin_cd_speed_activate() {
    if (!s_services.disc_speed) return 0;
    if (switch_on(kCdSpeedPackage, kCdSpeedFeature, "instant")) {
        return s_services.disc_speed(0, number_or(kCdSpeedPackage, kCdSpeedFeature, "instant_budget", 32));
    }
    return s_services.disc_speed(number_or(kCdSpeedPackage, kCdSpeedFeature, "multiplier", 4), 0);
}

int builtin_debug_server_activate() {
    return s_services.debug_server_request ? s_services.debug_server_request(1) : 0;
}

int builtin_bezel_activate() {
    char path[1024];
    if (!psx_mod_current_resource_path("artwork", path, sizeof path) || path[0] == '\0') {
        std::printf("tamarind: bezel artwork enabled with no image selected\n");
        return 0;
    }
    return s_services.bezel_artwork ? s_services.bezel_artwork(path) : 0;
}

int builtin_8mb_ram_activate() { return psx_mod_set_main_ram_8mb(1); }

// An option the running mod does not have, or has empty, reads as absent.
int builtin_hd_textures_activate() {
    char dump[16], replacements[16];
    const bool dumping = psx_mod_current_option_value("dump", dump, sizeof dump) && std::strcmp(dump, "true") == 0;
    const bool replacing = !psx_mod_current_option_value("replacements", replacements, sizeof replacements) ||
                           std::strcmp(replacements, "true") == 0;
    return psx_mod_set_hd_texture_pack("pack", replacing ? 1 : 0, dumping ? 1 : 0);
}

void psx_register_builtin_replay_plugin() {
    // The reset first: a session starts with the request withdrawn.
    psx_mod_register_session_reset_plugin("psx.playable-replays", [] { replay_off(); });
    psx_mod_register_activation_plugin("psx.playable-replays", [] { replay_on(); });
}

void psx_register_builtin_speed_plugins() {
    psx_mod_register_activation_plugin("psx.fast-loading", [] { builtin_fast_loading_activate(); });
    psx_mod_register_activation_plugin("psx.cd-speed", [] { builtin_cd_speed_activate(); });
}

void psx_register_builtin_debug_plugin() {
    psx_mod_register_activation_plugin("psx.debug-server", [] { builtin_debug_server_activate(); });
}

void psx_register_builtin_bezel_plugin() {
    psx_mod_register_activation_plugin("psx.bezel", [] { builtin_bezel_activate(); });
}

void psx_register_builtin_ram_plugins() {
    psx_mod_register_activation_plugin("psx.8mb-ram", [] { builtin_8mb_ram_activate(); });
}

int psx_register_builtin_hd_textures_plugin() {
    return psx_mod_register_activation_plugin("psx.hd-textures", [] { builtin_hd_textures_activate(); });
}

void mod_register_builtin_plugins() {
    psx_register_builtin_replay_plugin();
    psx_register_builtin_speed_plugins();
    psx_register_builtin_debug_plugin();
    psx_register_builtin_bezel_plugin();
    psx_register_builtin_ram_plugins();
    psx_register_builtin_hd_textures_plugin();
    register_ruckus_revival();
}

namespace {
// Before main, as every compiled-in plugin registers.
const bool s_registered = (mod_register_builtin_plugins(), true);
}  // namespace

}  // namespace TamarindV4
