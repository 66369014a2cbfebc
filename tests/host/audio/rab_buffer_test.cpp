// The host audio resampling buffer: configuration checks, priming and fades,
// overflow, the rate control, and a tone through it at another rate.
#include "host/audio/rab_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

RabConfig host_config(double out_rate = 44100) {
    RabConfig c;
    rab_config_defaults(&c);
    c.in_rate = 44100;
    c.out_rate = out_rate;
    return c;
}

std::vector<int16_t> tone(double hz, double rate, int frames, int first = 0) {
    std::vector<int16_t> f(2 * frames);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * (first + i) / rate)));
        f[2 * i] = f[2 * i + 1] = v;
    }
    return f;
}

class Rab : public testing::Test {
protected:
    void TearDown() override { rab_free(&rab); }
    RabBuffer rab{};
};

TEST_F(Rab, ConfigurationsAreChecked) {
    struct Case {
        const char* what;
        void (*change)(RabConfig&);
        int result;
    };
    const Case cases[] = {
        {"31 taps", [](RabConfig& c) { c.taps = 31; }, 3},
        {"2 taps", [](RabConfig& c) { c.taps = 2; }, 3},
        {"8 phases", [](RabConfig& c) { c.phases = 8; }, 4},
        {"3 channels", [](RabConfig& c) { c.channels = 3; }, 2},
        {"rate 0", [](RabConfig& c) { c.out_rate = 0; }, 5},
        {"negative rate", [](RabConfig& c) { c.in_rate = -1; }, 5},
    };
    for (const Case& k : cases) {
        RabConfig c = host_config();
        k.change(c);
        RabBuffer r{};
        EXPECT_EQ(rab_init(&r, &c), k.result) << k.what;
    }
    RabConfig c = host_config();
    EXPECT_EQ(rab_init(nullptr, &c), 1);
    EXPECT_EQ(rab_init(&rab, nullptr), 1);
    ASSERT_EQ(rab_init(&rab, &c), 0);
    EXPECT_EQ(rab.ring_frames, 12382u);
    // Every phase of the filter has unit gain.
    for (int p = 0; p < c.phases; p += 37) {
        double sum = 0;
        for (int k = 0; k < c.taps; ++k) sum += rab.table[p * c.taps + k];
        EXPECT_NEAR(sum, 1.0, 1e-5) << p;
    }
}

// An empty buffer plays silence until the target fill is queued, then fades
// in over 3 ms.
TEST_F(Rab, SilenceUntilPrimedThenAThreeMillisecondFadeIn) {
    RabConfig c = host_config();
    ASSERT_EQ(rab_init(&rab, &c), 0);
    // 180 ms to prime, then one pull more.
    std::vector<int16_t> in = tone(441, 44100, 7938 + 512);
    std::vector<int16_t> out(2 * 512);
    rab_push(&rab, in.data(), 4000);
    rab_pull(&rab, out.data(), 512);
    for (int16_t s : out) EXPECT_EQ(s, 0);
    EXPECT_EQ(rab.primed, 0);
    rab_push(&rab, in.data() + 8000, 3938 + 512);
    rab_pull(&rab, out.data(), 512);
    EXPECT_EQ(rab.primed, 1);
    // The gain climbs by 1/132.3 a frame from 0: full after about 132 frames.
    for (int i = 0; i < 132; ++i) EXPECT_LE(std::abs(out[2 * i]), 12000.0 * (i + 1) / 132.3 + 60) << i;
    EXPECT_DOUBLE_EQ(rab.gain, 1.0);
}

TEST_F(Rab, PushingMoreThanTheRingHoldsKeepsTheNewest) {
    RabConfig c = host_config();
    ASSERT_EQ(rab_init(&rab, &c), 0);
    std::vector<int16_t> in = tone(100, 44100, 20000);
    double fill = rab_push(&rab, in.data(), 20000);
    EXPECT_DOUBLE_EQ(fill, static_cast<double>(rab.ring_frames - 1));
    EXPECT_EQ(rab.overflow_frames, 20000u - (rab.ring_frames - 1) - static_cast<uint64_t>(rab.half_taps - 1));
    RabStats s;
    rab_get_stats(&rab, &s);
    EXPECT_EQ(s.frames_pushed, 20000u);
}

// The rate control: a dead band around the target, then a correction that
// settles toward kp times the error and moves at most 0.75 % a second.
TEST_F(Rab, RateControlSteersTheFillSlowly) {
    RabConfig c = host_config();
    ASSERT_EQ(rab_init(&rab, &c), 0);
    std::vector<int16_t> in = tone(300, 44100, 20000), out(2 * 441);
    // Fill to the target plus 0.5 ms and pull 441 frames (10 ms) at a time,
    // topping up what was taken so the fill stays put.
    rab_push(&rab, in.data(), static_cast<int>(180.5 * 44.1) + rab.half_taps - 1);
    for (int i = 0; i < 50; ++i) {
        rab_pull(&rab, out.data(), 441);
        rab_push(&rab, in.data(), 441);
    }
    EXPECT_EQ(rab.last_adjust, 0.0);
    // 18 ms over (10 % of the target): the correction goes toward +0.2 %.
    rab_push(&rab, in.data(), static_cast<int>(17.5 * 44.1));
    const double held = static_cast<double>(rab.write_pos) - rab.read_pos;
    double previous = rab.adjust;
    for (int i = 0; i < 1000; ++i) {  // 10 s of output
        rab_pull(&rab, out.data(), 441);
        double fill = static_cast<double>(rab.write_pos) - rab.read_pos;
        rab_push(&rab, in.data(), static_cast<int>(std::lround(held - fill)));
        EXPECT_LE(rab.adjust - previous, 0.0075 * 0.01 + 1e-12);
        previous = rab.adjust;
    }
    EXPECT_NEAR(rab.adjust, 0.002, 0.0003);
    EXPECT_NEAR(rab.step, 1.002, 0.0003);
}

