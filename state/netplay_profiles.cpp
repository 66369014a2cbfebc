// Host capability records, their encoding, and the deterministic selection
// of one qualified host profile shared by every peer.
#include "state/netplay_profiles.h"

#include <SDL.h>
#include <cfenv>
#include <cstring>
#include <sys/random.h>
#include <xmmintrin.h>

#include "runtime/disc/digest.h"

namespace {

// Every peer hashes the same texts; their lengths are part of the format.
constexpr char kSelectionTag[] = "tamarind-host-profile-select1";
constexpr char kContentTag[] = "tamarind-gate-content-id";
constexpr size_t kSelectionTagBytes = sizeof kSelectionTag - 1;
constexpr size_t kContentTagBytes = sizeof kContentTag - 1;
static_assert(kSelectionTagBytes == 29 && kContentTagBytes == 24);

// Feature bits each architecture code may carry.
uint64_t arch_feature_group(uint32_t arch) {
    switch (arch) {
        case 1:
        case 2: return 0x7Fu;           // SSE2 .. AVX-512F
        case 3:
        case 4: return 1u << 7;         // NEON
        case 5: return 1u << 8;         // AltiVec
        case 6: return (1u << 9) | (1u << 10);  // LSX, LASX
        default: return 0;
    }
}

bool all_zero(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i]) return false;
    }
    return true;
}

bool single_bit(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// 1..31 characters of a-z, 0-9, '-', '.', '_', then only zero bytes.
bool name_valid(const char (&name)[32]) {
    size_t n = 0;
    while (n < 32 && name[n]) {
        const char c = name[n];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!ok) return false;
        ++n;
    }
    if (n == 0 || n > 31) return false;
    for (size_t i = n; i < 32; ++i) {
        if (name[i]) return false;
    }
    return true;
}

bool same_name(const char (&a)[32], const char (&b)[32]) { return std::memcmp(a, b, 32) == 0; }

bool caps_valid(const PsxHostCaps& c) {
    if (c.arch > 7 || c.features_known > 1) return false;
    if (c.features >= 2048 || (!c.features_known && c.features)) return false;
    if (c.compiled_backends < 1 || c.compiled_backends > 3) return false;
    if (c.available_backends & ~c.compiled_backends) return false;
    if (c.offer_count > PSX_HOST_MAX_OFFERS) return false;
    if (all_zero(c.executable_sha256, 32)) return false;
    if (c.features & ~arch_feature_group(c.arch)) return false;
    for (uint32_t k = 0; k < c.offer_count; ++k) {
        const PsxHostOffer& o = c.offers[k];
        if (!name_valid(o.name) || o.revision == 0 || all_zero(o.qualification, 32)) return false;
        if (!single_bit(o.backend) || (o.backend & static_cast<uint32_t>(c.available_backends)) != o.backend) {
            return false;
        }
        for (uint32_t j = 0; j < k; ++j) {
            if (same_name(c.offers[j].name, o.name)) return false;
        }
    }
    return true;
}

bool profile_valid(const PsxHostProfile& p) {
    if (!name_valid(p.name) || p.revision == 0 || all_zero(p.qualification, 32)) return false;
    if (p.flags > 7 || p.rule_count < 1 || p.rule_count > PSX_HOST_MAX_RULES) return false;
    for (uint32_t r = 0; r < p.rule_count; ++r) {
        const PsxHostProfileRule& rule = p.rules[r];
        if (rule.backend != 1 && rule.backend != 2) return false;
        if (rule.arch_mask < 1 || rule.arch_mask > 255) return false;
        if (rule.required_features >= 2048) return false;
        if ((p.flags & PSX_HOST_PROFILE_NO_FEATURES) && rule.required_features) return false;
        for (uint32_t e = 0; e < r; ++e) {
            if (p.rules[e].backend == rule.backend) return false;
        }
    }
    return true;
}

bool rule_admits(const PsxHostProfileRule& rule, const PsxHostCaps& host, uint32_t backend) {
    if (rule.backend != backend) return false;
    if (host.arch > 7 || !(rule.arch_mask & (1u << host.arch))) return false;
    if (rule.required_features == 0) return true;
    return host.features_known && (host.features & rule.required_features) == rule.required_features;
}

