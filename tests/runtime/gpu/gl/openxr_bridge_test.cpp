// The OpenXR bridge without a runtime: enabling fails, the snapshots count,
// mods' records are checked number by number, surfaces are never stored and
// the head-pose offset turns the eyes.
#include "runtime/gpu/gl/openxr_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_test_support.h"

namespace {

class OpenxrBridge : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_openxr_reset_for_test();
    }
    void TearDown() override {
        psx_openxr_reset_for_test();
        psx_switches_clear();
    }
};

PsxOpenxrStats stats() {
    PsxOpenxrStats s;
    std::memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(psx_openxr_stats(&s), &s);
    return s;
}

bool all_zero_but_stage(PsxOpenxrStats s) {
    s.stage = nullptr;
    const PsxOpenxrStats zero{};
    return std::memcmp(&s, &zero, sizeof s) == 0;
}

PsxOpenxrHands identity_hands() {
    PsxOpenxrHands h{};
    h.size = sizeof h;
    h.focused = 1;
    h.origin_valid = 1;
    h.origin_orientation[3] = 1.0;
    for (auto& hand : h.pose) {
        for (PsxOpenxrHandPose& p : hand) {
            p.active = 1;
            p.flags = 3;
            p.orientation[3] = 1.0f;
            p.position[1] = 1.5f;
        }
    }
    return h;
}

PsxOpenxrInput focused_input() {
    PsxOpenxrInput in{};
    in.size = sizeof in;
    in.focused = 1;
    in.active[0] = in.active[1] = 1;
    return in;
}

TEST_F(OpenxrBridge, EnablingFailsDisablingSucceedsAndTheStageSaysWhy) {
    PsxOpenxrStats s = stats();
    EXPECT_EQ(s.stage, nullptr);
    EXPECT_TRUE(all_zero_but_stage(s));
    EXPECT_EQ(psx_openxr_stats(nullptr), nullptr);

    EXPECT_EQ(psx_openxr_enable(1), 0);
    s = stats();
    ASSERT_NE(s.stage, nullptr);
    EXPECT_STREQ(s.stage, "not_compiled");
    EXPECT_TRUE(all_zero_but_stage(s));
    EXPECT_EQ(psx_openxr_enable(0), 1);
    EXPECT_STREQ(stats().stage, "not_compiled");

    EXPECT_EQ(psx_mod_openxr_enable(1), 0);
    EXPECT_EQ(psx_mod_openxr_enable(0), 1);
    EXPECT_EQ(psx_openxr_session_active(nullptr, 1), 0);
    EXPECT_EQ(xr_mirror_active(), 0);
}

