// Debug input overrides: timed and held words per port and seat, the
// scripted route, the host-gamepad layer and the validation messages; the
// latency ring and the present telemetry the host frame stamps.
#include "debug/debug_server.h"
#include "debug/host_frame_diag.h"
#include "debug/input_override.h"
#include "debug/latency_ring.h"
#include "debug/video_telemetry.h"
#include "runtime/gpu/gpu_ports.h"
#include "state/savestate_requests.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

#include "debug_reply.h"
#include <nlohmann/json.hpp>

#include <vector>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class InputOverride : public testing::Test {
protected:
    void SetUp() override {
        debug_input_override_reset_for_test();
        s_frame_count = 0;
    }
    void TearDown() override { debug_input_override_reset_for_test(); }
    // The words port 1 reports over n host frames.
    static std::vector<int> frames(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(debug_server_get_input_override());
            ++s_frame_count;
        }
        return out;
    }
};

TEST_F(InputOverride, PressLastsItsFramesAndHoldLastsUntilCleared) {
    ASSERT_EQ(run(R"({"cmd":"press","buttons":"0xFFBF"})")["ok"], true);
    EXPECT_EQ(frames(3), (std::vector<int>{0xFFBF, 0xFFBF, -1}));
    run(R"({"cmd":"press","buttons":65471,"frames":0})");
    EXPECT_EQ(frames(4), std::vector<int>(4, 0xFFBF));
    EXPECT_EQ(debug_server_input_override_active(), 1);
    run(R"({"cmd":"clear_input"})");
    EXPECT_EQ(frames(1), std::vector<int>{-1});

    run(R"({"cmd":"set_input","buttons":"EFFF","port":5})");
    EXPECT_EQ(debug_server_get_input_override_seat(4), 0xEFFF);
    EXPECT_EQ(debug_server_get_input_override_seat(1), -1);
    EXPECT_EQ(debug_server_get_input_override_seat(8), -1);
    run(R"({"cmd":"press","buttons":1,"port":2,"frames":1})");
    EXPECT_EQ(debug_server_get_input_override_port2(), 1);
    EXPECT_EQ(debug_server_get_input_override_port2(), -1);
}

