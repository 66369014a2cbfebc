// Netplay in this build: every operation answers so that no session can
// start, and the answers that fill caller buffers stay inside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/switches.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/netplay_services.h"
#include "state/state_hooks.h"

namespace Tamarind::test {
namespace {

TEST(NetplayServices, NoSessionCanStart) {
    PsxNetplayConfig config;
    psx_netplay_config_defaults(&config);
    config.enabled = 1;
    EXPECT_EQ(psx_netplay_start(&config), -1);
    EXPECT_EQ(psx_netplay_start(nullptr), -1);
    EXPECT_STREQ(psx_netplay_start_refusal_text(),
                 "This build has no netplay: it was built without the netplay library.");
    EXPECT_EQ(psx_netplay_active(), 0);
    EXPECT_EQ(psx_netplay_is_running(), 0);
    int rect[4] = {0, 0, 0, 0};
    EXPECT_EQ(psx_netplay_local_view_rect(&rect[0], &rect[1], &rect[2], &rect[3]), 0) << "no local view to place";
    EXPECT_EQ(psx_netplay_local_slot(), -1);
    EXPECT_EQ(psx_netplay_local_port(), -1);
    EXPECT_EQ(psx_netplay_poll_admit(), 1) << "every tick is admitted at once";
    EXPECT_EQ(psx_netplay_input_delay(), 2);
    EXPECT_EQ(psx_netplay_running_liveness_timeout_ms(), 1500);
    EXPECT_STREQ(psx_netplay_transport_name(), "none");
    EXPECT_STREQ(psx_netplay_host_profile_status(), "host_profile_netplay_unavailable");
    EXPECT_EQ(psx_lobby_connect("ws://example.invalid:1"), -1);
    EXPECT_EQ(psx_lobby_request_start(), -1);
    EXPECT_EQ(psx_lobby_connected(), 0);
    EXPECT_EQ(psx_lobby_member_get(0), nullptr);
    EXPECT_STREQ(psx_lobby_game_version(), "0.1.0");
    EXPECT_EQ(psx_lobby_spectator_slot_base(), 64);
    EXPECT_EQ(psx_lobby_match_caps()->valid, 0);
    EXPECT_EQ(psx_lobby_join_info()->valid, 0u);
    EXPECT_EQ(psx_netplay_rb_active(), 0);
    EXPECT_EQ(np_sched_wire_for_sim(12345u), 12345u);
    EXPECT_EQ(np_sched_real_delay_enabled(), 1);
    EXPECT_STREQ(np_sched_admit_stall_tag(), "");
}

// Operations that only answer "nothing" leave what the caller passed in:
// their other arguments are accepted and ignored.
TEST(NetplayServices, NothingAnswersLeaveTheCallersOutputsAlone) {
    uint32_t tick = 7, local = 8, remote = 9;
    EXPECT_EQ(psx_netplay_input_desync(&tick, &local, &remote), 0);
    EXPECT_EQ(tick, 7u);
    EXPECT_EQ(local, 8u);
    EXPECT_EQ(remote, 9u);
    EXPECT_EQ(psx_netplay_input_desync(nullptr, nullptr, nullptr), 0);
    uint32_t pc = 0x80010000u;
    EXPECT_EQ(psx_netplay_rb_recover_null_pc(nullptr, &pc), 0) << "never recovers";
    EXPECT_EQ(pc, 0x80010000u);
    EXPECT_EQ(psx_netplay_rb_recover_null_pc(nullptr, nullptr), 0);
}

TEST(NetplayServices, SeatsAreZeroToSevenUnsigned) {
    const struct {
        int seat;
        int valid;
    } cases[] = {{-1, 0}, {0, 1}, {7, 1}, {8, 0}, {64, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(psx_lobby_seat_valid(c.seat), c.valid) << c.seat;
}

TEST(NetplayServices, BiosSettlementNeedsNineBytes) {
    char token[16];
    std::memset(token, 'x', sizeof token);
    int32_t mode = 7;
    char detail[8] = "junk";
    EXPECT_EQ(psx_lobby_settle_session_bios(token, 8, &mode, detail, sizeof detail), -1);
    EXPECT_EQ(token[0], 'x') << "a refusal writes nothing";
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(psx_lobby_settle_session_bios(nullptr, 16, &mode, nullptr, 0), -1);

    EXPECT_EQ(psx_lobby_settle_session_bios(token, 9, &mode, detail, sizeof detail), 0);
    EXPECT_STREQ(token, "zoviraro") << "cut to size - 1";
    EXPECT_EQ(token[9], 'x') << "nothing past the given size";
    EXPECT_EQ(mode, 0);
    EXPECT_STREQ(detail, "");
    EXPECT_EQ(psx_lobby_settle_session_bios(token, sizeof token, nullptr, nullptr, 0), 0);
    EXPECT_STREQ(token, "zovirarodu");
}

TEST(NetplayServices, TextAnswersStayInsideTheirBuffers) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    uint32_t tick = 9;
    int lead = 9;
    EXPECT_EQ(psx_netplay_admit_wait_info(buf, 1, &tick, &lead), 0);
    EXPECT_STREQ(buf, "") << "size 1 leaves the empty text";
    EXPECT_EQ(buf[1], 'x');
    EXPECT_EQ(tick, 0u);
    EXPECT_EQ(lead, 0);
    psx_netplay_admit_wait_info(buf, 3, nullptr, nullptr);
    EXPECT_STREQ(buf, "of");
    psx_netplay_admit_wait_info(buf, sizeof buf, nullptr, nullptr);
    EXPECT_STREQ(buf, "off");
    psx_netplay_admit_wait_info(nullptr, 0, nullptr, nullptr);

    char arch[32];
    int a = 5, b = 5;
    EXPECT_EQ(psx_netplay_diag_snapshot(arch, &a, &b), 0);
    EXPECT_STREQ(arch, "off");
    EXPECT_EQ(a + b, 0);

    std::memset(buf, 'x', sizeof buf);
    psx_netplay_link_diag(buf, 2);
    EXPECT_STREQ(buf, "o");
    psx_netplay_link_diag(nullptr, 4);

    char text[64] = "junk";
    EXPECT_EQ(psx_lobby_replay_room("room", text, sizeof text), -1);
    EXPECT_STREQ(text, "this build has no lobby client");
    std::strcpy(text, "junk");
    EXPECT_EQ(psx_lobby_ingest_record("{}", text, 5), -1);
    EXPECT_STREQ(text, "this");
    std::strcpy(text, "junk");
    EXPECT_EQ(psx_lobby_mod_xfer_failed(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "junk");
    EXPECT_EQ(psx_lobby_json_str("{\"a\":\"b\"}", "a", text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    const char* reason = nullptr;
    EXPECT_EQ(np_sched_on_remote_miss(1, 0, 0, 1, 0, &reason), 1);
    EXPECT_STREQ(reason, "stub");
    EXPECT_EQ(np_sched_on_remote_miss(1, 0, 0, 1, 0, nullptr), 1);
}

TEST(NetplayServices, LivePadIsReleasedAndPadsAreCanonical) {
    uint16_t buttons = 0;
    EXPECT_EQ(psx_netplay_live_pad_buttons(&buttons), 0);
    EXPECT_EQ(buttons, 0xFFFF);
    EXPECT_EQ(psx_netplay_live_pad_buttons(nullptr), 0);

    sio_reset_all();
    sio_set_port_device(1, SIO_DEVICE_MOUSE);
    sio_set_pads_swapped(1);
    sio_set_pad_connected(4, 1);
    EXPECT_EQ(psx_netplay_release_pads(), 0);
    EXPECT_EQ(sio_get_pads_swapped(), 0);
    EXPECT_EQ(sio_get_port_device(1), SIO_DEVICE_PAD);
    for (int s = 0; s < SIO_PAD_SLOTS; ++s) EXPECT_EQ(sio_get_pad_connected(s), s < 2) << s;
    sio_reset_all();
}

TEST(NetplayServices, PresentDigestCpuDropsOnlyThePc) {
    CPUState cpu;
    std::memset(&cpu, 0x5A, sizeof cpu);
    cpu.pc = 0x80012345u;
    CPUState out;
    std::memset(&out, 0, sizeof out);
    EXPECT_EQ(psx_netplay_rb_cpu_for_present_digest(&out, &cpu), &out);
    EXPECT_EQ(out.pc, 0u);
    out.pc = cpu.pc;
    EXPECT_EQ(std::memcmp(&out, &cpu, sizeof cpu), 0) << "everything else copied";
    EXPECT_EQ(psx_netplay_rb_cpu_for_present_digest(nullptr, &cpu), nullptr);
    EXPECT_EQ(psx_netplay_rb_cpu_for_present_digest(&out, nullptr), &out);
}

TEST(NetplayServices, LobbyUrlFollowsTheSwitchWhenNotEmpty) {
    psx_switch_set(PSX_SW_NET_LOBBY_URL, nullptr);
    const std::string builtin = psx_lobby_default_url();
    EXPECT_EQ(builtin.rfind("ws://", 0), 0u) << builtin;
    EXPECT_NE(builtin.find(":8765"), std::string::npos) << builtin;
    EXPECT_EQ(builtin.find('/', 5), std::string::npos) << "no path: " << builtin;
    psx_switch_set(PSX_SW_NET_LOBBY_URL, "");
    EXPECT_EQ(builtin, psx_lobby_default_url()) << "an empty value is not a URL";
    psx_switch_set(PSX_SW_NET_LOBBY_URL, "ws://10.0.0.1:9000");
    EXPECT_STREQ(psx_lobby_default_url(), "ws://10.0.0.1:9000");
    psx_switch_set(PSX_SW_NET_LOBBY_URL, nullptr);
}

}  // namespace
}  // namespace Tamarind::test
