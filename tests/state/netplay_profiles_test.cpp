// Host capability records: validity, the wire form, offers against a
// catalog, the shared selection and its confirmation.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "runtime/disc/digest.h"
#include "state/netplay_profiles.h"
#include "state/netplay_profiles_fixture.h"

namespace Tamarind::test {
namespace {

TEST(HostProfiles, ProfileNamesAndRules) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"vanilla-x86_64.v1", true}, {std::string(31, 'a'), true}, {std::string(32, 'a'), false},
        {"Upper", false},            {"", false},                  {"has space", false},
    };
    for (const Case& c : cases) {
        const PsxHostProfile p = host_profile(c.name);
        EXPECT_EQ(psx_host_profile_valid(&p), c.valid ? 1 : 0) << c.name;
    }
    PsxHostProfile p = host_profile("p");
    p.flags = PSX_HOST_PROFILE_NO_FEATURES;
    p.rules[0].required_features = 1;
    EXPECT_EQ(psx_host_profile_valid(&p), 0) << "a no-features profile may not require features";
    p = host_profile("p");
    p.rule_count = 2;
    p.rules[1] = p.rules[0];
    EXPECT_EQ(psx_host_profile_valid(&p), 0) << "two rules for one backend";
    p.rules[1].backend = 1;
    EXPECT_EQ(psx_host_profile_valid(&p), 1);
    p.flags = 8;
    EXPECT_EQ(psx_host_profile_valid(&p), 0);
    struct Rule {
        uint32_t arch_mask;
        uint64_t required;
        int valid;
    } rules[] = {{0, 0, 0}, {256, 0, 0}, {255, 0, 1}, {4, 2048, 0}, {4, 1024, 1}};
    for (const Rule& r : rules) {
        p = host_profile("p");
        p.rules[0].arch_mask = r.arch_mask;
        p.rules[0].required_features = r.required;
        EXPECT_EQ(psx_host_profile_valid(&p), r.valid) << r.arch_mask << " " << r.required;
    }
}