TEST_F(OpenxrBridge, RuntimeOperationsDoNothing) {
    EXPECT_EQ(psx_openxr_begin(512, 240, 100.0), 0);
    EXPECT_EQ(psx_openxr_quad(1.0, 1.0, 1.0), 0);
    EXPECT_EQ(psx_openxr_view(0, 0), 0);
    static int calls = 0;
    EXPECT_EQ(psx_openxr_end(1, [](uint64_t, uint32_t, int, int) { return ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(psx_mod_openxr_end(1), 0);
    EXPECT_EQ(psx_mod_openxr_native_surface(0, 0, 0), 0);  // nothing compiled
    EXPECT_EQ(psx_mod_openxr_native_surface(1.0, 1.0, 100.0), 0);
    EXPECT_EQ(psx_openxr_interp_gate(1, 1, 1, 1), 1);
    EXPECT_EQ(psx_openxr_interp_gate(1, 1, 0, 1), 0);
    EXPECT_TRUE(all_zero_but_stage(stats()));
}

// With a runtime compiled in (as a test sets the statistics), the native
// surface takes a distance of 0.25..20 m (0 switches it off), a width above
// 0 up to 10 m and 1..65536 units per metre; a frame being open or a number
// that is not finite refuses it, and a refusal leaves the settings as they were.
TEST_F(OpenxrBridge, NativeSurfaceRangesOnceCompiled) {
    PsxOpenxrStats compiled{};
    compiled.compiled = 1;
    psx_openxr_set_stats_for_test(&compiled);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double distance, width, units;
        int taken;
    } cases[] = {
        {2.0, 1.0, 100.0, 1},   {0.25, 10.0, 1.0, 1},  {20.0, 0.001, 65536.0, 1}, {0.2499, 1.0, 100.0, 0},
        {20.001, 1.0, 100.0, 0}, {2.0, 0.0, 100.0, 0},  {2.0, 10.001, 100.0, 0},   {2.0, 1.0, 0.999, 0},
        {2.0, 1.0, 65537.0, 0}, {-2.0, 1.0, 100.0, 0}, {nan, 1.0, 100.0, 0},      {2.0, inf, 100.0, 0},
        {0.0, 0.0, 0.0, 1},     {0.0, nan, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " " + std::to_string(c.width) + " " + std::to_string(c.units));
        ASSERT_EQ(psx_mod_openxr_native_surface(3.0, 2.0, 50.0), 1);
        EXPECT_EQ(psx_mod_openxr_native_surface(c.distance, c.width, c.units), c.taken);
        PsxOpenxrNativeSurface n{};
        psx_openxr_native_surface_settings(&n);
        const bool off = c.taken && c.distance == 0.0;
        EXPECT_EQ(n.enabled, off ? 0u : 1u);
        EXPECT_EQ(n.pending, 0u);
        EXPECT_EQ(n.distance, c.taken ? c.distance : 3.0);
        if (!off) EXPECT_EQ(n.units, c.taken ? c.units : 50.0);
    }
    compiled.frame_open = 1;
    psx_openxr_set_stats_for_test(&compiled);
    EXPECT_EQ(psx_mod_openxr_native_surface(2.0, 1.0, 100.0), 0) << "a frame is open";
}

TEST_F(OpenxrBridge, HandsSnapshotCountsRecentres) {
    PsxOpenxrHands h{};
    h.size = sizeof h;
    ASSERT_EQ(psx_openxr_hands(&h), 1);
    EXPECT_EQ(h.size, 240u);
    EXPECT_EQ(h.sequence, 0u);
    EXPECT_EQ(h.age_ms, 4294967295u);
    EXPECT_EQ(psx_openxr_recenter(), 1u);
    EXPECT_EQ(psx_mod_openxr_recenter(), 2u);
    ASSERT_EQ(psx_openxr_hands(&h), 1);
    EXPECT_EQ(h.sequence, 2u);

    for (uint32_t size : {0u, 239u, 241u}) {
        PsxOpenxrHands bad = identity_hands();
        bad.size = size;
        EXPECT_EQ(psx_openxr_hands(&bad), 0) << size;
        EXPECT_EQ(psx_openxr_hands_override(&bad), 0) << size;
    }
    EXPECT_EQ(psx_openxr_hands(nullptr), 0);
}

TEST_F(OpenxrBridge, HandsOverrideChecksEveryNumber) {
    struct Case {
        const char* what;
        void (*spoil)(PsxOpenxrHands&);
        int accepted;
    } cases[] = {
        {"as made", [](PsxOpenxrHands&) {}, 1},
        {"origin |q|^2 0.5", [](PsxOpenxrHands& h) { h.origin_orientation[3] = std::sqrt(0.5); }, 1},
        {"origin |q|^2 0.49", [](PsxOpenxrHands& h) { h.origin_orientation[3] = 0.7; }, 0},
        {"origin |q|^2 0.49 unused", [](PsxOpenxrHands& h) {
             h.origin_orientation[3] = 0.7;
             h.origin_valid = 0;
         }, 1},
        {"origin far", [](PsxOpenxrHands& h) { h.origin_position[2] = 100.5; }, 0},
        {"origin nan", [](PsxOpenxrHands& h) { h.origin_orientation[0] = std::nan(""); }, 0},
        {"focused 2", [](PsxOpenxrHands& h) { h.focused = 2; }, 0},
        {"flags 16", [](PsxOpenxrHands& h) { h.pose[1][0].flags = 16; }, 0},
        {"active 2", [](PsxOpenxrHands& h) { h.pose[0][1].active = 2; }, 0},
        {"pose far", [](PsxOpenxrHands& h) { h.pose[1][1].position[0] = -100.5f; }, 0},
        {"pose q short, flags say meant", [](PsxOpenxrHands& h) { h.pose[1][1].orientation[3] = 0.5f; }, 0},
        {"pose q short, flags 4", [](PsxOpenxrHands& h) {
             h.pose[1][1].orientation[3] = 0.5f;
             h.pose[1][1].flags = 4;
         }, 1},
    };
    for (const Case& c : cases) {
        psx_openxr_reset_for_test();
        PsxOpenxrHands h = identity_hands();
        c.spoil(h);
        EXPECT_EQ(psx_openxr_hands_override(&h), c.accepted) << c.what;
        PsxOpenxrHands out{};
        out.size = sizeof out;
        ASSERT_EQ(psx_openxr_hands(&out), 1);
        EXPECT_EQ(out.synthetic, static_cast<uint32_t>(c.accepted)) << c.what;
    }
}

TEST_F(OpenxrBridge, AcceptedHandsAreSyntheticAndInactivePosesVanish) {
    PsxOpenxrHands h = identity_hands();
    h.sequence = 77;
    h.age_ms = 5;
    h.pose[1][0].active = 0;
    ASSERT_EQ(psx_openxr_hands_override(&h), 1);
    PsxOpenxrHands out{};
    out.size = sizeof out;
    ASSERT_EQ(psx_openxr_hands(&out), 1);
    EXPECT_EQ(out.synthetic, 1u);
    EXPECT_EQ(out.sequence, 1u);
    EXPECT_EQ(out.age_ms, 5u);  // the injected record as it came
    EXPECT_EQ(out.pose[0][0].flags, 3u);
    EXPECT_EQ(out.pose[1][0].flags, 0u);
    EXPECT_EQ(out.pose[1][0].orientation[3], 0.0f);

    h.focused = 0;  // an unfocused record keeps no pose at all
    ASSERT_EQ(psx_openxr_hands_override(&h), 1);
    ASSERT_EQ(psx_openxr_hands(&out), 1);
    EXPECT_EQ(out.sequence, 2u);
    EXPECT_EQ(out.pose[0][0].active, 0u);

    EXPECT_EQ(psx_openxr_hands_override(nullptr), 1);
    ASSERT_EQ(psx_openxr_hands(&out), 1);
    EXPECT_EQ(out.synthetic, 0u);
    EXPECT_EQ(out.sequence, 3u);
}

TEST_F(OpenxrBridge, InputOverrideRanges) {
    const float above_one = std::nextafter(1.0f, 2.0f);
    struct Case {
        const char* what;
        void (*spoil)(PsxOpenxrInput&);
        int accepted;
    } cases[] = {
        {"trigger 1", [](PsxOpenxrInput& in) { in.trigger[0] = 1.0f; }, 1},
        {"trigger 1.0000001", [](PsxOpenxrInput& in) { in.trigger[0] = 1.0000001f; }, 0},
        {"squeeze -0.0000001", [](PsxOpenxrInput& in) { in.squeeze[1] = -0.0000001f; }, 0},
        {"buttons 15", [](PsxOpenxrInput& in) { in.buttons[1] = 15; }, 1},
        {"buttons 16", [](PsxOpenxrInput& in) { in.buttons[1] = 16; }, 0},
        {"buttons_active 16", [](PsxOpenxrInput& in) { in.buttons_active[0] = 16; }, 0},
        {"stick -1", [](PsxOpenxrInput& in) { in.stick[1][1] = -1.0f; }, 1},
        {"stick inf", [](PsxOpenxrInput& in) { in.stick[0][0] = std::numeric_limits<float>::infinity(); }, 0},
        {"active 2", [](PsxOpenxrInput& in) { in.active[1] = 2; }, 0},
        {"trigger_active 2", [](PsxOpenxrInput& in) { in.trigger_active[0] = 2; }, 0},
        {"size 95", [](PsxOpenxrInput& in) { in.size = 95; }, 0},
    };
    for (const Case& c : cases) {
        PsxOpenxrInput in = focused_input();
        c.spoil(in);
        EXPECT_EQ(psx_openxr_input_override(&in), c.accepted) << c.what;
    }
    PsxOpenxrInput in = focused_input();
    in.stick[0][0] = above_one;
    EXPECT_EQ(psx_openxr_input_override(&in), 0);
}

TEST_F(OpenxrBridge, FocusedInputIsMaskedByWhatIsActive) {
    PsxOpenxrInput in = focused_input();
    in.active[1] = 0;
    in.stick[0][0] = 0.5f;
    in.stick[1][0] = in.stick[1][1] = -0.75f;
    in.buttons[0] = 0xF;
    in.buttons_active[0] = 5;
    in.trigger[0] = 0.25f;  // trigger not active: dropped
    in.squeeze[1] = 0.5f;
    in.squeeze_active[1] = 1;
    ASSERT_EQ(psx_openxr_input_override(&in), 1);
    PsxOpenxrInput out{};
    out.size = sizeof out;
    ASSERT_EQ(psx_openxr_input(&out), 1);
    EXPECT_EQ(out.synthetic, 1u);
    EXPECT_EQ(out.sequence, 1u);
    EXPECT_EQ(out.stick[0][0], 0.5f);
    EXPECT_EQ(out.stick[1][0], 0.0f);
    EXPECT_EQ(out.stick[1][1], 0.0f);
    EXPECT_EQ(out.buttons[0], 5u);
    EXPECT_EQ(out.trigger[0], 0.0f);
    EXPECT_EQ(out.squeeze[1], 0.5f);
    PsxOpenxrInput snap{};
    psx_openxr_input_snapshot(&snap);
    EXPECT_EQ(std::memcmp(&snap, &out, sizeof out), 0);

    // Unfocused: nothing pressed survives, and the hands are reset.
    in.focused = 0;
    ASSERT_EQ(psx_openxr_input_override(&in), 1);
    ASSERT_EQ(psx_mod_openxr_input(&out), 1);
    EXPECT_EQ(out.sequence, 2u);
    EXPECT_EQ(out.stick[0][0], 0.0f);
    EXPECT_EQ(out.buttons[0], 0u);
    EXPECT_EQ(out.squeeze[1], 0.0f);
    EXPECT_EQ(out.active[0], 1u);
    PsxOpenxrHands h{};
    h.size = sizeof h;
    ASSERT_EQ(psx_openxr_hands(&h), 1);
    EXPECT_EQ(h.sequence, 1u);

    // Shutdown drops the override: the next snapshot is not synthetic.
    psx_openxr_shutdown();
    ASSERT_EQ(psx_openxr_input(&out), 1);
    EXPECT_EQ(out.synthetic, 0u);
    EXPECT_EQ(out.sequence, 1u);  // the snapshot itself was zeroed
}

TEST_F(OpenxrBridge, SurfaceCheckAndTheStoreThatNeverOpens) {
    std::vector<uint8_t> pixels(1025 * 1024 * 4, 0x7F);
    auto make = [&](uint32_t w, uint32_t h, double qq) {
        PsxOpenxrSurface s{};
        s.size = sizeof s;
        s.width = w;
        s.height = h;
        s.position[2] = -1.0f;
        s.orientation[3] = static_cast<float>(std::sqrt(qq));
        s.width_m = s.height_m = 0.5f;
        s.pixels = pixels.data();
        return s;
    };
    auto valid = [](PsxOpenxrSurface s) { return psx_openxr_surface_valid(&s); };
    EXPECT_EQ(psx_openxr_surface_valid(nullptr), 0);
    EXPECT_EQ(valid(make(1024, 1024, 1.0)), 1);
    EXPECT_EQ(valid(make(1025, 1024, 1.0)), 0);
    EXPECT_EQ(valid(make(1, 0, 1.0)), 0);
    EXPECT_EQ(valid(make(4, 4, 1.011)), 0);
    EXPECT_EQ(valid(make(4, 4, 1.009)), 1);
    PsxOpenxrSurface s = make(4, 4, 1.0);
    s.width_m = 2.001f;
    EXPECT_EQ(psx_openxr_surface_valid(&s), 0);
    s.width_m = 0.001f;
    EXPECT_EQ(psx_openxr_surface_valid(&s), 1);
    s.flags = 2;
    EXPECT_EQ(psx_openxr_surface_valid(&s), 0);
    s.flags = 1;
    s.slot = 2;
    EXPECT_EQ(psx_openxr_surface_valid(&s), 0);
    s.slot = 1;
    s.pixels = nullptr;
    EXPECT_EQ(psx_openxr_surface_valid(&s), 0);

    s = make(4, 4, 1.0);
    ASSERT_EQ(psx_openxr_surface_valid(&s), 1);
    EXPECT_EQ(psx_openxr_surface(&s), 0);  // no frame is ever open
    EXPECT_EQ(psx_mod_openxr_surface(&s), 0);
    PsxOpenxrSurface out{};
    EXPECT_EQ(psx_openxr_surface_get(0, &out), 0);
    EXPECT_EQ(stats().surface_uploads, 0u);
}

TEST_F(OpenxrBridge, SurfacesStoreOwnCopiesWhileAFrameIsOpen) {
    // A runtime's frame, as a compiled-in bridge would have it.
    PsxOpenxrStats open{};
    open.tracking = open.frame_open = 1;
    psx_openxr_set_stats_for_test(&open);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
    PsxOpenxrSurface s{};
    s.size = sizeof s;
    s.slot = 1;
    s.width = s.height = 2;
    s.orientation[3] = 1.0f;
    s.width_m = s.height_m = 1.0f;
    s.pixels = pixels.data();
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    PsxOpenxrSurface got{};
    EXPECT_EQ(psx_openxr_surface_get(0, &got), 0) << "slot 0 holds nothing";
    ASSERT_EQ(psx_openxr_surface_get(1, &got), 1);
    ASSERT_NE(got.pixels, pixels.data()) << "the bridge keeps its own copy";
    pixels[0] = 0xEE;
    EXPECT_EQ(got.pixels[0], 0);
    EXPECT_EQ(got.pixels[15], 15);
    s.width = s.height = 8;  // grows the copy
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    ASSERT_EQ(psx_openxr_surface_get(1, &got), 1);
    EXPECT_EQ(got.pixels[255], 255);
    EXPECT_EQ(got.width, 8u);
    EXPECT_EQ(stats().surface_uploads, 2u);
    EXPECT_EQ(psx_openxr_surface_get(2, &got), 0);

    psx_openxr_shutdown();  // drops them
    EXPECT_EQ(psx_openxr_surface_get(1, &got), 0);
}

TEST_F(OpenxrBridge, PoseOffsetMovesAndPitchesBothEyes) {
    double q[2][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    double p[2][3] = {{-0.03, 0, 0}, {0.03, 0, 0}};
    psx_openxr_pose_bob(q, p);  // not armed: nothing
    EXPECT_EQ(p[0][0], -0.03);
    EXPECT_EQ(psx_openxr_pose_override(0, 10.5, 0), 0);
    EXPECT_EQ(psx_openxr_pose_pitch_override(90.5), 0);
    EXPECT_EQ(psx_openxr_pose_pitch_override(std::nan("")), 0);
    psx_openxr_pose_bob(q, p);
    EXPECT_EQ(p[0][1], 0.0);
    ASSERT_EQ(psx_openxr_pose_override(0, 0.25, -10), 1);
    ASSERT_EQ(psx_openxr_pose_pitch_override(90), 1);
    psx_openxr_pose_bob(q, p);
    for (int e = 0; e < 2; ++e) {
        EXPECT_DOUBLE_EQ(p[e][1], 0.25);
        EXPECT_DOUBLE_EQ(p[e][2], -10.0);
        // A quarter turn about x: (sin 45°, 0, 0, cos 45°).
        EXPECT_NEAR(q[e][0], std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(q[e][3], std::sqrt(0.5), 1e-12);
        EXPECT_EQ(q[e][1], 0.0);
    }
    EXPECT_DOUBLE_EQ(p[0][0], -0.03);  // positions are not turned
    psx_openxr_pose_clear();
    psx_openxr_pose_bob(q, p);
    EXPECT_DOUBLE_EQ(p[0][1], 0.25);
}

TEST_F(OpenxrBridge, DesktopMirrorModeFromItsSwitch) {
    struct Case {
        const char* text;
        int mode;
    } cases[] = {{nullptr, 1}, {"", 1}, {"0", 0}, {"0ff", 0}, {"sbs", 2}, {"both", 2}, {"2", 2},
                 {"right", 3}, {"r", 3}, {"3", 3}, {"x", 1}, {"R", 1}};
    for (const Case& c : cases) {
        psx_openxr_reset_for_test();
        psx_switch_set(PSX_SW_VR_DESKTOP_MIRROR, c.text);
        const std::string said = Tamarind::gputest::output_of(2, [&] {
            EXPECT_EQ(xr_mirror_mode(), c.mode) << (c.text ? c.text : "(unset)");
            psx_switch_set(PSX_SW_VR_DESKTOP_MIRROR, "3");
            EXPECT_EQ(xr_mirror_mode(), c.mode) << "read once";
            EXPECT_EQ(xr_mirror_active(), 0);
        });
        // Only a choice it does not know is reported, and only once.
        const bool unknown = c.text && (!std::strcmp(c.text, "x") || !std::strcmp(c.text, "R"));
        EXPECT_EQ(said, unknown ? "tamarind: PSX_VR_DESKTOP_MIRROR \"" + std::string(c.text) +
                                      "\" is not 0, sbs, both, 2, right, r or 3; the desktop mirror shows the left eye\n"
                                : std::string())
            << c.text;
    }
    // A long unknown value is cut in the report.
    psx_openxr_reset_for_test();
    psx_switch_set(PSX_SW_VR_DESKTOP_MIRROR, std::string(200, 'q').c_str());
    const std::string said = Tamarind::gputest::output_of(2, [] { EXPECT_EQ(xr_mirror_mode(), 1); });
    EXPECT_NE(said.find("\"" + std::string(32, 'q') + "\" is not"), std::string::npos) << said;
}

TEST_F(OpenxrBridge, BeginRefusesSizesOutOfRange) {
    EXPECT_EQ(psx_mod_openxr_begin(1024, 513, 100.0), 0);
    EXPECT_EQ(psx_mod_openxr_begin(0, 240, 100.0), 0);
    EXPECT_EQ(psx_mod_openxr_begin(512, 240, 100.0), 0);  // the stub does nothing
    PsxOpenxrHands h{};
    h.size = sizeof h;
    EXPECT_EQ(psx_mod_openxr_hands(&h), 1);
    EXPECT_EQ(psx_mod_openxr_quad(1, 1, 1), 0);
    EXPECT_EQ(psx_mod_openxr_view(0, 0), 0);
}

}  // namespace