bool profile_admits(const PsxHostProfile& p, const PsxHostCaps& host, uint32_t backend) {
    if ((backend & static_cast<uint32_t>(host.available_backends)) != backend || backend == 0) return false;
    for (uint32_t r = 0; r < p.rule_count && r < PSX_HOST_MAX_RULES; ++r) {
        if (rule_admits(p.rules[r], host, backend)) return true;
    }
    return false;
}

bool catalog_valid(const PsxHostProfileCatalog* catalog) {
    if (!catalog || !catalog->profiles || catalog->count < 1 || catalog->count > PSX_HOST_MAX_OFFERS) return false;
    for (uint32_t i = 0; i < catalog->count; ++i) {
        if (!profile_valid(catalog->profiles[i])) return false;
        for (uint32_t j = 0; j < i; ++j) {
            if (same_name(catalog->profiles[j].name, catalog->profiles[i].name)) return false;
        }
    }
    return true;
}

const PsxHostOffer* find_offer(const PsxHostCaps& host, const PsxHostProfile& p) {
    for (uint32_t k = 0; k < host.offer_count && k < PSX_HOST_MAX_OFFERS; ++k) {
        const PsxHostOffer& o = host.offers[k];
        if (same_name(o.name, p.name) && o.revision == p.revision &&
            std::memcmp(o.qualification, p.qualification, 32) == 0) {
            return &o;
        }
    }
    return nullptr;
}

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

extern "C" {

void psx_host_cpu_unknown(PsxHostCpu* cpu) {
    if (!cpu) return;
    cpu->arch = PSX_HOST_ARCH_X86_64;
    cpu->features_known = 0;
    cpu->features = 0;
}

void psx_host_cpu_detect_sdl3(PsxHostCpu* cpu) {
    if (!cpu) return;
    psx_host_cpu_unknown(cpu);
    cpu->features_known = 1;
    const SDL_bool answers[] = {SDL_HasSSE2(), SDL_HasSSE3(), SDL_HasSSE41(),   SDL_HasSSE42(),
                                SDL_HasAVX(),  SDL_HasAVX2(), SDL_HasAVX512F(), SDL_HasNEON(),
                                SDL_HasAltiVec(), SDL_HasLSX(), SDL_HasLASX()};
    for (size_t bit = 0; bit < sizeof answers / sizeof answers[0]; ++bit) {
        if (answers[bit]) cpu->features |= uint64_t(1) << bit;
    }
}

int psx_host_compiled_backend(void) { return 2; }

int psx_host_fp_environment_is_default(void) {
    if (std::fegetround() != FE_TONEAREST) return 0;
    return (_mm_getcsr() & 0xFFC0u) == 0x1F80u ? 1 : 0;
}

int psx_host_fp_environment_set_default(void) {
    if (std::fesetenv(FE_DFL_ENV) != 0) return 0;
    _mm_setcsr((_mm_getcsr() & 0xFFFF003Fu) | 0x1F80u);
    return psx_host_fp_environment_is_default();
}

int psx_host_fp_environment_contract(void) { return psx_host_fp_environment_is_default() ? 2 : 0; }

int psx_host_session_nonce(uint8_t out[16]) {
    if (!out) return 0;
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return 0;
        got += static_cast<size_t>(n);
    }
    if (all_zero(bytes, sizeof bytes)) return 0;
    std::memcpy(out, bytes, sizeof bytes);
    return 1;
}

int psx_host_caps_valid(const PsxHostCaps* caps) { return caps && caps_valid(*caps) ? 1 : 0; }
int psx_host_profile_valid(const PsxHostProfile* profile) { return profile && profile_valid(*profile) ? 1 : 0; }

int psx_host_caps_init(PsxHostCaps* caps, const PsxHostCpu* cpu, int compiled_backends, int available_backends,
                       const uint8_t executable_sha256[32]) {
    if (!caps) return 0;
    std::memset(caps, 0, sizeof *caps);
    if (!cpu || !executable_sha256) return 0;
    caps->arch = cpu->arch;
    caps->features_known = cpu->features_known;
    caps->features = cpu->features;
    caps->compiled_backends = compiled_backends;
    caps->available_backends = available_backends;
    std::memcpy(caps->executable_sha256, executable_sha256, 32);
    if (caps_valid(*caps)) return 1;
    std::memset(caps, 0, sizeof *caps);
    return 0;
}