TEST(HostProfiles, RecordFeaturesBelongToTheirArchitecture) {
    uint8_t exe[32];
    std::memset(exe, 1, sizeof exe);
    struct Case {
        PsxHostCpu cpu;
        int compiled, available;
        int ok;
    } cases[] = {
        {{3, 1, 1u << 4}, 2, 2, 0},   // AVX on an ARM code
        {{3, 1, 1u << 7}, 2, 2, 1},   // NEON there is fine
        {{2, 0, 1}, 2, 2, 0},         // features while unknown
        {{2, 1, 1u << 11}, 2, 2, 0},  // bit 11 never exists
        {{8, 0, 0}, 2, 2, 0},
        {{2, 1, 0x7F}, 3, 1, 1},
        {{2, 1, 0}, 2, 1, 0},  // available outside compiled
        {{2, 1, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PsxHostCaps caps;
        EXPECT_EQ(psx_host_caps_init(&caps, &c.cpu, c.compiled, c.available, exe), c.ok)
            << c.cpu.arch << " " << c.cpu.features;
        if (!c.ok) {
            EXPECT_EQ(caps.arch, 0u) << "a refused record is zero-filled";
        }
    }
    uint8_t zero[32] = {};
    PsxHostCaps caps;
    const PsxHostCpu cpu{2, 0, 0};
    EXPECT_EQ(psx_host_caps_init(&caps, &cpu, 2, 2, zero), 0);
}

TEST(HostProfiles, OffersFollowTheRulesAndStayUnique) {
    PsxHostCaps caps = host_caps();
    PsxHostProfile p = host_profile("alpha");
    p.rule_count = 2;
    p.rules[1] = {1, 1u << PSX_HOST_ARCH_X86_64, 0};
    EXPECT_EQ(psx_host_caps_offer(&caps, &p, 1), 0) << "backend 1 is not available";
    EXPECT_EQ(psx_host_caps_offer(&caps, &p, 2), 1);
    EXPECT_EQ(psx_host_caps_offer(&caps, &p, 2), 0) << "names are unique per record";
    const PsxHostProfile avx = host_profile("avx", 0, 0, 1u << 4);
    EXPECT_EQ(psx_host_caps_offer(&caps, &avx, 2), 0) << "the host lacks AVX";
    const PsxHostProfile sse = host_profile("sse", 0, 0, 0x3);
    EXPECT_EQ(psx_host_caps_offer(&caps, &sse, 2), 1);
    ASSERT_EQ(caps.offer_count, 2u);

    const PsxHostProfile defs[] = {p, sse};
    PsxHostProfileCatalog catalog{defs, 2};
    EXPECT_EQ(psx_host_caps_validate(&caps, &catalog), 1);
    PsxHostProfile changed[] = {p, sse};
    changed[1].revision = 2;
    catalog.profiles = changed;
    EXPECT_EQ(psx_host_caps_validate(&caps, &catalog), 0) << "offer revision differs from the catalog's";
    const PsxHostProfile twice[] = {p, p};
    catalog.profiles = twice;
    EXPECT_EQ(psx_host_caps_validate(&caps, &catalog), 0) << "catalog names repeat";

    for (int i = 0; i < 8; ++i) {
        const PsxHostProfile more = host_profile("m" + std::to_string(i));
        psx_host_caps_offer(&caps, &more, 2);
    }
    EXPECT_EQ(caps.offer_count, 8u);
}

TEST(HostProfiles, EncodingRoundTripsAndDecodeIsStrict) {
    PsxHostCaps caps = host_caps();
    EXPECT_EQ(psx_host_caps_encode(&caps, nullptr, 0), 56u);
    std::vector<uint8_t> bytes(632);
    ASSERT_EQ(psx_host_caps_encode(&caps, bytes.data(), bytes.size()), 56u);
    PsxHostCaps back;
    EXPECT_EQ(psx_host_caps_decode(&back, bytes.data(), 56), 1) << "no offers is a valid record";
    EXPECT_EQ(back.offer_count, 0u);
    EXPECT_EQ(psx_host_caps_decode(&back, bytes.data(), 57), 0) << "size must be 56 + 72n exactly";

    for (int i = 0; i < 3; ++i) {
        const PsxHostProfile p = host_profile("p" + std::to_string(i));
        ASSERT_EQ(psx_host_caps_offer(&caps, &p, 2), 1);
    }
    ASSERT_EQ(psx_host_caps_encode(&caps, bytes.data(), 271), 0u) << "short buffer";
    ASSERT_EQ(psx_host_caps_encode(&caps, bytes.data(), bytes.size()), 272u);
    EXPECT_EQ(std::memcmp(bytes.data(), "PCAP\x01\x02\x01\x03", 8), 0);
    EXPECT_EQ(bytes[8], 0x0F);
    EXPECT_EQ(std::memcmp(bytes.data() + 56, "p0", 3), 0);
    EXPECT_EQ(bytes[88], 1) << "revision of the first offer";
    EXPECT_EQ(bytes[92], 2) << "backend of the first offer";
    ASSERT_EQ(psx_host_caps_decode(&back, bytes.data(), 272), 1);
    EXPECT_EQ(std::memcmp(&back, &caps, sizeof caps), 0);

    struct Damage {
        size_t at;
        uint8_t value;
    } damage[] = {{0, 'X'}, {4, 2}, {7, 9}, {24, 0}, {56, 'A'}, {88, 0}, {92, 3}};
    for (const Damage& d : damage) {
        std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + 272);
        if (d.at == 24) std::memset(bad.data() + 24, 0, 32);
        bad[d.at] = d.value;
        std::memset(&back, 0x55, sizeof back);
        EXPECT_EQ(psx_host_caps_decode(&back, bad.data(), bad.size()), 0) << d.at;
        EXPECT_EQ(back.offer_count, 0u) << "the output is zero-filled first";
    }
    EXPECT_EQ(psx_host_caps_decode(&back, nullptr, 56), 0);
}

struct Peers {
    std::vector<PsxHostProfile> defs;
    std::vector<PsxHostCaps> caps;
    PsxHostProfileCatalog catalog() const { return {defs.data(), static_cast<uint32_t>(defs.size())}; }
};

// Every peer offers every catalog profile.
Peers all_offer(std::vector<PsxHostProfile> defs, int peers) {
    Peers out{std::move(defs), {}};
    for (int i = 0; i < peers; ++i) {
        PsxHostCaps c = host_caps();
        for (const PsxHostProfile& p : out.defs) psx_host_caps_offer(&c, &p, 2);
        out.caps.push_back(c);
    }
    return out;
}

const uint8_t kNonce[32] = {7, 7, 7};

TEST(HostProfiles, SelectionPrefersPriorityThenName) {
    struct Case {
        std::vector<PsxHostProfile> defs;
        const char* winner;
    } cases[] = {
        {{host_profile("low", 5), host_profile("high", 7)}, "high"},
        {{host_profile("beta", 3), host_profile("alpha", 3)}, "alpha"},
    };
    for (const Case& c : cases) {
        Peers peers = all_offer(c.defs, 3);
        const PsxHostProfileCatalog catalog = peers.catalog();
        PsxHostMatch match;
        psx_host_match_init(&match);
        ASSERT_EQ(psx_host_match_select(&match, peers.caps.data(), 3, &catalog, kNonce), 1);
        EXPECT_STREQ(match.name, c.winner);
        EXPECT_EQ(match.peer_count, 3u);
    }
}

TEST(HostProfiles, SelectionDigestIsTheSharedFormula) {
    Peers peers = all_offer({host_profile("only", 1, PSX_HOST_PROFILE_OBSERVERS)}, 2);
    const PsxHostProfileCatalog catalog = peers.catalog();
    PsxHostMatch match;
    psx_host_match_init(&match);
    ASSERT_EQ(psx_host_match_select(&match, peers.caps.data(), 2, &catalog, kNonce), 1);
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, "tamarind-host-profile-select1", 29);
    psx_sha256_update(&ctx, kNonce, 32);
    psx_sha256_update(&ctx, peers.caps[0].executable_sha256, 32);
    psx_sha256_update(&ctx, peers.defs[0].name, 32);
    const uint8_t words[12] = {1, 0, 0, 0, PSX_HOST_PROFILE_OBSERVERS, 0, 0, 0, 2, 0, 0, 0};
    psx_sha256_update(&ctx, words, sizeof words);
    psx_sha256_update(&ctx, peers.defs[0].qualification, 32);
    uint8_t expect[32];
    psx_sha256_final(&ctx, expect);
    EXPECT_EQ(std::memcmp(match.selected_sha256, expect, 32), 0);
}

