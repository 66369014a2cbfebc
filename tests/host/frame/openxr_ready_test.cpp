// The OpenXR readiness receipt: when it is written, what it says, and the
// paths it refuses.
#include "host/frame/openxr_ready.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/core/switches.h"
#include "support/temp_dir.h"

namespace {

PsxOpenxrStats g_fake;
void fake_stats(PsxOpenxrStats* out) { *out = g_fake; }

class OpenxrReady : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        openxr_ready_reset_for_test();
        g_fake = PsxOpenxrStats{};
        openxr_ready_set_stats_reader(fake_stats);
        openxr_ready_note_execution_start();
    }
    void TearDown() override {
        openxr_ready_reset_for_test();
        psx_switches_clear();
    }
    std::string receipt() const {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void arm() { psx_switch_set(PSX_SW_OPENXR_READY_FILE, file.string().c_str()); }
    Tamarind::test::TempDir dir;
    std::filesystem::path file = dir / "ready.json";
};

TEST_F(OpenxrReady, NoVariableNoFile) {
    psx_switch_set(PSX_SW_LOAD_SLOT, "12");
    testing::internal::CaptureStderr();
    for (uint64_t f = 1; f < 5; ++f) openxr_ready_report_tick(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(OpenxrReady, ExistingPathIsRefusedAndLeftAlone) {
    for (bool folder : {false, true}) {
        openxr_ready_reset_for_test();
        openxr_ready_set_stats_reader(fake_stats);
        const std::filesystem::path p = dir / (folder ? "a_folder" : "old.json");
        if (folder) {
            std::filesystem::create_directory(p);
        } else {
            std::ofstream(p) << "old";
        }
        psx_switch_set(PSX_SW_OPENXR_READY_FILE, p.string().c_str());
        psx_switch_set(PSX_SW_LOAD_SLOT, "12");
        testing::internal::CaptureStderr();
        openxr_ready_report_tick(1);
        openxr_ready_report_tick(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tamarind: refusing existing OpenXR readiness path '" + p.string() + "'\n");
        if (!folder) {
            std::ifstream in(p);
            std::string text;
            in >> text;
            EXPECT_EQ(text, "old");
        }
    }
}

// A link whose target is missing is a path that exists: it is refused, and
// neither the link nor the place it names is written.
TEST_F(OpenxrReady, ADanglingLinkIsRefusedAndLeftAlone) {
    const std::filesystem::path target = dir / "elsewhere.json";
    std::filesystem::create_symlink(target, file);
    arm();
    psx_switch_set(PSX_SW_LOAD_SLOT, "12");  // a receipt would be written at the first tick
    testing::internal::CaptureStderr();
    openxr_ready_report_tick(1);
    openxr_ready_report_tick(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: refusing existing OpenXR readiness path '" + file.string() + "'\n");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(std::filesystem::read_symlink(file), target);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(OpenxrReady, InvalidSlotWritesAFailureReceiptAtOnce) {
    for (const char* slot : {"12", "-1", "3x"}) {
        openxr_ready_reset_for_test();
        openxr_ready_set_stats_reader(fake_stats);
        openxr_ready_note_execution_start();
        std::filesystem::remove(file);
        arm();
        psx_switch_set(PSX_SW_LOAD_SLOT, slot);
        openxr_ready_report_tick(7);
        const std::string r = receipt();
        EXPECT_EQ(r.rfind("{\"schema\":2,\"ready\":0,\"error\":\"state_load_request_invalid\",\"frame\":7,"
                          "\"openxr\":{\"session_generation\":0,",
                          0),
                  0u)
            << slot << ": " << r;
        EXPECT_NE(r.find("\"savestate\":{\"generation\":"), std::string::npos) << r;
        EXPECT_EQ(r.back(), '\n');
        EXPECT_EQ(r.find(' '), std::string::npos) << r;
    }
}

TEST_F(OpenxrReady, RefusedStagingIsTheReceiptsError) {
    arm();
    psx_switch_set(PSX_SW_LOAD_SLOT, " +3");
    openxr_ready_report_tick(1);
    EXPECT_FALSE(std::filesystem::exists(file));  // wanted, not yet known
    openxr_ready_record_load_request(3, "state_load_request_refused");
    openxr_ready_report_tick(2);
    EXPECT_NE(receipt().find("\"ready\":0,\"error\":\"state_load_request_refused\",\"frame\":2"), std::string::npos)
        << receipt();
}

TEST_F(OpenxrReady, SuccessOnceSubmittedPassesTheSessionFloor) {
    arm();
    g_fake.enabled = 1;
    g_fake.running = 1;
    g_fake.session_generation = 1;
    g_fake.submitted_session_generation = 1;
    g_fake.submitted = 40;
    openxr_ready_report_tick(1);  // the session starts here: floor 40
    EXPECT_FALSE(std::filesystem::exists(file));
    g_fake.running = 0;
    g_fake.submitted = 41;
    openxr_ready_report_tick(2);
    EXPECT_FALSE(std::filesystem::exists(file));
    g_fake.running = 1;
    openxr_ready_report_tick(3);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(receipt().rfind("{\"schema\":2,\"ready\":1,\"error\":\"\",\"frame\":3,\"openxr\":{\"session_generation\":1,"
                              "\"submitted_session_generation\":1,\"running\":1,\"tracking\":0,\"submitted\":41,",
                              0),
              0u)
        << receipt();
    // Once per session: a second session writes again after its own floor.
    std::filesystem::remove(file);
    openxr_ready_report_tick(4);
    EXPECT_FALSE(std::filesystem::exists(file));
    g_fake.session_generation = g_fake.submitted_session_generation = 2;
    openxr_ready_report_tick(5);
    EXPECT_FALSE(std::filesystem::exists(file));
    g_fake.submitted = 42;
    openxr_ready_report_tick(6);
    EXPECT_NE(receipt().find("\"ready\":1,\"error\":\"\",\"frame\":6"), std::string::npos) << receipt();
}

TEST_F(OpenxrReady, TheBridgeWithoutOpenxrNeverEarnsASuccessReceipt) {
    openxr_ready_set_stats_reader(nullptr);  // the real bridge: no session ever runs
    arm();
    for (uint64_t f = 1; f < 50; ++f) openxr_ready_report_tick(f);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A failure receipt does not wait for the headset.
    openxr_ready_reset_for_test();
    openxr_ready_note_execution_start();
    psx_switch_set(PSX_SW_LOAD_SLOT, "12");
    openxr_ready_report_tick(50);
    EXPECT_NE(receipt().find("\"ready\":0,\"error\":\"state_load_request_invalid\""), std::string::npos) << receipt();
}

TEST_F(OpenxrReady, SlotTextRule) {
    struct Case {
        const char* text;
        int slot;
    } cases[] = {{"0", 0}, {"11", 11}, {" 5", 5}, {"+4", 4}, {"12", -1}, {"-1", -1},
                 {"3x", -1}, {"", -1}, {"99999999999999999999", -1}};
    for (const Case& c : cases) EXPECT_EQ(openxr_ready_parse_slot(c.text), c.slot) << c.text;
}

}  // namespace
