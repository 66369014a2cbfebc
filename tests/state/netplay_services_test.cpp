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

// Every query of the session, lobby, rollback and scheduler interfaces gives
// its fixed answer: nothing is running, held or known, and every lobby
// action is refused.
#define Q(call, answer) {#call, [] { return static_cast<int64_t>(call); }, answer}
TEST(NetplayServices, EveryQueryGivesItsFixedAnswer) {
    const struct {
        const char* call;
        int64_t (*query)();
        int64_t answer;
    } numbers[] = {
        Q(psx_netplay_active(), 0), Q(psx_netplay_is_running(), 0), Q(psx_netplay_ice_failed(), 0),
        Q(psx_netplay_is_spectator(), 0), Q(psx_netplay_host_spectates(), 0), Q(psx_netplay_input_player(), 0),
        Q(psx_netplay_sim_tick(), 0), Q(psx_netplay_peer_seats(), 0), Q(psx_netplay_seat_count(), 0),
        Q(psx_netplay_sim_pad(0, 0, nullptr), 0), Q(psx_netplay_content_note(""), 0),
        Q(psx_netplay_host_profile_register(nullptr, nullptr), 0),
        Q(psx_netplay_host_profile_selection(nullptr), 0), Q(psx_netplay_host_profile_failed(), 0),
        Q(psx_netplay_host_profile_ready(), 0),
        Q(psx_netplay_host_profile_initial_settlement(nullptr, nullptr), 0),
        Q(psx_netplay_direct_loopback_scope(nullptr), 0), Q(psx_netplay_take_deferred_rb_sync(), 0),
        Q(psx_netplay_local_view(), 0), Q(psx_netplay_local_view_shed(), 0),
        Q(psx_netplay_ice_stash_from_lobby(), 0), Q(psx_netplay_ice_stash_held(), 0),
        Q(psx_netplay_collective_transfer_active(), 0), Q(psx_netplay_defer_recovery_for_transfer(), 0),
        Q(psx_netplay_cd_bisect_active(), 0), Q(psx_netplay_needs_local_sample(), 0),
        Q(psx_netplay_input_desync(nullptr, nullptr, nullptr), 0), Q(psx_netplay_peer_disconnected(), 0),
        Q(psx_netplay_is_host(), 0), Q(psx_netplay_request_save(), 0), Q(psx_netplay_request_load(), 0),
        Q(psx_netplay_in_load_barrier(), 0), Q(psx_netplay_consume_load_apply_failed(), 0),
        Q(psx_netplay_remote_lead(), 0), Q(psx_netplay_catchup_budget(), 0),
        Q(psx_netplay_resolved_through(), 0), Q(psx_netplay_hash_confirm_through(), 0),
        Q(psx_netplay_rollback_mode(), 0), Q(psx_netplay_is_resimulating(), 0), Q(psx_lobby_connected(), 0),
        Q(psx_lobby_connecting(), 0), Q(psx_lobby_in_lobby(), 0), Q(psx_lobby_is_host(), 0),
        Q(psx_lobby_list_count(), 0), Q(psx_lobby_online_count(), 0), Q(psx_lobby_member_count(), 0),
        Q(psx_lobby_member_is_host(0), 0), Q(psx_lobby_relay_host_pref(), 0),
        Q(psx_lobby_host_relay_status(), 0), Q(psx_lobby_relay_via_ice_pref(), 0),
        Q(psx_lobby_ice_available(), 0), Q(psx_lobby_host_ice_status(), 0),
        Q(psx_lobby_allow_spectators_pref(), 0), Q(psx_lobby_allow_spectators(), 0),
        Q(psx_lobby_max_spectators(), 0), Q(psx_lobby_spectator_count(), 0),
        Q(psx_lobby_local_is_spectator(), 0), Q(psx_lobby_need_mods_count(), 0),
        Q(psx_lobby_need_mods_can_transfer(), 0), Q(psx_lobby_encode_match_caps(nullptr, nullptr, 0), 0),
        Q(psx_lobby_decode_match_caps("", nullptr), 0), Q(psx_lobby_server_chat_count(), 0),
        Q(psx_lobby_poll_signal(nullptr, 0, nullptr, 0), 0), Q(psx_lobby_local_ready(), 0),
        Q(psx_lobby_all_ready(), 0), Q(psx_lobby_automatch_available(), 0),
        Q(psx_lobby_automatch_ruleset_count(), 0), Q(psx_lobby_automatch_state(), 0),
        Q(psx_lobby_automatch_queued_secs(), 0), Q(psx_lobby_automatch_pool(), 0),
        Q(psx_lobby_automatch_room(), 0), Q(psx_lobby_seat_swap_incoming(), 0),
        Q(psx_lobby_seat_swap_outgoing(), 0), Q(psx_lobby_chat_count(), 0), Q(psx_lobby_handoff_active(), 0),
        Q(psx_lobby_launch_pending(), 0), Q(psx_netplay_rb_active(), 0), Q(psx_netplay_rb_is_resimulating(), 0),
        Q(psx_netplay_rb_tip_holding(), 0), Q(psx_netplay_rb_top_level_resume_active(), 0),
        Q(psx_netplay_rb_recover_null_pc(nullptr, nullptr), 0), Q(psx_netplay_rb_begin_rewind(0), 0),
        Q(psx_netplay_rb_tip_extend(), 0), Q(psx_netplay_rb_rewind_suppressed(), 0),
        Q(psx_netplay_rb_fmv_defer_rewind(), 0), Q(psx_netplay_rb_fmv_media_active(), 0),
        Q(psx_netplay_rb_lockstep_no_invent(), 0), Q(psx_netplay_rb_fmv_settle_active(), 0),
        Q(psx_netplay_rb_fmv_desync_hold(), 0), Q(psx_netplay_rb_post_fmv_heal_eligible(), 0),
        Q(psx_netplay_rb_fmv_episode_unsafe(), 0), Q(psx_netplay_rb_media_kf_probe_match(), 0),
        Q(psx_netplay_rb_media_kf_on_ready(), 0), Q(psx_netplay_rb_media_kf_busy(), 0),
        Q(psx_netplay_rb_take_promote_sweep(), 0), Q(psx_netplay_rb_fmv_unlock_grace_active(), 0),
        Q(psx_netplay_rb_boot_dig0_gate(), 0), Q(psx_netplay_rb_boot_dig0_mismatch_since_ms(), 0),
        Q(psx_netplay_rb_episode_target(), 0), Q(psx_netplay_rb_tip_hold_invent_slack(), 0),
        Q(psx_netplay_rb_tip_hold_rereplay_pending(), 0), Q(psx_netplay_rb_tip_hold_rereplay_from(), 0),
        Q(psx_netplay_rb_tip_runway(), 0), Q(psx_netplay_rb_ignore_peer_frame_commit(), 0),
        Q(psx_netplay_rb_abort_resim_core_mismatch(), 0), Q(psx_netplay_rb_load_pending(), 0),
        Q(psx_netplay_rb_baseline_fork_cap(), 0), Q(psx_netplay_rb_try_admit(0), 0),
        Q(psx_netplay_rb_confirmed_frontier(), 0), Q(psx_netplay_rb_confirmed_remaining(), 0),
        Q(psx_netplay_rb_episode_count(), 0), Q(psx_netplay_rb_take_replay_ticks(), 0),
        Q(psx_netplay_rb_replay_ticks_total(), 0), Q(psx_netplay_rb_phase(), 0),
        Q(psx_netplay_rb_snap_count(), 0), Q(psx_netplay_rb_sticky_bb_pc(), 0),
        Q(psx_netplay_rb_rtt_estimate_ms(), 0), Q(psx_lobby_connect(""), -1), Q(psx_lobby_create("", 0), -1),
        Q(psx_lobby_join(""), -1), Q(psx_lobby_leave(), -1), Q(psx_lobby_kick(""), -1),
        Q(psx_lobby_move_member("", 0), -1), Q(psx_lobby_ice_take_hub(), -1), Q(psx_lobby_spectator_slot(), -1),
        Q(psx_lobby_local_wire_slot(), -1), Q(psx_lobby_member_latency_ms(0), -1),
        Q(psx_lobby_set_match_caps(nullptr), -1), Q(psx_lobby_mod_xfer_start(""), -1),
        Q(psx_lobby_mod_xfer_progress(), -1), Q(psx_lobby_send_server_chat(""), -1),
        Q(psx_lobby_send_signal("", ""), -1), Q(psx_lobby_request_turn_credentials(), -1),
        Q(psx_lobby_set_ready(0), -1), Q(psx_lobby_send_chat(""), -1), Q(psx_lobby_report_chat(0), -1),
        Q(psx_lobby_set_blocks(""), -1), Q(psx_lobby_automatch_request_rulesets(), -1),
        Q(psx_lobby_automatch_queue(0), -1), Q(psx_lobby_automatch_cancel(), -1),
        Q(psx_lobby_automatch_accept(), -1), Q(psx_lobby_seat_move_self(0), -1),
        Q(psx_lobby_seat_swap_request(0), -1), Q(psx_lobby_seat_swap_respond(0), -1),
        Q(psx_lobby_request_start(), -1), Q(psx_lobby_ready_message(), -1), Q(psx_lobby_start_message(), -1),
    };
    EXPECT_EQ(sizeof numbers / sizeof numbers[0], 147u);
    for (const auto& q : numbers) EXPECT_EQ(q.query(), q.answer) << q.call;
    const char* const texts[] = {
        psx_lobby_display_name(), psx_lobby_player_id(), psx_lobby_host_player_id(), psx_lobby_disc_fp(),
        psx_lobby_ice_launch_error(), psx_lobby_automatch_error(),
    };
    for (const char* t : texts) EXPECT_STREQ(t, "");
    const void* const records[] = {
        psx_lobby_list_get(0), psx_lobby_online_get(0), psx_lobby_member_get(0), psx_lobby_need_mods_get(0),
        psx_lobby_server_chat_get(0), psx_lobby_chat_get(0), psx_lobby_automatch_ruleset_get(0),
        psx_lobby_automatch_found_get(), psx_lobby_ice_take_guest_agent(),
    };
    for (const void* r : records) EXPECT_EQ(r, nullptr);
}
#undef Q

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
