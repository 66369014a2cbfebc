#include "codegen/codegen_services.h"
#include "codegen/compile_status.h"
#include "codegen/overlay_compile.h"
#include "psx_cycles.h"
#include "runtime/dynamic/overlay_loader.h"
#include "tests/runtime/dynamic/shard_fixture.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

namespace Tamarind::test {
namespace {

class CompileStatus : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        autocompile_reset_for_test();
    }
    void TearDown() override {
        code_provider_session_end_interpreted();
        autocompile_reset_for_test();
        ShardTest::TearDown();
    }
    static nlohmann::json status() {
        char buf[4096];
        const int n = autocompile_status_json(buf, sizeof buf);
        EXPECT_LT(n, static_cast<int>(sizeof buf));
        return nlohmann::json::parse(std::string(buf, static_cast<size_t>(n)));
    }
};

TEST_F(CompileStatus, TheProviderIsTheGccTier) {
    const CodeProviderOps* p = code_provider_active();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "gcc");
    ASSERT_TRUE(p->request && p->busy && p->configured && p->failure_count && p->frame_poll);
    EXPECT_EQ(p->configured(), 0);
    EXPECT_EQ(p->request(), 0) << "nothing configured";
    // The table's slots in their order: name, configured, request, busy, poll, failure count.
    const size_t slots[] = {offsetof(CodeProviderOps, name), offsetof(CodeProviderOps, configured),
                            offsetof(CodeProviderOps, request), offsetof(CodeProviderOps, busy),
                            offsetof(CodeProviderOps, frame_poll), offsetof(CodeProviderOps, failure_count)};
    for (size_t i = 1; i < std::size(slots); ++i) EXPECT_LT(slots[i - 1], slots[i]) << "slot " << i;
}

TEST_F(CompileStatus, BeforeConfigurationTheStatusIsIdleAndEmpty) {
    const nlohmann::json s = status();
    EXPECT_EQ(s["state"], "idle");
    EXPECT_EQ(s["configured"], 0);
    EXPECT_EQ(s["last_exit"], -1);
    EXPECT_EQ(s["publish_ready"], 0);
    EXPECT_EQ(s["output_tail"], "");
    const std::vector<std::string> keys = {
        "degraded", "degraded_reason", "configured", "state", "runs", "fails", "rescans", "last_exit",
        "consecutive_fails", "retry_ms", "shard_ok", "shard_fail", "shard_skipped", "shard_fail_total",
        "shard_result_seen", "publish_ready", "publish_ready_highwater", "publish_preparing", "publish_prepare_count",
        "publish_prepare_fail", "publish_prepare_retry", "publish_prepare_giveup", "publish_prepare_total_us",
        "publish_prepare_max_us", "publish_prepare_last_us", "output_tail"};
    char buf[4096];
    autocompile_status_json(buf, sizeof buf);
    size_t at = 0;
    for (const std::string& k : keys) {
        const size_t found = std::string(buf).find("\"" + k + "\":", at);
        ASSERT_NE(found, std::string::npos) << k;
        at = found;
    }
    // snprintf semantics: a short buffer still learns the whole length.
    char small[8];
    EXPECT_EQ(autocompile_status_json(small, sizeof small), static_cast<int>(std::strlen(buf)));
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST_F(CompileStatus, ReportBuffersThatAreTooSmallGetAnEmptyObject) {
    char buf[4096];
    EXPECT_EQ(autocompile_report_json(nullptr, 100), 0);
    EXPECT_EQ(autocompile_report_json(buf, 2), 0);
    const int n = autocompile_report_json(buf, sizeof buf);
    ASSERT_GT(n, 2);
    const nlohmann::json r = nlohmann::json::parse(std::string(buf, static_cast<size_t>(n)));
    EXPECT_EQ(r["consistent"], 1);
    EXPECT_EQ(r["failure_classes_max"], 8);
    EXPECT_EQ(r["failure_classes"].size(), 0u);
    for (size_t size : {size_t(3), size_t(40), static_cast<size_t>(n)}) {
        EXPECT_EQ(autocompile_report_json(buf, size), 2) << size;
        EXPECT_STREQ(buf, "{}") << size;
    }
    EXPECT_EQ(autocompile_report_json(buf, static_cast<size_t>(n) + 1), n);
}

TEST_F(CompileStatus, AReportWhileTheTierHoldsItsLockIsMarkedTornAndLeavesTheOutputOut) {
    testing::internal::CaptureStdout();
    autocompile_configure({"true"}, nullptr);
    testing::internal::GetCapturedStdout();
    const char out[] = "compiler said hello\n";
    autocompile_read_output(out, sizeof out - 1);
    char buf[8192];
    int n = autocompile_report_json(buf, sizeof buf);
    ASSERT_GT(n, 2);
    nlohmann::json r = nlohmann::json::parse(std::string(buf, static_cast<size_t>(n)));
    EXPECT_EQ(r["consistent"], 1);
    EXPECT_EQ(r["output_tail"], "compiler said hello\n");

    std::mutex& lock = autocompile_lock_for_test();
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard<std::mutex> guard(lock);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    n = autocompile_report_json(buf, sizeof buf);
    release.set_value();
    holder.join();
    ASSERT_GT(n, 2);
    r = nlohmann::json::parse(std::string(buf, static_cast<size_t>(n)));
    EXPECT_EQ(r["consistent"], 0);
    // The tail is a string another thread may be changing: a torn copy of it could read freed memory.
    EXPECT_EQ(r["output_tail"], "");
    EXPECT_EQ(r["state"], "idle");
}

TEST_F(CompileStatus, EscapingFollowsTheReportRules) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\"b\\c", "a\\\"b\\\\c"}, {"l1\r\nl2\tx", "l1\\nl2\\tx"}, {"\x01", "\\u0001"}, {"\xE9", "\\u00e9"},
    };
    for (const auto& c : cases) {
        char out[64];
        EXPECT_EQ(json_escape_into(out, sizeof out, c.in.data(), c.in.size()), c.out.size()) << c.in;
        EXPECT_EQ(std::string(out), c.out);
    }
    // It stops once at most 8 bytes of the buffer remain.
    char out[20];
    const std::string many(50, 'x');
    EXPECT_EQ(json_escape_into(out, sizeof out, many.data(), many.size()), 12u);
}

