// The host profile gate: seats exchanging packets in one process until they
// agree, and each way the agreement fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "state/netplay_gate.h"
#include "state/netplay_profiles_fixture.h"

namespace Tamarind::test {
namespace {

const uint8_t kNonce[32] = {0x11, 0x22, 0x33};

struct Session {
    std::vector<PsxHostProfile> defs;
    PsxHostProfileCatalog catalog{};
    std::vector<std::unique_ptr<NpHostGate>> players;  // seat i at index i
    std::unique_ptr<NpHostGate> observer;

    // Seats 0..seats-1 each offering the first `offers` profiles.
    Session(int seats, int offers, uint32_t flags = PSX_HOST_PROFILE_OBSERVERS) {
        for (int i = 0; i < offers; ++i) defs.push_back(host_profile("prof" + std::to_string(7 - i), i, flags));
        catalog = {defs.data(), static_cast<uint32_t>(defs.size())};
        const uint32_t mask = (1u << seats) - 1;
        for (int seat = 0; seat < seats; ++seat) {
            auto g = std::make_unique<NpHostGate>();
            const PsxHostCaps caps = offering(0xE1);
            uint8_t session_nonce[16] = {static_cast<uint8_t>(seat + 1)};
            EXPECT_EQ(np_host_gate_init(g.get(), &caps, &catalog, mask, seat, kNonce, session_nonce), 1);
            players.push_back(std::move(g));
        }
    }
    PsxHostCaps offering(uint8_t exe) const {
        PsxHostCaps caps = host_caps(exe);
        for (const PsxHostProfile& p : defs) psx_host_caps_offer(&caps, &p, 2);
        return caps;
    }
    void add_observer() {
        observer = std::make_unique<NpHostGate>();
        const PsxHostCaps caps = offering(0xE1);
        EXPECT_EQ(np_host_gate_observer_init(observer.get(), &caps, &catalog, (1u << players.size()) - 1, kNonce), 1);
    }
    std::vector<NpHostGate*> all() {
        std::vector<NpHostGate*> out;
        for (auto& g : players) out.push_back(g.get());
        if (observer) out.push_back(observer.get());
        return out;
    }
    // One packet from every player to every other gate.
    void round() {
        for (size_t from = 0; from < players.size(); ++from) {
            NpHostGatePacket p;
            ASSERT_EQ(np_host_gate_packet(players[from].get(), &p), 1);
            for (NpHostGate* g : all()) {
                if (g == players[from].get()) continue;
                EXPECT_EQ(np_host_gate_note(g, &p, static_cast<uint32_t>(from)), 1);
            }
        }
    }
    bool all_ready() {
        for (NpHostGate* g : all()) {
            if (!np_host_gate_ready(g)) return false;
        }
        return true;
    }
};

TEST(HostGate, TwoAndThreeSeatsAndAnObserverReachReady) {
    for (int seats : {2, 3}) {
        Session s(seats, 8);
        s.add_observer();
        const NpHostGateSeat& own = s.players[0]->blobs[0];
        EXPECT_EQ(own.blob_length, 652u) << "8 offers";
        EXPECT_EQ(own.chunk_count, 55u);
        int rounds = 0;
        while (!s.all_ready() && rounds < 500) {
            s.round();
            ++rounds;
        }
        EXPECT_TRUE(s.all_ready()) << seats << " seats";
        for (NpHostGate* g : s.all()) {
            EXPECT_STREQ(np_host_gate_error(g), "host_profile_agreement");
            EXPECT_STREQ(g->match.name, "prof0") << "highest priority";
            EXPECT_EQ(std::memcmp(g->match.selected_sha256, s.players[0]->match.selected_sha256, 32), 0);
        }
        EXPECT_LT(rounds, 2 * (55 + 4)) << "the cycle carries every chunk and piece";
    }
}

TEST(HostGate, ChunksCycleThroughTheBlob) {
    Session s(2, 8);
    NpHostGatePacket p;
    std::vector<NpHostGatePacket> sent;
    for (int i = 0; i < 56; ++i) {
        ASSERT_EQ(np_host_gate_packet(s.players[1].get(), &p), 1);
        sent.push_back(p);
    }
    EXPECT_EQ(std::memcmp(sent[0].bytes, "1CHP", 4), 0);
    EXPECT_EQ(sent[0].bytes[16], 1) << "sender seat";
    EXPECT_EQ(std::memcmp(sent[0].bytes + 4, "PHC2", 4), 0);
    EXPECT_EQ(sent[54].bytes[17], 54);
    const uint8_t* last = sent[54].bytes + 4;
    EXPECT_EQ(std::memcmp(last, s.players[1]->blobs[1].blob + 648, 4), 0);
    for (int i = 4; i < 12; ++i) EXPECT_EQ(last[i], 0) << "padding after byte 652";
    EXPECT_EQ(sent[55].bytes[17], 0) << "no selection yet: chunks only";

    p = sent[3];
    p.bytes[17] = 55;
    EXPECT_EQ(np_host_gate_note(s.players[0].get(), &p, 1), 1);
    EXPECT_STREQ(np_host_gate_error(s.players[0].get()), "host_profile_invalid") << "chunk index 55";
}

TEST(HostGate, Failures) {
    struct Case {
        const char* what;
        void (*run)(Session&);
        const char* error;
    } cases[] = {
        {"a changed chunk 0",
         [](Session& s) {
             NpHostGatePacket p;
             np_host_gate_packet(s.players[1].get(), &p);
             np_host_gate_note(s.players[0].get(), &p, 1);
             np_host_gate_note(s.players[0].get(), &p, 1);  // identical: ignored
             p.bytes[10] ^= 1;
             np_host_gate_note(s.players[0].get(), &p, 1);
         },
         "host_profile_conflict"},
        {"another executable",
         [](Session& s) {
             NpHostGate other;
             const PsxHostCaps caps = s.offering(0xE2);
             const uint8_t sn[16] = {9};
             ASSERT_EQ(np_host_gate_init(&other, &caps, &s.catalog, 3, 1, kNonce, sn), 1);
             NpHostGatePacket p;
             for (uint32_t i = 0; i < other.blobs[1].chunk_count; ++i) {
                 np_host_gate_packet(&other, &p);
                 np_host_gate_note(s.players[0].get(), &p, 1);
             }
         },
         "host_profile_artifact_mismatch"},
        {"15 s of silence",
         [](Session& s) {
             const uint32_t armed = 0xFFFFF000u;  // the clock wraps while waiting
             np_host_gate_deadline(s.players[0].get(), armed);
             np_host_gate_deadline(s.players[0].get(), armed + 14999u);
             EXPECT_EQ(s.players[0]->error, 0u);
             np_host_gate_deadline(s.players[0].get(), armed + 15000u);
         },
         "host_profile_missing_peer_timeout"},
        {"the other seat rejected",
         [](Session& s) {
             s.players[1]->error = NP_HOST_GATE_NO_COMMON;
             NpHostGatePacket p;
             ASSERT_EQ(np_host_gate_packet(s.players[1].get(), &p), 1);
             EXPECT_EQ(std::memcmp(p.bytes, "1EHP", 4), 0);
             np_host_gate_note(s.players[0].get(), &p, 1);
         },
         "host_profile_remote_rejected"},
        {"a seat byte that lies",
         [](Session& s) {
             NpHostGatePacket p;
             np_host_gate_packet(s.players[1].get(), &p);
             np_host_gate_note(s.players[0].get(), &p, 2);
         },
         "host_profile_invalid"},
        {"the 65th parked message",
         [](Session& s) {
             NpHostGateItem item{};
             item.bytes[20] = 1;
             for (int i = 0; i < 64; ++i) ASSERT_EQ(np_host_gate_defer(s.players[0].get(), &item), 1);
             EXPECT_EQ(np_host_gate_defer(s.players[0].get(), &item), 0);
         },
         "host_profile_deferred_overflow"},
    };
    for (const Case& c : cases) {
        Session s(2, 3);
        c.run(s);
        EXPECT_STREQ(np_host_gate_error(s.players[0].get()), c.error) << c.what;
        EXPECT_EQ(np_host_gate_ready(s.players[0].get()), 0) << c.what;
    }
}

// Seat 1's capability blob as chunk packets, however the test changed it;
// extra names chunk indices sent after the blob's own.
void send_blob(NpHostGate* to, const std::vector<uint8_t>& blob, std::vector<uint8_t> extra = {}) {
    const uint32_t chunks = static_cast<uint32_t>((blob.size() + 11) / 12);
    for (uint32_t k = 0; k < chunks; ++k) extra.insert(extra.begin() + k, static_cast<uint8_t>(k));
    for (uint8_t k : extra) {
        NpHostGatePacket p{};
        std::memcpy(p.bytes, "1CHP", 4);
        for (size_t i = 0; i < 12 && 12u * k + i < blob.size(); ++i) p.bytes[4 + i] = blob[12u * k + i];
        p.bytes[16] = 1;
        p.bytes[17] = k;
        EXPECT_EQ(np_host_gate_note(to, &p, 1), 1);
    }
}

NpHostGatePacket piece(uint8_t j, uint32_t confirmed, uint8_t fill) {
    NpHostGatePacket p{};
    std::memcpy(p.bytes, "1SHP", 4);
    std::memset(p.bytes + 4, fill, 8);
    for (int i = 0; i < 4; ++i) p.bytes[12 + i] = static_cast<uint8_t>(confirmed >> (8 * i));
    p.bytes[16] = 1;
    p.bytes[17] = j;
    return p;
}

// The first three chunks of a blob: enough for its header to be judged.
std::vector<uint8_t> head(const std::vector<uint8_t>& blob) { return {blob.begin(), blob.begin() + 36}; }

// A record's header is judged as soon as its first three chunks are in, its
// length, padding and order once it is whole, and every selection piece as
// it comes.
TEST(HostGate, ABrokenRecordOrPieceIsInvalid) {
    struct Case {
        const char* what;
        void (*run)(Session&, std::vector<uint8_t>& blob);
        const char* error;
    } cases[] = {
        {"no PHC2", [](Session& s, std::vector<uint8_t>& b) { b[1] = 'X'; send_blob(s.players[0].get(), head(b)); },
         "host_profile_invalid"},
        {"a zero session nonce",
         [](Session& s, std::vector<uint8_t>& b) {
             std::fill(b.begin() + 4, b.begin() + 20, 0);
             send_blob(s.players[0].get(), head(b));
         },
         "host_profile_invalid"},
        {"no PCAP", [](Session& s, std::vector<uint8_t>& b) { b[22] = 'X'; send_blob(s.players[0].get(), head(b)); },
         "host_profile_invalid"},
        {"version 2", [](Session& s, std::vector<uint8_t>& b) { b[24] = 2; send_blob(s.players[0].get(), head(b)); },
         "host_profile_invalid"},
        {"nine offers", [](Session& s, std::vector<uint8_t>& b) { b[27] = 9; send_blob(s.players[0].get(), head(b)); },
         "host_profile_invalid"},
        {"a chunk past the record's count",
         [](Session& s, std::vector<uint8_t>& b) {
             const uint8_t count = static_cast<uint8_t>((b.size() + 11) / 12);
             send_blob(s.players[0].get(), head(b), {count});
         },
         "host_profile_invalid"},
        {"a byte after the record",
         [](Session& s, std::vector<uint8_t>& b) {
             b.resize((b.size() + 11) / 12 * 12, 0);
             b.back() = 1;
             send_blob(s.players[0].get(), b);
         },
         "host_profile_invalid"},
        {"offers out of name order",
         [](Session& s, std::vector<uint8_t>& b) {
             PsxHostCaps caps = host_caps(0xE1);
             for (const PsxHostProfile& d : s.defs) psx_host_caps_offer(&caps, &d, 2);  // "prof7" first
             ASSERT_GT(std::memcmp(caps.offers[0].name, caps.offers[1].name, 32), 0);
             b.resize(20);
             uint8_t record[PSX_HOST_CAPS_MAX_BYTES];
             const uint32_t n = psx_host_caps_encode(&caps, record, sizeof record);
             ASSERT_GT(n, 0u);
             b.insert(b.end(), record, record + n);
             send_blob(s.players[0].get(), b);
         },
         "host_profile_invalid"},
        {"piece 4",
         [](Session& s, std::vector<uint8_t>&) {
             const NpHostGatePacket p = piece(4, 0, 0xAB);
             np_host_gate_note(s.players[0].get(), &p, 1);
         },
         "host_profile_invalid"},
        {"a confirmed seat outside the session",
         [](Session& s, std::vector<uint8_t>&) {
             const NpHostGatePacket p = piece(0, 0x7, 0xAB);
             np_host_gate_note(s.players[0].get(), &p, 1);
         },
         "host_profile_invalid"},
        {"a changed piece",
         [](Session& s, std::vector<uint8_t>&) {
             NpHostGatePacket p = piece(2, 0x2, 0xAB);
             np_host_gate_note(s.players[0].get(), &p, 1);
             np_host_gate_note(s.players[0].get(), &p, 1);  // identical: kept
             EXPECT_EQ(s.players[0]->error, 0u);
             p.bytes[5] ^= 1;
             np_host_gate_note(s.players[0].get(), &p, 1);
         },
         "host_profile_conflict"},
    };
    for (const Case& c : cases) {
        Session s(2, 2);
        const NpHostGateSeat& own = s.players[1]->blobs[1];
        std::vector<uint8_t> blob(own.blob, own.blob + own.blob_length);
        c.run(s, blob);
        EXPECT_STREQ(np_host_gate_error(s.players[0].get()), c.error) << c.what;
        EXPECT_EQ(s.players[0]->caps_received, 1u) << c.what;
    }
    // The unchanged blob is taken.
    Session s(2, 2);
    const NpHostGateSeat& own = s.players[1]->blobs[1];
    send_blob(s.players[0].get(), std::vector<uint8_t>(own.blob, own.blob + own.blob_length));
    EXPECT_EQ(s.players[0]->error, 0u);
    EXPECT_EQ(s.players[0]->caps_received, 3u);
}

// Packets the gate is not for go back to the caller; its own seat's and
// those of seats outside the session are taken and change nothing.
TEST(HostGate, PacketsForOthersAreLeftAndStrangersIgnored) {
    Session s(2, 1);
    NpHostGatePacket p;
    ASSERT_EQ(np_host_gate_packet(s.players[1].get(), &p), 1);
    NpHostGatePacket other = p;
    std::memcpy(other.bytes, "1XHP", 4);
    EXPECT_EQ(np_host_gate_note(s.players[0].get(), &other, 1), 0) << "no gate packet";
    NpHostGate idle{};
    EXPECT_EQ(np_host_gate_note(&idle, &p, 1), 0) << "no active gate";
    NpHostGatePacket own = p;
    own.bytes[16] = 0;
    EXPECT_EQ(np_host_gate_note(s.players[0].get(), &own, 0), 1);
    NpHostGatePacket stranger = p;
    stranger.bytes[16] = 5;
    EXPECT_EQ(np_host_gate_note(s.players[0].get(), &stranger, 5), 1);
    EXPECT_EQ(s.players[0]->error, 0u);
    EXPECT_EQ(s.players[0]->blobs[0].chunks, 0u) << "its own seat's chunk is not stored";
    EXPECT_EQ(s.players[0]->blobs[5].chunks, 0u) << "a stranger's chunk is not stored";
    // A seat that has confirmed everyone is done only with the whole session
    // in its mask.
    s.add_observer();
    const NpHostGatePacket half = piece(0, 0x2, 0xAB);
    np_host_gate_note(s.observer.get(), &half, 1);
    EXPECT_EQ(s.observer->done, 0u);
    const NpHostGatePacket whole = piece(1, 0x3, 0xAB);
    np_host_gate_note(s.observer.get(), &whole, 1);
    EXPECT_EQ(s.observer->done, 2u);
    EXPECT_EQ(np_host_gate_packet(s.observer.get(), &p), 0) << "an observer never sends";
}

// An observer waits twice as long as a player for the seats to agree.
TEST(HostGate, AnObserverWaitsThirtySeconds) {
    Session s(2, 1);
    s.add_observer();
    np_host_gate_deadline(s.observer.get(), 1000);
    np_host_gate_deadline(s.observer.get(), 1000 + 29999);
    EXPECT_EQ(s.observer->error, 0u);
    np_host_gate_deadline(s.observer.get(), 1000 + 30000);
    EXPECT_STREQ(np_host_gate_error(s.observer.get()), "host_profile_missing_peer_timeout");
}

TEST(HostGate, AWrongSelectionPieceIsAConfirmationMismatch) {
    Session s(2, 2);
    // Seat 1's record reaches seat 0, none of its selection pieces do.
    NpHostGatePacket chunk;
    for (uint32_t i = 0; i < s.players[1]->blobs[1].chunk_count; ++i) {
        ASSERT_EQ(np_host_gate_packet(s.players[1].get(), &chunk), 1);
        np_host_gate_note(s.players[0].get(), &chunk, 1);
    }
    ASSERT_EQ(s.players[0]->match.selected, 1u);
    NpHostGatePacket p{};
    std::memcpy(p.bytes, "1SHP", 4);
    p.bytes[16] = 1;
    for (uint8_t j = 0; j < 4; ++j) {
        p.bytes[17] = j;
        std::memset(p.bytes + 4, 0xAB, 8);
        np_host_gate_note(s.players[0].get(), &p, 1);
    }
    EXPECT_STREQ(np_host_gate_error(s.players[0].get()), "host_profile_confirmation_mismatch");
}

TEST(HostGate, InitRefusesASingleSeatAndObserversNeedAnObserverProfile) {
    NpHostGate g;
    const PsxHostProfile defs[] = {host_profile("a")};
    const PsxHostProfileCatalog catalog{defs, 1};
    PsxHostCaps caps = host_caps();
    psx_host_caps_offer(&caps, &defs[0], 2);
    const uint8_t sn[16] = {1};
    EXPECT_EQ(np_host_gate_init(&g, &caps, &catalog, 1, 0, kNonce, sn), 0);
    EXPECT_STREQ(np_host_gate_error(&g), "host_profile_invalid");
    EXPECT_EQ(np_host_gate_observer_init(&g, &caps, &catalog, 4, kNonce), 0);
    EXPECT_EQ(g.error, 1u);
    EXPECT_EQ(np_host_gate_error(nullptr), std::string("host_profile_invalid"));

    Session s(2, 2, 0);  // no profile lets observers in
    s.add_observer();
    for (int i = 0; i < 40; ++i) s.round();
    EXPECT_TRUE(np_host_gate_ready(s.players[0].get()));
    EXPECT_STREQ(np_host_gate_error(s.observer.get()), "host_profile_no_common");
}

TEST(HostGate, DeferredMessagesWaitForReady) {
    Session s(2, 1);
    NpHostGateItem item{}, out{};
    item.bytes[20] = 1;
    item.bytes[0] = 'A';
    ASSERT_EQ(np_host_gate_defer(s.players[0].get(), &item), 1);
    item.bytes[0] = 'B';
    ASSERT_EQ(np_host_gate_defer(s.players[0].get(), &item), 1);
    EXPECT_EQ(np_host_gate_take_deferred(s.players[0].get(), &out), 0) << "not ready yet";
    while (!s.all_ready()) s.round();
    ASSERT_EQ(np_host_gate_take_deferred(s.players[0].get(), &out), 1);
    EXPECT_EQ(out.bytes[0], 'A');
    ASSERT_EQ(np_host_gate_take_deferred(s.players[0].get(), &out), 1);
    EXPECT_EQ(out.bytes[0], 'B');
    EXPECT_EQ(np_host_gate_take_deferred(s.players[0].get(), &out), 0);
    item.bytes[17] = 7;
    EXPECT_EQ(np_host_gate_defer(s.players[0].get(), &item), 0) << "kind above 6";
    EXPECT_STREQ(np_host_gate_error(s.players[0].get()), "host_profile_invalid");
}

}  // namespace
}  // namespace Tamarind::test
