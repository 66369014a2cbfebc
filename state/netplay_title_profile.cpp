// The title netplay profile: registration checks, the queries the session
// asks, the session number and the content identity peers compare.
#include "state/netplay_title_profile.h"

#include <cctype>
#include <cstring>

#include "mods/mod_title_profile.h"
#include "runtime/disc/digest.h"

namespace {

// Every peer hashes this same text (30 characters and its terminator).
constexpr char kIdentityTag[] = "tamarind-title-netplay-profile";
static_assert(sizeof kIdentityTag == 31);

const PSXModNetplayProfile* s_profile = nullptr;
PSXModNetplayHostProfilesFn s_vanilla = nullptr;
bool s_active = false;
uint32_t s_aspect = 0;
bool s_loading = false;
char s_options_identity[65] = "";

bool given(const char* text) { return text != nullptr; }
bool filled(const char* text) { return text && *text; }

// Both absent, or both present and not empty.
bool pair_ok(const char* a, const char* b) {
    if (!a && !b) return true;
    return filled(a) && filled(b);
}

bool hex64(const char* text) {
    if (!text || std::strlen(text) != 64) return false;
    for (size_t i = 0; i < 64; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

void lower_copy(const char* text, char out[65]) {
    for (size_t i = 0; i < 64; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    out[64] = '\0';
}

bool profile_ok(const PSXModNetplayProfile& p) {
    if (!filled(p.id) || !filled(p.version) || std::strlen(p.version) > 63) return false;
    if (p.aspects > 7 || (given(p.aspect_feature) && !filled(p.aspect_feature))) return false;
    if (!pair_ok(p.settings_package, p.settings_feature)) return false;
    if (!pair_ok(p.aspect_setting, p.aspect_setting_value)) return false;
    if (given(p.aspect_setting) && (!given(p.aspect_feature) || !given(p.settings_package))) return false;
    if (given(p.loading_package)) {
        if (!filled(p.loading_package) || !filled(p.loading_feature) || !filled(p.loading_option)) return false;
        if (given(p.settings_package)) return false;
    } else if (given(p.loading_feature) || given(p.loading_option)) {
        return false;
    }
    if ((p.content_features != nullptr) != (p.content_feature_count != 0)) return false;
    if (p.content_features) {
        if (!given(p.settings_package)) return false;
        for (uint32_t i = 0; i < p.content_feature_count; ++i) {
            const PSXModNetplayContentFeature& f = p.content_features[i];
            if (!filled(f.package) || !filled(f.feature)) return false;
            if (std::strcmp(f.package, p.settings_package) == 0) return false;
        }
    }
    return true;
}

// The mod runtime's copy of the registered profile, in its own terms: the
// profile's id names its simulation plugin and the loading group's third
// text its provider plugin.
TamarindV4::ModNetplayProfile& mods_profile() {
    static TamarindV4::ModNetplayProfile p;
    return p;
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

void install_mod_hooks(const PSXModNetplayProfile& record) {
    TamarindV4::ModNetplayProfile& p = mods_profile();
    p = TamarindV4::ModNetplayProfile{};
    p.simulation_plugin = text_or_empty(record.id);
    p.version = text_or_empty(record.version);
    p.settings_package = text_or_empty(record.settings_package);
    p.settings_feature = text_or_empty(record.settings_feature);
    p.loading_package = text_or_empty(record.loading_package);
    p.loading_feature = text_or_empty(record.loading_feature);
    p.loading_provider = text_or_empty(record.loading_option);
    for (uint32_t i = 0; i < record.content_feature_count; ++i) {
        p.content.push_back({record.content_features[i].package, record.content_features[i].feature});
    }
    TamarindV4::ModTitleProfileHooks hooks;
    hooks.profile = [] { return s_profile ? static_cast<const TamarindV4::ModNetplayProfile*>(&mods_profile()) : nullptr; };
    hooks.is_active = psx_mod_netplay_is_active;
    hooks.set_active = psx_mod_netplay_set_active;
    hooks.set_options_identity = psx_mod_netplay_set_options_identity;
    hooks.set_loading = psx_mod_netplay_set_loading;
    hooks.content_identity = psx_mod_netplay_content_identity;
    hooks.aspect = psx_mod_netplay_aspect;
    TamarindV4::mod_title_profile_install(hooks);
}

void hash_text(PsxSha256Ctx* ctx, const char* text) {
    const char* t = text ? text : "";
    psx_sha256_update(ctx, t, std::strlen(t) + 1);
}

}  // namespace

extern "C" {

int psx_mod_register_netplay_profile(const PSXModNetplayProfile* profile) {
    if (s_profile) return profile == s_profile ? 1 : 0;
    if (!profile || !profile_ok(*profile)) return 0;
    s_profile = profile;
    const uint32_t a = profile->aspects;
    s_aspect = (a == 0 || (a & 1)) ? 0 : (a & 2) ? 1 : 2;
    install_mod_hooks(*profile);
    return 1;
}

int psx_mod_register_vanilla_host_profiles(PSXModNetplayHostProfilesFn fn) {
    if (!fn) return 0;
    if (s_vanilla) return fn == s_vanilla ? 1 : 0;
    s_vanilla = fn;
    return 1;
}

const PSXModNetplayProfile* psx_mod_netplay_profile(void) { return s_profile; }

PSXModNetplayHostProfilesFn psx_mod_netplay_host_profiles(void) {
    return s_profile ? s_profile->host_profiles : s_vanilla;
}

const char* psx_mod_netplay_version(const char* fallback) { return s_profile ? s_profile->version : fallback; }

int psx_mod_netplay_content_feature(const char* package, const char* feature) {
    if (!s_profile || !package || !feature) return 0;
    for (uint32_t i = 0; i < s_profile->content_feature_count; ++i) {
        const PSXModNetplayContentFeature& f = s_profile->content_features[i];
        if (std::strcmp(f.package, package) == 0 && std::strcmp(f.feature, feature) == 0) return 1;
    }
    return 0;
}

int psx_mod_netplay_rollback_supported(void) { return !s_profile || s_profile->rollback ? 1 : 0; }

int psx_mod_netplay_savestates_supported(void) {
    return s_active && s_profile && !s_profile->savestates ? 0 : 1;
}

void psx_mod_netplay_set_active(int on) { s_active = on && s_profile; }
int psx_mod_netplay_is_active(void) { return s_active ? 1 : 0; }

uint32_t psx_mod_netplay_session_id(uint32_t session) {
    if (!s_profile) return session;
    constexpr uint32_t kPrime = 0x01000193u;
    uint32_t h = 0x811C9DC5u;
    for (const char* c = s_profile->version; *c; ++c) {
        h ^= static_cast<uint8_t>(*c);
        h *= kPrime;
    }
    if (s_profile->aspects) {
        h ^= s_aspect;
        h *= kPrime;
    }
    if (s_profile->loading_option) {
        h ^= s_loading ? 1u : 0u;
        h *= kPrime;
    }
    return session ^ h;
}

int psx_mod_netplay_set_options_identity(const char* text) {
    if (text && !*text) {
        s_options_identity[0] = '\0';
        return 1;
    }
    if (!hex64(text) || !s_profile || (!s_profile->settings_package && !s_profile->loading_option)) return 0;
    lower_copy(text, s_options_identity);
    return 1;
}

int psx_mod_netplay_content_identity(const char* base, char out[65]) {
    if (!out) return 0;
    char normal[65] = "";
    if (base && *base) {
        if (!hex64(base)) return 0;
        lower_copy(base, normal);
    }
    if (!s_profile) {
        std::memcpy(out, normal, sizeof normal);
        return 1;
    }
    const PSXModNetplayProfile& p = *s_profile;
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, kIdentityTag, sizeof kIdentityTag);
    hash_text(&ctx, normal);
    hash_text(&ctx, p.id);
    hash_text(&ctx, p.version);
    const uint8_t low = static_cast<uint8_t>(p.aspects);
    const uint8_t flags[6] = {low,
                              static_cast<uint8_t>(low ? s_aspect : 0),
                              static_cast<uint8_t>(p.rollback ? 1 : 0),
                              static_cast<uint8_t>(p.savestates ? 1 : 0),
                              static_cast<uint8_t>(p.identity_flag ? 1 : 0),
                              static_cast<uint8_t>(p.texture_banks ? 1 : 0)};
    psx_sha256_update(&ctx, flags, sizeof flags);
    hash_text(&ctx, s_aspect != 0 && p.aspect_feature ? p.aspect_feature : "");
    if (p.settings_package) {
        for (const char* t : {p.settings_package, p.settings_feature, static_cast<const char*>(s_options_identity),
                              p.aspect_feature, p.aspect_setting, p.aspect_setting_value}) {
            hash_text(&ctx, t);
        }
    }
    if (p.loading_option) {
        const uint8_t loading = s_loading ? 1 : 0;
        psx_sha256_update(&ctx, &loading, 1);
        for (const char* t : {p.loading_package, p.loading_feature, p.loading_option,
                              static_cast<const char*>(s_options_identity)}) {
            hash_text(&ctx, t);
        }
    }
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    psx_digest_hex(digest, 32, out);
    return 1;
}

int psx_mod_netplay_set_aspect(uint32_t aspect) {
    if (!s_profile || aspect > 2 || !(s_profile->aspects & (1u << aspect))) return 0;
    s_aspect = aspect;
    return 1;
}

uint32_t psx_mod_netplay_aspect(void) { return s_aspect; }

int psx_mod_netplay_has_state_digest(void) { return s_active && s_profile && s_profile->state_digest ? 1 : 0; }

uint32_t psx_mod_netplay_state_digest(void) {
    return psx_mod_netplay_has_state_digest() ? s_profile->state_digest() : 0;
}

int psx_mod_netplay_requires_texture_banks(void) { return s_profile && s_profile->texture_banks ? 1 : 0; }

int psx_mod_netplay_renderer_allowed(int renderer) {
    return !psx_mod_netplay_requires_texture_banks() || renderer == 1 ? 1 : 0;
}

int psx_mod_netplay_loading_feature(const char* package, const char* feature) {
    if (!s_profile || !s_profile->loading_package || !package || !feature) return 0;
    return std::strcmp(package, s_profile->loading_package) == 0 &&
                   std::strcmp(feature, s_profile->loading_feature) == 0
               ? 1
               : 0;
}

void psx_mod_netplay_set_loading(int on) { s_loading = on != 0; }
int psx_mod_netplay_loading(void) { return s_loading ? 1 : 0; }

void psx_mod_netplay_reset_for_test(void) {
    s_profile = nullptr;
    s_vanilla = nullptr;
    s_active = false;
    s_aspect = 0;
    s_loading = false;
    s_options_identity[0] = '\0';
    TamarindV4::mod_title_profile_uninstall();
}

}  // extern "C"
