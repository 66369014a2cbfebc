// A title catalog callback for the installer tests: one profile "vanilla"
// (revision 3) for x86-64 on backend 2 that keeps observers out.
#pragma once

#include "state/netplay_profiles_fixture.h"
#include "state/netplay_title_profile.h"

namespace Tamarind::test {

inline int fixture_catalog(const PsxHostProfileQuery* query, PsxHostProfileCatalog* out) {
    static PsxHostProfile defs[1] = {[] {
        PsxHostProfile p = host_profile("vanilla", 1, PSX_HOST_PROFILE_NO_FEATURES);
        p.revision = 3;
        return p;
    }()};
    if (!query || !query->bios_name || query->executable_sha256 == nullptr) return 0;
    *out = {defs, 1};
    return 1;
}

}  // namespace Tamarind::test
