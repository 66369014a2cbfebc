// Controllers as a guest driver polls them through the port: each kind's
// exchange byte for byte with its acknowledges, the DualShock configuration
// mode, analog toggle and rumble, the multitap, and the host interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sio_guest.h"

namespace {

using namespace Tamarind::test;
using Bytes = std::vector<uint8_t>;

class SioPadTest : public SioTest {
protected:
    std::vector<Exchanged> poll(int port, const Bytes& bytes) { return guest.exchange(port, bytes); }
};

struct PadCase {
    const char* name;
    void (*setup)();
    int port;
    Bytes sent;
    Bytes answered;
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class SioPadKinds : public SioPadTest, public testing::WithParamInterface<PadCase> {};

const PadCase kKinds[] = {
    {"Digital",
     [] {
         sio_set_pad_connected(0, 1);
         sio_set_pad_state(0xBFFE);
     },
     0, {0x01, 0x42, 0, 0, 0}, {0xFF, 0x41, 0x5A, 0xFE, 0xBF}},
    {"Analog",
     [] {
         sio_set_pad_connected(0, 1);
         sio_set_pad_type(0, SIO_PAD_ANALOG, 0x10, 0x20, 0x30, 0x40);
         sio_set_pad_state(0xFFF7);
     },
     0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0x73, 0x5A, 0xF7, 0xFF, 0x30, 0x40, 0x10, 0x20}},
    {"SecondPort",
     [] {
         sio_set_pad_connected(1, 1);
         sio_set_pad_state_slot(1, 0x7FFF);
     },
     1, {0x01, 0x42, 0, 0, 0}, {0xFF, 0x41, 0x5A, 0xFF, 0x7F}},
    {"SwappedPorts",
     [] {
         sio_set_pads_swapped(1);
         sio_set_pad_connected(1, 1);
         sio_set_pad_state_slot(1, 0x1234);
     },
     0, {0x01, 0x42, 0, 0, 0}, {0xFF, 0x41, 0x5A, 0x34, 0x12}},
    {"Mouse",
     [] {
         sio_set_pad_connected(0, 1);
         sio_set_port_device(0, SIO_DEVICE_MOUSE);
         sio_set_mouse_buttons(0, 1, 0);
         sio_mouse_add_motion(0, 5, -3);
     },
     0, {0x01, 0x42, 0, 0, 0, 0, 0}, {0xFF, 0x12, 0x5A, 0xFF, 0xF4, 0x05, 0xFD}},
    {"GunCon",
     [] {
         sio_set_pad_connected(0, 1);
         sio_set_port_device(0, SIO_DEVICE_GUNCON);
         sio_set_guncon_state(0, 0x0000, 0x0123, 0x0045);  // only bits 3, 13, 14 are live
     },
     0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0x63, 0x5A, 0xF7, 0x9F, 0x23, 0x01, 0x45, 0x00}},
    {"NeGcon",
     [] {
         sio_set_pad_connected(0, 1);
         sio_set_pad_type(0, SIO_PAD_NEGCON, 0x90, 0x80, 0x80, 0x80);
         sio_set_pad_negcon(0, 0x11, 0x22, 0x33);
     },
     0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0x23, 0x5A, 0xFF, 0xFF, 0x90, 0x11, 0x22, 0x33}},
    {"JogCon",
     [] {
         sio_set_pad_connected(0, 1);
         sio_set_pad_type(0, SIO_PAD_JOGCON, 0x85, 0x80, 0x80, 0x80);  // steering +5, grew since 0
     },
     0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0xE3, 0x5A, 0xFF, 0xFF, 0x05, 0x00, 0x01, 0x00}},
    {"NothingConnected", [] {}, 0, {0x01, 0x42}, {0xFF, 0xFF}},
    {"NotAPadAddress",
     [] { sio_set_pad_connected(0, 1); },
     0, {0x02, 0x42}, {0xFF, 0xFF}},
};

TEST_P(SioPadKinds, ExchangeByteForByteWithAcksOnAllButTheLast) {
    const PadCase& c = GetParam();
    c.setup();
    const auto ex = poll(c.port, c.sent);
    EXPECT_EQ(answers(ex), c.answered);
    std::vector<bool> want(c.sent.size(), false);
    const bool answered = c.answered.size() > 1 && c.answered[1] != 0xFF;
    if (answered) {
        for (size_t i = 0; i + 1 < want.size(); ++i) want[i] = true;
    }
    EXPECT_EQ(acks(ex), want);
}

