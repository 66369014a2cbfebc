// The fast forms of RTPS, RTPT and MVMVA against the general command rules
// (the working-record path every other command takes), on register files
// drawn at random with weight on the saturation and overflow edges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/gte_fast.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace {

using Tamarind::GTE::GTEState;

constexpr unsigned kSf = 1u << 19, kLm = 1u << 10;

class Draw {
public:
    explicit Draw(uint32_t seed) : rng_(seed) {}
    uint32_t any() { return (uint32_t)rng_(); }
    uint32_t below(uint32_t n) { return any() % n; }
    // A 16-bit value: small, an edge, or anything.
    uint16_t half() {
        static constexpr uint16_t kEdges[] = {0x0000, 0x0001, 0xFFFF, 0x7FFF, 0x8000, 0x8001, 0x1000, 0xF000,
                                              0x0400, 0xFC00, 0x03FF, 0x0100, 0x4000, 0xC000};
        switch (below(4)) {
        case 0: return kEdges[below(sizeof kEdges / sizeof kEdges[0])];
        case 1: return (uint16_t)(int16_t)((int)below(0x2001) - 0x1000);
        default: return (uint16_t)any();
        }
    }
    uint32_t pair() { return half() | ((uint32_t)half() << 16); }
    // A translation word: mostly modest, sometimes at or past 2^30.
    uint32_t translation() {
        switch (below(8)) {
        case 0: return any();
        case 1: return (below(2) ? 0x3FFFFFFFu : 0xC0000000u) + below(3) - 1;
        case 2: return (uint32_t)(int32_t)((int)below(0x200001) - 0x100000);
        default: return (uint32_t)(int32_t)(int16_t)half();
        }
    }
    uint32_t word() { return below(2) ? any() : (uint32_t)(int32_t)(int16_t)half(); }

private:
    std::mt19937 rng_;
};

// A register file written through the register-write path, so every word is
// canonical.
CPUState random_registers(Draw& r) {
    CPUState ctx{};
    for (unsigned i = 0; i < 32; ++i) gte_write_data(&ctx, i, i == 15 ? r.pair() : r.below(4) ? r.pair() : r.any());
    for (unsigned i = 0; i < 32; ++i) {
        uint32_t v = r.pair();
        if ((i >= 5 && i <= 7) || (i >= 13 && i <= 15) || (i >= 21 && i <= 23))
            v = r.translation();
        else if (i == 24 || i == 25 || i == 28)
            v = r.word();
        else if (i == 26)
            v = r.below(3) ? r.half() & 0x3FF : r.half();  // H: usually a sensible projection distance
        gte_write_ctrl(&ctx, i, v);
    }
    return ctx;
}

CPUState general(const CPUState& in, unsigned command) {
    CPUState out = in;
    GTEState s;
    Tamarind::GTE::gte_load_state(s, out);
    EXPECT_TRUE(Tamarind::GTE::gte_run_command(&s, command));
    Tamarind::GTE::gte_store_state(out, s);
    return out;
}

std::string diff(const CPUState& a, const CPUState& b) {
    std::string out;
    for (unsigned i = 0; i < 64; ++i) {
        const uint32_t x = i < 32 ? a.gte_data[i] : a.gte_ctrl[i - 32];
        const uint32_t y = i < 32 ? b.gte_data[i] : b.gte_ctrl[i - 32];
        if (x != y) out += " r[" + std::to_string(i) + "] " + std::to_string(x) + " vs " + std::to_string(y);
    }
    return out;
}

// Runs `fast` and the general rules on many register files; returns how
// many the fast form took on itself.
template <typename Fast>
int cross_check(uint32_t seed, unsigned command, int cases, Fast fast) {
    Draw r(seed);
    int taken = 0;
    for (int n = 0; n < cases; ++n) {
        const CPUState in = random_registers(r);
        const CPUState want = general(in, command);
        CPUState got = in;
        if (!fast(&got, command)) {
            EXPECT_EQ(0, std::memcmp(&got, &in, sizeof in)) << "a refused command changed registers";
            continue;
        }
        ++taken;
        const std::string d = diff(got, want);
        EXPECT_EQ(d, "") << "command 0x" << std::hex << command << std::dec << " case " << n;
        if (!d.empty()) break;  // one report per command is enough
    }
    return taken;
}

