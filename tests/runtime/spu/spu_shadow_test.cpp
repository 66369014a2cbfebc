// The audio shadow: its switch, the verifier's windows, calibration and
// degrades, and the shadow in the mixer (voices only, never with CD audio).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/core/switches.h"
#include "runtime/spu/spu_shadow.h"
#include "runtime/spu/spu_test_support.h"

namespace Tamarind::test {
namespace {

constexpr int kWindow = 65536;

class SpuShadow : public SpuTest {
protected:
    void TearDown() override {
        psx_switch_set(PSX_SW_AUDIO_SHADOW, nullptr);
        spu_shadow_set_enabled(0);
        SpuTest::TearDown();
    }
    // A loudness that moves: a tone under a slow swell.
    static float canon(int i) {
        return 0.3f * std::sin(6.2831853f * i / 100.0f) * (0.55f + 0.45f * std::sin(6.2831853f * i / 20000.0f));
    }
    // One window with the shadow at `scale` times the canonical mix (times the
    // verifier's gain, as the mixer applies it); answers the verdict.
    static int window(ShadowVerifier& v, float scale) {
        int verdict = 0;
        for (int i = 0; i < kWindow; ++i) {
            float c = canon(i), s = c * scale * v.gain;
            int r = shadow_verifier_judge(&v, c, c, s, s);
            if (r) verdict = r;
        }
        return verdict;
    }
};

TEST_F(SpuShadow, TheEnvironmentOverridesTheSetting) {
    struct Case {
        const char* env;  // null: unset
        int setting;
        int on;
    };
    for (Case c : {Case{"yes", 0, 1}, Case{"0", 1, 0}, Case{"no", 1, 0}, Case{"off", 0, 1}, Case{"", 1, 0},
                   Case{"True", 0, 1}, Case{nullptr, 1, 1}, Case{nullptr, 0, 0}}) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        psx_switch_set(PSX_SW_AUDIO_SHADOW, c.env);
        spu_shadow_set_enabled(c.setting);
        EXPECT_EQ(spu_shadow_enabled(), c.on);
    }
}

TEST_F(SpuShadow, SilenceNeverChangesTheVerifier) {
    ShadowVerifier v;
    shadow_verifier_init(&v);
    for (int i = 0; i < 3 * kWindow; ++i) EXPECT_EQ(shadow_verifier_judge(&v, 0.001f, 0.0f, 0.5f, 0.5f), 0);
    EXPECT_EQ(v.active, 0);
    EXPECT_EQ(v.good_windows, 0u);
    EXPECT_EQ(v.cal_attempts, 0u);
    EXPECT_EQ(v.required, 1u);
}

TEST_F(SpuShadow, AHalfLoudShadowIsCalibratedBeforeItIsAccepted) {
    ShadowVerifier v;
    shadow_verifier_init(&v);
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(window(v, 0.5f), 0) << "window " << w;
        EXPECT_EQ(v.active, 0);
    }
    EXPECT_EQ(v.calibrated, 1);
    EXPECT_NEAR(v.gain, 2.0f, 0.02f);
    EXPECT_EQ(window(v, 0.5f), 1);
    EXPECT_EQ(v.active, 1);
}

TEST_F(SpuShadow, EachDegradeDoublesTheGoodWindowsNeeded) {
    ShadowVerifier v;
    shadow_verifier_init(&v);
    EXPECT_EQ(window(v, 1.0f), 1);
    ASSERT_EQ(v.active, 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int w = 0; w < 3; ++w) EXPECT_EQ(window(v, 8.0f), 2);  // far too loud: bad, no calibration
        EXPECT_EQ(v.active, 0);
        EXPECT_EQ(v.degrades, static_cast<uint64_t>(round + 1));
        EXPECT_NE(std::string(v.reason).find("level ratio 8.00"), std::string::npos) << v.reason;
        uint32_t need = round == 0 ? 2u : 4u;
        EXPECT_EQ(v.required, need);
        for (uint32_t w = 1; w < need; ++w) {
            EXPECT_EQ(window(v, 1.0f), 1);
            EXPECT_EQ(v.active, 0);
        }
        EXPECT_EQ(window(v, 1.0f), 1);
        EXPECT_EQ(v.active, 1);
    }
}

