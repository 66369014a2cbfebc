// Host capability records as a peer sends them: any bytes decode or are
// refused; a decoded record encodes back to the same bytes and can be
// matched against itself and a small catalog.
#include <cstdint>
#include <cstring>

#include "state/netplay_profiles.h"
#include "state/netplay_profiles_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PsxHostCaps caps;
    if (!psx_host_caps_decode(&caps, data, size)) {
        if (caps.offer_count || caps.arch) __builtin_trap();  // refused records are zero-filled
        return 0;
    }
    uint8_t back[PSX_HOST_CAPS_MAX_BYTES];
    if (psx_host_caps_encode(&caps, back, sizeof back) != size || std::memcmp(back, data, size) != 0) {
        __builtin_trap();
    }
    const PsxHostProfile defs[] = {Tamarind::test::host_profile("a"), Tamarind::test::host_profile("b", 3)};
    const PsxHostProfileCatalog catalog{defs, 2};
    psx_host_caps_validate(&caps, &catalog);
    const PsxHostCaps peers[2] = {caps, caps};
    const uint8_t nonce[32] = {1};
    PsxHostMatch match;
    psx_host_match_init(&match);
    const int r = psx_host_match_select(&match, peers, 2, &catalog, nonce);
    if (r == 1 && (std::strcmp(match.name, "a") != 0 && std::strcmp(match.name, "b") != 0)) __builtin_trap();
    if (r == -2) __builtin_trap();  // one executable
    return 0;
}