int psx_host_caps_offer(PsxHostCaps* caps, const PsxHostProfile* profile, uint32_t backend) {
    if (!caps || !profile || !caps_valid(*caps) || !profile_valid(*profile)) return 0;
    if (backend == 0 || (backend & static_cast<uint32_t>(caps->available_backends)) != backend) return 0;
    for (uint32_t r = 0; r < profile->rule_count; ++r) {
        if (!rule_admits(profile->rules[r], *caps, backend)) continue;
        if (caps->offer_count >= PSX_HOST_MAX_OFFERS) return 0;
        for (uint32_t k = 0; k < caps->offer_count; ++k) {
            if (same_name(caps->offers[k].name, profile->name)) return 0;
        }
        PsxHostOffer& o = caps->offers[caps->offer_count++];
        std::memcpy(o.name, profile->name, sizeof o.name);
        o.revision = profile->revision;
        o.backend = backend;
        std::memcpy(o.qualification, profile->qualification, sizeof o.qualification);
        return 1;
    }
    return 0;
}

int psx_host_caps_validate(const PsxHostCaps* caps, const PsxHostProfileCatalog* catalog) {
    if (!caps || !caps_valid(*caps) || !catalog_valid(catalog)) return 0;
    for (uint32_t k = 0; k < caps->offer_count; ++k) {
        const PsxHostOffer& o = caps->offers[k];
        const PsxHostProfile* def = nullptr;
        for (uint32_t i = 0; i < catalog->count; ++i) {
            if (same_name(catalog->profiles[i].name, o.name)) def = &catalog->profiles[i];
        }
        if (!def || def->revision != o.revision || std::memcmp(def->qualification, o.qualification, 32) != 0) return 0;
        if (!profile_admits(*def, *caps, o.backend)) return 0;
    }
    return 1;
}

uint32_t psx_host_caps_encode(const PsxHostCaps* caps, uint8_t* out, uint64_t capacity) {
    if (!caps || !caps_valid(*caps)) return 0;
    const uint32_t size = PSX_HOST_CAPS_HEADER_BYTES + PSX_HOST_CAPS_OFFER_BYTES * caps->offer_count;
    if (!out) return size;
    if (capacity < size) return 0;
    std::memset(out, 0, size);
    std::memcpy(out, "PCAP", 4);
    out[4] = 1;
    out[5] = static_cast<uint8_t>(caps->arch);
    out[6] = static_cast<uint8_t>(caps->features_known);
    out[7] = static_cast<uint8_t>(caps->offer_count);
    put32(out + 8, static_cast<uint32_t>(caps->features));
    put32(out + 12, static_cast<uint32_t>(caps->features >> 32));
    put32(out + 16, static_cast<uint32_t>(caps->compiled_backends));
    put32(out + 20, static_cast<uint32_t>(caps->available_backends));
    std::memcpy(out + 24, caps->executable_sha256, 32);
    for (uint32_t k = 0; k < caps->offer_count; ++k) {
        uint8_t* at = out + PSX_HOST_CAPS_HEADER_BYTES + PSX_HOST_CAPS_OFFER_BYTES * k;
        const PsxHostOffer& o = caps->offers[k];
        std::memcpy(at, o.name, 32);
        put32(at + 32, o.revision);
        put32(at + 36, o.backend);
        std::memcpy(at + 40, o.qualification, 32);
    }
    return size;
}

int psx_host_caps_decode(PsxHostCaps* out, const uint8_t* in, uint64_t size) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    if (!in || size < PSX_HOST_CAPS_HEADER_BYTES || size > PSX_HOST_CAPS_MAX_BYTES) return 0;
    if (std::memcmp(in, "PCAP", 4) != 0 || in[4] != 1 || in[7] > PSX_HOST_MAX_OFFERS) return 0;
    const uint32_t count = in[7];
    if (size != PSX_HOST_CAPS_HEADER_BYTES + uint64_t(PSX_HOST_CAPS_OFFER_BYTES) * count) return 0;
    PsxHostCaps c{};
    c.arch = in[5];
    c.features_known = in[6];
    c.offer_count = count;
    c.features = uint64_t(get32(in + 8)) | uint64_t(get32(in + 12)) << 32;
    c.compiled_backends = static_cast<int32_t>(get32(in + 16));
    c.available_backends = static_cast<int32_t>(get32(in + 20));
    std::memcpy(c.executable_sha256, in + 24, 32);
    for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* at = in + PSX_HOST_CAPS_HEADER_BYTES + PSX_HOST_CAPS_OFFER_BYTES * k;
        PsxHostOffer& o = c.offers[k];
        std::memcpy(o.name, at, 32);
        o.revision = get32(at + 32);
        o.backend = get32(at + 36);
        std::memcpy(o.qualification, at + 40, 32);
    }
    if (!caps_valid(c)) return 0;
    *out = c;
    return 1;
}