TEST(HostProfiles, SelectionRefusals) {
    Peers peers = all_offer({host_profile("a")}, 2);
    PsxHostProfileCatalog catalog = peers.catalog();
    PsxHostMatch match;
    psx_host_match_init(&match);
    const uint8_t zero[32] = {};
    EXPECT_EQ(psx_host_match_select(&match, peers.caps.data(), 1, &catalog, kNonce), 0);
    EXPECT_EQ(psx_host_match_select(&match, peers.caps.data(), 2, &catalog, zero), 0);
    EXPECT_EQ(psx_host_match_select(&match, peers.caps.data(), 2, nullptr, kNonce), 0);

    PsxHostCaps other[2] = {peers.caps[0], host_caps(0xE2)};
    const PsxHostProfile a = host_profile("a");
    psx_host_caps_offer(&other[1], &a, 2);
    EXPECT_EQ(psx_host_match_select(&match, other, 2, &catalog, kNonce), -2)
        << "different executables even with a common profile";

    PsxHostCaps none[2] = {peers.caps[0], host_caps()};
    EXPECT_EQ(psx_host_match_select(&match, none, 2, &catalog, kNonce), -1);
    EXPECT_EQ(match.selected, 0u);
}

// A profile is common only when every peer's offer carries the catalog's
// name, revision and qualification and one of the catalog's rules admits
// that peer; validation asks the same of one record.
TEST(HostProfiles, EveryOfferMustMatchTheCatalogAndItsRules) {
    const PsxHostProfile def = host_profile("a");
    PsxHostProfile other_qualification = def;
    other_qualification.qualification[0] ^= 1;
    PsxHostProfile needs_avx = def;
    needs_avx.rules[0].required_features = 1u << 4;  // the hosts have SSE2 to SSE4.2 only
    struct Case {
        const char* what;
        PsxHostProfile offered;  // by the second peer; the first offers def
        PsxHostProfile catalog;
        bool second_valid;
        int select, validate;  // validate: the second peer against the catalog
    } cases[] = {
        {"the same profile", def, def, true, 1, 1},
        {"another qualification", other_qualification, def, true, -1, 0},
        {"a rule that admits neither host", def, needs_avx, true, -1, 0},
        {"an invalid record", def, def, false, 0, 0},
    };
    for (const Case& c : cases) {
        PsxHostCaps peers[2] = {host_caps(), host_caps()};
        ASSERT_EQ(psx_host_caps_offer(&peers[0], &def, 2), 1);
        ASSERT_EQ(psx_host_caps_offer(&peers[1], &c.offered, 2), 1);
        if (!c.second_valid) peers[1].features_known = 2;
        const PsxHostProfileCatalog catalog{&c.catalog, 1};
        PsxHostMatch match;
        psx_host_match_init(&match);
        EXPECT_EQ(psx_host_match_select(&match, peers, 2, &catalog, kNonce), c.select) << c.what;
        EXPECT_EQ(psx_host_caps_validate(&peers[1], &catalog), c.validate) << c.what;
    }
}