TEST_F(InputOverride, ValidationMessages) {
    struct Case {
        const char* request;
        const char* error;
    } cases[] = {
        {R"({"cmd":"set_input"})", "missing buttons"},
        {R"({"cmd":"set_input","buttons":"zz"})", "missing buttons"},
        {R"({"cmd":"set_input","buttons":"","layer":"host"})", "missing buttons"},
        {R"({"cmd":"set_input","buttons":"FFFF","connected":2})", "connected must be -1 (automatic), 0, or 1"},
        {R"({"cmd":"set_input","buttons":"FFFF","pad_type":3})", "pad_type must be -1 (automatic), 0, 1, or 2"},
        {R"({"cmd":"press"})", "missing buttons"},
        {R"({"cmd":"input_route_append","frames":0,"buttons":1})", "frames must be positive"},
        {R"({"cmd":"input_route_append","frames":1,"buttons":65536})", "buttons must be a 16-bit pad word"},
        {R"({"cmd":"input_route_start"})", "input route is empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request)["error"], c.error) << c.request;
    EXPECT_EQ(debug_server_get_input_override(), -1) << "no refused request set a pad word";
    EXPECT_EQ(debug_server_get_host_pad(nullptr, nullptr, nullptr, nullptr), 0);
    run(R"({"cmd":"input_route_append","frames":1,"buttons":1})");
    EXPECT_EQ(run(R"({"cmd":"input_route_start","port":3})")["error"], "port must be 1 or 2");
    EXPECT_EQ(run(R"({"cmd":"input_route_start","at_frame":500,"after_load":1})")["error"],
              "after_load must be 0 or 1 and cannot combine with at_frame");
    const json k = run(R"({"cmd":"debug_key","key":42})");
    EXPECT_EQ(k["ok"], false);
    EXPECT_EQ(k["state"], "");
}

TEST_F(InputOverride, RoutePlaysItsStepsThenEnds) {
    run(R"({"cmd":"input_route_append","frames":3,"buttons":"0xA"})");
    EXPECT_EQ(run(R"({"cmd":"input_route_append","frames":2,"buttons":11})")["steps"], 2);
    const json start = run(R"({"cmd":"input_route_start"})");
    EXPECT_EQ(start["waiting_for_load"], false);
    EXPECT_EQ(run(R"({"cmd":"input_route_append","frames":1,"buttons":1})")["error"], "input route is active");
    EXPECT_EQ(frames(6), (std::vector<int>{10, 10, 10, 11, 11, -1}));
    EXPECT_EQ(run(R"({"cmd":"input_route_status"})")["active"], false);

    const json later = run(R"({"cmd":"input_route_start","at_frame":100})");
    EXPECT_EQ(later["start_frame"], 100);
    EXPECT_EQ(frames(1), std::vector<int>{-1}) << "before its frame the route waits";
    const json wait = run(R"({"cmd":"input_route_start","after_load":1})");
    EXPECT_EQ(wait["waiting_for_load"], true);
    EXPECT_EQ(frames(1), std::vector<int>{-1});
    debug_server_note_savestate_loaded();
    EXPECT_EQ(frames(1), std::vector<int>{10});
}

// A port's clear stops the route only when the route drives that port; a
// port below 1 clears port 1's words but drives no route.
TEST_F(InputOverride, ClearingAPortStopsOnlyTheRouteThatDrivesIt) {
    run(R"({"cmd":"input_route_append","frames":10,"buttons":5})");
    struct Case {
        int route_port;
        int cleared;
        bool still_active;
    };
    for (const Case c : {Case{1, 2, true}, Case{1, -1, true}, Case{2, 1, true}, Case{2, -3, true},
                         Case{1, 1, false}, Case{2, 2, false}, Case{2, 0, false}}) {
        run(R"({"cmd":"input_route_start","port":)" + std::to_string(c.route_port) + "}");
        run(R"({"cmd":"clear_input","port":)" + std::to_string(c.cleared) + "}");
        EXPECT_EQ(run(R"({"cmd":"input_route_status"})")["active"], c.still_active)
            << "route on port " << c.route_port << ", cleared port " << c.cleared;
    }
}

// A press whose frames are below 0 holds like frames 0, and its count is
// reported as it was given.
TEST_F(InputOverride, APressWithNegativeFramesHoldsAndKeepsItsCount) {
    run(R"({"cmd":"press","buttons":65471,"frames":-3})");
    EXPECT_EQ(frames(5), std::vector<int>(5, 0xFFBF));
    EXPECT_EQ(run(R"({"cmd":"pad_status"})")["override_frames"], -3);
    run(R"({"cmd":"press","buttons":1,"port":2,"frames":-2})");
    EXPECT_EQ(run(R"({"cmd":"pad_status"})")["override_p2_frames"], -2);
    EXPECT_EQ(debug_server_get_input_override_port2(), 1);
    EXPECT_EQ(debug_server_get_input_override_port2(), 1);
}

// set_input keeps the words of port 2 and the seats to the pad's 16 bits, as
// press does: a word of all ones is a word, not "no override".
TEST_F(InputOverride, SetInputKeepsEveryPortsWordToSixteenBits) {
    struct Case {
        const char* buttons;
        int word;
    };
    for (const Case c : {Case{"0x1BEEF", 0xBEEF}, Case{"FFFFFFFF", 0xFFFF}, Case{"0x80000000", 0}}) {
        run(std::string(R"({"cmd":"set_input","buttons":")") + c.buttons + "\"}");
        EXPECT_EQ(run(R"({"cmd":"pad_status"})")["override"], c.word) << c.buttons;
        EXPECT_EQ(debug_server_input_override_active(), 1) << c.buttons;
        EXPECT_EQ(debug_server_get_input_override(), c.word) << c.buttons;
        run(std::string(R"({"cmd":"set_input","port":2,"buttons":")") + c.buttons + "\"}");
        EXPECT_EQ(run(R"({"cmd":"pad_status"})")["override_p2"], c.word) << c.buttons;
        EXPECT_EQ(debug_server_get_input_override_port2(), c.word) << c.buttons;
        run(std::string(R"({"cmd":"set_input","port":5,"buttons":")") + c.buttons + "\"}");
        EXPECT_EQ(debug_server_get_input_override_seat(4), c.word) << c.buttons;
    }
}

TEST_F(InputOverride, HostLayerAndPadStatus) {
    run(R"({"cmd":"set_input","layer":"host","lx":300,"rt":7})");
    uint16_t buttons = 0;
    uint8_t axes[4] = {};
    uint8_t lt = 1, rt = 0;
    ASSERT_EQ(debug_server_get_host_pad(&buttons, axes, &lt, &rt), 1);
    EXPECT_EQ(buttons, 0xFFFF);
    EXPECT_EQ(axes[0], 255);
    EXPECT_EQ(axes[1], 0x80);
    EXPECT_EQ(lt, 0);
    EXPECT_EQ(rt, 7);
    run(R"({"cmd":"set_input","buttons":"0x7FFF","lx":0,"pad_type":1})");
    uint32_t packed = 0;
    ASSERT_EQ(debug_server_get_axis_override(&packed), 1);
    EXPECT_EQ(packed, 0x80808000u);
    const json st = run(R"({"cmd":"pad_status"})");
    EXPECT_EQ(st["override"], 0x7FFF);
    EXPECT_EQ(st["override_pad_type"], 1);
    EXPECT_EQ(st["host_layer"], true);
    EXPECT_TRUE(st["slot1"]["sticks"].is_array());
    run(R"({"cmd":"clear_input","port":1})");
    EXPECT_EQ(debug_server_get_host_pad(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(debug_server_get_pad_type_override(), -1);
}

// Clearing ends the axis override; the axis values it held stay and are
// still reported, for port 1 alone and for every port.
TEST_F(InputOverride, ClearingEndsTheAxisOverrideAndKeepsItsValues) {
    for (const char* clear : {R"({"cmd":"clear_input","port":1})", R"({"cmd":"clear_input"})"}) {
        run(R"({"cmd":"set_input","buttons":"FFFF","lx":10,"ly":20,"rx":30,"ry":40})");
        ASSERT_EQ(run(R"({"cmd":"pad_status"})")["override_axes_valid"], true);
        run(clear);
        const json st = run(R"({"cmd":"pad_status"})");
        EXPECT_EQ(st["override_axes_valid"], false) << clear;
        EXPECT_EQ(st["override_axes"], json::array({10, 20, 30, 40})) << clear;
        uint32_t packed = 0;
        EXPECT_EQ(debug_server_get_axis_override(&packed), 0) << clear;
    }
}

// Clearing port 1 (or every port) also ends its trigger override: port 1
// goes back to the player whole.
TEST_F(InputOverride, ClearingPortOneEndsItsTriggerOverride) {
    for (const char* clear : {R"({"cmd":"clear_input","port":1})", R"({"cmd":"clear_input"})"}) {
        run(R"({"cmd":"set_input","buttons":"FFFF","lt":200,"rt":300})");
        int lt = -1, rt = -1;
        ASSERT_EQ(debug_server_get_trigger_override(&lt, &rt), 1) << clear;
        EXPECT_EQ(lt, 200) << clear;
        EXPECT_EQ(rt, 255) << clear;
        run(clear);
        EXPECT_EQ(debug_server_get_trigger_override(&lt, &rt), 0) << clear;
    }
}

// The latency ring on a clock the test moves (one tick = one microsecond).
uint64_t s_ticks = 0;
uint64_t test_ticks() { return s_ticks; }

class LatencyRing : public testing::Test {
protected:
    void SetUp() override {
        latency_ring_reset_for_test();
        latency_ring_set_clock_for_test(test_ticks, 1000000);
        s_ticks = 1000;
    }
    void TearDown() override {
        latency_ring_set_clock_for_test(nullptr, 0);
        latency_ring_reset_for_test();
    }
    static void frame(bool swap) {
        latency_ring_frame_begin();
        s_ticks += 2000;
        latency_ring_mark(LATENCY_MARK_PACED);
        if (swap) {
            s_ticks += 1000;
            latency_ring_mark(LATENCY_MARK_SWAP_BEGIN);
            s_ticks += 500;
            latency_ring_mark(LATENCY_MARK_SWAP_END);
        } else {
            s_ticks += 1500;
        }
        s_ticks += 13167;
    }
    static json summary() {
        char buf[2048];
        latency_ring_summary_json(buf, sizeof buf, 0);
        return json::parse(buf);
    }
};

TEST_F(LatencyRing, MetricsAndTimeline) {
    EXPECT_EQ(summary()["frames"], 0);
    EXPECT_EQ(summary()["input_to_swap"]["n"], 0);
    char buf[16384];
    latency_ring_dump_json(buf, sizeof buf, 0);
    EXPECT_STREQ(buf, "[]");

    for (int i = 0; i < 4; ++i) frame(i != 2);
    const json s = summary();
    EXPECT_EQ(s["frames"], 4);
    EXPECT_EQ(s["frame_period"]["n"], 3);
    EXPECT_DOUBLE_EQ(s["frame_period"]["mean_us"].get<double>(), 16667.0);
    EXPECT_EQ(s["input_to_swap"]["n"], 3) << "the frame without a swap is left out";
    EXPECT_DOUBLE_EQ(s["input_to_swap"]["p50_us"].get<double>(), 3000.0);
    EXPECT_DOUBLE_EQ(s["swap_block"]["max_us"].get<double>(), 500.0);
    EXPECT_EQ(s["input_to_paced"]["n"], 4);

    latency_ring_dump_json(buf, sizeof buf, 2);
    const json t = json::parse(buf);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]["f"], 2);
    EXPECT_DOUBLE_EQ(t[0]["input"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(t[0]["swap_begin"].get<double>(), -1.0);
    EXPECT_DOUBLE_EQ(t[1]["input"].get<double>(), 16667.0);

    // A mark on a thread replaying an older frame lands in that frame.
    latency_ring_replay_frame(2);
    latency_ring_mark(LATENCY_MARK_SWAP_BEGIN);
    latency_ring_replay_frame(-1);
    EXPECT_EQ(summary()["input_to_swap"]["n"], 4);
    EXPECT_EQ(latency_ring_mark_frame(9, LATENCY_MARK_PACED), 0) << "a frame not opened yet";
    EXPECT_EQ(latency_ring_current_frame(), 3);
}

// A mark says which frame it aimed at: the newest one, the thread's replay
// frame, or none before the first frame; a kind it does not know still
// names its target.
TEST_F(LatencyRing, AMarkReturnsTheFrameItAimedAt) {
    EXPECT_EQ(latency_ring_mark(LATENCY_MARK_PACED), -1) << "no frame opened yet";
    for (int i = 0; i < 3; ++i) frame(true);
    EXPECT_EQ(latency_ring_mark(LATENCY_MARK_SWAP_END), 2);
    latency_ring_replay_frame(0);
    EXPECT_EQ(latency_ring_mark(LATENCY_MARK_SWAP_BEGIN), 0);
    latency_ring_replay_frame(-1);
    EXPECT_EQ(latency_ring_mark(7), 2) << "an unknown kind stamps nothing";
    for (int i = 0; i < LATENCY_RING_FRAMES; ++i) latency_ring_frame_begin();
    latency_ring_replay_frame(1);
    EXPECT_EQ(latency_ring_mark(LATENCY_MARK_PACED), 1) << "a reused entry is not stamped";
    latency_ring_replay_frame(-1);
}

// A counter that reports no frequency: a sample is its ticks times
// 1,000,000, as if the counter ran at one tick a second.
TEST_F(LatencyRing, WithoutAFrequencyASampleIsItsTicksTimesAMillion) {
    latency_ring_set_clock_for_test(test_ticks, 0);
    for (int i = 0; i < 2; ++i) frame(true);
    const json s = summary();
    EXPECT_DOUBLE_EQ(s["input_to_swap"]["p50_us"].get<double>(), 3000.0 * 1000000.0);
    EXPECT_DOUBLE_EQ(s["frame_period"]["mean_us"].get<double>(), 16667.0 * 1000000.0);
}

TEST(VideoTelemetry, CadenceOverAWindow) {
    psx_video_telemetry_reset_for_test();
    PsxVideoCadence c{};
    psx_video_telemetry_present_at(1, 1000);
    psx_video_telemetry_cadence(1000, 0, &c);
    EXPECT_EQ(c.valid, 1u);
    EXPECT_EQ(c.count, 0u);
    uint64_t t = 1000;
    for (int i = 0; i < 60; ++i) psx_video_telemetry_present_at(1, t += 16667);
    psx_video_telemetry_cadence(1000, 0, &c);
    EXPECT_EQ(c.count, 59u) << "a 60th interval would pass one second";
    EXPECT_EQ(c.p50, 16667u);
    EXPECT_NEAR(c.fps, 60.0, 0.01);
    EXPECT_EQ(c.hitches, 0u);
    psx_video_telemetry_present_at(0, t + 5);  // a failed present
    psx_video_telemetry_present_at(1, t += 50000);
    psx_video_telemetry_cadence(0, 1, &c);
    EXPECT_EQ(c.count, 61u);
    EXPECT_EQ(c.max, 50000u) << "the failed present leaves the interval whole";
    EXPECT_EQ(c.hitches, 1u);
    psx_video_telemetry_cadence(0, 0, &c);
    EXPECT_EQ(c.valid, 1u);
    EXPECT_EQ(c.count, 0u) << "a pending reset reads empty";
    psx_video_telemetry_present_at(1, t += 16667);
    psx_video_telemetry_present_at(1, t += 16667);
    psx_video_telemetry_cadence(0, 0, &c);
    EXPECT_EQ(c.count, 1u) << "the present that took the reset stores no interval";
    psx_video_telemetry_compose(1, 2, 0, 0, 640, 480, 0, 0);
    PsxVideoTelemetrySnapshot snap{};
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.composition_valid, 1u);
    EXPECT_EQ(snap.errors, 1u);
    EXPECT_EQ(snap.fields[2], 640u);
    char text[512];
    psx_video_telemetry_cadence_json(1000, 0, text, sizeof text);
    EXPECT_EQ(json::parse(std::string("{") + text + "}")["swaps"], 1);
    psx_video_telemetry_reset_for_test();
}

// The ring keeps the newest 4,096 intervals; an interval too long for its
// 32 bits is held at the most it takes, and a present whose time is not past
// the last one stores none but is the next one's start.
TEST(VideoTelemetry, TheRingKeepsTheNewestIntervalsAndClockOddities) {
    psx_video_telemetry_reset_for_test();
    uint64_t t = 1000;
    psx_video_telemetry_present_at(1, t);
    for (uint64_t i = 1; i <= 5000; ++i) psx_video_telemetry_present_at(1, t += i);  // intervals 1..5000 us
    PsxVideoCadence c{};
    psx_video_telemetry_cadence(0, 0, &c);
    EXPECT_EQ(c.valid, 1u);
    ASSERT_EQ(c.count, 4096u);
    EXPECT_EQ(c.max, 5000u);
    EXPECT_EQ(c.p50, 905u + 2048u) << "the newest 4,096: 905..5000";
    EXPECT_EQ(c.mean, 2952u);
    EXPECT_EQ(c.p95, 905u + (95u * 4096u - 95u) / 100u);
    EXPECT_EQ(c.p99, 905u + (99u * 4096u - 99u) / 100u);

    psx_video_telemetry_reset_for_test();
    psx_video_telemetry_present_at(1, 10);
    psx_video_telemetry_present_at(1, 10 + (uint64_t{1} << 33));  // over an hour and a half
    psx_video_telemetry_present_at(1, 5);                         // the clock went back
    psx_video_telemetry_present_at(1, 5);                         // and stood still
    psx_video_telemetry_present_at(1, 5 + 16667);
    psx_video_telemetry_cadence(0, 0, &c);
    ASSERT_EQ(c.count, 2u);
    EXPECT_EQ(c.max, 0xFFFFFFFFu) << "held at 32 bits";
    EXPECT_EQ(c.p95, 16667u) << "the other interval runs from the present that went back";
    PsxVideoTelemetrySnapshot snap{};
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.presents, 5u);
    EXPECT_EQ(snap.composition_valid, 0u) << "nothing composed yet";
    psx_video_telemetry_reset_for_test();
}

// Two presenters at once (the present thread's swap and a skipped present
// elsewhere): the second waits until the first has stored its interval, so
// each interval runs from the present before it. The first holds its update
// open until the second has finished or a fifth of a second has passed.
std::atomic<bool> g_second_done{false};
std::atomic<bool> g_second_done_inside{false};
std::thread g_second;
void start_second_present() {
    psx_video_telemetry_set_present_hook_for_test(nullptr);
    g_second = std::thread([] {
        psx_video_telemetry_present_at(1, 3000);
        g_second_done = true;
    });
    for (int i = 0; i < 200 && !g_second_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_second_done_inside = g_second_done.load();
}

TEST(VideoTelemetry, TwoPresentersTakeTurns) {
    psx_video_telemetry_reset_for_test();
    g_second_done = false;
    g_second_done_inside = false;
    psx_video_telemetry_present_at(1, 1000);
    psx_video_telemetry_set_present_hook_for_test(start_second_present);
    psx_video_telemetry_present_at(1, 2000);
    psx_video_telemetry_set_present_hook_for_test(nullptr);
    ASSERT_TRUE(g_second.joinable()) << "the first present's update never ran the hook";
    g_second.join();
    EXPECT_FALSE(g_second_done_inside) << "the second present ran inside the first";
    PsxVideoCadence c{};
    psx_video_telemetry_cadence(0, 0, &c);
    EXPECT_EQ(c.count, 2u);
    EXPECT_EQ(c.max, 1000u) << "1,000 to 2,000 and 2,000 to 3,000";
    EXPECT_EQ(c.p50, 1000u);
    psx_video_telemetry_reset_for_test();
}

// The status flag follows the latest present: one that reported no status
// (a negative result) clears it again.
TEST(VideoTelemetry, TheStatusFlagFollowsTheLatestPresent) {
    psx_video_telemetry_reset_for_test();
    PsxVideoTelemetrySnapshot snap{};
    psx_video_telemetry_present_at(1, 1000);
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.status_available, 1u);
    psx_video_telemetry_present_at(-1, 2000);
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.status_available, 0u);
    EXPECT_EQ(snap.presents, 2u) << "a present without a status still counts";
    psx_video_telemetry_present_at(0, 3000);
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.status_available, 1u) << "a failed present reports its status";
    psx_video_telemetry_reset_for_test();
}

}  // namespace

