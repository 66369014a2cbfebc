// Commands over what the host frame keeps: the turbo-loads switch, the ring
// of load transitions (a reply of several lines) and the emulation thread's
// stack profile.
#include "debug/debug_server.h"
#include "debug/host_frame_reports.h"
#include "host/frame/frame_turbo.h"
#include "runtime/gpu/gpu_ports.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <string>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

int s_loading = 0;
int s_started = 0;

const HostLoadProbe kProbe = [] {
    HostLoadProbe p;
    p.load_in_progress = [] { return s_loading; };
    p.game_started = [] { return s_started; };
    return p;
}();

class HostFrameCommands : public testing::Test {
protected:
    void SetUp() override {
        host_frame_reports_reset();
        host_load_probe_set(&kProbe);
        saved_enabled_ = g_turbo_loads_enabled;
        saved_frames_ = g_turbo_loads_frames;
        saved_frame_count_ = s_frame_count;
    }
    void TearDown() override {
        host_load_probe_set(nullptr);
        host_frame_reports_reset();
        g_turbo_loads_enabled = saved_enabled_;
        g_turbo_loads_frames = saved_frames_;
        s_frame_count = saved_frame_count_;
    }
    // n transitions, each flipping the read flag, at frames 100, 101, ...
    static void note_transitions(int n) {
        for (int i = 0; i < n; ++i) {
            s_frame_count = 100 + static_cast<uint64_t>(i);
            load_transition_note(i % 2 == 0, i % 3 == 0, i % 4 == 0, i);
        }
    }

private:
    int saved_enabled_ = 0;
    uint64_t saved_frames_ = 0;
    uint64_t saved_frame_count_ = 0;
};

TEST_F(HostFrameCommands, TurboLoadsSetsOnlyWithZeroOrOne) {
    g_turbo_loads_enabled = 0;
    g_turbo_loads_frames = 1234567890123ull;
    s_loading = 1;
    s_started = 0;
    struct Case {
        const char* request;
        int enabled;
    } cases[] = {
        {R"({"cmd":"turbo_loads","n":1})", 1},
        {R"({"cmd":"turbo_loads","n":5})", 1},
        {R"({"cmd":"turbo_loads"})", 1},
        {R"({"cmd":"turbo_loads","n":-1})", 1},
        {R"({"cmd":"turbo_loads","n":0})", 0},
        {R"({"cmd":"turbo_loads","n":2})", 0},
    };
    for (const Case& c : cases) {
        const json r = run(c.request);
        EXPECT_EQ(r["ok"], true) << c.request;
        EXPECT_EQ(r["enabled"], c.enabled) << c.request;
        EXPECT_EQ(g_turbo_loads_enabled, c.enabled) << c.request;
    }
    json r = run(R"({"cmd":"turbo_loads"})");
    EXPECT_EQ(r["load_active"], 1);
    EXPECT_EQ(r["game_started"], 0);
    EXPECT_EQ(r["turbo_frames"].get<uint64_t>(), 1234567890123ull) << "the frame count is 64-bit";
    s_loading = 0;
    s_started = 7;
    r = run(R"({"cmd":"turbo_loads"})");
    EXPECT_EQ(r["load_active"], 0);
    EXPECT_EQ(r["game_started"], 1) << "flags are 0 or 1";
}

TEST_F(HostFrameCommands, LoadTransitionsListsTheNewestOldestFirst) {
    json r = run(R"({"cmd":"load_transitions"})");
    EXPECT_EQ(r["total"], 0);
    EXPECT_TRUE(r["edges"].is_array() && r["edges"].empty());

    note_transitions(5);
    r = run(R"({"cmd":"load_transitions","count":3})");
    EXPECT_EQ(r["total"], 5);
    ASSERT_EQ(r["edges"].size(), 3u);
    const json& e = r["edges"][0];
    EXPECT_EQ(e["seq"], 2);
    EXPECT_EQ(e["frame"], 102);
    EXPECT_EQ(e["read"], 1);
    EXPECT_EQ(e["load"], 0);
    EXPECT_EQ(e["turbo"], 0);
    EXPECT_EQ(e["load_run"], 2);
    EXPECT_TRUE(e["host_ms"].is_number_unsigned());
    EXPECT_EQ(r["edges"][2]["seq"], 4);
    EXPECT_EQ(r["edges"][2]["turbo"], 1);

    // Each edge is a reply line of its own; joined they make the object.
    const std::string text = debug_server_reply_text();
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 5u) << text;
}

TEST_F(HostFrameCommands, LoadTransitionsClampsCountAndSkipsWhatTheRingDropped) {
    note_transitions(600);
    struct Case {
        const char* request;
        size_t edges;
        uint64_t first_seq;
    } cases[] = {
        {R"({"cmd":"load_transitions"})", 128, 472},
        {R"({"cmd":"load_transitions","count":0})", 1, 599},
        {R"({"cmd":"load_transitions","count":-4})", 1, 599},
        {R"({"cmd":"load_transitions","count":512})", 512, 88},
        {R"({"cmd":"load_transitions","count":100000})", 512, 88},
    };
    for (const Case& c : cases) {
        const json r = run(c.request);
        EXPECT_EQ(r["total"], 600) << c.request;
        ASSERT_EQ(r["edges"].size(), c.edges) << c.request;
        EXPECT_EQ(r["edges"][0]["seq"], c.first_seq) << c.request;
        EXPECT_EQ(r["edges"].back()["seq"], 599) << c.request;
    }
    // Fewer recorded than asked: all of them from seq 0.
    host_frame_reports_reset();
    note_transitions(3);
    const json r = run(R"({"cmd":"load_transitions","count":512})");
    ASSERT_EQ(r["edges"].size(), 3u);
    EXPECT_EQ(r["edges"][0]["seq"], 0);
}

TEST_F(HostFrameCommands, StackProfileEmbedsTheWholeProfile) {
    json r = run(R"({"cmd":"stack_profile"})");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["sp"]["count"], 0);
    EXPECT_TRUE(r["sp"]["samples"].empty());

    // A full ring with the widest numbers still fits the reply's buffer.
    g_stack_frame_now = 4294967295u;
    g_stack_used_now_kb = 4294967295u;
    g_stack_used_max_kb = 4294967295u;
    for (uint32_t i = 0; i < kStackProfileRing; ++i) g_stack_prof[i] = {4294967295u - i, 4294967295u};
    g_stack_prof_seq = 1000;
    r = run(R"({"cmd":"stack_profile"})");
    EXPECT_EQ(r["sp"]["now"]["kb"], 4294967295u);
    EXPECT_EQ(r["sp"]["max_kb"], 4294967295u);
    EXPECT_EQ(r["sp"]["stride"], kStackProfileStride);
    EXPECT_EQ(r["sp"]["count"], kStackProfileRing);
    EXPECT_EQ(r["sp"]["samples"].size(), kStackProfileRing);
}

}  // namespace
