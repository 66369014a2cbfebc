/* A presentation scene: one frame's drawable content recorded so that it can
 * be re-posed later. A camera, keyed triangle meshes each placed by its own
 * pose and drawn with one resource, and a blob of opaque resources. Two
 * consecutive scenes of one stream can be sampled at any phase between them:
 * the camera and every entry matched by key are interpolated and each vertex
 * lands in the camera's view space. For mods; the functions keep no global
 * state, everything lives in the scene objects the caller owns. Any thread,
 * one scene at a time. */
#ifndef TAMARIND_GPU_PRESENTATION_SCENE_H
#define TAMARIND_GPU_PRESENTATION_SCENE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Maps a local point v to position + rotate(orientation, scale * v). The
 * orientation is w, x, y, z (scalar first). 80 bytes. */
typedef struct PsxPresentationPose {
    double position[3];
    double orientation[4];
    double scale[3];
} PsxPresentationPose;

/* A view-space point p projects to (fx p.x / p.z + cx, fy p.y / p.z + cy),
 * in front when p.z >= near. The linear matrix (row-major) follows the
 * camera's rotation when bit 0 of linear_flag is set. 200 bytes. */
typedef struct PsxPresentationCamera {
    PsxPresentationPose pose; /* scale exactly 1 */
    double fx, fy, cx, cy, near_z;
    double linear[9];
    uint32_t linear_flag;
} PsxPresentationCamera;

/* 40 bytes; colour bytes r, g, b, a from the least significant up. */
typedef struct PsxPresentationVertex {
    double x, y, z;
    float u, v;
    uint32_t colour;
    uint32_t extra; /* copied, not interpreted */
} PsxPresentationVertex;

/* Entry flags: bit 0 never pairs in this scene, bit 1 never pairs with the
 * next scene either, bit 2 screen-linear texture coordinates (must match to
 * pair). */
typedef struct PsxPresentationEntry {
    uint64_t key; /* nonzero, unique in the scene */
    uint64_t match_tags[2];
    PsxPresentationPose pose;
    const PsxPresentationVertex* vertices;
    uint32_t vertex_count; /* a multiple of 3 */
    uint32_t resource;
    uint32_t flags; /* <= 7 */
    uint32_t spare;
} PsxPresentationEntry;

/* One sampled vertex in view space. 64 bytes. */
typedef struct PsxPresentationSample {
    uint64_t key;
    uint32_t vertex_index;
    uint32_t resource;
    double position[3];
    float u, v;
    uint32_t colour;
    uint32_t flags;
    uint32_t interpolated;
    uint32_t unused;
} PsxPresentationSample;

typedef struct PsxPresentationScene PsxPresentationScene;

PsxPresentationScene* psx_presentation_scene_create(uint32_t max_entries, uint32_t max_vertices,
                                                    uint32_t max_resources, uint64_t blob_bytes);
void psx_presentation_scene_destroy(PsxPresentationScene* scene);
/* Empties and opens the scene; 0 (and the scene poisoned) for a bad camera. */
int psx_presentation_scene_begin(PsxPresentationScene* scene, uint64_t stream_id, uint64_t sequence,
                                 const PsxPresentationCamera* camera);
int psx_presentation_scene_resource(PsxPresentationScene* scene, const void* data, uint64_t length,
                                    uint32_t* out_index);
/* A bad entry poisons the scene until the next begin. */
int psx_presentation_scene_append(PsxPresentationScene* scene, const PsxPresentationEntry* entry);
int psx_presentation_scene_seal(PsxPresentationScene* scene);
const void* psx_presentation_scene_resource_data(const PsxPresentationScene* scene, uint32_t index,
                                                 uint64_t* out_length);
/* Vertices of a sealed scene, else 0. */
uint32_t psx_presentation_scene_vertices(const PsxPresentationScene* scene);
/* 1 when every vertex of current was sampled at phase (0..1) against
 * previous (may be null); out_samples holds capacity records. */
int psx_presentation_scene_sample(const PsxPresentationScene* previous, const PsxPresentationScene* current,
                                  double phase, PsxPresentationCamera* out_camera,
                                  PsxPresentationSample* out_samples, uint32_t capacity);

/* A pose from a 3x3 row-major matrix and a position; rigid demands unit
 * columns and no mirror. */
int psx_presentation_pose_from_matrix(PsxPresentationPose* out_pose, const double matrix[9],
                                      const double position[3], int rigid);
/* The point mapped by the pose (or its inverse). */
int psx_presentation_pose_point(const PsxPresentationPose* pose, const double point[3], int inverse,
                                double out_point[3]);
/* Where now lies between start and end (1 from end on); 0 before start or
 * earliest. */
int psx_presentation_phase(uint64_t start, uint64_t end, uint64_t earliest, uint64_t now, double* out_phase);

/* Tests: the size of a scene's key index. */
uint32_t psx_presentation_scene_index_slots(const PsxPresentationScene* scene);

#ifdef __cplusplus
}
#endif

#endif
