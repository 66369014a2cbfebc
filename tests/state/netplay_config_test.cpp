// The netplay configuration's defaults and switches, and the Start-button
// diagnostic logs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/core/switches.h"
#include "state/netplay_config.h"
#include "state/netplay_title_profile.h"

namespace Tamarind::test {
namespace {

class NetplayConfig : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_start_diagnostics_reset();
        psx_mod_netplay_reset_for_test();
        psx_netplay_config_defaults(&config);
    }
    void TearDown() override {
        psx_switches_clear();
        psx_start_diagnostics_reset();
        psx_mod_netplay_reset_for_test();
    }
    PsxNetplayConfig config;
};

TEST_F(NetplayConfig, Defaults) {
    std::memset(&config, 0x5A, sizeof config);
    psx_netplay_config_defaults(&config);
    EXPECT_EQ(config.enabled, 0);
    EXPECT_EQ(config.slots, 2);
    EXPECT_EQ(config.input_player, -1);
    EXPECT_EQ(config.input_delay, 2);
    EXPECT_EQ(config.prediction, 4);
    EXPECT_EQ(config.session_id, 1u);
    EXPECT_STREQ(config.bind, "0.0.0.0:7777");
    EXPECT_STREQ(config.peer, "");
    EXPECT_EQ(config.seat_map[8], 0);
    EXPECT_EQ(config.host_profile_required, 0);
    psx_netplay_config_defaults(nullptr);
    psx_netplay_apply_env(nullptr);
}

TEST_F(NetplayConfig, EnableSwitch) {
    struct Case {
        const char* value;
        int enabled;
    } cases[] = {{"0", 0}, {"", 0}, {"yes", 1}, {"1", 1}, {"0x", 0}};
    for (const Case& c : cases) {
        psx_netplay_config_defaults(&config);
        psx_switch_set(PSX_SW_NETPLAY, c.value);
        psx_netplay_apply_env(&config);
        EXPECT_EQ(config.enabled, c.enabled) << '"' << c.value << '"';
    }
    // The environment never clears what the configuration already enabled.
    config.enabled = 1;
    psx_switch_set(PSX_SW_NETPLAY, "0");
    psx_netplay_apply_env(&config);
    EXPECT_EQ(config.enabled, 1);
}

// A number past its field's range stands at the range's end: cut to its low
// bits, 4294967297 would be seat 1 and session 1.
TEST_F(NetplayConfig, NumbersPastTheirRangeAreNotTheirLowBits) {
    const struct {
        const char* text;
        int32_t field;
        uint32_t session;
    } cases[] = {{"4294967297", INT32_MAX, 0xFFFFFFFFu},
                 {"-4294967297", INT32_MIN, 0xFFFFFFFFu},
                 {"99999999999999999999999", INT32_MAX, 0xFFFFFFFFu},
                 {"3", 3, 3u},
                 // An unsigned number with a minus sign is negated within
                 // 32 bits, as C reads one.
                 {"-5", -5, 0xFFFFFFFBu},
                 {"-4294967295", INT32_MIN, 1u}};
    for (const auto& c : cases) {
        psx_netplay_config_defaults(&config);
        for (PsxSwitchId id : {PSX_SW_NET_SLOT, PSX_SW_NET_SLOTS, PSX_SW_NET_INPUT_PLAYER, PSX_SW_NET_DELAY,
                               PSX_SW_NET_PREDICTION, PSX_SW_NET_SESSION_ID})
            psx_switch_set(id, c.text);
        psx_netplay_apply_env(&config);
        EXPECT_EQ(config.slot, c.field) << c.text;
        EXPECT_EQ(config.slots, c.field) << c.text;
        EXPECT_EQ(config.input_player, c.field) << c.text;
        EXPECT_EQ(config.input_delay, c.field) << c.text;
        EXPECT_EQ(config.prediction, c.field) << c.text;
        EXPECT_EQ(config.session_id, c.session) << c.text;
    }
}

TEST_F(NetplayConfig, FieldSwitches) {
    psx_switch_set(PSX_SW_NET_SLOT, "3");
    psx_switch_set(PSX_SW_NET_SLOTS, "4");
    psx_switch_set(PSX_SW_NET_INPUT_PLAYER, "1");
    psx_switch_set(PSX_SW_NET_DELAY, "");  // empty: left alone
    psx_switch_set(PSX_SW_NET_PREDICTION, "7");
    psx_switch_set(PSX_SW_NET_SESSION_ID, "4000000000");
    psx_switch_set(PSX_SW_NET_BIND, std::string(100, 'b').c_str());
    psx_switch_set(PSX_SW_NET_PEER, "10.0.0.2:7000");
    psx_switch_set(PSX_SW_NET_FORCE_TURN, "on");
    psx_switch_set(PSX_SW_NET_GUEST_MEMCARD, "0");
    psx_switch_set(PSX_SW_NET_HOST_SPECTATES, "y");
    config.guest_memcard = 1;
    psx_netplay_apply_env(&config);
    EXPECT_EQ(config.slot, 3);
    EXPECT_EQ(config.slots, 4);
    EXPECT_EQ(config.input_player, 1);
    EXPECT_EQ(config.input_delay, 2);
    EXPECT_EQ(config.prediction, 7);
    EXPECT_EQ(config.session_id, 4000000000u);
    EXPECT_EQ(std::string(config.bind), std::string(63, 'b')) << "cut to 63 characters";
    EXPECT_STREQ(config.peer, "10.0.0.2:7000");
    EXPECT_EQ(config.force_turn, 1);
    EXPECT_EQ(config.guest_memcard, 0);
    EXPECT_EQ(config.host_spectates, 1);
    EXPECT_EQ(config.enabled, 0) << "field switches alone do not enable";
}

