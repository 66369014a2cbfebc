// Small qualified profiles and host records for the profile and gate tests.
#pragma once

#include <cstring>
#include <string>

#include "state/netplay_profiles.h"

namespace Tamarind::test {

inline PsxHostProfile host_profile(const std::string& name, uint32_t priority = 0, uint32_t flags = 0,
                                   uint64_t required = 0) {
    PsxHostProfile p{};
    std::memcpy(p.name, name.data(), name.size() < sizeof p.name ? name.size() : sizeof p.name);
    p.revision = 1;
    p.priority = priority;
    p.flags = flags;
    p.rule_count = 1;
    std::memset(p.qualification, static_cast<int>(0x40 + name.size()), sizeof p.qualification);
    p.rules[0] = {2, 1u << PSX_HOST_ARCH_X86_64, required};
    return p;
}

// An x86-64 host with SSE2..SSE4.2 known, backend 2 only, executable exe.
inline PsxHostCaps host_caps(uint8_t exe = 0xE1) {
    PsxHostCpu cpu{PSX_HOST_ARCH_X86_64, 1, 0x0F};
    uint8_t digest[32];
    std::memset(digest, exe, sizeof digest);
    PsxHostCaps caps;
    psx_host_caps_init(&caps, &cpu, 2, 2, digest);
    return caps;
}

}  // namespace Tamarind::test
