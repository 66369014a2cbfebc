// The debug server's compile-tier commands over real autocapture and compile
// tier state.
#include "tests/codegen/capture_fixture.h"

#include "tests/debug/debug_reply.h"

namespace Tamarind::test {
namespace {

using json = nlohmann::json;

class CompileCommands : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        autocompile_reset_for_test();
    }
    void TearDown() override {
        autocompile_reset_for_test();
        CaptureTest::TearDown();
    }
};

TEST_F(CompileCommands, RunAnswersTheProviderAndStatusNestsTheCompileTier) {
    json r = run_debug_command(R"({"cmd":"autocompile_run"})");
    EXPECT_EQ(r["backend"], "gcc");
    EXPECT_EQ(r["started"], 0);
    r = run_debug_command(R"({"cmd":"autocompile_status"})");
    ASSERT_TRUE(r["compile"].is_object()) << r.dump();
    EXPECT_EQ(r["compile"]["state"], "idle");
    EXPECT_EQ(r["compile"]["configured"], 0);
    EXPECT_EQ(r["autocapture_enabled"], 0);
    EXPECT_EQ(r["backoff_mult"], 1);
    EXPECT_EQ(r["autocapture"]["gate"], "none");
    EXPECT_EQ(r["autocapture"]["wedged"], 0);
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    for (const char* k : {"autocapture_enabled", "triggers", "futile_skips", "backoff_mult", "last_pressure",
                          "last_insns_pressure", "autocapture", "compile"}) {
        EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
    }
}

TEST_F(CompileCommands, CaptureDumpWritesTheStoreNow) {
    json r = run_debug_command(R"({"cmd":"overlay_capture_dump"})");
    EXPECT_EQ(r["capture_entries"], 0);
    EXPECT_FALSE(std::filesystem::exists(store_)) << "nothing before the game started";
    start_game();
    ran(0x100000);
    r = run_debug_command(R"({"cmd":"overlay_capture_dump"})");
    EXPECT_EQ(r["capture_entries"], 1);
    EXPECT_NE(read_text(store_).find("\"0x80100000\""), std::string::npos);
}

}  // namespace
}  // namespace Tamarind::test
