/* The host profile gate: before any gameplay traffic is accepted the seats
 * of a session exchange their capability records in 12-byte chunks, select
 * the common qualified profile, and exchange and confirm the selection
 * digest in four 8-byte pieces. Gameplay messages that arrive earlier are
 * parked until the gate is ready. Transport-neutral: the caller feeds
 * received packets, asks for the next one to send and drives the deadline
 * with a millisecond clock. An observer runs a receive-only gate. */
#ifndef TAMARIND_STATE_NETPLAY_GATE_H
#define TAMARIND_STATE_NETPLAY_GATE_H

#include <stdint.h>

#include "state/netplay_profiles.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    NP_HOST_GATE_PACKET_BYTES = 20,
    NP_HOST_GATE_ITEM_BYTES = 24,
    NP_HOST_GATE_BLOB_BYTES = 660,
    NP_HOST_GATE_MAX_CHUNKS = 55,
    NP_HOST_GATE_DEFERRED = 64,
    NP_HOST_GATE_OBSERVER_SEAT = 9
};

/* Error codes, named by np_host_gate_error. */
enum {
    NP_HOST_GATE_OK = 0,
    NP_HOST_GATE_INVALID = 1,
    NP_HOST_GATE_CONFLICT = 2,
    NP_HOST_GATE_NO_COMMON = 3,
    NP_HOST_GATE_ARTIFACT_MISMATCH = 4,
    NP_HOST_GATE_CONFIRMATION_MISMATCH = 5,
    NP_HOST_GATE_REMOTE_REJECTED = 6,
    NP_HOST_GATE_MISSING_PEER_TIMEOUT = 7,
    NP_HOST_GATE_STARTUP_MISSING = 8,
    NP_HOST_GATE_SPECTATOR_UNSUPPORTED = 9,
    NP_HOST_GATE_DEFERRED_OVERFLOW = 10
};

/* One gate packet as it travels (little-endian): kind, 8 data bytes, a
 * word, the sender seat, the chunk or piece index, two zero bytes. */
typedef struct NpHostGatePacket {
    uint8_t bytes[NP_HOST_GATE_PACKET_BYTES];
} NpHostGatePacket;

/* A parked gameplay message: byte 17 its kind (0..6), the u32 at 20 its
 * sender seat; the rest is the caller's. */
typedef struct NpHostGateItem {
    uint8_t bytes[NP_HOST_GATE_ITEM_BYTES];
} NpHostGateItem;

typedef struct NpHostGateSeat {
    uint8_t blob[NP_HOST_GATE_BLOB_BYTES];
    uint8_t selection[32];
    uint64_t chunks;     /* received chunk bits 0..54 */
    uint32_t blob_length;
    uint32_t chunk_count;
    uint32_t pieces;     /* received selection piece bits 0..3 */
} NpHostGateSeat;

typedef struct NpHostGate {
    uint32_t active;
    uint32_t error;
    uint32_t local_seat;
    uint32_t seat_mask;
    uint32_t caps_received;
    uint32_t confirmed;
    uint32_t done;
    uint32_t packet_counter;
    uint32_t observer;
    PsxHostCaps observer_caps;
    uint32_t deadline_armed;
    uint32_t deadline_start_ms;
    uint8_t nonce[32];
    PsxHostProfile catalog[PSX_HOST_MAX_OFFERS];
    PsxHostCaps caps[PSX_HOST_MAX_PEERS];
    NpHostGateSeat blobs[PSX_HOST_MAX_PEERS];
    PsxHostMatch match;
    NpHostGateItem deferred[NP_HOST_GATE_DEFERRED];
    uint32_t deferred_head;
    uint32_t deferred_count;
} NpHostGate;

int np_host_gate_init(NpHostGate* gate, const PsxHostCaps* local, const PsxHostProfileCatalog* catalog,
                      uint32_t seat_mask, uint32_t local_seat, const uint8_t nonce[32],
                      const uint8_t session_nonce[16]);
int np_host_gate_observer_init(NpHostGate* gate, const PsxHostCaps* local, const PsxHostProfileCatalog* catalog,
                               uint32_t seat_mask, const uint8_t nonce[32]);
/* 0: not a gate packet or no active gate (route it elsewhere); 1: taken. */
int np_host_gate_note(NpHostGate* gate, const NpHostGatePacket* packet, uint32_t from_seat);
int np_host_gate_packet(NpHostGate* gate, NpHostGatePacket* out);
int np_host_gate_ready(const NpHostGate* gate);
void np_host_gate_deadline(NpHostGate* gate, uint32_t now_ms);
const char* np_host_gate_error(const NpHostGate* gate);
int np_host_gate_defer(NpHostGate* gate, const NpHostGateItem* item);
int np_host_gate_take_deferred(NpHostGate* gate, NpHostGateItem* out);

#ifdef __cplusplus
}
#endif

#endif
