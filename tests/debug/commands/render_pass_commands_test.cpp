// Render-pass and stereo commands: the statistics replies parse whole, the
// refusal switch, and the dump commands' refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "debug/debug_reply.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using Tamarind::test::run_debug_command;

TEST(RenderPassCommands, StatisticsRepliesParseWhole) {
    render_pass_reset_session();
    const json rp = run_debug_command(R"({"cmd":"render_pass_stats"})");
    ASSERT_EQ(rp["ok"], true) << rp;
    EXPECT_TRUE(rp["last_failure"].is_null());
    EXPECT_EQ(rp["last_device_read"], "0x00000000");
    EXPECT_EQ(rp["dropped"].size(), 6u);
    EXPECT_EQ(rp["admission"]["budget_ms"], 0.0);
    EXPECT_EQ(rp["status"], 1);  // no renderer with GL state here
    // A refused request leaves its reason.
    const RenderPassPlan bad{15, 1, 0, 0, 8, 8};
    CPUState cpu{};
    EXPECT_EQ(render_transaction(&cpu, &bad, [](CPUState*, void*, uint32_t) { return 1; }, nullptr, 0), 0);
    const json failed = run_debug_command(R"({"cmd":"render_pass_stats"})");
    EXPECT_EQ(failed["last_failure"]["reason"], "arguments");
    EXPECT_EQ(failed["last_failure"]["struct_size"], 15);
    EXPECT_TRUE(failed["last_failure"]["gl"]["reason"].is_null());
    EXPECT_EQ(failed["argument_refused"], 1);

    const json st = run_debug_command(R"({"cmd":"stereo_stats"})");
    ASSERT_EQ(st["ok"], true) << st;
    EXPECT_EQ(st["last_eye"], -1);
    EXPECT_EQ(st["eye_hashes"][0], "0000000000000000");
    EXPECT_EQ(st["published"]["valid"], 0);
    EXPECT_TRUE(st["captures"].is_array());
    render_pass_reset_session();
}

TEST(RenderPassCommands, RefuseSwitchesTheRendererAndRepliesTheStatus) {
    const json on = run_debug_command(R"({"cmd":"render_pass_refuse"})");
    EXPECT_EQ(on["on"], 1);
    EXPECT_TRUE(on.contains("status"));
    EXPECT_EQ(run_debug_command(R"({"cmd":"render_pass_refuse","on":0})")["on"], 0);
}

TEST(RenderPassCommands, DumpsNeedABareFolderAndACountInRange) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {R"({"cmd":"stereo_dump","count":0,"path":"pairs"})", "count must be 1..100"},
        {R"({"cmd":"stereo_dump","count":101,"path":"pairs"})", "count must be 1..100"},
        {R"({"cmd":"stereo_dump","count":3})", "missing path"},
        {R"({"cmd":"render_pass_dump"})", "missing path"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_debug_command(c.line)["error"], c.error) << c.line;
    EXPECT_FALSE(run_debug_command(R"({"cmd":"stereo_dump","path":"../out"})")["ok"]);
    EXPECT_FALSE(run_debug_command(R"({"cmd":"stereo_dump","path":"a/b"})")["ok"]);
    const json armed = run_debug_command(R"({"cmd":"stereo_dump","count":100,"path":"pairs"})");
    EXPECT_EQ(armed["count"], 100);
    EXPECT_EQ(run_debug_command(R"({"cmd":"render_pass_dump","path":"passes"})")["count"], 1);
    gl_renderer_stereo_dump_arm(nullptr, 0);
    gl_renderer_stereo_set_dump_writer(nullptr);
}

}  // namespace
