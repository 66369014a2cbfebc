// Presentation scenes: what poisons a recording, when two scenes interpolate,
// which entries pair, and the pose arithmetic a mod builds them with.
#include "runtime/gpu/present/presentation_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/gpu/present/presentation_scene_fixture.h"

namespace {

using namespace Tamarind::test;

TEST(PresentationScene, CreationLimitsAndIndexSize) {
    struct Case {
        uint32_t entries, vertices, resources;
        uint64_t blob;
        uint32_t slots;  // 0: refused
    } cases[] = {
        {1, 3, 1, 1, 2},          {3, 3, 1, 1, 8},          {4, 3, 1, 1, 8},
        {5, 3, 1, 1, 16},         {0, 3, 1, 1, 0},          {1, 0, 1, 1, 0},
        {1, 3, 0, 1, 0},          {1, 3, 1, 0, 0},          {(1u << 20) + 1, 3, 1, 1, 0},
        {1, (1u << 24) + 1, 1, 1, 0}, {1, 3, (1u << 20) + 1, 1, 0},
    };
    for (const Case& c : cases) {
        PsxPresentationScene* s = psx_presentation_scene_create(c.entries, c.vertices, c.resources, c.blob);
        EXPECT_EQ(psx_presentation_scene_index_slots(s), c.slots) << c.entries << " " << c.vertices;
        psx_presentation_scene_destroy(s);
    }
    psx_presentation_scene_destroy(nullptr);
}

TEST(PresentationScene, BadEntriesPoisonUntilTheNextBegin) {
    struct Case {
        const char* what;
        void (*spoil)(PsxPresentationEntry&, std::vector<PsxPresentationVertex>&);
    } cases[] = {
        {"4 vertices", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>& v) {
             v.push_back(v[0]);
             e.vertices = v.data();
             e.vertex_count = 4;
         }},
        {"zero key", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>&) { e.key = 0; }},
        {"duplicate key", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>&) { e.key = 1; }},
        {"flags 8", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>&) { e.flags = 8; }},
        {"zero scale", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>&) { e.pose.scale[1] = 0.0; }},
        {"unknown resource", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>&) { e.resource = 1; }},
        {"nan u", [](PsxPresentationEntry&, std::vector<PsxPresentationVertex>& v) { v[2].u = std::nanf(""); }},
        {"no room", [](PsxPresentationEntry& e, std::vector<PsxPresentationVertex>& v) {
             v.resize(9, v[0]);
             e.vertices = v.data();
             e.vertex_count = 9;
         }},
    };
    for (const Case& c : cases) {
        SceneFixture f(4, 6);
        ASSERT_TRUE(f.begin(1, 1));
        std::vector<PsxPresentationVertex> v = triangle(0, 0, 5);
        ASSERT_TRUE(f.append(1, v));
        PsxPresentationEntry e = entry(2, v);
        c.spoil(e, v);
        EXPECT_EQ(psx_presentation_scene_append(f.scene, &e), 0) << c.what;
        std::vector<PsxPresentationVertex> good = triangle(0, 0, 5);
        EXPECT_FALSE(f.append(3, good)) << c.what << ": poisoned";
        EXPECT_EQ(psx_presentation_scene_seal(f.scene), 0) << c.what;
        EXPECT_EQ(psx_presentation_scene_vertices(f.scene), 0u);
        ASSERT_TRUE(f.begin(1, 2)) << c.what;
        EXPECT_TRUE(f.append(3, good)) << c.what << ": begin clears the poison";
        EXPECT_EQ(psx_presentation_scene_seal(f.scene), 1);
        EXPECT_EQ(psx_presentation_scene_seal(f.scene), 1) << "sealing twice";
        EXPECT_EQ(psx_presentation_scene_vertices(f.scene), 3u);
    }
}

TEST(PresentationScene, CameraRules) {
    SceneFixture f(2, 6);
    PsxPresentationCamera c = camera();
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, &c), 1);
    c.pose.scale[2] = 1.0000001;
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, &c), 0);
    std::vector<PsxPresentationVertex> v = triangle(0, 0, 5);
    EXPECT_FALSE(f.append(1, v)) << "a failed begin poisons";
    c = camera();
    c.linear_flag = 1;  // a singular linear matrix is refused once it is used
    std::memset(c.linear, 0, sizeof c.linear);
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, &c), 0);
    c.linear_flag = 0;  // and ignored otherwise
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, &c), 1);
    c.linear_flag = 2;
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, &c), 0);
    c = camera();
    c.near_z = 0.0;
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, &c), 0);
    EXPECT_EQ(psx_presentation_scene_begin(f.scene, 1, 1, nullptr), 0);
    EXPECT_EQ(psx_presentation_scene_begin(nullptr, 1, 1, &c), 0);
}

