// A precise triangle grown over its seams keeps its perspective: the texture
// weights of its new corners are those of the unexpanded triangle at the new
// places, so its texture maps as before the growth.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer_state.h"

namespace {

TEST(GlSeamGrow, TheTextureWeightsFollowTheCornersTheyMoveTo) {
    const int scale = s_out_scale, seam = s_pgxp_seam, cpersp = s_pgxp_cpersp, pq_valid = s_pq_valid;
    float pq[3], pz[3];
    std::memcpy(pq, s_pq, sizeof pq);
    std::memcpy(pz, s_pz, sizeof pz);
    const uint64_t grown = s_seam_tris;

    s_out_scale = 2;
    s_pgxp_seam = 2;  // half a native pixel at this scale
    s_pgxp_cpersp = 0;
    s_pq_valid = 1;
    const float given_q[3] = {1.0f, 0.5f, 0.25f};
    std::memcpy(s_pq, given_q, sizeof given_q);
    const float given_sz[3] = {1000.0f, 2000.0f, 4000.0f};
    std::memcpy(s_pz, given_sz, sizeof given_sz);
    float v[3 * kTexFloats] = {};
    const float xs[3] = {0, 10, 0}, ys[3] = {0, 0, 10};
    for (int i = 0; i < 3; ++i) {
        v[i * kTexFloats] = xs[i];
        v[i * kTexFloats + 1] = ys[i];
    }

    const bool did = glrender::seam_grow(v, kTexFloats, 4, 2);
    float got[3];
    std::memcpy(got, s_pq, sizeof got);
    const uint64_t counted = s_seam_tris - grown;

    s_out_scale = scale;
    s_pgxp_seam = seam;
    s_pgxp_cpersp = cpersp;
    s_pq_valid = pq_valid;
    std::memcpy(s_pq, pq, sizeof pq);
    std::memcpy(s_pz, pz, sizeof pz);
    s_seam_tris = grown;

    ASSERT_TRUE(did);
    EXPECT_EQ(counted, 1u);
    float x[3] = {0, 10, 0}, y[3] = {0, 0, 10}, w[9];
    ASSERT_EQ(Tamarind::gl::seam_expand(x, y, 0.5f, w), 1);
    for (int k = 0; k < 3; ++k) {
        const float want = w[k * 3] * given_q[0] + w[k * 3 + 1] * given_q[1] + w[k * 3 + 2] * given_q[2];
        EXPECT_NEAR(got[k], want, 1e-5f) << "corner " << k;
        EXPECT_NE(got[k], given_q[k]) << "corner " << k;
    }
}

}  // namespace
