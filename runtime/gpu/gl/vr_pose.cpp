// VR pose and geometry maths (vr_pose.h).
#include "runtime/gpu/gl/vr_pose.h"

#include <cmath>
#include <cstddef>

static_assert(sizeof(VrViewRecord) == 176, "the view record is the render pose record of 176 bytes");
static_assert(offsetof(VrViewRecord, precise_rotation) == 80, "doubles follow the integer fields unpadded");

namespace {

// The console's axes from the runtime's: y and z flip.
constexpr double kAxis[3] = {1.0, -1.0, -1.0};

bool is_finite(double v) { return std::isfinite(v); }

bool all_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i) {
        if (!is_finite(v[i])) return false;
    }
    return true;
}

bool units_ok(double units) { return is_finite(units) && units >= 1.0 && units <= 65536.0; }

// Halves away from zero.
int32_t fixed(double v, double one) { return static_cast<int32_t>(std::llround(v * one)); }

// The rotation of a quaternion whose squared length lies within 0.5..1.5
// (normalised first).
bool matrix(const double* q, double out[9]) {
    if (!q || !all_finite(q, 4)) return false;
    const double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(n >= 0.5 && n <= 1.5)) return false;
    const double s = 1.0 / std::sqrt(n);
    const double x = q[0] * s, y = q[1] * s, z = q[2] * s, w = q[3] * s;
    out[0] = 1 - 2 * (y * y + z * z);
    out[1] = 2 * (x * y - w * z);
    out[2] = 2 * (x * z + w * y);
    out[3] = 2 * (x * y + w * z);
    out[4] = 1 - 2 * (x * x + z * z);
    out[5] = 2 * (y * z - w * x);
    out[6] = 2 * (x * z - w * y);
    out[7] = 2 * (y * z + w * x);
    out[8] = 1 - 2 * (x * x + y * y);
    return true;
}

// frame^T x other with the axes changed: other's orientation seen in frame.
void relative_rotation(const double frame[9], const double other[9], double out[9]) {
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) sum += frame[3 * i + j] * other[3 * i + k];
            out[3 * j + k] = kAxis[j] * kAxis[k] * sum;
        }
    }
}

// d (metres) in frame's axes, changed to the console's, in game units; false
// when a component is not finite or beyond 65536 units.
bool relative_translation(const double frame[9], const double d[3], double units, double out[3]) {
    for (int j = 0; j < 3; ++j) {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) sum += frame[3 * i + j] * d[i];
        out[j] = kAxis[j] * units * sum;
        if (!is_finite(out[j]) || std::fabs(out[j]) > 65536.0) return false;
    }
    return true;
}

}  // namespace