TEST(PresentationScene, ResourcesLiveInTheBlob) {
    PsxPresentationScene* s = psx_presentation_scene_create(2, 6, 2, 8);
    PsxPresentationCamera c = camera();
    ASSERT_EQ(psx_presentation_scene_begin(s, 1, 1, &c), 1);
    uint32_t index = 99;
    ASSERT_EQ(psx_presentation_scene_resource(s, "abcde", 5, &index), 1);
    EXPECT_EQ(index, 0u);
    uint64_t length = 7;
    EXPECT_EQ(psx_presentation_scene_resource_data(s, 0, &length), nullptr) << "not sealed yet";
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(psx_presentation_scene_resource(s, "xyz", 3, &index), 1);
    EXPECT_EQ(index, 1u);
    ASSERT_EQ(psx_presentation_scene_seal(s), 1);
    const void* data = psx_presentation_scene_resource_data(s, 1, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(data, "xyz", 3), 0);
    EXPECT_EQ(psx_presentation_scene_resource_data(s, 2, &length), nullptr);
    EXPECT_EQ(psx_presentation_scene_resource(s, "q", 1, &index), 0) << "sealed";
    ASSERT_EQ(psx_presentation_scene_begin(s, 1, 2, &c), 1);
    EXPECT_EQ(psx_presentation_scene_resource(s, "123456789", 9, &index), 0) << "blob too small";
    EXPECT_EQ(psx_presentation_scene_seal(s), 0);
    psx_presentation_scene_destroy(s);
}

TEST(PresentationScene, SampleWithoutAPreviousSceneIsTheCurrentInViewSpace) {
    SceneFixture f(2, 6);
    PsxPresentationCamera c = camera();
    c.pose.position[2] = -2.0;  // the camera two units behind the origin
    ASSERT_TRUE(f.begin_with(c, 1, 1));
    std::vector<PsxPresentationVertex> v = triangle(1, 2, 3);
    PsxPresentationEntry e = entry(5, v);
    e.pose.position[0] = 10.0;
    e.pose.scale[0] = 2.0;
    ASSERT_EQ(psx_presentation_scene_append(f.scene, &e), 1);
    ASSERT_EQ(psx_presentation_scene_seal(f.scene), 1);
    PsxPresentationCamera out{};
    std::vector<PsxPresentationSample> samples(3);
    EXPECT_EQ(psx_presentation_scene_sample(nullptr, f.scene, 0.5, &out, samples.data(), 2), 0) << "capacity";
    EXPECT_EQ(psx_presentation_scene_sample(nullptr, f.scene, 1.5, &out, samples.data(), 3), 0) << "phase";
    ASSERT_EQ(psx_presentation_scene_sample(nullptr, f.scene, 0.5, &out, samples.data(), 3), 1);
    EXPECT_EQ(samples[0].key, 5u);
    EXPECT_EQ(samples[2].vertex_index, 2u);
    EXPECT_EQ(samples[0].interpolated, 0u);
    EXPECT_DOUBLE_EQ(samples[0].position[0], 12.0);  // 10 + 2 * 1
    EXPECT_DOUBLE_EQ(samples[0].position[1], 2.0);
    EXPECT_DOUBLE_EQ(samples[0].position[2], 5.0);  // 3 + 2
    EXPECT_EQ(samples[1].colour, v[1].colour);
}

class SceneInterpolation : public ::testing::Test {
protected:
    // Two scenes of stream 1: the entry moves from x 0 to x 10, its
    // vertices from z 4 to z 8.
    void record(uint32_t prev_flags, uint32_t cur_flags, double cur_scale_x = 1.0) {
        PsxPresentationCamera c = camera();
        ASSERT_TRUE(prev.begin_with(c, 1, 1));
        vp = triangle(0, 0, 4);
        PsxPresentationEntry e = entry(7, vp);
        e.flags = prev_flags;
        ASSERT_EQ(psx_presentation_scene_append(prev.scene, &e), 1);
        ASSERT_EQ(psx_presentation_scene_seal(prev.scene), 1);
        ASSERT_TRUE(cur.begin_with(c, 1, 2));
        vc = triangle(0, 0, 8);
        e = entry(7, vc);
        e.flags = cur_flags;
        e.pose.position[0] = 10.0;
        e.pose.scale[0] = cur_scale_x;
        ASSERT_EQ(psx_presentation_scene_append(cur.scene, &e), 1);
        ASSERT_EQ(psx_presentation_scene_seal(cur.scene), 1);
    }
    int sample(double phase) {
        return psx_presentation_scene_sample(prev.scene, cur.scene, phase, &out, samples, 3);
    }
    SceneFixture prev{2, 6}, cur{2, 6};
    std::vector<PsxPresentationVertex> vp, vc;
    PsxPresentationCamera out{};
    PsxPresentationSample samples[3] = {};
};