TEST(HostProfiles, AWrongDigestFailsTheMatchForGood) {
    Peers peers = all_offer({host_profile("a")}, 3);
    const PsxHostProfileCatalog catalog = peers.catalog();
    PsxHostMatch match;
    psx_host_match_init(&match);
    ASSERT_EQ(psx_host_match_select(&match, peers.caps.data(), 3, &catalog, kNonce), 1);
    EXPECT_EQ(psx_host_match_select(&match, peers.caps.data(), 3, &catalog, kNonce), -3);
    EXPECT_EQ(psx_host_match_confirm(&match, 0, match.selected_sha256), 1);
    EXPECT_EQ(psx_host_match_confirm(&match, 0, match.selected_sha256), 1) << "twice is harmless";
    EXPECT_EQ(psx_host_match_confirm(&match, 3, match.selected_sha256), 0) << "index past the peers";
    EXPECT_EQ(psx_host_match_confirm(&match, 1, match.selected_sha256), 1);
    EXPECT_EQ(psx_host_match_ready(&match), 0);
    uint8_t wrong[32];
    std::memcpy(wrong, match.selected_sha256, 32);
    wrong[31] ^= 1;
    EXPECT_EQ(psx_host_match_confirm(&match, 2, wrong), 0);
    EXPECT_EQ(psx_host_match_confirm(&match, 2, match.selected_sha256), 0);
    EXPECT_EQ(psx_host_match_ready(&match), 0);
    EXPECT_EQ(psx_host_match_select(&match, peers.caps.data(), 3, &catalog, kNonce), -3);

    psx_host_match_init(&match);
    ASSERT_EQ(psx_host_match_select(&match, peers.caps.data(), 3, &catalog, kNonce), 1);
    for (uint32_t i = 0; i < 3; ++i) psx_host_match_confirm(&match, i, match.selected_sha256);
    EXPECT_EQ(psx_host_match_ready(&match), 1);
}

TEST(HostProfiles, GateContentIdentity) {
    uint8_t exe[32];
    std::memset(exe, 0xE1, sizeof exe);
    char out[65];
    const std::string lower(64, 'a'), upper(64, 'A');
    ASSERT_EQ(psx_host_required_content_identity(lower.c_str(), exe, out), 1);
    const std::string from_lower = out;
    ASSERT_EQ(psx_host_required_content_identity(upper.c_str(), exe, out), 1);
    EXPECT_EQ(from_lower, out) << "either case encodes the same bytes";
    EXPECT_EQ(from_lower.size(), 64u);
    const std::string tag = "tamarind-gate-content-id";
    std::vector<uint8_t> input(tag.begin(), tag.end());
    input.insert(input.end(), 32, 0xAA);
    input.insert(input.end(), exe, exe + 32);
    uint8_t digest[32];
    psx_sha256_compute(input.data(), input.size(), digest);
    char hex[65];
    psx_digest_hex(digest, 32, hex);
    EXPECT_EQ(from_lower, hex);
    const uint8_t zero[32] = {};
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"}) {
        std::strcpy(out, "x");
        EXPECT_EQ(psx_host_required_content_identity(bad.c_str(), exe, out), 0) << bad;
        EXPECT_STREQ(out, "");
    }
    EXPECT_EQ(psx_host_required_content_identity(lower.c_str(), zero, out), 0);
}

TEST(HostProfiles, FloatingPointContract) {
    const unsigned saved = _mm_getcsr();
    const int round = std::fegetround();
    _mm_setcsr(saved | 0x8040u);  // flush-to-zero and denormals-are-zero
    EXPECT_EQ(psx_host_fp_environment_is_default(), 0);
    EXPECT_EQ(psx_host_fp_environment_contract(), 0);
    EXPECT_EQ(psx_host_fp_environment_set_default(), 1);
    EXPECT_EQ(psx_host_fp_environment_contract(), 2);
    _mm_setcsr(_mm_getcsr() | 0x3Fu);  // sticky status bits do not count
    EXPECT_EQ(psx_host_fp_environment_is_default(), 1);
    std::fesetround(FE_UPWARD);
    EXPECT_EQ(psx_host_fp_environment_is_default(), 0);
    std::fesetround(round);
    _mm_setcsr(saved);
}

TEST(HostProfiles, HostProbes) {
    PsxHostCpu cpu;
    psx_host_cpu_detect_sdl3(&cpu);
    EXPECT_EQ(cpu.arch, 2u);
    EXPECT_EQ(cpu.features_known, 1u);
    EXPECT_EQ(cpu.features & ~uint64_t(0x7F), 0u) << "only x86 features on x86-64";
    EXPECT_NE(cpu.features & 1, 0u) << "x86-64 always has SSE2";
    uint8_t a[16] = {}, b[16] = {};
    ASSERT_EQ(psx_host_session_nonce(a), 1);
    ASSERT_EQ(psx_host_session_nonce(b), 1);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    EXPECT_EQ(psx_host_compiled_backend(), 2);
}

}  // namespace
}  // namespace Tamarind::test
