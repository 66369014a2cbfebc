// Host profile gate packets as peers send them: any sequence of 20-byte
// packets with any claimed sender reaches a gate of seat 0 in a three-seat
// session; an error, once set, stays, and a ready gate has none.
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "state/netplay_gate.h"
#include "state/netplay_profiles_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Tamarind::test::host_profile;
    static const PsxHostProfile defs[] = {host_profile("a", 1, PSX_HOST_PROFILE_OBSERVERS), host_profile("b", 2)};
    const PsxHostProfileCatalog catalog{defs, 2};
    PsxHostCaps caps = Tamarind::test::host_caps();
    for (const PsxHostProfile& p : defs) psx_host_caps_offer(&caps, &p, 2);
    const uint8_t nonce[32] = {1};
    const uint8_t session_nonce[16] = {2};
    static NpHostGate gate;
    static NpHostGate observer;
    if (!np_host_gate_init(&gate, &caps, &catalog, 0x7, 0, nonce, session_nonce)) __builtin_trap();
    if (!np_host_gate_observer_init(&observer, &caps, &catalog, 0x7, nonce)) __builtin_trap();
    Tamarind::fuzz::Cursor in(data, size);
    uint32_t now = 0;
    while (in.left() >= 1 + NP_HOST_GATE_PACKET_BYTES) {
        const uint32_t from = in.u8() % 12;
        NpHostGatePacket p;
        in.bytes(p.bytes, sizeof p.bytes);
        for (NpHostGate* g : {&gate, &observer}) {
            const uint32_t before = g->error;
            np_host_gate_note(g, &p, from);
            if (before && g->error != before) __builtin_trap();
            if (np_host_gate_ready(g) && g->error) __builtin_trap();
            np_host_gate_deadline(g, now);
        }
        NpHostGatePacket out;
        if (!np_host_gate_packet(&gate, &out)) __builtin_trap();
        now += 100;
    }
    return 0;
}