TEST_F(SceneInterpolation, PhaseEndsAreTheScenesExactly) {
    record(0, 0);
    ASSERT_EQ(sample(0.0), 1);
    EXPECT_EQ(samples[0].interpolated, 1u);
    EXPECT_EQ(samples[0].position[0], vp[0].x);
    EXPECT_EQ(samples[0].position[2], vp[0].z);
    ASSERT_EQ(sample(1.0), 1);
    EXPECT_EQ(samples[0].position[0], 10.0 + vc[0].x);
    EXPECT_EQ(samples[0].position[2], vc[0].z);
    ASSERT_EQ(sample(0.25), 1);
    EXPECT_DOUBLE_EQ(samples[0].position[0], 2.5 + vc[0].x);
    EXPECT_DOUBLE_EQ(samples[0].position[2], 5.0);
}

TEST_F(SceneInterpolation, FlagsThatForbidPairing) {
    struct Case {
        uint32_t prev_flags, cur_flags;
        uint32_t mixed;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {2, 0, 0}, {1, 0, 1}, {0, 2, 0}, {4, 4, 1}, {4, 0, 0}};
    for (const Case& c : cases) {
        record(c.prev_flags, c.cur_flags);
        ASSERT_EQ(sample(0.5), 1);
        EXPECT_EQ(samples[0].interpolated, c.mixed) << c.prev_flags << " " << c.cur_flags;
    }
    record(0, 0, -1.0);  // a mirrored entry does not blend with its unmirrored self
    ASSERT_EQ(sample(0.5), 1);
    EXPECT_EQ(samples[0].interpolated, 0u);
}

TEST_F(SceneInterpolation, ScenesThatDoNotFollowEachOther) {
    record(0, 0);
    PsxPresentationCamera c = camera();
    struct Case {
        const char* what;
        uint64_t stream, prev_sequence;
        double fx;
    } cases[] = {{"equal sequences", 1, 2, c.fx}, {"other stream", 2, 1, c.fx}, {"other fx", 1, 1, c.fx + 1}};
    for (const Case& k : cases) {
        PsxPresentationCamera kc = c;
        kc.fx = k.fx;
        ASSERT_TRUE(prev.begin_with(kc, k.stream, k.prev_sequence));
        ASSERT_TRUE(prev.append(7, vp));
        ASSERT_EQ(psx_presentation_scene_seal(prev.scene), 1);
        ASSERT_EQ(sample(0.5), 1) << k.what;
        EXPECT_EQ(samples[0].interpolated, 0u) << k.what;
        EXPECT_EQ(samples[0].position[0], 10.0 + vc[0].x) << k.what;
    }
}

TEST_F(SceneInterpolation, OppositeSignQuaternionsBlendTheShortWay) {
    // The previous pose holds the same quarter turn about y as the current
    // one, written with the opposite sign: halfway it is still that turn.
    const double h = std::sqrt(0.5);
    PsxPresentationCamera c = camera();
    ASSERT_TRUE(prev.begin_with(c, 1, 1));
    vp = triangle(0, 0, 4);
    PsxPresentationEntry e = entry(7, vp);
    e.pose.orientation[0] = -h;
    e.pose.orientation[2] = -h;
    ASSERT_EQ(psx_presentation_scene_append(prev.scene, &e), 1);
    ASSERT_EQ(psx_presentation_scene_seal(prev.scene), 1);
    ASSERT_TRUE(cur.begin_with(c, 1, 2));
    e.pose.orientation[0] = h;
    e.pose.orientation[2] = h;
    ASSERT_EQ(psx_presentation_scene_append(cur.scene, &e), 1);
    ASSERT_EQ(psx_presentation_scene_seal(cur.scene), 1);
    ASSERT_EQ(sample(0.5), 1);
    EXPECT_EQ(samples[0].interpolated, 1u);
    // (x, y, z) turned a quarter about y is (z, y, -x).
    EXPECT_NEAR(samples[0].position[0], vp[0].z, 1e-12);
    EXPECT_NEAR(samples[0].position[2], -vp[0].x, 1e-12);
}