INSTANTIATE_TEST_SUITE_P(Controllers, SioPadKinds, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

TEST_F(SioPadTest, ConfigurationModeEntryStatusLockAndExit) {
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_ANALOG, 0x80, 0x80, 0x80, 0x80);
    // Enter: the reply outside configuration mode is a poll's.
    EXPECT_EQ(answers(poll(0, {0x01, 0x43, 0x00, 0x01, 0x00})), (Bytes{0xFF, 0x73, 0x5A, 0xFF, 0xFF}));
    EXPECT_EQ(sio_get_pad_config_mode(0), 1);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}))[1], 0xF3);
    EXPECT_EQ(answers(poll(0, {0x01, 0x45, 0, 0, 0, 0, 0, 0, 0})),
              (Bytes{0xFF, 0xF3, 0x5A, 0x01, 0x02, 0x01, 0x02, 0x01, 0x00}));
    EXPECT_EQ(answers(poll(0, {0x01, 0x46, 0x00, 0x01, 0, 0, 0, 0, 0})),
              (Bytes{0xFF, 0xF3, 0x5A, 0x00, 0x00, 0x01, 0x01, 0x01, 0x14}));
    // Set mode: digital and locked.
    EXPECT_EQ(answers(poll(0, {0x01, 0x44, 0x00, 0x00, 0x03, 0, 0, 0, 0})),
              (Bytes{0xFF, 0xF3, 0x5A, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sio_get_pad_analog(0), SIO_PAD_DIGITAL);
    EXPECT_EQ(sio_get_pad_mode_locked(0), 1);
    EXPECT_EQ(sio_toggle_pad_mode(0), 0) << "the guest locked the mode";
    // Leave: six zeros in configuration mode, then a digital pad again.
    EXPECT_EQ(answers(poll(0, {0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0})),
              (Bytes{0xFF, 0xF3, 0x5A, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sio_get_pad_config_mode(0), 0);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0})), (Bytes{0xFF, 0x41, 0x5A, 0xFF, 0xFF}));
}

TEST_F(SioPadTest, ConfigCommandsOutsideConfigurationModeEndWithTheId) {
    sio_set_pad_connected(0, 1);
    const auto ex = poll(0, {0x01, 0x45, 0x00});
    EXPECT_EQ(answers(ex), (Bytes{0xFF, 0x41, 0xFF}));
    EXPECT_EQ(acks(ex), (std::vector<bool>{true, false, false}));
}

TEST_F(SioPadTest, RumbleMapChoosesTheMotorsOfThePollBytes) {
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_ANALOG, 0x80, 0x80, 0x80, 0x80);
    poll(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    // The reply to 4D carries the previous map: all FF after power-on.
    EXPECT_EQ(answers(poll(0, {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF})),
              (Bytes{0xFF, 0xF3, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    poll(0, {0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});
    poll(0, {0x01, 0x42, 0x00, 0xFF, 0x80, 0, 0, 0, 0});
    uint8_t small = 0, large = 0;
    EXPECT_EQ(sio_get_pad_rumble(0, &small, &large), 0x80);
    EXPECT_EQ(small, 0xFF);
    EXPECT_EQ(large, 0x80);
    sio_set_pad_connected(0, 0);
    EXPECT_EQ(sio_get_pad_rumble(0, &small, nullptr), 0);
    EXPECT_EQ(small, 0);
}

TEST_F(SioPadTest, AnalogToggleAppliesAtTheNextTransactionAndTwoCancel) {
    sio_set_pad_connected(0, 1);
    const uint64_t gen = sio_pad_host_type_generation();
    EXPECT_EQ(sio_toggle_pad_mode(0), 1);
    EXPECT_EQ(sio_toggle_pad_mode(0), 1);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0}))[1], 0x41) << "two toggles cancel";
    EXPECT_EQ(sio_pad_host_type_generation(), gen + 2);
    EXPECT_EQ(sio_toggle_pad_mode(0), 1);
    EXPECT_EQ(sio_get_pad_analog(0), SIO_PAD_DIGITAL) << "queued until the next address byte";
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}))[1], 0x73);
    EXPECT_EQ(sio_toggle_pad_mode(3), 0) << "nothing connected";
}

