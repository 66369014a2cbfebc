// Presentation draw lists: projection, clipping against the near plane and
// the screen rectangle, and the builds that must fail whole.
#include "runtime/gpu/present/presentation_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/gpu/present/presentation_scene_fixture.h"

namespace {

using namespace Tamarind::test;

PsxPresentationSample sample(double x, double y, double z, float u, float v, uint32_t colour) {
    PsxPresentationSample s{};
    s.key = 9;
    s.resource = 1;
    s.position[0] = x;
    s.position[1] = y;
    s.position[2] = z;
    s.u = u;
    s.v = v;
    s.colour = colour;
    return s;
}

const PsxPresentationRect kScreen = {-160, -120, 160, 120};

struct List {
    explicit List(uint32_t draws = 16) : list(psx_presentation_draw_create(64, draws)) {}
    ~List() { psx_presentation_draw_destroy(list); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    int build(const std::vector<PsxPresentationSample>& s, const PsxPresentationRect& r = kScreen) {
        const PsxPresentationCamera c = cam;
        return psx_presentation_draw_samples(list, s.data(), static_cast<uint32_t>(s.size()), &c, &r);
    }
    std::vector<PsxPresentationDraw> draws() const {
        uint32_t n = 99;
        const PsxPresentationDraw* d = psx_presentation_draw_triangles(list, &n);
        if (!d) {
            EXPECT_EQ(n, 0u);
            return {};
        }
        return {d, d + n};
    }
    PsxPresentationDrawList* list;
    PsxPresentationCamera cam = [] {
        PsxPresentationCamera c = camera();
        c.cx = 3.0;
        c.cy = -2.0;
        return c;
    }();
};

TEST(PresentationDraw, CreationLimits) {
    EXPECT_EQ(psx_presentation_draw_create(0, 1), nullptr);
    EXPECT_EQ(psx_presentation_draw_create(1, 0), nullptr);
    EXPECT_EQ(psx_presentation_draw_create((1u << 24) + 1, 1), nullptr);
    EXPECT_EQ(psx_presentation_draw_create(1, (1u << 24) + 1), nullptr);
    PsxPresentationDrawList* l = psx_presentation_draw_create(3, 1);
    EXPECT_NE(l, nullptr);
    psx_presentation_draw_destroy(l);
    psx_presentation_draw_destroy(nullptr);
    uint32_t n = 5;
    EXPECT_EQ(psx_presentation_draw_triangles(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

TEST(PresentationDraw, ATriangleInsideIsProjected) {
    List l;
    ASSERT_EQ(l.build({sample(0.5, 0.25, 2, 0, 0, 0xFF0000FFu), sample(1, 0.25, 2, 1, 0, 0x8000FF00u),
                       sample(0.5, 1, 4, 0, 1, 0x00FF0000u)}),
              1);
    const std::vector<PsxPresentationDraw> d = l.draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].key, 9u);
    EXPECT_EQ(d[0].resource, 1u);
    EXPECT_DOUBLE_EQ(d[0].vertices[0].x, 100 * 0.5 / 2 + 3);
    EXPECT_DOUBLE_EQ(d[0].vertices[0].y, 100 * 0.25 / 2 - 2);
    EXPECT_DOUBLE_EQ(d[0].vertices[0].inverse_w, 0.5);
    EXPECT_DOUBLE_EQ(d[0].vertices[2].x, 100 * 0.5 / 4 + 3);
    EXPECT_DOUBLE_EQ(d[0].vertices[2].y, 100 * 1.0 / 4 - 2);
    EXPECT_FLOAT_EQ(d[0].vertices[0].r, 1.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[0].a, 1.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[1].g, 1.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[1].a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[2].b, 1.0f);
    EXPECT_FLOAT_EQ(d[0].vertices[2].v, 1.0f);
}

TEST(PresentationDraw, NearClipMakesAQuadAndUsesTheRightParameters) {
    // One vertex behind the near plane (0.1): both edges towards it are cut
    // at W 0.1, giving a quadrilateral of two records. On the edge from the
    // hidden vertex C (z -0.8, u 1, red 0) to A (z 1, u 0, red 1) the clip
    // parameter is t = 0.5 and the projected one s = t * W_A / W = 5.
    for (uint32_t flags : {0u, 4u}) {
        List l;
        std::vector<PsxPresentationSample> s = {sample(0, 0, 1, 0, 0, 0x000000FFu),
                                                sample(0.05, 0, 1, 0, 0, 0x000000FFu),
                                                sample(0, 0.02, -0.8, 1, 1, 0x00000000u)};
        for (PsxPresentationSample& x : s) x.flags = flags;
        ASSERT_EQ(l.build(s), 1) << flags;
        const std::vector<PsxPresentationDraw> d = l.draws();
        ASSERT_EQ(d.size(), 2u) << flags;
        bool found = false;
        for (const PsxPresentationDraw& r : d) {
            for (const PsxPresentationDrawVertex& v : r.vertices) {
                if (std::fabs(v.inverse_w - 10.0) > 1e-9 || std::fabs(v.x - 3.0) > 1e-9) continue;
                found = true;
                EXPECT_NEAR(v.y, 8.0, 1e-9);
                const double t = 0.5, sp = t * 1.0 / 0.1;
                EXPECT_NEAR(v.r, 1.0 * sp, 1e-5) << flags;
                EXPECT_NEAR(v.u, 1.0 * (1 - (flags ? sp : t)), 1e-5) << flags;
            }
        }
        EXPECT_TRUE(found) << flags;
    }
}

TEST(PresentationDraw, OutsideTheRectangleIsDroppedNotAFailure) {
    List l;
    ASSERT_EQ(l.build({sample(10, 0, 1, 0, 0, 0), sample(11, 0, 1, 0, 0, 0), sample(10, 1, 1, 0, 0, 0)}), 1);
    uint32_t n = 7;
    EXPECT_NE(psx_presentation_draw_triangles(l.list, &n), nullptr);
    EXPECT_EQ(n, 0u);
    // Half out on the right: the cut edge lies on x1.
    ASSERT_EQ(l.build({sample(1, 0, 1, 0, 0, 0), sample(2, 0, 1, 0, 0, 0), sample(1, 1, 1, 0, 0, 0)}), 1);
    double max_x = -1e9;
    for (const PsxPresentationDraw& r : l.draws()) {
        for (const PsxPresentationDrawVertex& v : r.vertices) max_x = std::fmax(max_x, v.x);
    }
    EXPECT_NEAR(max_x, 160.0, 1e-9);
}

TEST(PresentationDraw, BuildsThatFailWhole) {
    const std::vector<PsxPresentationSample> good = {sample(0, 0, 1, 0, 0, 0), sample(0.5, 0, 1, 0, 0, 0),
                                                     sample(0, 0.5, 1, 0, 0, 0)};
    struct Case {
        const char* what;
        void (*spoil)(std::vector<PsxPresentationSample>&);
    } cases[] = {
        {"4 samples", [](std::vector<PsxPresentationSample>& s) { s.push_back(s[0]); }},
        {"other key", [](std::vector<PsxPresentationSample>& s) { s[1].key = 10; }},
        {"other resource", [](std::vector<PsxPresentationSample>& s) { s[2].resource = 0; }},
        {"other flags", [](std::vector<PsxPresentationSample>& s) { s[2].flags = 4; }},
        {"zero key", [](std::vector<PsxPresentationSample>& s) { s[0].key = s[1].key = s[2].key = 0; }},
        {"nan z", [](std::vector<PsxPresentationSample>& s) { s[1].position[2] = std::nan(""); }},
        {"flags 8", [](std::vector<PsxPresentationSample>& s) { s[0].flags = s[1].flags = s[2].flags = 8; }},
    };
    for (const Case& c : cases) {
        List l;
        ASSERT_EQ(l.build(good), 1);
        std::vector<PsxPresentationSample> s = good;
        c.spoil(s);
        EXPECT_EQ(l.build(s), 0) << c.what;
        EXPECT_TRUE(l.draws().empty()) << c.what << ": left unready";
        EXPECT_EQ(psx_presentation_draw_triangles(l.list, nullptr), nullptr) << c.what;
    }
    List l;
    EXPECT_EQ(l.build({}), 1) << "no samples: a ready, empty list";
    EXPECT_NE(psx_presentation_draw_triangles(l.list, nullptr), nullptr);
    EXPECT_EQ(l.build(good, PsxPresentationRect{1, 0, 1, 1}), 0) << "empty rectangle";
    l.cam.fx = 0;
    EXPECT_EQ(l.build(good), 0) << "fx 0";

    // A full draw buffer fails and leaves the list unready.
    List one(1);
    std::vector<PsxPresentationSample> two = good;
    two.insert(two.end(), good.begin(), good.end());
    EXPECT_EQ(one.build(two), 0);
    EXPECT_EQ(psx_presentation_draw_triangles(one.list, nullptr), nullptr);
}

TEST(PresentationDraw, BuildSamplesTheScenes) {
    SceneFixture prev(2, 6), cur(2, 6);
    ASSERT_TRUE(prev.begin(1, 1));
    ASSERT_TRUE(prev.append(4, triangle(0, 0, 2)));
    ASSERT_EQ(psx_presentation_scene_seal(prev.scene), 1);
    ASSERT_TRUE(cur.begin(1, 2));
    ASSERT_TRUE(cur.append(4, triangle(0, 0, 4)));
    ASSERT_EQ(psx_presentation_scene_seal(cur.scene), 1);
    List l;
    ASSERT_EQ(psx_presentation_draw_build(l.list, prev.scene, cur.scene, 0.5, &kScreen), 1);
    const std::vector<PsxPresentationDraw> d = l.draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].key, 4u);
    EXPECT_DOUBLE_EQ(d[0].vertices[0].inverse_w, 1.0 / 3.0);  // z halfway from 2 to 4
    EXPECT_DOUBLE_EQ(d[0].vertices[1].x, 100.0 / 3.0);        // the scene camera's cx is 0
    const PsxPresentationRect bad = {0, 0, 0, 1};
    EXPECT_EQ(psx_presentation_draw_build(l.list, prev.scene, cur.scene, 0.5, &bad), 0);
    EXPECT_TRUE(l.draws().empty());
    EXPECT_EQ(psx_presentation_draw_build(l.list, prev.scene, nullptr, 0.5, &kScreen), 0);
}

}  // namespace
