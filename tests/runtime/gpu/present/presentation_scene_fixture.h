// Small scenes for the presentation scene and draw-list tests: a camera at
// the origin looking down +z, unit triangles and entries placed by identity
// poses, all drawn with resource 0.
#pragma once

#include "runtime/gpu/present/presentation_scene.h"

#include <cstdint>
#include <vector>

namespace Tamarind::test {

inline PsxPresentationCamera camera() {
    PsxPresentationCamera c{};
    c.pose.orientation[0] = 1.0;
    c.pose.scale[0] = c.pose.scale[1] = c.pose.scale[2] = 1.0;
    c.fx = c.fy = 100.0;
    c.near_z = 0.1;
    return c;
}

// (x, y, z), (x + 1, y, z), (x, y + 1, z) with texture corners and red,
// green and blue.
inline std::vector<PsxPresentationVertex> triangle(double x, double y, double z) {
    return {{x, y, z, 0.0f, 0.0f, 0xFF0000FFu, 0},
            {x + 1, y, z, 1.0f, 0.0f, 0xFF00FF00u, 0},
            {x, y + 1, z, 0.0f, 1.0f, 0xFFFF0000u, 0}};
}

inline PsxPresentationEntry entry(uint64_t key, const std::vector<PsxPresentationVertex>& v) {
    PsxPresentationEntry e{};
    e.key = key;
    e.pose.orientation[0] = 1.0;
    e.pose.scale[0] = e.pose.scale[1] = e.pose.scale[2] = 1.0;
    e.vertices = v.data();
    e.vertex_count = static_cast<uint32_t>(v.size());
    return e;
}

struct SceneFixture {
    SceneFixture(uint32_t entries, uint32_t vertices)
        : scene(psx_presentation_scene_create(entries, vertices, 2, 64)) {}
    ~SceneFixture() { psx_presentation_scene_destroy(scene); }
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    // Begins with camera() and one resource.
    bool begin(uint64_t stream, uint64_t sequence) { return begin_with(camera(), stream, sequence); }
    bool begin_with(const PsxPresentationCamera& c, uint64_t stream, uint64_t sequence) {
        uint32_t index = 0;
        return psx_presentation_scene_begin(scene, stream, sequence, &c) == 1 &&
               psx_presentation_scene_resource(scene, "r", 1, &index) == 1;
    }
    bool append(uint64_t key, const std::vector<PsxPresentationVertex>& v) {
        const PsxPresentationEntry e = entry(key, v);
        return psx_presentation_scene_append(scene, &e) == 1;
    }

    PsxPresentationScene* scene;
};

}  // namespace Tamarind::test