TEST_F(SioPadTest, TypeRequestWaitsUntilThePadLeavesConfigurationMode) {
    sio_set_pad_connected(0, 1);
    poll(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    sio_request_pad_type(0, SIO_PAD_ANALOG);
    poll(0, {0x01, 0x45, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(sio_get_pad_analog(0), SIO_PAD_DIGITAL);
    poll(0, {0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}))[1], 0x73);
}

TEST_F(SioPadTest, LegacyHandlingNeverEntersConfigurationMode) {
    sio_set_pad_connected(0, 1);
    poll(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    ASSERT_EQ(sio_get_pad_config_mode(0), 1);
    sio_set_legacy_cfg(1);
    EXPECT_EQ(sio_get_pad_config_mode(0), 0);
    EXPECT_EQ(answers(poll(0, {0x01, 0x43, 0x00, 0x01, 0, 0, 0, 0, 0})),
              (Bytes{0xFF, 0xF3, 0x5A, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sio_get_pad_config_mode(0), 0);
    EXPECT_EQ(answers(poll(0, {0x01, 0x44, 0x00})), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(answers(poll(0, {0x01, 0x45, 0, 0, 0, 0, 0, 0, 0})),
              (Bytes{0xFF, 0xF3, 0x5A, 0x03, 0x00, 0x01, 0x02, 0x01, 0x00}));
}

TEST_F(SioPadTest, PressHistoryCountsEdges) {
    sio_set_pad_connected(0, 1);
    EXPECT_EQ(sio_set_pad_state(0xFFFE), 1u);
    EXPECT_EQ(sio_set_pad_state(0xFFFC), 2u);
    EXPECT_EQ(sio_set_pad_state(0xFFFF), 0u);
    EXPECT_EQ(sio_set_pad_state(0xFFFE), 1u);
    SioPadHistory h;
    ASSERT_EQ(sio_get_resolved_digital_pad(0, &h), 1);
    EXPECT_EQ(h.presses[0], 2u);
    EXPECT_EQ(h.presses[1], 1u);
    EXPECT_EQ(h.last_pressed, 1u);
}

TEST_F(SioPadTest, MouseMotionIsReportedAByteAtATimeAndShortClicksAreKept) {
    sio_set_pad_connected(0, 1);
    sio_set_port_device(0, SIO_DEVICE_MOUSE);
    sio_mouse_add_motion(0, 300, 0);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0}))[5], 127);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0}))[5], 127);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0}))[5], 46);
    sio_mouse_latch_press(0, 1, 0);
    pass_cycles(33868800u / 5);  // 0.2 s
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0}))[4], 0xF4) << "left held";
    sio_mouse_latch_press(0, 1, 0);
    pass_cycles(33868800u * 3 / 10);  // 0.3 s
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0}))[4], 0xFC);
}

// The request byte after 0x42 chooses the next poll's answer: a driver that
// asks every time gets the four seats every time; one poll without the
// request gives seat A alone next.
TEST_F(SioPadTest, MultitapOnPort1SendsTheFourSeatsToEveryPollThatFollowsARequest) {
    sio_set_multitap(1);
    sio_set_multitap_port(0);
    for (int s = 0; s < 4; ++s) sio_set_pad_connected(s, 1);
    sio_set_pad_state_slot(0, 0xFFFE);
    sio_set_pad_state_slot(2, 0xFFEF);
    Bytes ask(35, 0);
    ask[0] = 0x01;
    ask[1] = 0x42;
    ask[2] = 0x01;
    Bytes plain = ask;
    plain[2] = 0x00;
    // First poll: seat A answers as a plain pad; it asked for the block.
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0x01, 0, 0})), (Bytes{0xFF, 0x41, 0x5A, 0xFE, 0xFF}));
    for (int i = 0; i < 4; ++i) {
        const auto block = poll(0, ask);
        const Bytes got = answers(block);
        ASSERT_EQ(got.size(), 35u);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0xFF, 0x80, 0x5A})) << i;
        EXPECT_EQ(Bytes(got.begin() + 3, got.begin() + 7), (Bytes{0x41, 0x5A, 0xFE, 0xFF})) << i;
        EXPECT_EQ(Bytes(got.begin() + 19, got.begin() + 23), (Bytes{0x41, 0x5A, 0xEF, 0xFF})) << "seat C " << i;
        const std::vector<bool> acked = acks(block);
        EXPECT_EQ(std::count(acked.begin(), acked.begin() + 34, true), 34) << "every byte but the last " << i;
        EXPECT_FALSE(acked[34]) << i;
    }
    // A poll without the request still gets the block it was promised;
    // the one after it gets seat A alone, and asks again.
    EXPECT_EQ(answers(poll(0, plain))[1], 0x80);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0x01, 0, 0})), (Bytes{0xFF, 0x41, 0x5A, 0xFE, 0xFF}));
    EXPECT_EQ(answers(poll(0, ask))[1], 0x80);
}

