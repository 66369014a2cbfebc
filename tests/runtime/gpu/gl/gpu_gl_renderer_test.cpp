// The renderer's diagnostic reads without GL: the coherence ring answers its
// newest 65,536 entries and nothing older or not yet written.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_state.h"

#include <cstring>

namespace {

TEST(GlRendererDiag, TheCoherenceRingAnswersItsNewest65536Entries) {
    const uint64_t saved_seq = s_coh_seq;
    static uint8_t saved_ring[65536][16];
    std::memcpy(saved_ring, s_coh_ring, sizeof saved_ring);

    s_coh_seq = 200000;
    const uint64_t oldest = s_coh_seq - 65536;
    uint8_t* e = s_coh_ring[oldest & 0xFFFF];
    const uint32_t frame = 0x00C0FFEEu;
    const int16_t corners[4] = {-3, 7, 1023, 511};
    std::memcpy(e, &frame, 4);
    e[4] = 9;
    std::memcpy(e + 6, corners, 8);
    struct Case {
        uint64_t n;
        int found;
    } cases[] = {{oldest, 1}, {oldest - 1, 0}, {s_coh_seq - 1, 1}, {s_coh_seq, 0}, {s_coh_seq + 5, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(gl_renderer_coh_get(c.n, nullptr, nullptr, nullptr), c.found) << c.n;
    uint32_t got_frame = 0;
    int kind = 0;
    int16_t got[4] = {};
    ASSERT_EQ(gl_renderer_coh_get(oldest, &got_frame, &kind, got), 1);
    EXPECT_EQ(got_frame, frame);
    EXPECT_EQ(kind, 9);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], corners[i]) << i;
    EXPECT_EQ(gl_renderer_coh_total(), 200000u);

    s_coh_seq = saved_seq;
    std::memcpy(s_coh_ring, saved_ring, sizeof saved_ring);
}

}  // namespace
