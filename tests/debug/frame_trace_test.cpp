// The frame trace: capacity from its switch, the commit rules (missing
// records, publish age, failures), saturation, the export window and the
// three export forms, and the frame_trace command.
#include "debug/debug_server.h"
#include "debug/frame_trace.h"
#include "runtime/core/switches.h"

#include <gtest/gtest.h>

#include "debug_reply.h"
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

uint64_t s_now_ms = 0;
uint64_t test_clock() { return s_now_ms; }

class FrameTrace : public testing::Test {
protected:
    void SetUp() override { fresh(nullptr); }
    void TearDown() override {
        psx_switch_set(PSX_SW_FRAME_TRACE, nullptr);
        psx_switch_set(PSX_SW_FRAME_TRACE_CAP, nullptr);
        psx_frame_trace_reset_for_test();
    }
    static void fresh(const char* cap) {
        psx_switch_set(PSX_SW_FRAME_TRACE, "1");
        psx_switch_set(PSX_SW_FRAME_TRACE_CAP, cap);
        psx_frame_trace_reset_for_test();
        psx_frame_trace_set_clock(test_clock);
        s_now_ms = 1000;
    }
    static std::string export_of(int (*fn)(char*, int, int), int max = 0) {
        const int n = fn(nullptr, 0, max);
        std::string text(static_cast<size_t>(n) + 1, '\0');
        fn(text.data(), n + 1, max);
        text.resize(static_cast<size_t>(n));
        return text;
    }
};

TEST_F(FrameTrace, CapacityFromTheSwitch) {
    const struct {
        const char* cap;
        uint32_t expected;
    } cases[] = {{"100", 128}, {"63", 2048}, {"100000", 4096}, {"0x40", 64}};
    for (const auto& c : cases) {
        fresh(c.cap);
        EXPECT_EQ(psx_frame_trace_capacity(), c.expected) << c.cap;
    }
    psx_switch_set(PSX_SW_FRAME_TRACE, "0");
    psx_frame_trace_reset_for_test();
    EXPECT_EQ(psx_frame_trace_open(), 0) << "off: nothing opens";
    EXPECT_EQ(psx_frame_trace_add(0, 5), 0);
}

TEST_F(FrameTrace, CommitRulesAndExports) {
    ASSERT_EQ(psx_frame_trace_open(), 1);
    EXPECT_EQ(psx_frame_trace_open(), 0) << "one record open at a time";
    psx_frame_trace_add(0, 500);
    psx_frame_trace_add(1, 2000);
    psx_frame_trace_add(2, 0xFFFFFFF0u);
    psx_frame_trace_add(2, 100);
    psx_frame_trace_result(1, 7, -5, nullptr);
    psx_frame_trace_commit();

    s_now_ms = 1016;
    psx_frame_trace_open();
    psx_frame_trace_attempt(2, 3, 40);  // a shed streak: not missing
    psx_frame_trace_result(0, 8, 1, "pair_publish");
    psx_frame_trace_commit();

    s_now_ms = 900;  // the clock went back: open times never do
    psx_frame_trace_open();
    psx_frame_trace_result(0, 9, -1, "");
    psx_frame_trace_commit();

    EXPECT_EQ(psx_frame_trace_missing(), 1u);
    std::vector<PsxFrameTraceRecord> r(8);
    ASSERT_EQ(psx_frame_trace_read(r.data(), 8), 3u);
    EXPECT_EQ(r[0].stages_us[2], 0xFFFFFFFFu) << "saturates";
    EXPECT_EQ(r[0].eye_failed, -1);
    EXPECT_EQ(r[1].flags & (PSX_FT_STALE | PSX_FT_FAILED), uint32_t(PSX_FT_STALE | PSX_FT_FAILED));
    EXPECT_STREQ(r[1].failure, "pair_publish");
    EXPECT_EQ(r[1].pair_age_ms, 16u);
    EXPECT_EQ(r[2].open_ms, 1016u);
    EXPECT_EQ(r[2].flags, uint32_t(PSX_FT_STALE | PSX_FT_NO_TELEMETRY)) << "an empty reason is not a failure";

    const json j = json::parse(export_of(psx_frame_trace_to_json));
    ASSERT_EQ(j["records"].size(), 3u);
    EXPECT_EQ(j["records"][1]["failure"], "pair_publish");
    EXPECT_EQ(j["records"][0]["stages_us"]["pair_total"], 2000);
    EXPECT_EQ(j["missing"], 1);
    EXPECT_EQ(json::parse(export_of(psx_frame_trace_to_json, 1))["records"][0]["seq"], 3);

    const json chrome = json::parse(export_of(psx_frame_trace_to_chrome_json, 3));
    ASSERT_GE(chrome["traceEvents"].size(), 2u);
    EXPECT_EQ(chrome["traceEvents"][0]["name"], "guest_sim");
    EXPECT_EQ(chrome["traceEvents"][0]["ts"], 1000000);
    EXPECT_EQ(chrome["traceEvents"][1]["ts"], 1000500);
    EXPECT_EQ(chrome["traceEvents"][0]["args"]["flags"], "published");

    const std::string csv = export_of(psx_frame_trace_to_csv);
    EXPECT_EQ(csv.rfind("seq,open_ms,", 0), 0u);
    EXPECT_NE(csv.find("\"stale|shed|failed\""), std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    char small[4];
    EXPECT_EQ(psx_frame_trace_to_json(small, 0, 0), 0) << "size 0 with a buffer";
    EXPECT_EQ(psx_frame_trace_to_json(small, -1, 0), 0);
}

TEST_F(FrameTrace, WindowAfterWrapAndTheCommand) {
    const json empty = Tamarind::test::run_debug_command(R"({"cmd":"frame_trace"})");
    EXPECT_TRUE(empty["trace"]["records"].empty());
    EXPECT_EQ(empty["format"], "json");
    for (int i = 0; i < 3000; ++i) {
        psx_frame_trace_open();
        psx_frame_trace_add(1, 10);
        psx_frame_trace_commit();
    }
    EXPECT_EQ(psx_frame_trace_dropped(), 952u);
    const json all = json::parse(export_of(psx_frame_trace_to_json));
    ASSERT_EQ(all["records"].size(), 2048u);
    EXPECT_EQ(all["records"][0]["seq"], 953);
    const json cmd = Tamarind::test::run_debug_command(R"({"cmd":"frame_trace","max":-4,"format":"chrome"})");
    EXPECT_EQ(cmd["max"], 0);
    EXPECT_EQ(cmd["trace"]["traceEvents"].size(), 2048u);
    EXPECT_EQ(cmd["dropped"], 952);
}

}  // namespace
