// A mod's presentation scenes and draw lists: a camera and entries of any
// bytes are recorded or refused, and whatever samples and draw records come
// out of two scenes are finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "harness.h"
#include "runtime/gpu/present/presentation_draw.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A camera, a resource and up to four entries of up to 12 vertices each.
void record(PsxPresentationScene* s, Tamarind::fuzz::Cursor& in, uint64_t sequence,
            std::vector<PsxPresentationVertex>& vertices) {
    PsxPresentationCamera cam{};
    in.bytes(&cam, sizeof cam);
    psx_presentation_scene_begin(s, 1, sequence, &cam);
    uint32_t index = 0;
    psx_presentation_scene_resource(s, "r", 1, &index);
    const int entries = in.u8() % 5;
    for (int i = 0; i < entries; ++i) {
        PsxPresentationEntry e{};
        in.bytes(&e, offsetof(PsxPresentationEntry, vertices));
        e.vertex_count = in.u8() % 13;
        e.resource = in.u8() % 2;
        e.flags = in.u8() % 9;
        vertices.resize(e.vertex_count);
        in.bytes(vertices.data(), vertices.size() * sizeof(PsxPresentationVertex));
        e.vertices = vertices.data();
        psx_presentation_scene_append(s, &e);
    }
    psx_presentation_scene_seal(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    PsxPresentationScene* prev = psx_presentation_scene_create(4, 48, 2, 8);
    PsxPresentationScene* cur = psx_presentation_scene_create(4, 48, 2, 8);
    PsxPresentationDrawList* list = psx_presentation_draw_create(48, 1 + in.u8() % 128);
    std::vector<PsxPresentationVertex> vertices;
    record(prev, in, 1, vertices);
    record(cur, in, 2, vertices);
    double phase = 0.0;
    in.bytes(&phase, sizeof phase);
    PsxPresentationRect rect{};
    in.bytes(&rect, sizeof rect);
    if (psx_presentation_draw_build(list, prev, cur, phase, &rect)) {
        uint32_t n = 0;
        const PsxPresentationDraw* d = psx_presentation_draw_triangles(list, &n);
        if (!d && n) fail("a ready list without records");
        for (uint32_t i = 0; i < n; ++i) {
            for (const PsxPresentationDrawVertex& v : d[i].vertices) {
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.inverse_w) || !(v.inverse_w > 0)) {
                    fail("a draw vertex that is not finite or not in front");
                }
            }
        }
    } else if (psx_presentation_draw_triangles(list, nullptr)) {
        fail("a failed build left the list ready");
    }
    psx_presentation_draw_destroy(list);
    psx_presentation_scene_destroy(prev);
    psx_presentation_scene_destroy(cur);
    return 0;
}