TEST_F(SioPadTest, MultitapOnPort2AddressesSeatsBySubAddress) {
    sio_set_multitap(1);
    sio_set_multitap_port(1);
    sio_set_pad_connected(0, 1);
    sio_set_pad_connected(2, 1);
    sio_set_pad_state_slot(0, 0xAAAA);
    sio_set_pad_state_slot(2, 0x5555);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0})), (Bytes{0xFF, 0x41, 0x5A, 0xAA, 0xAA}));
    EXPECT_EQ(answers(poll(1, {0x02, 0x42, 0, 0, 0})), (Bytes{0xFF, 0x41, 0x5A, 0x55, 0x55}));
    const auto empty = poll(1, {0x03, 0x42, 0});
    EXPECT_EQ(answers(empty), (Bytes{0xFF, 0xFF, 0xFF})) << "an empty seat is refused at the command";
    EXPECT_EQ(acks(empty), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(sio_pad_on_multitap(1));
    EXPECT_FALSE(sio_pad_on_multitap(0));
    sio_set_pad_type(2, SIO_PAD_ANALOG, 1, 2, 3, 4);
    EXPECT_EQ(sio_get_pad_analog(2), SIO_PAD_DIGITAL) << "seats are digital without the override";
}

TEST_F(SioPadTest, PadPacketForTheBiosService) {
    uint8_t buf[34];
    EXPECT_EQ(sio_read_pad_packet(0, buf), 1u);
    EXPECT_EQ(buf[0], 0xFF);
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(0x1234);
    ASSERT_EQ(sio_read_pad_packet(0, buf), 4u);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0x00, 0x41, 0x34, 0x12}));
    sio_set_pad_type(0, SIO_PAD_ANALOG, 1, 2, 3, 4);
    ASSERT_EQ(sio_read_pad_packet(0, buf), 8u);
    EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{0x00, 0x73, 0x34, 0x12, 3, 4, 1, 2}));
    EXPECT_EQ(sio_read_pad_packet(2, buf), 0u);
    EXPECT_EQ(sio_read_pad_packet(0, nullptr), 0u);
}

TEST_F(SioPadTest, JogconMotorByteAndTurnDirection) {
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_JOGCON, 0x80, 0x80, 0x80, 0x80);
    poll(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    poll(0, {0x01, 0x4D, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    poll(0, {0x01, 0x43, 0x00, 0x00, 0, 0, 0, 0, 0});
    poll(0, {0x01, 0x42, 0x00, 0x37, 0, 0, 0, 0, 0});
    uint8_t command = 0, strength = 0;
    EXPECT_EQ(sio_get_pad_jogcon_motor(0, &command, &strength), 7);
    EXPECT_EQ(command, 3);
    sio_set_pad_sticks(0, 0x90, 0x80, 0x80, 0x80);
    EXPECT_EQ(answers(poll(0, {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0}))[7], 0x31);
}

TEST_F(SioPadTest, NetplayCanonicalisationGivesEveryPeerTheSameControllers) {
    const int counts[] = {1, 2, 4, 9};
    for (int players : counts) {
        SCOPED_TRACE(players);
        sio_reset_all();
        sio_set_port_device(1, SIO_DEVICE_MOUSE);
        sio_set_pads_swapped(1);
        sio_set_pad_connected(4, 1);
        sio_netplay_canonicalize_session_pads(players);
        const int n = players < 2 ? 2 : players > 5 ? 5 : players;
        EXPECT_EQ(sio_get_multitap(), n > 2);
        EXPECT_EQ(sio_get_pads_swapped(), 0);
        for (int s = 0; s < SIO_PAD_SLOTS; ++s) {
            EXPECT_EQ(sio_get_pad_connected(s), s < n) << s;
            EXPECT_EQ(sio_get_port_device(s), SIO_DEVICE_PAD);
            EXPECT_EQ(sio_get_pad_analog(s), SIO_PAD_DIGITAL);
        }
    }
}

}  // namespace
