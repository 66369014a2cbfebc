// The host profile gate: chunked capability exchange, the shared selection,
// digest confirmation and the queue of gameplay messages held until ready.
#include "state/netplay_gate.h"

#include <algorithm>
#include <cstring>

#include "runtime/disc/digest.h"

namespace {

constexpr uint32_t kChunkKind = 0x50484331u;  // "1CHP"
constexpr uint32_t kPieceKind = 0x50485331u;  // "1SHP"
constexpr uint32_t kErrorKind = 0x50484531u;  // "1EHP"
constexpr uint32_t kTimeoutMs = 15000;
constexpr uint32_t kObserverTimeoutMs = 30000;
constexpr size_t kBlobHeader = 20;  // "PHC2" and the session nonce

// Every seat hashes this same text (24 bytes, no terminator).
constexpr char kMatchNonceTag[] = "tamarind-gate-match-nonc";
static_assert(sizeof kMatchNonceTag - 1 == 24);

const char* const kErrorTexts[] = {
    "host_profile_agreement",         "host_profile_invalid",
    "host_profile_conflict",          "host_profile_no_common",
    "host_profile_artifact_mismatch", "host_profile_confirmation_mismatch",
    "host_profile_remote_rejected",   "host_profile_missing_peer_timeout",
    "host_profile_startup_missing",   "host_profile_spectator_unsupported",
    "host_profile_deferred_overflow",
};

uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool all_zero(const uint8_t* bytes, size_t n) {
    return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

int bit_count(uint32_t v) { return __builtin_popcount(v); }

bool fail(NpHostGate* gate, uint32_t code) {
    gate->error = code;
    return false;
}

// Position of a seat among the seats of the mask, in ascending seat order.
uint32_t position(uint32_t mask, uint32_t seat) { return static_cast<uint32_t>(bit_count(mask & ((1u << seat) - 1))); }

bool names_ascending(const PsxHostCaps& caps) {
    for (uint32_t k = 1; k < caps.offer_count; ++k) {
        if (std::memcmp(caps.offers[k - 1].name, caps.offers[k].name, 32) >= 0) return false;
    }
    return true;
}

void copy_catalog(NpHostGate* gate, const PsxHostProfileCatalog* catalog) {
    for (uint32_t i = 0; i < catalog->count && i < PSX_HOST_MAX_OFFERS; ++i) gate->catalog[i] = catalog->profiles[i];
}

const PsxHostCaps& own_caps(const NpHostGate* gate) {
    return gate->observer ? gate->observer_caps : gate->caps[gate->local_seat];
}

void update(NpHostGate* gate) {
    if (gate->error) return;
    PsxHostMatch& match = gate->match;
    if (gate->caps_received == gate->seat_mask && !match.selected) {
        PsxSha256Ctx ctx;
        psx_sha256_init(&ctx);
        psx_sha256_update(&ctx, kMatchNonceTag, sizeof kMatchNonceTag - 1);
        psx_sha256_update(&ctx, gate->nonce, 32);
        uint8_t mask[4];
        put32(mask, gate->seat_mask);
        psx_sha256_update(&ctx, mask, 4);
        PsxHostCaps peers[PSX_HOST_MAX_PEERS];
        uint32_t count = 0;
        for (uint32_t seat = 0; seat < PSX_HOST_MAX_PEERS; ++seat) {
            if (!(gate->seat_mask & (1u << seat))) continue;
            const uint8_t number = static_cast<uint8_t>(seat);
            psx_sha256_update(&ctx, &number, 1);
            psx_sha256_update(&ctx, gate->blobs[seat].blob + 4, 16);
            peers[count++] = gate->caps[seat];
        }
        uint8_t match_nonce[32];
        psx_sha256_final(&ctx, match_nonce);
        uint32_t defs = 0;
        while (defs < PSX_HOST_MAX_OFFERS && gate->catalog[defs].name[0]) ++defs;
        const PsxHostProfileCatalog catalog{gate->catalog, defs};
        const int r = psx_host_match_select(&match, peers, count, &catalog, match_nonce);
        if (r != 1) {
            fail(gate, r == -1 ? NP_HOST_GATE_NO_COMMON : r == -2 ? NP_HOST_GATE_ARTIFACT_MISMATCH : NP_HOST_GATE_INVALID);
            return;
        }
        if (gate->observer) {
            bool offered = false;
            const PsxHostCaps& own = gate->observer_caps;
            for (uint32_t k = 0; k < own.offer_count; ++k) {
                const PsxHostOffer& o = own.offers[k];
                offered = offered || (std::memcmp(o.name, match.name, 32) == 0 && o.revision == match.revision &&
                                      std::memcmp(o.qualification, match.qualification, 32) == 0);
            }
            if (!(match.flags & PSX_HOST_PROFILE_OBSERVERS) || !offered) {
                fail(gate, NP_HOST_GATE_NO_COMMON);
                return;
            }
        } else {
            psx_host_match_confirm(&match, position(gate->seat_mask, gate->local_seat), match.selected_sha256);
            gate->confirmed |= 1u << gate->local_seat;
        }
    }
    if (!match.selected) return;
    for (uint32_t seat = 0; seat < PSX_HOST_MAX_PEERS; ++seat) {
        if (!(gate->seat_mask & (1u << seat)) || seat == gate->local_seat) continue;
        if (gate->blobs[seat].pieces != 0xF) continue;
        if (!psx_host_match_confirm(&match, position(gate->seat_mask, seat), gate->blobs[seat].selection)) {
            fail(gate, NP_HOST_GATE_CONFIRMATION_MISMATCH);
            return;
        }
        gate->confirmed |= 1u << seat;
    }
}

void note_piece(NpHostGate* gate, const uint8_t* p, uint32_t seat) {
    const uint32_t j = p[17];
    const uint32_t their_confirmed = get32(p + 12);
    if (j > 3 || (their_confirmed & ~gate->seat_mask)) {
        fail(gate, NP_HOST_GATE_INVALID);
        return;
    }
    NpHostGateSeat& s = gate->blobs[seat];
    if (s.pieces & (1u << j)) {
        if (std::memcmp(s.selection + 8 * j, p + 4, 8) != 0) fail(gate, NP_HOST_GATE_CONFLICT);
    } else {
        std::memcpy(s.selection + 8 * j, p + 4, 8);
        s.pieces |= 1u << j;
    }
    if (gate->error) return;
    if ((their_confirmed & gate->seat_mask) == gate->seat_mask) gate->done |= 1u << seat;
    update(gate);
}

// Checks a seat's blob header once chunks 0..2 are in; false on an error.
bool read_header(NpHostGate* gate, NpHostGateSeat& s) {
    if (s.chunk_count) return true;
    if ((s.chunks & 0x7) != 0x7) return true;
    const uint8_t* b = s.blob;
    if (std::memcmp(b, "PHC2", 4) != 0 || all_zero(b + 4, 16) || std::memcmp(b + 20, "PCAP", 4) != 0 || b[24] != 1 ||
        b[27] > PSX_HOST_MAX_OFFERS) {
        return fail(gate, NP_HOST_GATE_INVALID);
    }
    s.blob_length = kBlobHeader + PSX_HOST_CAPS_HEADER_BYTES + PSX_HOST_CAPS_OFFER_BYTES * b[27];
    s.chunk_count = (s.blob_length + 11) / 12;
    return true;
}

void note_chunk(NpHostGate* gate, const uint8_t* p, uint32_t seat) {
    const uint32_t k = p[17];
    if (k >= NP_HOST_GATE_MAX_CHUNKS) {
        fail(gate, NP_HOST_GATE_INVALID);
        return;
    }
    NpHostGateSeat& s = gate->blobs[seat];
    uint8_t* at = s.blob + 12 * k;
    if (s.chunks & (uint64_t(1) << k)) {
        if (std::memcmp(at, p + 4, 12) != 0) fail(gate, NP_HOST_GATE_CONFLICT);
        return;
    }
    std::memcpy(at, p + 4, 12);
    s.chunks |= uint64_t(1) << k;
    if (!read_header(gate, s)) return;
    if (s.chunk_count) {
        if (s.chunks >> s.chunk_count) {
            fail(gate, NP_HOST_GATE_INVALID);
            return;
        }
        const uint64_t all = (uint64_t(1) << s.chunk_count) - 1;
        if (s.chunks == all && !(gate->caps_received & (1u << seat))) {
            PsxHostCaps& caps = gate->caps[seat];
            if (!all_zero(s.blob + s.blob_length, 12 * s.chunk_count - s.blob_length) ||
                !psx_host_caps_decode(&caps, s.blob + kBlobHeader, s.blob_length - kBlobHeader) ||
                !names_ascending(caps)) {
                fail(gate, NP_HOST_GATE_INVALID);
                return;
            }
            if (std::memcmp(caps.executable_sha256, own_caps(gate).executable_sha256, 32) != 0) {
                fail(gate, NP_HOST_GATE_ARTIFACT_MISMATCH);
                return;
            }
            gate->caps_received |= 1u << seat;
        }
    }
    update(gate);
}

bool ready(const NpHostGate* gate) {
    if (gate->error) return false;
    if (!gate->active) return true;
    if (!psx_host_match_ready(&gate->match)) return false;
    const uint32_t others = gate->seat_mask & ~(1u << gate->local_seat);
    return (gate->done & others) == others;
}

}  // namespace

extern "C" {

int np_host_gate_init(NpHostGate* gate, const PsxHostCaps* local, const PsxHostProfileCatalog* catalog,
                      uint32_t seat_mask, uint32_t local_seat, const uint8_t nonce[32],
                      const uint8_t session_nonce[16]) {
    if (!gate) return 0;
    std::memset(gate, 0, sizeof *gate);
    if (local_seat > 8 || seat_mask >= 512 || !(seat_mask & (1u << local_seat)) || bit_count(seat_mask) < 2 ||
        !local || !catalog || !nonce || all_zero(nonce, 32) || !session_nonce || all_zero(session_nonce, 16) ||
        !psx_host_caps_validate(local, catalog) || local->offer_count < 1) {
        gate->error = NP_HOST_GATE_INVALID;
        return 0;
    }
    gate->active = 1;
    gate->local_seat = local_seat;
    gate->seat_mask = seat_mask;
    gate->caps_received = 1u << local_seat;
    std::memcpy(gate->nonce, nonce, 32);
    copy_catalog(gate, catalog);
    PsxHostCaps& own = gate->caps[local_seat];
    own = *local;
    std::sort(own.offers, own.offers + own.offer_count,
              [](const PsxHostOffer& a, const PsxHostOffer& b) { return std::memcmp(a.name, b.name, 32) < 0; });
    NpHostGateSeat& s = gate->blobs[local_seat];
    std::memcpy(s.blob, "PHC2", 4);
    std::memcpy(s.blob + 4, session_nonce, 16);
    const uint32_t size = psx_host_caps_encode(&own, s.blob + kBlobHeader, sizeof s.blob - kBlobHeader);
    s.blob_length = static_cast<uint32_t>(kBlobHeader) + size;
    s.chunk_count = (s.blob_length + 11) / 12;
    return 1;
}

int np_host_gate_observer_init(NpHostGate* gate, const PsxHostCaps* local, const PsxHostProfileCatalog* catalog,
                               uint32_t seat_mask, const uint8_t nonce[32]) {
    if (!gate) return 0;
    std::memset(gate, 0, sizeof *gate);
    if (!nonce || all_zero(nonce, 32) || !local || !catalog || bit_count(seat_mask) < 2 || seat_mask >= 512 ||
        local->offer_count < 1 || !psx_host_caps_validate(local, catalog)) {
        gate->error = NP_HOST_GATE_INVALID;
        return 0;
    }
    gate->active = 1;
    gate->observer = 1;
    gate->local_seat = NP_HOST_GATE_OBSERVER_SEAT;
    gate->seat_mask = seat_mask;
    gate->observer_caps = *local;
    std::memcpy(gate->nonce, nonce, 32);
    copy_catalog(gate, catalog);
    return 1;
}

int np_host_gate_note(NpHostGate* gate, const NpHostGatePacket* packet, uint32_t from_seat) {
    if (!gate || !packet || !gate->active) return 0;
    const uint8_t* p = packet->bytes;
    const uint32_t kind = get32(p);
    if (kind != kChunkKind && kind != kPieceKind && kind != kErrorKind) return 0;
    if (gate->error) return 1;
    if (from_seat > 8 || p[16] != from_seat) {
        gate->error = NP_HOST_GATE_INVALID;
        return 1;
    }
    if (from_seat == gate->local_seat || !(gate->seat_mask & (1u << from_seat))) return 1;
    if (kind == kErrorKind) {
        gate->error = NP_HOST_GATE_REMOTE_REJECTED;
    } else if (kind == kPieceKind) {
        note_piece(gate, p, from_seat);
    } else {
        note_chunk(gate, p, from_seat);
    }
    return 1;
}

int np_host_gate_packet(NpHostGate* gate, NpHostGatePacket* out) {
    if (!gate || !gate->active || !out || gate->observer) return 0;
    uint8_t* p = out->bytes;
    std::memset(p, 0, sizeof out->bytes);
    p[16] = static_cast<uint8_t>(gate->local_seat);
    if (gate->error) {
        put32(p, kErrorKind);
        put32(p + 4, gate->error);
        return 1;
    }
    const NpHostGateSeat& s = gate->blobs[gate->local_seat];
    const uint32_t period = s.chunk_count + (gate->match.selected ? 4 : 0);
    const uint32_t r = gate->packet_counter++ % period;
    if (r < s.chunk_count) {
        put32(p, kChunkKind);
        std::memcpy(p + 4, s.blob + 12 * r, 12);
        p[17] = static_cast<uint8_t>(r);
    } else {
        const uint32_t j = r - s.chunk_count;
        put32(p, kPieceKind);
        std::memcpy(p + 4, gate->match.selected_sha256 + 8 * j, 8);
        put32(p + 12, gate->confirmed);
        p[17] = static_cast<uint8_t>(j);
    }
    return 1;
}

int np_host_gate_ready(const NpHostGate* gate) { return gate && ready(gate) ? 1 : 0; }

void np_host_gate_deadline(NpHostGate* gate, uint32_t now_ms) {
    if (!gate || !gate->active || gate->error || ready(gate)) return;
    if (!gate->deadline_armed) {
        gate->deadline_armed = 1;
        gate->deadline_start_ms = now_ms;
        return;
    }
    const uint32_t limit = gate->observer ? kObserverTimeoutMs : kTimeoutMs;
    if (now_ms - gate->deadline_start_ms >= limit) gate->error = NP_HOST_GATE_MISSING_PEER_TIMEOUT;
}

const char* np_host_gate_error(const NpHostGate* gate) {
    if (!gate || gate->error >= sizeof kErrorTexts / sizeof kErrorTexts[0]) return kErrorTexts[NP_HOST_GATE_INVALID];
    return kErrorTexts[gate->error];
}

int np_host_gate_defer(NpHostGate* gate, const NpHostGateItem* item) {
    if (!gate || gate->error || !item) return 0;
    const uint32_t sender = get32(item->bytes + 20);
    if (sender > 8 || !(gate->seat_mask & (1u << sender)) || item->bytes[17] > 6) {
        gate->error = NP_HOST_GATE_INVALID;
        return 0;
    }
    if (gate->deferred_count >= NP_HOST_GATE_DEFERRED) {
        gate->error = NP_HOST_GATE_DEFERRED_OVERFLOW;
        return 0;
    }
    gate->deferred[(gate->deferred_head + gate->deferred_count++) % NP_HOST_GATE_DEFERRED] = *item;
    return 1;
}

int np_host_gate_take_deferred(NpHostGate* gate, NpHostGateItem* out) {
    if (!gate || !out || gate->error || (gate->active && !ready(gate))) return 0;
    if (!gate->deferred_count) return 0;
    *out = gate->deferred[gate->deferred_head];
    gate->deferred_head = (gate->deferred_head + 1) % NP_HOST_GATE_DEFERRED;
    --gate->deferred_count;
    return 1;
}

}  // extern "C"