TEST_F(NetplayConfig, TransportAndModeWords) {
    struct Case {
        const char* transport;
        int expect;
    } transports[] = {{"ice", 1}, {"ICE", 1}, {"lan", 2}, {"LAN", 2}, {"Ice", 5}, {"", 5}, {"udp", 5}};
    for (const Case& c : transports) {
        config.transport = 5;
        psx_switch_set(PSX_SW_NET_TRANSPORT, c.transport);
        psx_netplay_apply_env(&config);
        EXPECT_EQ(config.transport, c.expect) << c.transport;
    }
    struct Mode {
        const char* mode;
        int from, expect;
    } modes[] = {{"rb", 0, 1}, {"rollback", 0, 1}, {"delay", 1, 0}, {"delay-sync", 1, 0}, {"Rollback", 1, 1}};
    for (const Mode& m : modes) {
        config.mode = m.from;
        psx_switch_set(PSX_SW_NET_MODE, m.mode);
        psx_netplay_apply_env(&config);
        EXPECT_EQ(config.mode, m.expect) << m.mode;
    }
}

TEST_F(NetplayConfig, ATitleWithoutRollbackUndoesIt) {
    static PSXModNetplayProfile profile{};
    profile.id = "ruckus";
    profile.version = "1";
    profile.rollback = 0;
    ASSERT_EQ(psx_mod_register_netplay_profile(&profile), 1);
    psx_switch_set(PSX_SW_NET_MODE, "rb");
    psx_netplay_apply_env(&config);
    EXPECT_EQ(config.mode, 0);
}

TEST_F(NetplayConfig, BisectSwitchesAreExactAndCached) {
    psx_switch_set(PSX_SW_START_BISECT, "1 ");
    EXPECT_EQ(psx_start_bisect_enabled(), 0) << "a trailing blank is not \"1\"";
    psx_switch_set(PSX_SW_START_BISECT, "1");
    EXPECT_EQ(psx_start_bisect_enabled(), 0) << "the first answer is kept";
    psx_start_diagnostics_reset();
    psx_switch_set(PSX_SW_START_BISECT_NO_CATCHUP, "1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(psx_start_bisect_enabled(), 1);
    EXPECT_EQ(psx_start_bisect_no_catchup(), 1);
    EXPECT_EQ(psx_start_bisect_no_catchup(), 1);
    EXPECT_EQ(psx_start_bisect_no_replay_produce(), 0);
    psx_start_bisect_log(nullptr, 42, -1, 0, 5, 1, 2, 0, 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tamarind: start-bisect ON (PSX_START_BISECT=1 \xE2\x80\x94 every SDL/cap/stage/sio"),
              std::string::npos);
    EXPECT_EQ(err.find("NO catch-up budget\n"), err.rfind("NO catch-up budget\n")) << "announced once";
    EXPECT_NE(err.find("tamarind: start-bisect n=1 mode=offline path=? wall_ms="), std::string::npos) << err;
    EXPECT_NE(err.find(" sim=42 sdl=na cap=0 deb=1 sio=1 latch=1 tip_hold=0 resim=1\n"), std::string::npos) << err;
}

TEST_F(NetplayConfig, ConsumerLogsStartEdges) {
    EXPECT_EQ(psx_start_consumer_offline_frame(), 0u) << "off: no counting";
    psx_start_diagnostics_reset();
    psx_switch_set(PSX_SW_START_CONSUMER, "1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(psx_start_consumer_offline_frame(), 1u);
    EXPECT_EQ(psx_start_consumer_offline_frame(), 2u);
    psx_start_consumer_note(0, 1, 0xFFFF);  // first sight
    psx_start_consumer_note(0, 1, 0xFFFF);  // same tick, same value: nothing
    psx_start_consumer_note(0, 2, 0xFFF7);  // press
    psx_start_consumer_note(0, 3, 0xFFF7);  // held at a new tick
    psx_start_consumer_note(0, 4, 0xFFFF);  // release
    psx_start_consumer_note(6, 4, 0xFFF7);  // past the six slots
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("start-consumer ON (PSX_START_CONSUMER=1"), std::string::npos);
    const char* lines[] = {
        "n=1 mode=offline sim=1 slot=0 start=0 edge=- buttons=ffff wall_ms=",
        "n=2 mode=offline sim=2 slot=0 start=1 edge=\xE2\x86\x93 buttons=fff7 wall_ms=",
        "n=3 mode=offline sim=3 slot=0 start=1 edge=- buttons=fff7 wall_ms=",
        "n=4 mode=offline sim=4 slot=0 start=0 edge=\xE2\x86\x91 buttons=ffff wall_ms=",
    };
    for (const char* l : lines) EXPECT_NE(err.find(l), std::string::npos) << l << "\n" << err;
    EXPECT_EQ(err.find("n=5"), std::string::npos) << err;
    EXPECT_EQ(err.find("slot=6"), std::string::npos);
}

}  // namespace
}  // namespace Tamarind::test
