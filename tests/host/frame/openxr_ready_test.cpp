// The OpenXR readiness receipt: when it is written, what it says, and the
// paths it refuses.
#include "host/frame/openxr_ready.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "runtime/core/switches.h"
#include "state/savestate_requests.h"
#include "support/temp_dir.h"

namespace {

PsxOpenxrStats g_fake;
void fake_stats(PsxOpenxrStats* out) { *out = g_fake; }
PsxSavestateStatus g_status;
void fake_status(PsxSavestateStatus* out) { *out = g_status; }
uint64_t g_now_ms;
uint64_t fake_clock() { return g_now_ms; }

class OpenxrReady : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        openxr_ready_reset_for_test();
        g_fake = PsxOpenxrStats{};
        g_status = PsxSavestateStatus{};
        g_status.last_slot = -1;
        g_now_ms = 0;
        openxr_ready_set_stats_reader(fake_stats);
        openxr_ready_note_execution_start();
    }
    // The headset's session runs and has submitted this many frames.
    static void session(uint64_t generation, uint64_t submitted) {
        g_fake.enabled = g_fake.running = 1;
        g_fake.session_generation = g_fake.submitted_session_generation = generation;
        g_fake.submitted = submitted;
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

// The start-up load of slot 3 is staged, then finishes: the receipt waits
// for it, and a success waits for frames the headset submits after it.
TEST_F(OpenxrReady, TheStartupLoadDecidesTheReceipt) {
    for (int ok : {1, 0}) {
        SCOPED_TRACE(ok);
        openxr_ready_reset_for_test();
        openxr_ready_set_stats_reader(fake_stats);
        openxr_ready_set_status_reader(fake_status);
        openxr_ready_note_execution_start();
        g_fake = PsxOpenxrStats{};
        std::filesystem::remove(file);
        arm();
        psx_switch_set(PSX_SW_LOAD_SLOT, "3");
        g_status = PsxSavestateStatus{5, 0, 1, 0, -1};
        openxr_ready_report_tick(1);
        openxr_ready_record_load_request(3, nullptr);
        g_status = PsxSavestateStatus{5, 1, 1, 1, 3};  // staged, pending
        openxr_ready_report_tick(2);
        EXPECT_FALSE(std::filesystem::exists(file));
        // Another slot's load finishing is not this one.
        g_status = PsxSavestateStatus{6, 0, 1, 1, 4};
        openxr_ready_report_tick(3);
        EXPECT_FALSE(std::filesystem::exists(file));
        g_status = PsxSavestateStatus{7, 0, ok, 1, 3};
        openxr_ready_report_tick(4);
        if (!ok) {
            // Written whatever the headset does.
            EXPECT_NE(receipt().find("\"ready\":0,\"error\":\"state_load_failed\",\"frame\":4"), std::string::npos)
                << receipt();
            continue;
        }
        for (uint64_t f = 5; f < 20; ++f) openxr_ready_report_tick(f);  // the headset never runs
        EXPECT_FALSE(std::filesystem::exists(file));
        session(1, 30);
        openxr_ready_report_tick(20);
        EXPECT_FALSE(std::filesystem::exists(file));
        g_fake.submitted = 31;
        openxr_ready_report_tick(21);
        EXPECT_NE(receipt().find("\"ready\":1,\"error\":\"\",\"frame\":21"), std::string::npos) << receipt();
        // A second session takes the request again, finds the finished load
        // in the status once more, and writes after its own new frames.
        std::filesystem::remove(file);
        session(2, 50);
        openxr_ready_report_tick(22);
        EXPECT_FALSE(std::filesystem::exists(file));
        g_fake.submitted = 51;
        openxr_ready_report_tick(23);
        EXPECT_NE(receipt().find("\"ready\":1,\"error\":\"\",\"frame\":23"), std::string::npos) << receipt();
    }
}

// Past its highest value the request counter is 1, never the 0 that means
// "no request yet".
TEST_F(OpenxrReady, TheRequestCounterNeverWrapsToNoRequest) {
    arm();
    psx_switch_set(PSX_SW_LOAD_SLOT, "3");
    openxr_ready_report_tick(1);
    openxr_ready_set_request_counter_for_test(UINT64_MAX);
    openxr_ready_record_load_request(3, "state_load_request_refused");
    openxr_ready_report_tick(2);
    EXPECT_NE(receipt().find("\"error\":\"state_load_request_refused\""), std::string::npos) << receipt();
}

// A receipt that cannot be written is named, and tried again no sooner than
// a second later, until it is written.
TEST_F(OpenxrReady, AFailedWriteIsRetriedAfterASecond) {
    openxr_ready_set_clock_for_test(fake_clock);
    const std::filesystem::path folder = dir / "later";
    const std::filesystem::path p = folder / "ready.json";
    psx_switch_set(PSX_SW_OPENXR_READY_FILE, p.string().c_str());
    psx_switch_set(PSX_SW_LOAD_SLOT, "12");
    const std::string message_start = "tamarind: cannot publish OpenXR startup receipt '" + p.string() + "': ";
    g_now_ms = 5000;
    testing::internal::CaptureStderr();
    openxr_ready_report_tick(1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(message_start, 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    struct Step {
        uint64_t now;
        bool make_folder;
        bool message;
        bool written;
    } steps[] = {{5999, false, false, false}, {6000, false, true, false},  {6500, true, false, false},
                 {6999, true, false, false},  {7000, true, false, true},   {9000, true, false, true}};
    uint64_t frame = 2;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        if (s.make_folder) std::filesystem::create_directories(folder);
        g_now_ms = s.now;
        testing::internal::CaptureStderr();
        openxr_ready_report_tick(frame++);
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(message_start, 0) == 0, s.message) << err;
        EXPECT_EQ(std::filesystem::exists(p), s.written);
    }
    // Written once for the execution: the later tick left the first receipt.
    std::ifstream in(p);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"frame\":6,"), std::string::npos) << text;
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