namespace {

TEST(RuntimeCommands, SavestateTurboAndMenu) {
    struct Case {
        const char* request;
        const char* error;
    } cases[] = {
        {R"({"cmd":"savestate","op":"save"})", "missing slot"},
        {R"({"cmd":"savestate","slot":12,"op":"save"})", "slot 12 out of range (0..11)"},
        {R"({"cmd":"savestate","slot":1})", "missing op"},
        {R"({"cmd":"savestate","slot":1,"op":"Save"})", "op must be save|load"},
        {R"({"cmd":"turbo"})", "missing enabled"},
        {R"({"cmd":"turbo","enabled":"yes"})", "missing enabled"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.request)["error"], c.error) << c.request;
    // A request the savestate service refuses says the service's reason.
    const json refused = run(R"({"cmd":"savestate","slot":1,"op":"load"})");
    ASSERT_NE(savestate_last_refusal()[0], '\0') << refused.dump();
    EXPECT_EQ(refused["error"], std::string("savestate request refused: ") + savestate_last_refusal());
    // Any integer is a value, the most negative ones included.
    EXPECT_EQ(run(R"({"cmd":"turbo","enabled":-2147483647})")["enabled"], 1);
    EXPECT_EQ(run(R"({"cmd":"turbo","on":-2147483648})")["enabled"], 1);
    EXPECT_EQ(run(R"({"cmd":"turbo","on":1})")["enabled"], 1);
    EXPECT_EQ(run(R"({"cmd":"turbo_state"})")["enabled"], 1);
    EXPECT_EQ(run(R"({"cmd":"turbo","enabled":0})")["enabled"], 0);
    const int sink = run(R"({"cmd":"turbo_audio_sink"})")["enabled"];
    EXPECT_EQ(run(R"({"cmd":"turbo_audio_sink","n":5})")["enabled"], sink) << "5 only reports";
    EXPECT_EQ(run(R"({"cmd":"runtime_menu","op":"image"})")["ok"], false);
    EXPECT_EQ(run(R"({"cmd":"runtime_menu"})")["ok"], true);
    const json t = run(R"({"cmd":"host_launch_timings","count":0})");
    EXPECT_EQ(t["capacity"], 256);
    EXPECT_TRUE(t["entries"].is_array());
    EXPECT_TRUE(run(R"({"cmd":"snapshot_status"})")["safe"].is_boolean());
    EXPECT_EQ(run(R"({"cmd":"window_size","w":32,"h":32})")["ok"], false);
}

}  // namespace
