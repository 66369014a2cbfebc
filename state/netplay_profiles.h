/* Host capability records and qualified host profiles: every netplay peer
 * describes its host (executable digest, CPU, backends, the qualified
 * profiles it can run), the peers exchange the records, and each one selects
 * the same common profile by the same rule and confirms the others' digests.
 * Also the small host probes the records rest on: CPU features, the
 * floating-point environment, the session nonce and the compiled backend. */
#ifndef TAMARIND_STATE_NETPLAY_PROFILES_H
#define TAMARIND_STATE_NETPLAY_PROFILES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PSX_HOST_ARCH_X86_64 = 2,
    PSX_HOST_MAX_OFFERS = 8,
    PSX_HOST_MAX_RULES = 4,
    PSX_HOST_MAX_PEERS = 9,
    PSX_HOST_CAPS_HEADER_BYTES = 56,
    PSX_HOST_CAPS_OFFER_BYTES = 72,
    PSX_HOST_CAPS_MAX_BYTES = 56 + 72 * 8,
    /* Profile flags. */
    PSX_HOST_PROFILE_NO_FEATURES = 1,
    PSX_HOST_PROFILE_DIRECT_LOOPBACK = 2,
    PSX_HOST_PROFILE_OBSERVERS = 4
};

typedef struct PsxHostCpu {
    uint32_t arch;
    uint32_t features_known;
    uint64_t features;
} PsxHostCpu;

typedef struct PsxHostProfileRule {
    uint32_t backend;
    uint32_t arch_mask;
    uint64_t required_features;
} PsxHostProfileRule;

typedef struct PsxHostProfile {
    char name[32];
    uint32_t revision;
    uint32_t priority;
    uint32_t flags;
    uint32_t rule_count;
    uint8_t qualification[32];
    PsxHostProfileRule rules[PSX_HOST_MAX_RULES];
} PsxHostProfile;

typedef struct PsxHostProfileCatalog {
    const PsxHostProfile* profiles;
    uint32_t count;
} PsxHostProfileCatalog;

typedef struct PsxHostOffer {
    char name[32];
    uint32_t revision;
    uint32_t backend;
    uint8_t qualification[32];
} PsxHostOffer;

typedef struct PsxHostCaps {
    uint32_t arch;
    uint32_t features_known;
    uint64_t features;
    int32_t compiled_backends;
    int32_t available_backends;
    uint32_t offer_count;
    uint8_t executable_sha256[32];
    PsxHostOffer offers[PSX_HOST_MAX_OFFERS];
} PsxHostCaps;

typedef struct PsxHostMatch {
    char name[32];
    uint32_t revision;
    uint32_t flags;
    uint8_t qualification[32];
    uint8_t selected_sha256[32];
    uint32_t selected;
    uint32_t failed;
    uint32_t peer_count;
    uint32_t confirmed;
} PsxHostMatch;

void psx_host_cpu_unknown(PsxHostCpu* cpu);
void psx_host_cpu_detect_sdl3(PsxHostCpu* cpu);
int psx_host_compiled_backend(void);
int psx_host_fp_environment_is_default(void);
int psx_host_fp_environment_set_default(void);
int psx_host_fp_environment_contract(void);
int psx_host_session_nonce(uint8_t out[16]);

int psx_host_caps_init(PsxHostCaps* caps, const PsxHostCpu* cpu, int compiled_backends, int available_backends,
                       const uint8_t executable_sha256[32]);
int psx_host_caps_offer(PsxHostCaps* caps, const PsxHostProfile* profile, uint32_t backend);
int psx_host_caps_validate(const PsxHostCaps* caps, const PsxHostProfileCatalog* catalog);
/* Encoded size when out is null; 0 for an invalid record or a short buffer. */
uint32_t psx_host_caps_encode(const PsxHostCaps* caps, uint8_t* out, uint64_t capacity);
int psx_host_caps_decode(PsxHostCaps* out, const uint8_t* in, uint64_t size);
/* Record and definition validity on their own (the gate checks both). */
int psx_host_caps_valid(const PsxHostCaps* caps);
int psx_host_profile_valid(const PsxHostProfile* profile);

void psx_host_match_init(PsxHostMatch* match);
/* 1 selected; 0 bad input; -1 no common profile; -2 different executables;
 * -3 already selected or failed. */
int psx_host_match_select(PsxHostMatch* match, const PsxHostCaps peers[], uint32_t count,
                          const PsxHostProfileCatalog* catalog, const uint8_t nonce[32]);
int psx_host_match_confirm(PsxHostMatch* match, uint32_t index, const uint8_t digest[32]);
int psx_host_match_ready(const PsxHostMatch* match);
int psx_host_required_content_identity(const char* content_hex, const uint8_t executable_sha256[32], char out[65]);

#ifdef __cplusplus
}
#endif

#endif
