// The frame trace: capacity from its switch, the commit rules (missing
// records, publish age, failures), saturation, the export window and the
// three export forms, and the frame_trace command.
#include "debug/debug_server.h"
#include "debug/frame_trace.h"
#include "runtime/core/switches.h"

#include <gtest/gtest.h>

#include "debug_reply.h"
#include <nlohmann/json.hpp>

#include <algorithm>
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

// Every recording call stores what it is given on the open record, within
// its rules (eyes 0 and 1 only, the source kept once set, counts saturating,
// texts cut to 23 characters), and does nothing without an open record.
TEST_F(FrameTrace, RecordingCallsFillTheOpenRecord) {
    EXPECT_EQ(psx_frame_trace_ids(1, 2), 0) << "no record open";
    EXPECT_EQ(psx_frame_trace_note("x"), 0);
    ASSERT_EQ(psx_frame_trace_open(), 1);
    EXPECT_EQ(psx_frame_trace_ids(11, 22), 1);
    psx_frame_trace_attempt(3, 0, 0);
    psx_frame_trace_result(1, 44, 1, "ignored when published");
    psx_frame_trace_source(5);
    psx_frame_trace_draw(0, 10, 4);
    psx_frame_trace_draw(1, 20, 6);
    psx_frame_trace_draw(2, 99, 99);
    psx_frame_trace_eye_cycles(0, 100);
    psx_frame_trace_eye_cycles(1, 200);
    psx_frame_trace_eye_cycles(-1, 300);
    psx_frame_trace_gpu(1000, 0xFFFFFFF0u);
    psx_frame_trace_gpu(24, 0x100);
    psx_frame_trace_gpu_sample(5, 6, 7);
    psx_frame_trace_xr_cadence(111, 0);
    psx_frame_trace_flag(PSX_FT_BASELINE_REUSED);
    psx_frame_trace_note("abcdefghijklmnopqrstuvwxyz");
    psx_frame_trace_add(0, 1);
    EXPECT_EQ(psx_frame_trace_commit(), 1);

    s_now_ms = 1040;
    psx_frame_trace_open();
    psx_frame_trace_add(40, 7);  // no such stage
    psx_frame_trace_add(-1, 7);
    psx_frame_trace_source(5);
    psx_frame_trace_source(6);
    psx_frame_trace_xr_cadence(9, 1);
    psx_frame_trace_result(0, 45, 0, "a reason longer than twenty-three");
    psx_frame_trace_io("disk");
    psx_frame_trace_commit();

    std::vector<PsxFrameTraceRecord> r(2);
    ASSERT_EQ(psx_frame_trace_read(r.data(), 2), 2u);
    EXPECT_EQ(r[0].seq, 1u);
    EXPECT_EQ(r[0].guest_frame, 11u);
    EXPECT_EQ(r[0].guest_cycle, 22u);
    EXPECT_EQ(r[0].attempt, 3u);
    EXPECT_EQ(r[0].pair_id, 44u);
    EXPECT_EQ(r[0].eye_failed, 1);
    EXPECT_EQ(r[0].source, 1u) << "a published picture's source stays 1";
    EXPECT_EQ(r[0].flags, uint32_t(PSX_FT_PUBLISHED | PSX_FT_BASELINE_REUSED | PSX_FT_XR_REPEAT));
    EXPECT_STREQ(r[0].failure, "");
    EXPECT_EQ(r[0].prims_l, 10u);
    EXPECT_EQ(r[0].tex_prims_l, 4u);
    EXPECT_EQ(r[0].prims_r, 20u);
    EXPECT_EQ(r[0].tex_prims_r, 6u);
    EXPECT_EQ(r[0].prims, 20u) << "the most recent eye's";
    EXPECT_EQ(r[0].tex_prims, 6u);
    EXPECT_EQ(r[0].cycles_l, 100u);
    EXPECT_EQ(r[0].cycles_r, 200u);
    EXPECT_EQ(r[0].tex_bytes, 1024u);
    EXPECT_EQ(r[0].vram_leaks, 0xFFFFFFFFu);
    EXPECT_EQ(r[0].gpu_scene_us, 5u);
    EXPECT_EQ(r[0].gpu_present_us, 6u);
    EXPECT_EQ(r[0].gpu_sample_age_frames, 7u);
    EXPECT_EQ(r[0].xr_display_delta_us, 111u);
    EXPECT_EQ(r[0].xr_submit_fresh, 0u);
    EXPECT_STREQ(r[0].note, "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(r[0].pair_age_ms, 0u);

    EXPECT_EQ(r[1].source, 5u) << "the first source given";
    EXPECT_EQ(r[1].xr_submit_fresh, 1u);
    EXPECT_EQ(r[1].flags, uint32_t(PSX_FT_STALE | PSX_FT_FAILED | PSX_FT_IO | PSX_FT_NO_TELEMETRY));
    EXPECT_STREQ(r[1].failure, "a reason longer than tw");
    EXPECT_STREQ(r[1].note, "disk");
    EXPECT_EQ(r[1].eye_failed, 0);
    EXPECT_EQ(r[1].pair_age_ms, 40u);
    for (uint32_t us : r[1].stages_us) EXPECT_EQ(us, 0u);

    // The CSV line of the first record, value by value.
    const std::string csv = export_of(psx_frame_trace_to_csv);
    std::string line = "1,1000,11,22,3,44,0,1,1,\"published|baseline_reused|xr_repeat\",0,0,20,6,10,20,4,6,100,200,"
                       "4294967295,1024,111,0,5,6,7,1";
    for (int i = 1; i < PSX_FRAME_TRACE_STAGES; ++i) line += ",0";
    line += ",\"\",\"abcdefghijklmnopqrstuvw\"\n";
    EXPECT_NE(csv.find("\n" + line), std::string::npos) << csv;

    // A reset drops the open record.
    ASSERT_EQ(psx_frame_trace_open(), 1);
    psx_frame_trace_reset();
    EXPECT_EQ(psx_frame_trace_add(0, 1), 0);
    EXPECT_EQ(psx_frame_trace_commit(), 0);
    EXPECT_EQ(psx_frame_trace_committed(), 0u);
    EXPECT_EQ(psx_frame_trace_open(), 1);
    psx_frame_trace_commit();
    ASSERT_EQ(psx_frame_trace_read(r.data(), 2), 1u);
    EXPECT_EQ(r[0].seq, 1u) << "numbered afresh";
    EXPECT_EQ(r[0].pair_age_ms, 0u) << "no publish since the reset";
}

// The JSON export's keys in their order, its escaping and the limits of the
// texts it escapes; the session's name and period; the names of stages and
// flags.
TEST_F(FrameTrace, TheJsonExportsKeysTextsAndNames) {
    psx_frame_trace_session("runtime \"one\"\n\\", 16667);
    ASSERT_EQ(psx_frame_trace_open(), 1);
    psx_frame_trace_note(std::string(23, '\x02').c_str());
    psx_frame_trace_result(0, 1, -1, "tab\there");
    psx_frame_trace_commit();
    using ordered = nlohmann::ordered_json;
    ordered j = ordered::parse(export_of(psx_frame_trace_to_json));
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "capacity", "count", "dropped", "missing", "runtime",
                                              "target_period_us", "records"}));
    EXPECT_EQ(j["runtime"], "runtime \"one\"\n\\");
    EXPECT_EQ(j["target_period_us"], 16667);
    keys.clear();
    for (const auto& item : j["records"][0].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "seq", "open_ms", "guest_frame", "guest_cycle", "attempt", "pair_id", "pair_age_ms", "source",
                        "eye_failed", "shed", "shed_ms", "prims", "tex_prims", "prims_l", "prims_r", "tex_prims_l",
                        "tex_prims_r", "cycles_l", "cycles_r", "vram_leaks", "tex_bytes", "flags", "gpu_scene_us",
                        "gpu_present_us", "gpu_sample_age_frames", "xr_display_delta_us", "xr_submit_fresh",
                        "failure", "note", "stages_us"}));
    keys.clear();
    for (const auto& item : j["records"][0]["stages_us"].items()) keys.push_back(item.key());
    ASSERT_EQ(keys.size(), 33u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(keys[size_t(i)], psx_frame_trace_stage_name(i));
    EXPECT_EQ(j["records"][0]["eye_failed"], -1);
    EXPECT_EQ(j["records"][0]["failure"], "tab\there");
    // Six characters an escape: nine fit in 55, the tenth would not.
    EXPECT_EQ(j["records"][0]["note"], std::string(9, '\x02'));
    const std::string text = export_of(psx_frame_trace_to_json);
    EXPECT_NE(text.find("\\u0002"), std::string::npos) << "lower-case hex escapes";
    EXPECT_NE(text.find("tab\\u0009here"), std::string::npos);

    // The name: at most 127 characters kept, at most 255 written escaped.
    psx_frame_trace_session(std::string(200, '\x01').c_str(), 1);
    j = ordered::parse(export_of(psx_frame_trace_to_json));
    EXPECT_EQ(j["runtime"], std::string(42, '\x01'));
    psx_frame_trace_session(std::string(200, 'n').c_str(), 2);
    j = ordered::parse(export_of(psx_frame_trace_to_json));
    EXPECT_EQ(j["runtime"], std::string(127, 'n'));
    psx_frame_trace_session(nullptr, 3);
    j = ordered::parse(export_of(psx_frame_trace_to_json));
    EXPECT_EQ(j["runtime"], std::string(127, 'n')) << "a null name keeps the stored one";
    EXPECT_EQ(j["target_period_us"], 3);
    psx_frame_trace_set_enabled(0);
    psx_frame_trace_session("off", 4);
    j = ordered::parse(export_of(psx_frame_trace_to_json));
    EXPECT_EQ(j["target_period_us"], 3) << "a session while off changes nothing";
    EXPECT_EQ(j["enabled"], 0);

    EXPECT_STREQ(psx_frame_trace_stage_name(32), "host_prep");
    EXPECT_STREQ(psx_frame_trace_stage_name(33), "?");
    EXPECT_STREQ(psx_frame_trace_stage_name(-1), "?");
    char names[96];
    EXPECT_STREQ(psx_frame_trace_flag_names(0x3FF, names, sizeof names),
                 "published|stale|shed|failed|xr_empty|scene|io|no_telemetry|baseline_reused|xr_repeat");
    EXPECT_STREQ(psx_frame_trace_flag_names(0, names, sizeof names), "");
    EXPECT_STREQ(psx_frame_trace_flag_names(1, nullptr, 8), "");
    EXPECT_STREQ(psx_frame_trace_flag_names(1, names, 0), "");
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
