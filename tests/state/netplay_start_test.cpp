// Netplay start texts, the BIOS and boot agreements, LAN announcement lines,
// the transport decision and the ICE hub seat mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "state/netplay_start.h"

namespace Tamarind::test {
namespace {

std::string failure(int code, int built, const char* bind, const char* peer, int site, int err, const char* text,
                    uint64_t size = 512) {
    char out[512];
    std::memset(out, 'x', sizeof out);
    netplay_start_failure_text(code, built, bind, peer, site, err, text, out, size);
    return out;
}

TEST(NetplayStartTexts, ExitReasons) {
    EXPECT_STREQ(netplay_exit_reason_text("netplay_admit_stall"),
                 "The match ended: the players' games stopped running in step.");
    EXPECT_STREQ(netplay_exit_reason_text("netplay_peer_disconnect"),
                 "The match ended: the other player left or stopped responding.");
    EXPECT_EQ(netplay_exit_reason_text("netplay_barrier_escape"), nullptr) << "no player text";
    EXPECT_EQ(netplay_exit_reason_text(nullptr), nullptr);
}

// A system text one character past the 80 that the detail may carry.
const char kEightyOne[] = "012345678901234567890123456789012345678901234567890123456789012345678901234567890";
static_assert(sizeof kEightyOne - 1 == 81);

TEST(NetplayStartTexts, StartFailures) {
    struct Case {
        int code, site, err;
        const char* bind;
        const char* peer;
        const char* text;
        const char* expect;
    } cases[] = {
        {-3, 1, 98, "0.0.0.0:7777", nullptr, nullptr,
         "Netplay could not open UDP port 7777 on 0.0.0.0 (system error 98). Another program or the operating system "
         "holds that port. Choose another port and start again."},
        {-3, 1, 10048, ":7777", nullptr, nullptr,
         "Netplay could not open UDP port 7777 on 0.0.0.0 (system error 10048). Another program or the operating "
         "system holds that port. Choose another port and start again."},
        {-3, 1, 13, "10.0.0.1:80", nullptr, nullptr,
         "Netplay could not open UDP port 80 on 10.0.0.1 (system error 13). The operating system does not allow this "
         "port. Choose another port and start again."},
        {-3, 1, 99, "192.168.100.200:7000", nullptr, nullptr,
         "Netplay could not listen on 192.168.100.200 (system error 99). That address is not one of this computer's "
         "addresses. Check the listen address and start again."},
        {-3, 1, 5, "h:1", nullptr, "Input/output error",
         "Netplay could not open UDP port 1 on h (system error 5: Input/output error)."},
        {-3, 1, 5, "h:1", nullptr, "bad\x01text", "Netplay could not open UDP port 1 on h (system error 5)."},
        {-3, 1, 5, "h:1", nullptr, kEightyOne, "Netplay could not open UDP port 1 on h (system error 5)."},
        {-3, 3, 24, "h:1", nullptr, "", "Netplay could not open a network socket (system error 24)."},
        {-3, 2, 0, "%s%n no port", nullptr, nullptr,
         "Netplay could not start: \"%s%n no port\" is not an address and a port to listen on."},
        {-3, 4, 0, "h:1", "%n%n", nullptr, "Netplay could not start: the other player's address \"%n%n\" could not be used."},
        {-3, 9, 0, "h:1", nullptr, nullptr, "Netplay could not start its connection on h:1."},
        {-4, 0, 0, "h:1", nullptr, nullptr, "Netplay could not start the online connection."},
        {-7, 0, 0, "h:1", nullptr, nullptr, "Netplay could not start (code -7)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.code, 1, c.bind, c.peer, c.site, c.err, c.text), c.expect) << c.expect;
    }
    EXPECT_EQ(failure(-3, 0, "0.0.0.0:7777", nullptr, 1, 98, nullptr),
              "This build has no netplay: it was built without the netplay library.");
    EXPECT_EQ(failure(-7, 1, "h:1", nullptr, 0, 0, nullptr, 10), "Netplay c") << "cut to the buffer";
    const std::string long_host = std::string(70, 'a') + ":7777";
    EXPECT_NE(failure(-3, 1, long_host.c_str(), nullptr, 1, 98, nullptr).find("UDP port  on  (system error 98)"),
              std::string::npos)
        << "a host of 64 characters or more is not split";
}

TEST(NetplayStartTexts, ParseCrc) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {{" 37157331\n", 0x37157331u}, {"FF3EEB8C", 0xFF3EEB8Cu}, {"\tff3eeb8c \r\n", 0xFF3EEB8Cu},
                 {"3715733", 0},               {"371573311", 0},          {"3715733g", 0},
                 {"37157331 x", 0},            {"", 0},                   {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(netplay_bios_parse_crc(c.text), c.value) << (c.text ? c.text : "null");
    char out[16];
    netplay_bios_format_crc(0xABC, out, sizeof out);
    EXPECT_STREQ(out, "00000abc");
    netplay_bios_format_crc(0, out, sizeof out);
    EXPECT_STREQ(out, "");
}

NetplayBiosSeat seat(uint32_t crc, bool zovirarodu, bool chose_z = false, bool chose_dump = false) {
    return {1, zovirarodu ? 1u : 0u, crc ? 1u : 0u, chose_z ? 1u : 0u, crc, chose_dump ? 1u : 0u};
}

TEST(NetplayStartTexts, BiosSettlement) {
    struct Case {
        const char* what;
        NetplayBiosSeat seats[2];
        int mode;
        uint32_t crc;
        int a, b;
    } cases[] = {
        {"same dump", {seat(0x37157331u, false), seat(0x37157331u, true)}, 1, 0x37157331u, -1, -1},
        {"both choose the built-in", {seat(0x37157331u, true, true), seat(0x37157331u, true)}, 0, 0, -1, -1},
        {"one chose both", {seat(0x37157331u, true, true, true), seat(0x37157331u, true)}, 0, 0, -1, -1},
        {"one chose its dump", {seat(0x37157331u, true, true), seat(0x37157331u, true, false, true)}, 1, 0x37157331u,
         -1, -1},
        {"different dumps, both have the built-in", {seat(0x37157331u, true), seat(0xFF3EEB8Cu, true)}, 0, 0, -1, -1},
        {"different dumps", {seat(0x37157331u, true), seat(0xFF3EEB8Cu, false)}, 2, 0, 0, 1},
        {"no dump", {seat(0, false), seat(0xFF3EEB8Cu, true)}, 2, 0, 0, -1},
        {"an absent seat lacks the built-in", {NetplayBiosSeat{}, seat(0xFF3EEB8Cu, true)}, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        NetplayBiosSettlement s;
        ASSERT_EQ(netplay_bios_settle(&s, c.seats, 2), &s);
        EXPECT_EQ(s.mode, c.mode) << c.what;
        EXPECT_EQ(s.crc, c.crc) << c.what;
        EXPECT_EQ(s.seat_a, c.a) << c.what;
        EXPECT_EQ(s.seat_b, c.b) << c.what;
    }
    NetplayBiosSettlement s;
    EXPECT_EQ(netplay_bios_settle(&s, nullptr, 0)->mode, 0);

    const NetplayBiosSeat refused[2] = {seat(0x37157331u, true), seat(0xFF3EEB8Cu, false)};
    netplay_bios_settle(&s, refused, 2);
    char out[256];
    netplay_bios_describe_refusal(&s, refused, 2, out, sizeof out);
    EXPECT_STREQ(out, "Players use different BIOS images (SCPH-1001 and SCPH-5500), and not everyone has Zovirarodu. "
                      "Use the same BIOS dump.");
    s.seat_b = -1;
    netplay_bios_describe_refusal(&s, refused, 2, out, sizeof out);
    EXPECT_STREQ(out, "A player has no usable BIOS dump for this game (or an older build), and not everyone has "
                      "Zovirarodu.");
    netplay_bios_describe_crc(0x12345678u, out, sizeof out);
    EXPECT_STREQ(out, "BIOS 12345678");
    EXPECT_STREQ(netplay_bios_token(1), "scph1001");
    EXPECT_STREQ(netplay_bios_token(2), "");
}

TEST(NetplayStartTexts, BootModeAndMismatchGrace) {
    NetplayBootMode local{{5, 0, 1}}, settled{{1, 0, 1}};
    EXPECT_EQ(netplay_boot_mode_settle(&local, &settled), 0) << "compared as booleans";
    settled = {{1, 1, 1}};
    EXPECT_EQ(netplay_boot_mode_settle(&local, &settled), 1);
    EXPECT_EQ(settled.settings[0], 1u);
    EXPECT_EQ(settled.settings[1], 0u);
    EXPECT_EQ(netplay_boot_mode_settle(nullptr, &settled), 0);
    EXPECT_EQ(netplay_boot_mismatch_final(0, 5000, 3000), 0);
    EXPECT_EQ(netplay_boot_mismatch_final(1000, 3999, 3000), 0);
    EXPECT_EQ(netplay_boot_mismatch_final(1000, 4000, 3000), 1);
    EXPECT_EQ(netplay_boot_mismatch_final(0xFFFFFF00u, 3000, 3000), 1) << "across the clock's wrap";
}

TEST(NetplayStartTexts, LanAnnouncementLines) {
    const char* a = "TAMARIND\n1\n2\n3\n4\n5\n0.1\x01\xC3\r\nRuckus \xC3\xA9\x7F\nrest";
    char out[64];
    netplay_lan_join_version(a, out, sizeof out);
    EXPECT_STREQ(out, "0.1??");
    netplay_lan_join_game(a, out, sizeof out);
    EXPECT_STREQ(out, "Ruckus \xC3\xA9?");
    netplay_lan_join_game(a, out, 4);
    EXPECT_STREQ(out, "Ruc");
    netplay_lan_join_version("a\nb\nc", out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(netplay_lan_version_ok("  ", "dev"), 1);
    EXPECT_EQ(netplay_lan_version_ok(nullptr, " 1.0\r\n"), 0);
    EXPECT_EQ(netplay_lan_version_ok("\t1.0", "1.0 "), 1);
    EXPECT_EQ(netplay_lan_game_ok("", ""), 0);
    EXPECT_EQ(netplay_lan_game_ok(" Ruckus", "Ruckus\n"), 1);
}

TEST(NetplayStartTexts, TransportDecision) {
    struct Case {
        int transport, p1, p2, p3, p4, p5, p6, expect;
    } cases[] = {
        {0, 1, 0, 0, 0, 0, 1, 2}, {2, 1, 0, 0, 0, 0, 1, -1}, {0, 1, 0, 0, 0, 0, 0, -1}, {2, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0, 0, 1, 1, 0, 0},  {1, 0, 0, 0, 0, 0, 1, 1},
        {0, 0, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psx_transport_decide(c.transport, c.p1, c.p2, c.p3, c.p4, c.p5, c.p6), c.expect)
            << c.transport << c.p1 << c.p2 << c.p3 << c.p4 << c.p5 << c.p6;
    }
}

TEST(NetplayStartTexts, IceHubSeatMapping) {
    int32_t out[8] = {};
    int32_t error = -1;
    const int32_t three[] = {0, 1, 2};
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 0, 4, 1, three, 3, out, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 0, 5, 1, three, 3, out, &error), -1);
    EXPECT_EQ(error, 4) << "slot 4 left free";
    EXPECT_STREQ(psx_ice_hub_map_error_text(error), "a session slot has no connection");
    const int32_t twice[] = {1, 1};
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 0, 3, 0, twice, 2, out, &error), -1);
    EXPECT_EQ(error, 3);
    const int32_t ids[] = {-1, 40, 30};
    const int32_t by_id[] = {30, 40};
    EXPECT_EQ(psx_ice_hub_map_seats(ids, 1, 3, 0, by_id, 2, out, &error), 0);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);
    const int32_t unknown[] = {30, 50};
    EXPECT_EQ(psx_ice_hub_map_seats(ids, 1, 3, 0, unknown, 2, out, &error), -1);
    EXPECT_EQ(error, 2);
    const int32_t hub_id[] = {40, 40, 30};
    EXPECT_EQ(psx_ice_hub_map_seats(hub_id, 1, 3, 0, by_id, 2, out, &error), 0) << "slot 0's id is never matched";
    EXPECT_EQ(out[1], 1);
    const int32_t past_last[] = {0, 2};
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 0, 3, 1, past_last, 2, out, &error), -1) << "seat 2 + 1 is no slot of 3";
    EXPECT_EQ(error, 2);
    const int32_t hub[] = {0};
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 0, 2, 0, hub, 1, out, &error), -1) << "slot 0 is the hub's";
    EXPECT_EQ(error, 2);
    EXPECT_EQ(psx_ice_hub_map_seats(nullptr, 0, 33, 0, hub, 1, out, nullptr), -1);
    EXPECT_STREQ(psx_ice_hub_map_error_text(9), "unknown");
}

}  // namespace
}  // namespace Tamarind::test
