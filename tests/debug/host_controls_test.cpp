// The record through which the diagnostics reach the host. The debug tests
// run against the host the start-up installs (the environment below); these
// tests take it away and see a host without those parts.
#include "debug/crash_trace.h"
#include "debug/host_controls.h"
#include "host/startup/diagnostics_start.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "debug_reply.h"
#include <nlohmann/json.hpp>

#include <string>

namespace {

using json = nlohmann::json;

class InstalledHost : public ::testing::Environment {
public:
    void SetUp() override { diagnostics_host_controls_install(); }
};
const ::testing::Environment* const kInstalledHost = ::testing::AddGlobalTestEnvironment(new InstalledHost);

class WithoutHost : public ::testing::Test {
protected:
    void SetUp() override { debug_set_host_controls(nullptr); }
    void TearDown() override { diagnostics_host_controls_install(); }
    Tamarind::test::TempDir dir_;
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
};

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

TEST_F(WithoutHost, CommandsAnswerThatNothingHappened) {
    const struct {
        const char* request;
        const char* key;
        json want;
    } cases[] = {
        {R"({"cmd":"runtime_menu","op":"open"})", "ok", false},
        {R"({"cmd":"runtime_menu","op":"open"})", "open", false},
        {R"({"cmd":"runtime_menu","op":"image","path":"menu.ppm"})", "ok", false},
        {R"({"cmd":"turbo_loads","n":1})", "enabled", 0},
        {R"({"cmd":"turbo_loads","n":1})", "turbo_frames", 0},
        {R"({"cmd":"turbo_audio_sink","n":1})", "enabled", 0},
        {R"({"cmd":"cd_reinsert"})", "ok", false},
        {R"({"cmd":"host_pause","on":1})", "ok", false},
        {R"({"cmd":"host_pause","on":1})", "depth", 0},
        {R"({"cmd":"debug_key","key":1})", "ok", false},
        {R"({"cmd":"fmv_state"})", "config_path", "(null)"},
    };
    for (const auto& c : cases) {
        const json r = run(c.request);
        ASSERT_TRUE(r.contains(c.key)) << c.request << " " << r.dump();
        EXPECT_EQ(r[c.key], c.want) << c.request;
    }
    EXPECT_EQ(run(R"({"cmd":"window_size","w":640,"h":480})")["ok"], false);
}

TEST_F(WithoutHost, TheRunReportLeavesTheStartTextsEmpty) {
    psx_crash_trace_dump("no host", nullptr);
    const json report = json::parse(Tamarind::test::read_file(dir_ / "psx_last_run_report.json"));
    EXPECT_TRUE(report["start_refused"].is_null());
    EXPECT_TRUE(report["launcher_status"].is_null());
    EXPECT_TRUE(report["disc_warning"].is_null());
}

TEST(HostControls, NullMembersFallBackAndTheRecordIsCopied) {
    DebugHostControls partial{};
    partial.pause_depth = [] { return 7; };
    debug_set_host_controls(&partial);
    partial.pause_depth = nullptr;
    const DebugHostControls& h = debug_host_controls();
    EXPECT_EQ(h.pause_depth(), 7);
    EXPECT_EQ(h.pause_push("x"), 0);
    EXPECT_NE(h.disc_tray_cycle(1, 0), 0) << "no tray: a refusal, never success";
    char text[8] = "x";
    EXPECT_EQ(h.start_refusal_json(text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    diagnostics_host_controls_install();
}

}  // namespace