TEST_F(Rab, ToneKeepsItsFrequencyAcrossRates) {
    for (double out_rate : {44100.0, 48000.0, 32000.0}) {
        SCOPED_TRACE(out_rate);
        RabConfig c = host_config(out_rate);
        RabBuffer r{};
        ASSERT_EQ(rab_init(&r, &c), 0);
        // The target fill first, then 100 ms out and 100 ms in at a time; the
        // last half second is measured.
        std::vector<int16_t> in = tone(1000, 44100, 44100 * 3);
        const int out_step = static_cast<int>(out_rate / 10);
        std::vector<int16_t> out(2 * 5 * static_cast<size_t>(out_step));
        rab_push(&r, in.data(), 8000);
        for (int k = 0; k < 20; ++k) {
            rab_pull(&r, out.data() + 2 * static_cast<size_t>(out_step) * (k % 5), out_step);
            rab_push(&r, in.data() + 2 * (8000 + 4410 * k), 4410);
        }
        // Rising zero crossings over half a second of output.
        int count = 0;
        double first = -1, last = -1;
        for (int i = 1; i < 5 * out_step; ++i) {
            double a = out[2 * (i - 1)], b = out[2 * i];
            if (a < 0 && b >= 0) {
                double t = i - 1 + (-a) / (b - a);
                if (first < 0) first = t;
                last = t;
                count++;
            }
        }
        double hz = (count - 1) / (last - first) * out_rate;
        EXPECT_LT(std::fabs(r.adjust), 0.0005);
        EXPECT_NEAR(hz, 1000.0 * (1.0 + r.adjust), 1.0);
        EXPECT_EQ(r.underruns, 0u);
        rab_free(&r);
    }
}

TEST_F(Rab, ResumingAfterASinkFadesFromTheLastFrame) {
    RabConfig c = host_config();
    ASSERT_EQ(rab_init(&rab, &c), 0);
    std::vector<int16_t> in = tone(200, 44100, 10000), out(2 * 256);
    rab_push(&rab, in.data(), 9000);
    rab_pull(&rab, out.data(), 256);
    ASSERT_EQ(rab.primed, 1);
    EXPECT_EQ(rab_resume_after_sink(&rab), 132);
    EXPECT_EQ(rab.fade_left, 132);
    EXPECT_EQ(rab.adjust, 0.0);
    // Not primed: no fade, and the buffer waits for the target again.
    RabBuffer cold{};
    ASSERT_EQ(rab_init(&cold, &c), 0);
    EXPECT_EQ(rab_resume_after_sink(&cold), 0);
    EXPECT_EQ(cold.primed, 0);
    rab_free(&cold);
}

// A pull of no frames still runs the rate control: it measures the fill and
// primes the buffer, and produces nothing.
TEST_F(Rab, APullOfNoFramesStillMeasuresTheFill) {
    RabConfig c = host_config();
    ASSERT_EQ(rab_init(&rab, &c), 0);
    std::vector<int16_t> in = tone(200, 44100, 9000);
    rab_push(&rab, in.data(), 9000);
    int16_t untouched[2] = {77, 77};
    rab_pull(&rab, untouched, 0);
    RabStats st{};
    rab_get_stats(&rab, &st);
    EXPECT_NEAR(st.fill_ms, rab_fill_ms(&rab), 1e-9);
    EXPECT_GT(st.fill_ms, 180.0);
    EXPECT_EQ(rab.primed, 1);
    EXPECT_EQ(st.frames_pulled, 0u);
    EXPECT_EQ(untouched[0], 77);
}

// A negative frame count asks for nothing: no frame moves, the rate control
// takes no step and the frame counters do not wrap.
TEST_F(Rab, ANegativeCountChangesNothing) {
    RabConfig c = host_config();
    ASSERT_EQ(rab_init(&rab, &c), 0);
    std::vector<int16_t> in = tone(200, 44100, 9000);
    rab_push(&rab, in.data(), 9000);
    EXPECT_NEAR(rab_push(&rab, in.data(), -5), 9000.0 - (c.taps / 2 - 1), 1e-9);
    int16_t untouched[2] = {77, 77};
    rab_pull(&rab, untouched, -5);
    RabStats st{};
    rab_get_stats(&rab, &st);
    EXPECT_EQ(st.frames_pushed, 9000u);
    EXPECT_EQ(st.frames_pulled, 0u);
    EXPECT_EQ(st.fill_ms, 0.0);  // no fill measured: the rate control did not run
    EXPECT_EQ(rab.primed, 0);
    EXPECT_EQ(untouched[0], 77);
}

}  // namespace