void psx_host_match_init(PsxHostMatch* match) {
    if (match) std::memset(match, 0, sizeof *match);
}

int psx_host_match_select(PsxHostMatch* match, const PsxHostCaps peers[], uint32_t count,
                          const PsxHostProfileCatalog* catalog, const uint8_t nonce[32]) {
    if (!match) return 0;
    if (match->selected || match->failed) return -3;
    if (count < 2 || count > PSX_HOST_MAX_PEERS || !peers || !nonce) return 0;
    if (all_zero(nonce, 32) || !catalog || !catalog->profiles) return 0;
    if (!catalog_valid(catalog)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!caps_valid(peers[i])) return 0;
        if (std::memcmp(peers[i].executable_sha256, peers[0].executable_sha256, 32) != 0) return -2;
    }
    const PsxHostProfile* winner = nullptr;
    for (uint32_t d = 0; d < catalog->count; ++d) {
        const PsxHostProfile& def = catalog->profiles[d];
        bool common = true;
        for (uint32_t i = 0; i < count && common; ++i) {
            const PsxHostOffer* o = find_offer(peers[i], def);
            common = o && profile_admits(def, peers[i], o->backend);
        }
        if (!common) continue;
        if (!winner || def.priority > winner->priority ||
            (def.priority == winner->priority && std::memcmp(def.name, winner->name, 32) < 0)) {
            winner = &def;
        }
    }
    if (!winner) return -1;
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, kSelectionTag, kSelectionTagBytes);
    psx_sha256_update(&ctx, nonce, 32);
    psx_sha256_update(&ctx, peers[0].executable_sha256, 32);
    psx_sha256_update(&ctx, winner->name, 32);
    uint8_t words[12];
    put32(words, winner->revision);
    put32(words + 4, winner->flags);
    put32(words + 8, count);
    psx_sha256_update(&ctx, words, sizeof words);
    psx_sha256_update(&ctx, winner->qualification, 32);
    psx_sha256_final(&ctx, match->selected_sha256);
    std::memcpy(match->name, winner->name, 32);
    match->revision = winner->revision;
    match->flags = winner->flags;
    std::memcpy(match->qualification, winner->qualification, 32);
    match->selected = 1;
    match->peer_count = count;
    return 1;
}

int psx_host_match_confirm(PsxHostMatch* match, uint32_t index, const uint8_t digest[32]) {
    if (!match || !match->selected || match->failed || !digest) return 0;
    if (match->peer_count < 2 || match->peer_count > PSX_HOST_MAX_PEERS || index >= match->peer_count) return 0;
    if (std::memcmp(digest, match->selected_sha256, 32) != 0) {
        match->failed = 1;
        return 0;
    }
    match->confirmed |= 1u << index;
    return 1;
}

int psx_host_match_ready(const PsxHostMatch* match) {
    if (!match || !match->selected || match->failed) return 0;
    if (match->peer_count < 2 || match->peer_count > PSX_HOST_MAX_PEERS) return 0;
    return match->confirmed == (1u << match->peer_count) - 1 ? 1 : 0;
}

int psx_host_required_content_identity(const char* content_hex, const uint8_t executable_sha256[32], char out[65]) {
    if (!out) return 0;
    out[0] = '\0';
    if (!content_hex || !executable_sha256 || all_zero(executable_sha256, 32)) return 0;
    uint8_t content[32];
    for (size_t i = 0; i < 64; ++i) {
        if (hex_value(content_hex[i]) < 0) return 0;
    }
    if (content_hex[64] != '\0') return 0;
    for (size_t i = 0; i < 32; ++i) {
        content[i] = static_cast<uint8_t>(hex_value(content_hex[2 * i]) << 4 | hex_value(content_hex[2 * i + 1]));
    }
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, kContentTag, kContentTagBytes);
    psx_sha256_update(&ctx, content, 32);
    psx_sha256_update(&ctx, executable_sha256, 32);
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    psx_digest_hex(digest, 32, out);
    return 1;
}

}  // extern "C"
