// The title netplay profile as the mod runtime reads and steers it. The
// profile is kept by the netplay session code, which calls into this folder
// and so cannot be called back directly: it installs these hooks when a
// title registers its profile. Without hooks there is no profile, and
// switching it off, marking loading and clearing its identity do nothing.
#pragma once

#include "mods/mod_netplay_profiles.h"

#include <cstdint>
#include <string>

namespace TamarindV4 {

struct ModTitleProfileHooks {
    const ModNetplayProfile* (*profile)() = nullptr;  // null: none registered
    int (*is_active)() = nullptr;
    void (*set_active)(int on) = nullptr;
    int (*set_options_identity)(const char* text) = nullptr;  // 0 when refused
    void (*set_loading)(int on) = nullptr;
    int (*content_identity)(const char* base, char out[65]) = nullptr;
    uint32_t (*aspect)() = nullptr;  // 0 native, 1 16:9, 2 21:9
};

void mod_title_profile_install(const ModTitleProfileHooks& hooks);
void mod_title_profile_uninstall();

const ModNetplayProfile* mod_title_profile();
bool mod_title_profile_active();
void mod_title_profile_set_active(bool on);
bool mod_title_profile_set_options_identity(const std::string& text);
void mod_title_profile_set_loading(bool on);
// Empty when there is no profile or the base is refused.
std::string mod_title_profile_content_identity(const std::string& base);
uint32_t mod_title_profile_aspect();
// Off, not loading, with an empty options identity: how every vanilla
// session and every new start begins.
void mod_title_profile_switch_off();

}  // namespace TamarindV4