extern "C" {

int vr_pose_to_view(const double ref_orientation[4], const double ref_position[3], const double eye_orientation[4],
                    const double eye_position[3], const double fov[4], double units, int width, int height,
                    VrViewRecord* out_view) {
    double a[9], b[9];
    if (!out_view || !matrix(ref_orientation, a) || !matrix(eye_orientation, b) || !units_ok(units)) return 0;
    if (width < 1 || width > 1024 || height < 1 || height > 512) return 0;
    if (!ref_position || !eye_position || !fov || !all_finite(ref_position, 3) || !all_finite(eye_position, 3)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (!is_finite(fov[i]) || std::fabs(fov[i]) >= 1.56) return 0;
    }
    const double tl = std::tan(fov[0]), tr = std::tan(fov[1]), tu = std::tan(fov[2]), td = std::tan(fov[3]);
    if (!(tr - tl > 0.05) || !(tu - td > 0.05)) return 0;

    VrViewRecord v{};
    v.size = sizeof(VrViewRecord);
    relative_rotation(a, b, v.precise_rotation);
    for (int i = 0; i < 9; ++i) v.rotation[i] = fixed(v.precise_rotation[i], 4096.0);
    const double d[3] = {eye_position[0] - ref_position[0], eye_position[1] - ref_position[1],
                         eye_position[2] - ref_position[2]};
    if (!relative_translation(a, d, units, v.precise_translation)) return 0;
    for (int j = 0; j < 3; ++j) v.translation[j] = fixed(v.precise_translation[j], 1.0);

    const double fx = width / (tr - tl), fy = height / (tu - td);
    const double cx = -tl * fx - width / 2.0, cy = tu * fy - height / 2.0;
    const double projection[4] = {fx, fy, cx, cy};
    for (int i = 0; i < 4; ++i) {
        if (!is_finite(projection[i]) || std::fabs(projection[i]) > 32767.0) return 0;
        v.projection[i] = fixed(projection[i], 65536.0);
    }
    v.has_projection = 1;
    v.has_precise = 1;
    *out_view = v;
    return 1;
}

int vr_pose_to_transform(const double a_orientation[4], const double a_position[3], const double b_orientation[4],
                         const double b_position[3], double units, double out_matrix[9], double out_translation[3]) {
    double a[9], b[9];
    if (!out_matrix || !out_translation || !matrix(a_orientation, a) || !matrix(b_orientation, b) || !units_ok(units)) {
        return 0;
    }
    if (!a_position || !b_position || !all_finite(a_position, 3) || !all_finite(b_position, 3)) return 0;
    const double d[3] = {a_position[0] - b_position[0], a_position[1] - b_position[1], a_position[2] - b_position[2]};
    double t[3], m[9];
    if (!relative_translation(b, d, units, t)) return 0;
    relative_rotation(b, a, m);
    for (int i = 0; i < 9; ++i) out_matrix[i] = m[i];
    for (int i = 0; i < 3; ++i) out_translation[i] = t[i];
    return 1;
}

int psx_vr_inverse3x3(const double m[9], const double limits[3], double out[9]) {
    if (!m || !limits || !out || !all_finite(m, 9)) return 0;
    const double min_det = limits[0], max_det = limits[1], max_elem = limits[2];
    if (!is_finite(min_det) || min_det < 0.0) return 0;
    if (std::isnan(max_det) || max_det <= 0.0 || std::isnan(max_elem) || max_elem <= 0.0) return 0;
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!is_finite(det) || std::fabs(det) < min_det || std::fabs(det) > max_det) return 0;
    const double adj[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                           m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                           m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    double inv[9];
    for (int i = 0; i < 9; ++i) {
        inv[i] = adj[i] / det;
        if (!is_finite(inv[i]) || std::fabs(inv[i]) > max_elem) return 0;
    }
    for (int i = 0; i < 9; ++i) out[i] = inv[i];
    return 1;
}

int psx_vr_box_visible(const int16_t box[6], const double object_matrix[9], const double object_translation[3],
                       const double view_matrix[9], const double view_translation[3], double fx, double fy, double cx,
                       double cy, int width, int height) {
    if (!box || !object_matrix || !object_translation || !view_matrix || !view_translation) return -1;
    if (width <= 0 || height <= 0) return -1;
    if (!all_finite(object_matrix, 9) || !all_finite(object_translation, 3) || !all_finite(view_matrix, 9) ||
        !all_finite(view_translation, 3)) {
        return -1;
    }
    const double projection[4] = {fx, fy, cx, cy};
    if (!all_finite(projection, 4) || fx <= 0.0 || fy <= 0.0) return -1;
    for (int a = 0; a < 3; ++a) {
        if (box[3 + a] < box[a]) return -1;
    }
    unsigned inside = 0;
    for (int i = 0; i < 8; ++i) {
        const double c[3] = {static_cast<double>(box[(i & 1) ? 3 : 0]), static_cast<double>(box[(i & 2) ? 4 : 1]),
                             static_cast<double>(box[(i & 4) ? 5 : 2])};
        double w[3], v[3];
        for (int r = 0; r < 3; ++r) {
            w[r] = object_matrix[3 * r] * c[0] + object_matrix[3 * r + 1] * c[1] + object_matrix[3 * r + 2] * c[2] +
                   object_translation[r];
        }
        for (int r = 0; r < 3; ++r) {
            v[r] = view_matrix[3 * r] * w[0] + view_matrix[3 * r + 1] * w[1] + view_matrix[3 * r + 2] * w[2] +
                   view_translation[r];
        }
        if (!all_finite(v, 3) || std::fabs(v[0]) >= 32760.0 || std::fabs(v[1]) >= 32760.0 ||
            std::fabs(v[2]) >= 65530.0) {
            return -1;
        }
        const double x = fx * v[0], y = fy * v[1], z = v[2];
        if (z >= -1.0) inside |= 1u;
        if ((cx + 2.0) * z + x >= -2.0) inside |= 2u;
        if ((width - cx + 2.0) * z - x >= -2.0) inside |= 4u;
        if ((cy + 2.0) * z + y >= -2.0) inside |= 8u;
        if ((height - cy + 2.0) * z - y >= -2.0) inside |= 16u;
    }
    return inside == 31u ? 1 : 0;
}

int psx_vr_ray_box(const double origin[3], const double direction[3], const int16_t box[6], double t_min, double t_max,
                   double* out_t) {
    if (!origin || !direction || !box || !out_t) return 0;
    if (!all_finite(origin, 3) || !all_finite(direction, 3) || !is_finite(t_min) || !is_finite(t_max) || t_min > t_max) {
        return 0;
    }
    for (int a = 0; a < 3; ++a) {
        const double lo = box[a], hi = box[3 + a];
        if (hi < lo) return 0;
        if (std::fabs(direction[a]) < 1e-9) {
            if (origin[a] < lo || origin[a] > hi) return 0;
            continue;
        }
        const double t1 = (lo - origin[a]) / direction[a], t2 = (hi - origin[a]) / direction[a];
        t_max = std::fmin(t_max, std::fmax(t1, t2));
        t_min = std::fmax(t_min, std::fmin(t1, t2));
        if (t_min > t_max) return 0;
    }
    *out_t = t_min;
    return 1;
}

}  // extern "C"
