/* The title's netplay profile: what a netplay session of this title needs
 * and allows (version, rollback, savestates, aspects, shared settings and
 * loading feature, content features, texture banks, the state digest word
 * and the qualified host profiles). The rest of the netplay code asks these
 * queries, never the record. Titles without a profile may still register a
 * catalog of "vanilla" host profiles. */
#ifndef TAMARIND_STATE_NETPLAY_TITLE_PROFILE_H
#define TAMARIND_STATE_NETPLAY_TITLE_PROFILE_H

#include <stdint.h>

#include "state/netplay_profiles.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the title's catalog callback is told about this host. */
typedef struct PsxHostProfileQuery {
    PsxHostCpu cpu;
    uint32_t compiled_backend;
    uint32_t backend;
    uint32_t fp_contract;
    uint32_t qualified_a;
    uint32_t qualified_b;
    uint32_t loopback_scope;
    const uint8_t* executable_sha256;
    const char* text;
    const char* bios_name;
    uint32_t bios_word_sum;
    uint32_t zero;
    int32_t slots;
    int32_t requested_slots;
    uint32_t seat_mask;
    int32_t mode;
    uint32_t loading;
    int32_t renderer; /* 1 OpenGL, 2 Vulkan, 0 software */
    int32_t texture_banks_supported;
    uint32_t aspect;
    uint32_t spectator;
} PsxHostProfileQuery;

/* Non-zero with out set to the title's profile definitions and their count. */
typedef int (*PSXModNetplayHostProfilesFn)(const PsxHostProfileQuery* query, PsxHostProfileCatalog* out);
typedef uint32_t (*PSXModNetplayStateDigestFn)(void);

typedef struct PSXModNetplayContentFeature {
    const char* package;
    const char* feature;
} PSXModNetplayContentFeature;

/* Registered by pointer: the registrant keeps it alive for the whole run. */
typedef struct PSXModNetplayProfile {
    const char* id;
    const char* version;
    uint32_t rollback;
    uint32_t savestates;
    uint32_t identity_flag;
    uint32_t aspects; /* bit 0 native, bit 1 16:9, bit 2 21:9 */
    const char* aspect_feature;
    PSXModNetplayStateDigestFn state_digest;
    uint32_t texture_banks;
    const char* settings_package;
    const char* settings_feature;
    const char* aspect_setting;
    const char* aspect_setting_value;
    const char* loading_package;
    const char* loading_feature;
    const char* loading_option;
    PSXModNetplayHostProfilesFn host_profiles;
    const PSXModNetplayContentFeature* content_features;
    uint32_t content_feature_count;
} PSXModNetplayProfile;

int psx_mod_register_netplay_profile(const PSXModNetplayProfile* profile);
int psx_mod_register_vanilla_host_profiles(PSXModNetplayHostProfilesFn fn);
const PSXModNetplayProfile* psx_mod_netplay_profile(void);
PSXModNetplayHostProfilesFn psx_mod_netplay_host_profiles(void);
const char* psx_mod_netplay_version(const char* fallback);
int psx_mod_netplay_content_feature(const char* package, const char* feature);
int psx_mod_netplay_rollback_supported(void);
int psx_mod_netplay_savestates_supported(void);
void psx_mod_netplay_set_active(int on);
int psx_mod_netplay_is_active(void);
uint32_t psx_mod_netplay_session_id(uint32_t session);
int psx_mod_netplay_set_options_identity(const char* text);
int psx_mod_netplay_content_identity(const char* base, char out[65]);
int psx_mod_netplay_set_aspect(uint32_t aspect);
uint32_t psx_mod_netplay_aspect(void);
int psx_mod_netplay_has_state_digest(void);
uint32_t psx_mod_netplay_state_digest(void);
int psx_mod_netplay_requires_texture_banks(void);
int psx_mod_netplay_renderer_allowed(int renderer);
int psx_mod_netplay_loading_feature(const char* package, const char* feature);
void psx_mod_netplay_set_loading(int on);
int psx_mod_netplay_loading(void);

/* Tests: forget the registrations and the session choices. */
void psx_mod_netplay_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