// Both forms of the perspective transforms, where this processor runs them.
std::vector<bool (*)(CPUState*, unsigned)> projection_forms() {
    std::vector<bool (*)(CPUState*, unsigned)> forms = {Tamarind::GTE::gte_fast_projection_portable,
                                                        Tamarind::GTE::gte_fast_projection};
#if GTE_FAST_VECTOR
    if (Tamarind::GTE::gte_fast_vector_available()) forms.push_back(Tamarind::GTE::gte_fast_projection_vector);
#endif
    return forms;
}

TEST(GteFastPaths, ProjectionsMatchTheGeneralRules) {
    for (auto form : projection_forms()) {
        for (unsigned number : {0x01u, 0x30u}) {
            for (unsigned flags : {0u, kSf, kLm, kSf | kLm}) {
                const unsigned command = number | flags;
                const int taken = cross_check(command, command, 3000, form);
                EXPECT_GT(taken, 1000) << "command 0x" << std::hex << command;
            }
        }
    }
}

TEST(GteFastPaths, MvmvaMatchesTheGeneralRules) {
    for (unsigned form = 0; form < 64; ++form) {
        const unsigned mx = form >> 4, vx = (form >> 2) & 3, cv = form & 3;
        for (unsigned flags : {0u, kSf, kLm, kSf | kLm}) {
            const unsigned command = (mx << 17) | (vx << 15) | (cv << 13) | flags | 0x12;
            const int taken = cross_check(command, command, 300, Tamarind::GTE::gte_fast_mvmva);
            if (mx == 3 || cv == 2)
                EXPECT_EQ(taken, 0) << "command 0x" << std::hex << command;
            else
                EXPECT_GT(taken, 100) << "command 0x" << std::hex << command;
        }
    }
}

// The fast forms leave large translations to the general rules, whose
// accumulator flags they do not model.
TEST(GteFastPaths, LargeTranslationsTakeTheGeneralRules) {
    CPUState ctx{};
    gte_write_ctrl(&ctx, 5, 0x40000000);
    for (auto form : projection_forms()) EXPECT_FALSE(form(&ctx, kSf | 0x30));
    EXPECT_FALSE(Tamarind::GTE::gte_fast_mvmva(&ctx, kSf | 0x12));
    EXPECT_TRUE(Tamarind::GTE::gte_fast_mvmva(&ctx, kSf | (3u << 13) | 0x12));  // no translation
    gte_write_ctrl(&ctx, 5, 0x3FFFFFFF);
    EXPECT_TRUE(Tamarind::GTE::gte_fast_projection(&ctx, kSf | 0x30));
}

// The projection entry counts each command's points for the widescreen
// layer, on the fast road and with the precision layer on alike, and not
// inside the replay sandbox; the sandboxed command still transforms.
TEST(GteFastPaths, ProjectionPointsAreCountedOutsideTheReplaySandbox) {
    const uint64_t saved_frame = s_frame_count;
    s_frame_count = 7001;  // a frame no other test counts in
    CPUState ctx{};
    gte_write_ctrl(&ctx, 26, 0x155);  // H
    gte_write_data(&ctx, 1, 0x200);   // V0 z
    const auto counted = [] {
        GpuWsGteActivity a;
        gpu_ws_gte_activity(&a);
        return a.frame == 7001 ? a.count : 0;
    };
    const int before = counted();
    gte_execute(&ctx, kSf | 0x30);
    EXPECT_EQ(counted(), before + 3) << "RTPT, fast road";
    gte_execute(&ctx, kSf | 0x01);
    EXPECT_EQ(counted(), before + 4) << "RTPS";
    const uint32_t sxy2 = ctx.gte_data[14];
    ASSERT_EQ(gte_replay_side_effects_begin(), 1);
    ctx.gte_data[14] = 0;
    gte_execute(&ctx, kSf | 0x01);
    EXPECT_EQ(ctx.gte_data[14], sxy2) << "the sandboxed command transformed";
    gte_replay_side_effects_end();
    EXPECT_EQ(counted(), before + 4) << "nothing counted in the sandbox";
    pgxp_set_enabled(1);
    gte_execute(&ctx, kSf | 0x30);
    pgxp_set_enabled(0);
    EXPECT_EQ(counted(), before + 7) << "RTPT with the precision layer on";
    s_frame_count = saved_frame;
}

}  // namespace