// The camera follows the two scenes too: its pose is mixed and its linear
// matrix is the previous one at phase 0, the current one at phase 1 and the
// element-wise blend between, which the samples are taken through.
TEST(PresentationScene, TheCameraIsMixedWithItsLinearMatrix) {
    SceneFixture prev(2, 6), cur(2, 6);
    PsxPresentationCamera a = camera();
    PsxPresentationCamera b = camera();
    b.pose.position[2] = -4.0;
    b.linear_flag = 1;
    const double twice[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    std::memcpy(b.linear, twice, sizeof twice);
    ASSERT_TRUE(prev.begin_with(a, 1, 1));
    ASSERT_TRUE(cur.begin_with(b, 1, 2));
    std::vector<PsxPresentationVertex> v = triangle(1, 0, 5);
    ASSERT_TRUE(prev.append(3, v));
    ASSERT_TRUE(cur.append(3, v));
    ASSERT_EQ(psx_presentation_scene_seal(prev.scene), 1);
    ASSERT_EQ(psx_presentation_scene_seal(cur.scene), 1);
    struct Case {
        double phase, camera_z, scale;
    } cases[] = {{0.0, 0.0, 1.0}, {0.5, -2.0, 1.5}, {1.0, -4.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        PsxPresentationCamera out{};
        PsxPresentationSample samples[3] = {};
        ASSERT_EQ(psx_presentation_scene_sample(prev.scene, cur.scene, c.phase, &out, samples, 3), 1);
        EXPECT_EQ(out.pose.position[2], c.camera_z);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(out.linear[i], i % 4 == 0 ? c.scale : 0.0) << i;
        EXPECT_EQ(samples[0].interpolated, 1u);
        EXPECT_DOUBLE_EQ(samples[0].position[0], c.scale * 1.0);
        EXPECT_DOUBLE_EQ(samples[0].position[2], c.scale * (5.0 - c.camera_z));
    }

    // Two valid matrices whose blend is singular: that phase cannot be sampled.
    PsxPresentationCamera flipped = camera();
    flipped.linear_flag = 1;
    const double half_turn[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    std::memcpy(flipped.linear, half_turn, sizeof half_turn);
    ASSERT_TRUE(cur.begin_with(flipped, 1, 2));
    ASSERT_TRUE(cur.append(3, v));
    ASSERT_EQ(psx_presentation_scene_seal(cur.scene), 1);
    PsxPresentationCamera out{};
    PsxPresentationSample samples[3] = {};
    EXPECT_EQ(psx_presentation_scene_sample(prev.scene, cur.scene, 0.5, &out, samples, 3), 0);
    EXPECT_EQ(psx_presentation_scene_sample(prev.scene, cur.scene, 0.25, &out, samples, 3), 1);
}

// An entry pairs with its namesake only with the same match tags and the
// same number of vertices; the samples carry the entry's resource and flags.
TEST(PresentationScene, PairingNeedsTheSameTagsAndVertexCount) {
    struct Case {
        const char* what;
        uint64_t tag0, tag1;
        size_t triangles;
        uint32_t mixed;
    } cases[] = {{"namesake", 5, 6, 1, 1}, {"first tag", 4, 6, 1, 0}, {"second tag", 5, 7, 1, 0},
                 {"vertex count", 5, 6, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both entries hold flag bit 2, so only the tags and counts differ.
        SceneFixture prev(2, 6), cur(2, 6);
        ASSERT_TRUE(prev.begin(1, 1));
        const std::vector<PsxPresentationVertex> vp = triangle(0, 0, 4);
        PsxPresentationEntry e = entry(9, vp);
        e.match_tags[0] = 5;
        e.match_tags[1] = 6;
        e.flags = 4;
        ASSERT_EQ(psx_presentation_scene_append(prev.scene, &e), 1);
        ASSERT_EQ(psx_presentation_scene_seal(prev.scene), 1);

        ASSERT_TRUE(cur.begin(1, 2));
        uint32_t second = 0;
        ASSERT_EQ(psx_presentation_scene_resource(cur.scene, "s", 1, &second), 1);
        std::vector<PsxPresentationVertex> vc = triangle(0, 0, 8);
        if (c.triangles == 2) {
            const std::vector<PsxPresentationVertex> more = triangle(2, 0, 8);
            vc.insert(vc.end(), more.begin(), more.end());
        }
        e = entry(9, vc);
        e.match_tags[0] = c.tag0;
        e.match_tags[1] = c.tag1;
        e.resource = second;
        e.flags = 4;
        ASSERT_EQ(psx_presentation_scene_append(cur.scene, &e), 1);
        ASSERT_EQ(psx_presentation_scene_seal(cur.scene), 1);

        std::vector<PsxPresentationSample> samples(vc.size());
        PsxPresentationCamera out{};
        ASSERT_EQ(psx_presentation_scene_sample(prev.scene, cur.scene, 0.5, &out, samples.data(),
                                                uint32_t(samples.size())),
                  1);
        EXPECT_EQ(samples[0].interpolated, c.mixed);
        EXPECT_EQ(samples[0].resource, second);
        EXPECT_EQ(samples[0].flags, 4u);
        EXPECT_DOUBLE_EQ(samples[0].position[2], c.mixed ? 6.0 : 8.0);
    }
}

// The bytes of a resource can be asked for without a length.
TEST(PresentationScene, ResourceBytesWithoutALength) {
    SceneFixture f(2, 6);
    ASSERT_TRUE(f.begin(1, 1));
    EXPECT_EQ(psx_presentation_scene_resource_data(f.scene, 0, nullptr), nullptr) << "not sealed";
    ASSERT_EQ(psx_presentation_scene_seal(f.scene), 1);
    const void* data = psx_presentation_scene_resource_data(f.scene, 0, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "r", 1), 0);
    EXPECT_EQ(psx_presentation_scene_resource_data(f.scene, 1, nullptr), nullptr);
}

TEST(PresentationPose, FromMatrix) {
    const double p[3] = {1, 2, 3};
    PsxPresentationPose pose{};
    const double scaled[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
    ASSERT_EQ(psx_presentation_pose_from_matrix(&pose, scaled, p, 0), 1);
    EXPECT_DOUBLE_EQ(pose.scale[0], 2.0);
    EXPECT_DOUBLE_EQ(pose.scale[1], 3.0);
    EXPECT_DOUBLE_EQ(pose.scale[2], 4.0);
    EXPECT_DOUBLE_EQ(pose.orientation[0], 1.0);
    EXPECT_EQ(psx_presentation_pose_from_matrix(&pose, scaled, p, 1), 0);
    const double mirror[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(psx_presentation_pose_from_matrix(&pose, mirror, p, 0), 1);
    EXPECT_DOUBLE_EQ(pose.scale[0], -1.0);
    EXPECT_DOUBLE_EQ(pose.orientation[0], 1.0);
    EXPECT_EQ(psx_presentation_pose_from_matrix(&pose, mirror, p, 1), 0);
    const double skew[9] = {1, 0.01, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(psx_presentation_pose_from_matrix(&pose, skew, p, 0), 0);
    // A half turn about z (trace -1) through the branch of the largest
    // diagonal element, and back through pose_point.
    const double half_z[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    ASSERT_EQ(psx_presentation_pose_from_matrix(&pose, half_z, p, 1), 1);
    EXPECT_NEAR(std::fabs(pose.orientation[3]), 1.0, 1e-12);
    const double v[3] = {1, 0, 0};
    double w[3], back[3];
    ASSERT_EQ(psx_presentation_pose_point(&pose, v, 0, w), 1);
    EXPECT_NEAR(w[0], 0.0, 1e-12);
    EXPECT_NEAR(w[1], 2.0, 1e-12);
    ASSERT_EQ(psx_presentation_pose_point(&pose, w, 1, back), 1);
    EXPECT_NEAR(back[0], 1.0, 1e-12);
    EXPECT_NEAR(back[1], 0.0, 1e-12);
    pose.scale[2] = 0.0;
    EXPECT_EQ(psx_presentation_pose_point(&pose, v, 1, back), 0);
}

TEST(PresentationPose, Phase) {
    double ph = -1;
    ASSERT_EQ(psx_presentation_phase(100, 200, 0, 150, &ph), 1);
    EXPECT_EQ(ph, 0.5);
    ASSERT_EQ(psx_presentation_phase(100, 200, 0, 250, &ph), 1);
    EXPECT_EQ(ph, 1.0);
    EXPECT_EQ(psx_presentation_phase(100, 200, 0, 90, &ph), 0);
    EXPECT_EQ(psx_presentation_phase(100, 200, 160, 150, &ph), 0);
    EXPECT_EQ(psx_presentation_phase(200, 200, 0, 200, &ph), 0);
    EXPECT_EQ(psx_presentation_phase(100, 200, 0, 150, nullptr), 0);
}

}  // namespace
