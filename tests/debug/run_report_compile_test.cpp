// The run report carries the compile tier: its degraded reason in the
// header and its report section, written as empty inside a crash signal.
#include "debug/crash_trace.h"

#include "codegen/compile_status.h"
#include "codegen/overlay_compile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace {

using ordered = nlohmann::ordered_json;

class RunReportCompile : public ::testing::Test {
protected:
    void SetUp() override { autocompile_reset_for_test(); }
    void TearDown() override { autocompile_reset_for_test(); }
    ordered dump() {
        psx_crash_trace_dump("compile", nullptr);
        return ordered::parse(Tamarind::test::read_file(dir_.path() / "psx_last_run_report.json"));
    }
    // A stale toolchain stamp is the quickest way to a degraded tier.
    void degrade() {
        std::filesystem::create_directories(dir_.path() / "inc");
        Tamarind::test::write_file(dir_.path() / "inc/overlay_codegen_hash.h", "#define PSX_OVERLAY_CODEGEN_HASH 0x12u\n");
        ASSERT_EQ(autocompile_check_toolchain_hash((dir_.path() / "inc").c_str(), 0x34), 0);
    }
    Tamarind::test::TempDir dir_;
    Tamarind::test::ScopedCwd cwd_{dir_.path()};
};

TEST_F(RunReportCompile, DegradedReasonAndTheTiersSection) {
    ordered report = dump();
    EXPECT_EQ(report["autocompile_degraded"], 0);
    EXPECT_EQ(report["autocompile_degraded_reason"], "");
    EXPECT_EQ(report["overlay_compile"]["state"], "idle");
    EXPECT_EQ(report["overlay_compile"]["consistent"], 1);
    EXPECT_EQ(report["overlay_compile"]["failure_classes_max"], 8);

    degrade();
    report = dump();
    EXPECT_EQ(report["autocompile_degraded"], 1);
    const std::string reason = report["autocompile_degraded_reason"];
    EXPECT_EQ(reason, autocompile_degraded_reason());
    EXPECT_EQ(reason.rfind("stale overlay toolchain: ", 0), 0u) << reason;
}

// The degraded reason names a folder: a tab in it shows as a space, and the
// escaped text stops at 639 bytes however many quotes it holds.
TEST_F(RunReportCompile, DegradedReasonTurnsControlsToSpacesAndStaysWithinItsLength) {
    std::string name = "tab\there";
    for (int i = 0; i < 100; ++i) name += "\"q";
    const std::filesystem::path inc = dir_.path() / name;
    std::filesystem::create_directories(inc);
    Tamarind::test::write_file(inc / "overlay_codegen_hash.h", "#define PSX_OVERLAY_CODEGEN_HASH 0x12u\n");
    ASSERT_EQ(autocompile_check_toolchain_hash(inc.c_str(), 0x34), 0);
    const std::string raw = autocompile_degraded_reason();
    ASSERT_NE(raw.find('\t'), std::string::npos);
    const std::string reason = dump()["autocompile_degraded_reason"];
    EXPECT_EQ(reason.find('\t'), std::string::npos);
    EXPECT_NE(reason.find("tab here"), std::string::npos) << reason;
    const size_t escaped = reason.size() + static_cast<size_t>(std::count(reason.begin(), reason.end(), '"')) +
                           static_cast<size_t>(std::count(reason.begin(), reason.end(), '\\'));
    EXPECT_LE(escaped, 639u);
    EXPECT_GE(escaped, 638u) << "cut only at the limit";
    EXPECT_EQ(raw.compare(0, 40, reason, 0, 40), 0) << "the reason's own start, the tab aside";
}

// Eight failure classes whose texts are all control bytes, each escaped to six
// bytes, with a tail of them: the section is larger than 24 KiB and still
// reaches the report whole.
TEST_F(RunReportCompile, TheLargestSectionReachesTheReportWhole) {
    const std::string junk(239, '\x01');
    std::string out;
    for (int i = 0; i < 8; ++i)
        out += "COMPILE ERROR: " + junk + "\nSHARD FAIL [class" + std::to_string(i) + "] " + junk + "\n";
    out += std::string(2000, '\x01') + "\n";
    testing::internal::CaptureStdout();
    autocompile_configure({"true"}, nullptr);
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStderr();
    autocompile_read_output(out.data(), out.size());
    testing::internal::GetCapturedStderr();
    static char text[65536];
    const int n = autocompile_report_json(text, sizeof text);
    ASSERT_GT(n, 24576);
    const ordered section = dump().at("overlay_compile");
    ASSERT_TRUE(section.contains("failure_classes")) << section.dump();
    ASSERT_EQ(section.at("failure_classes").size(), 8u);
    EXPECT_EQ(section.at("failure_classes").at(7).at("class"), "class7");
    EXPECT_EQ(section.at("output_tail").get<std::string>().size(), 2000u);
}

TEST_F(RunReportCompile, ACrashSignalWritesTheSectionEmptyButKeepsTheReason) {
    degrade();
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            psx_crash_trace_install_handlers();
            std::abort();
        },
        "");
    const ordered report = ordered::parse(Tamarind::test::read_file(dir_.path() / "psx_last_run_report.json"));
    EXPECT_EQ(report["reason"], "signal_6");
    EXPECT_EQ(report["overlay_compile"], ordered::object());
    EXPECT_EQ(report["autocompile_degraded"], 1);
}

}  // namespace