class SpuShadowMix : public SpuShadow {
protected:
    void play_tone() {
        load_sound_ram(0x1000, adpcm_encode(sine(441, 15000, 44100, 2800), 0x03, true));
        voice_set(0, kStart, 0x1000 / 8);
        voice_set(0, kPitch, 0x1000);
        voice_set(0, kAdsrLo, 0x00FF);
        voice_set(0, kVolL, 0x3FFF);
        voice_set(0, kVolR, 0x3FFF);
        key_on(1);
    }
};

// Voices only: after its first good window the shadow replaces the mix.
TEST_F(SpuShadowMix, TheShadowTakesOverAfterAGoodWindow) {
    spu_shadow_set_enabled(1);
    spu_init();
    spu_set(kSpuCnt, 0x8000);
    spu_set(0x1F801D80, 0x3FFF);
    spu_set(0x1F801D82, 0x3FFF);
    play_tone();
    render(kWindow + 2048);
    SpuShadowInfo info;
    spu_shadow_get_info(&info);
    EXPECT_EQ(info.enabled, 1u);
    EXPECT_EQ(info.active, 1u);
    EXPECT_GT(info.correlation, 0.9f);
    EXPECT_NEAR(info.level_ratio, 1.0f, 0.05f);
    std::vector<int16_t> out = render(4410);
    EXPECT_NEAR(zero_crossing_hz(out, 0, 44100), 441.0, 1.0);
}

// CD audio keeps the canonical mix whole: the output equals a run without
// the shadow, frame for frame.
TEST_F(SpuShadowMix, CdAudioKeepsTheCanonicalMix) {
    auto run = [this](bool shadow) {
        spu_shadow_set_enabled(shadow);
        spu_init();
        spu_set(kSpuCnt, 0x8001);
        spu_set(0x1F801D80, 0x3FFF);
        spu_set(0x1F801D82, 0x3FFF);
        spu_set(0x1F801DB0, 0x4000);
        spu_set(0x1F801DB2, 0x4000);
        play_tone();
        std::vector<int16_t> cd = sine(660, 8000, 44100, 2 * 80000);
        spu_cd_audio_push(cd.data(), 80000);
        return render(75000);
    };
    std::vector<int16_t> canonical = run(false), with_shadow = run(true);
    EXPECT_EQ(with_shadow, canonical);
    SpuShadowInfo info;
    spu_shadow_get_info(&info);
    EXPECT_EQ(info.active, 0u);
    EXPECT_STREQ(info.message, "CD/XA input uses the complete canonical mix");
}

}  // namespace
}  // namespace Tamarind::test

// The shadow's frames become samples eight at a time with the scalar rule:
// x 32768, truncated toward zero, saturated, a NaN silent. Every value is
// met in the vector part and in the tail.
TEST(SpuShadowSamples, EightAtATimeKeepTheScalarRule) {
    const float values[] = {0.0f,     -0.0f,      1.0f,         -1.0f,        0.99997f, -0.99997f, 2.5f,
                            -7.0f,    3.0e38f,    -3.0e38f,     0.5f,         -0.5f,    1.0e-7f,   -1.0e-7f,
                            0.30001f, -0.30001f, 32767.0f / 32768.0f, -32767.5f / 32768.0f, 0.00003f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()};
    const uint32_t n = sizeof values / sizeof values[0];
    auto scalar = [](float v) -> int16_t {
        const float x = v * 32768.0f;
        if (std::isnan(x)) return 0;  // no value to convert: silence
        if (x >= 32767.0f) return 32767;
        if (x <= -32768.0f) return -32768;
        return static_cast<int16_t>(x);
    };
    for (uint32_t shift = 0; shift < n; ++shift) {
        std::vector<float> left(n), right(n);
        for (uint32_t i = 0; i < n; ++i) {
            left[i] = values[(i + shift) % n];
            right[i] = values[(i + 2 * shift + 1) % n];
        }
        std::vector<int16_t> out(2 * n, 0x5555);
        spu_shadow_to_samples(left.data(), right.data(), out.data(), n);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[2 * i], scalar(left[i])) << "left " << i << " " << left[i];
            EXPECT_EQ(out[2 * i + 1], scalar(right[i])) << "right " << i << " " << right[i];
        }
    }
}
