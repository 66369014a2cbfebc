// The headset commands over a bridge without OpenXR: the block in its reset
// state, the enable refusal, the views' four lines and the snapshots.
#include "debug/debug_server.h"
#include "runtime/gpu/gl/openxr_bridge.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

#include "debug/debug_reply.h"

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class OpenxrCommands : public ::testing::Test {
protected:
    void SetUp() override { psx_openxr_reset_for_test(); }
    void TearDown() override { psx_openxr_reset_for_test(); }
};

TEST_F(OpenxrCommands, StatsBeforeAndAfterARefusedEnable) {
    json s = run(R"({"cmd":"openxr_stats","id":1})");
    EXPECT_EQ(s["ok"], true);
    EXPECT_EQ(s["stage"], "off");
    EXPECT_EQ(s["compiled"], 0);
    EXPECT_EQ(s["last_failure"], "");
    EXPECT_EQ(s["runtime"], "");
    for (const char* counter : {"submitted", "empty", "failures", "waits", "surface_uploads", "losses"}) {
        EXPECT_EQ(s[counter], 0) << counter;
    }
    EXPECT_EQ(s.size(), 43u);  // id, ok and the block's 41 keys
    debug_server_run_command(R"({"cmd":"openxr_stats","id":1})");
    const std::string text = debug_server_reply_text();
    EXPECT_LT(text.find("\"compiled\":0,\"enabled\":0"), text.find("\"surface_failures\":0}"));

    const json refused = run(R"({"cmd":"openxr_control","id":2,"enable":1})");
    EXPECT_EQ(refused, json::parse(
                           R"x({"id":2,"ok":false,"error":"OpenXR enable refused (not compiled or rendering)"})x"));
    EXPECT_EQ(run(R"({"cmd":"openxr_stats","id":3})")["stage"], "not_compiled");

    const json disabled = run(R"({"cmd":"openxr_control","id":4,"enable":0})");
    EXPECT_EQ(disabled["ok"], true);
    EXPECT_EQ(disabled["stage"], "not_compiled");
    EXPECT_EQ(disabled["enabled"], 0);
}

// Only an "enable" of 0 or more asks the bridge: a negative one, like the
// absent key, leaves it alone and the statistics are replied.
TEST_F(OpenxrCommands, OnlyAnEnableOfZeroOrMoreAsksTheBridge) {
    struct Case {
        const char* enable;
        bool ok;
        const char* stage;
    };
    for (const Case& c : {Case{"-5", true, "off"}, Case{"-1", true, "off"}, Case{"-2147483648", true, "off"},
                          Case{"0", true, "not_compiled"}, Case{"2", false, "not_compiled"}}) {
        SCOPED_TRACE(c.enable);
        psx_openxr_reset_for_test();
        const json r = run(std::string(R"({"cmd":"openxr_control","id":5,"enable":)") + c.enable + "}");
        EXPECT_EQ(r["ok"], c.ok) << r.dump();
        EXPECT_EQ(run(R"({"cmd":"openxr_stats","id":6})")["stage"], c.stage);
    }
}

TEST_F(OpenxrCommands, RecentreCountsTheHandSnapshot) {
    EXPECT_EQ(run(R"({"cmd":"openxr_hands","id":1})")["sequence"], 0);
    EXPECT_EQ(run(R"({"cmd":"openxr_control","id":2,"recenter":1})")["stage"], "off");  // no enable asked
    const json h = run(R"({"cmd":"openxr_hands","id":3})");
    EXPECT_EQ(h["sequence"], 1);
    EXPECT_EQ(h["age_ms"], 4294967295u);
    ASSERT_EQ(h["pose"].size(), 2u);
    ASSERT_EQ(h["pose"][1].size(), 2u);
    EXPECT_EQ(h["pose"][1][0]["orientation_xyzw"].size(), 4u);
    EXPECT_EQ(h["origin_position_m"].size(), 3u);
}

TEST_F(OpenxrCommands, ViewsAreFourLinesOfOneObject) {
    debug_server_run_command(R"({"cmd":"openxr_views","id":7})");
    const std::string text = debug_server_reply_text();
    int lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 4) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "]}\n");
    const json v = run(R"({"cmd":"openxr_views","id":7})");
    EXPECT_EQ(v["id"], 7);
    ASSERT_EQ(v["eyes"].size(), 2u);
    EXPECT_EQ(v["eyes"][1]["eye"], 1);
    EXPECT_EQ(v["eyes"][0]["rotation_q12"].size(), 9u);
    EXPECT_EQ(v["eyes"][0]["projection_q16"].size(), 4u);
    EXPECT_EQ(v["eyes"][1]["fov_lrud"].size(), 4u);
    EXPECT_EQ(v["submitted_pair_id"], 0);
}

TEST_F(OpenxrCommands, InputShowsTheSnapshotAsItStands) {
    PsxOpenxrInput in{};
    in.size = sizeof in;
    in.focused = 1;
    in.active[0] = 1;
    in.trigger[0] = 0.5f;
    in.trigger_active[0] = 1;
    in.buttons[0] = 9;
    in.buttons_active[0] = 8;
    ASSERT_EQ(psx_openxr_input_override(&in), 1);
    EXPECT_EQ(run(R"({"cmd":"openxr_input","id":1})")["sequence"], 0) << "the command builds no snapshot";
    PsxOpenxrInput out{};
    out.size = sizeof out;
    ASSERT_EQ(psx_openxr_input(&out), 1);
    const json r = run(R"({"cmd":"openxr_input","id":2})");
    EXPECT_EQ(r["sequence"], 1);
    EXPECT_EQ(r["synthetic"], 1);
    EXPECT_EQ(r["trigger"], json::parse("[0.5,0.0]"));
    EXPECT_EQ(r["buttons"], json::parse("[8,0]"));
    EXPECT_EQ(r["stick"], json::parse("[[0.0,0.0],[0.0,0.0]]"));
    EXPECT_EQ(r["p1_source"], 0);
    debug_server_run_command(R"({"cmd":"openxr_input","id":2})");
    EXPECT_NE(std::string(debug_server_reply_text()).find("\"trigger\":[0.500000,0.000000]"), std::string::npos);
}

}  // namespace
