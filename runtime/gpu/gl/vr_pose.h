/* Head-mounted-display poses turned into the console's view conventions,
 * and the geometric questions a VR presentation asks. Pure functions: no
 * state, no allocation, callable from any thread.
 *
 * Quaternions are x, y, z, w; 3x3 matrices nine doubles, row-major;
 * positions in metres; units is game units per metre (finite, 1..65536).
 * The runtime's axes (x right, y up, z towards the viewer) become the
 * console's (x right, y down, z into the screen). */
#ifndef TAMARIND_GPU_VR_POSE_H
#define TAMARIND_GPU_VR_POSE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One eye's view as a render pass accepts it for its render pose. */
typedef struct VrViewRecord {
    uint32_t size;           /* 176 */
    int32_t rotation[9];     /* 4.12, row-major */
    int32_t translation[3];  /* game units */
    uint32_t has_projection; /* 1 */
    uint32_t reserved;       /* 0 */
    int32_t projection[4];   /* 16.16: fx, fy, cx, cy */
    uint32_t has_precise;    /* 1 */
    double precise_rotation[9];
    double precise_translation[3];
} VrViewRecord;

/* The eye pose seen from the reference pose. fov: left, right, up, down
 * angles in radians; width 1..1024 and height 1..512 the eye image's size.
 * 1 with out_view written, 0 with it untouched. */
int vr_pose_to_view(const double ref_orientation[4], const double ref_position[3], const double eye_orientation[4],
                    const double eye_position[3], const double fov[4], double units, int width, int height,
                    VrViewRecord* out_view);
/* Pose a seen in pose b's frame: 1 with nine and three doubles written, 0
 * with nothing written. */
int vr_pose_to_transform(const double a_orientation[4], const double a_position[3], const double b_orientation[4],
                         const double b_position[3], double units, double out_matrix[9], double out_translation[3]);
/* limits: smallest and largest allowed |determinant|, largest allowed
 * |element| of the inverse. 1 with out written, 0 with it untouched. */
int psx_vr_inverse3x3(const double m[9], const double limits[3], double out[9]);
/* box: min x, y, z then max x, y, z. 1 the box may be visible, 0 it lies
 * wholly outside one of the view's planes, -1 unusable input. */
int psx_vr_box_visible(const int16_t box[6], const double object_matrix[9], const double object_translation[3],
                       const double view_matrix[9], const double view_translation[3], double fx, double fy, double cx,
                       double cy, int width, int height);
/* 1 with the entry parameter in out_t when the ray meets the box within
 * [t_min, t_max], else 0. */
int psx_vr_ray_box(const double origin[3], const double direction[3], const int16_t box[6], double t_min, double t_max,
                   double* out_t);

#ifdef __cplusplus
}
#endif

#endif