TEST_F(CompileStatus, SealingIsAllOrNothingAndOnlyBeforeTheFirstCycle) {
    start_loader();
    ASSERT_EQ(psx_get_cycle_count(), 0u);
    EXPECT_EQ(code_provider_session_seal_interpreted(), 1);
    EXPECT_EQ(code_provider_session_interpreted_sealed(), 1);
    EXPECT_EQ(autocompile_configured(), 0);
    EXPECT_EQ(code_provider_session_seal_interpreted(), 1) << "already sealed";
    EXPECT_EQ(code_provider_session_end_interpreted(), 1);
    EXPECT_EQ(code_provider_session_interpreted_sealed(), 0);
    EXPECT_EQ(code_provider_session_end_interpreted(), 1) << "nothing sealed: done at once";

    // A loader inside a dispatch refuses to unseal: the compile tier keeps its
    // seal too and the answer says so.
    ASSERT_EQ(code_provider_session_seal_interpreted(), 1);
    s_ol.dispatch_depth = 1;
    EXPECT_EQ(code_provider_session_end_interpreted(), 0);
    EXPECT_EQ(autocompile_session_interpreted_sealed(), 1) << "the compile tier's seal is restored";
    EXPECT_EQ(overlay_loader_session_interpreted_sealed(), 1);
    s_ol.dispatch_depth = 0;
    EXPECT_EQ(code_provider_session_end_interpreted(), 1);
    EXPECT_EQ(code_provider_session_interpreted_sealed(), 0);
    EXPECT_EQ(autocompile_session_interpreted_sealed(), 0);
    EXPECT_EQ(overlay_loader_session_interpreted_sealed(), 0);

    // A loader that already ran a shard cannot be sealed: the compile tier stays unsealed.
    s_ol.dispatch_seen = 1;
    EXPECT_EQ(code_provider_session_seal_interpreted(), 0);
    EXPECT_EQ(autocompile_session_interpreted_sealed(), 0);
    EXPECT_EQ(overlay_loader_session_interpreted_sealed(), 0);
    s_ol.dispatch_seen = 0;

    // Once the guest ran, sealing fails and changes nothing.
    psx_advance_cycles_slow(100);
    ASSERT_NE(psx_get_cycle_count(), 0u);
    EXPECT_EQ(code_provider_session_seal_interpreted(), 0);
    EXPECT_EQ(autocompile_session_interpreted_sealed(), 0);
    EXPECT_EQ(overlay_loader_session_interpreted_sealed(), 0);
}

}  // namespace
}  // namespace Tamarind::test
