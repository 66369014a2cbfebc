#include "mods/mod_title_profile.h"

namespace TamarindV4 {

namespace {

ModTitleProfileHooks& hooks() {
    static ModTitleProfileHooks h;
    return h;
}

}  // namespace

void mod_title_profile_install(const ModTitleProfileHooks& h) { hooks() = h; }
void mod_title_profile_uninstall() { hooks() = ModTitleProfileHooks{}; }

const ModNetplayProfile* mod_title_profile() { return hooks().profile ? hooks().profile() : nullptr; }

bool mod_title_profile_active() { return hooks().is_active && hooks().is_active() != 0; }

void mod_title_profile_set_active(bool on) {
    if (hooks().set_active) hooks().set_active(on ? 1 : 0);
}

bool mod_title_profile_set_options_identity(const std::string& text) {
    if (!hooks().set_options_identity) return text.empty();
    return hooks().set_options_identity(text.c_str()) != 0;
}

void mod_title_profile_set_loading(bool on) {
    if (hooks().set_loading) hooks().set_loading(on ? 1 : 0);
}

std::string mod_title_profile_content_identity(const std::string& base) {
    char out[65] = {};
    if (!hooks().content_identity || !hooks().content_identity(base.c_str(), out)) return {};
    out[64] = '\0';
    return out;
}

uint32_t mod_title_profile_aspect() { return hooks().aspect ? hooks().aspect() : 0; }

void mod_title_profile_switch_off() {
    mod_title_profile_set_active(false);
    mod_title_profile_set_loading(false);
    mod_title_profile_set_options_identity("");
}

}  // namespace TamarindV4
