// Presentation scenes: recording, the key index, pose arithmetic and the
// sampling of two scenes at a phase between them. All memory is taken at
// creation; recording and sampling allocate nothing.
#include "runtime/gpu/present/presentation_scene.h"

#include <cmath>
#include <cstdlib>
#include <cstring>


static_assert(sizeof(PsxPresentationPose) == 80, "pose record layout");
static_assert(sizeof(PsxPresentationCamera) == 200, "camera record layout");
static_assert(sizeof(PsxPresentationVertex) == 40, "vertex record layout");
static_assert(sizeof(PsxPresentationEntry) == 128, "entry record layout");
static_assert(sizeof(PsxPresentationSample) == 64, "sample record layout");

namespace {

constexpr uint32_t kMaxEntries = 1u << 20;
constexpr uint32_t kMaxResources = 1u << 20;
constexpr uint32_t kMaxVertices = 1u << 24;

struct StoredEntry {
    PsxPresentationEntry entry;  // pose normalised, vertices in the scene's array
    uint32_t first_vertex;
};

struct Resource {
    uint64_t offset, length;
};

bool fin(double v) { return std::isfinite(v); }

}  // namespace

struct PsxPresentationScene {
    uint32_t max_entries, max_vertices, max_resources;
    uint64_t blob_bytes;
    StoredEntry* entries;
    PsxPresentationVertex* vertices;
    Resource* resources;
    uint8_t* blob;
    uint32_t* index;  // entry index + 1, 0 empty
    uint32_t index_slots;
    uint32_t entry_count, vertex_count, resource_count;
    uint64_t blob_used;
    uint64_t stream_id, sequence;
    PsxPresentationCamera camera;
    bool open, sealed, failed;
};

namespace {

int pose_copy(PsxPresentationPose* out, const PsxPresentationPose& in) {
    for (double v : in.position) {
        if (!fin(v)) return 0;
    }
    for (double v : in.orientation) {
        if (!fin(v)) return 0;
    }
    for (double v : in.scale) {
        if (!fin(v)) return 0;
    }
    const double* q = in.orientation;
    const double s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(s >= 1e-24)) return 0;
    const double n = std::sqrt(s);
    PsxPresentationPose p = in;
    for (double& v : p.orientation) v /= n;
    *out = p;
    return in.scale[0] != 0.0 && in.scale[1] != 0.0 && in.scale[2] != 0.0;
}

void rotate(const double q[4], const double v[3], double out[3], bool inverse) {
    const double w = q[0];
    const double sign = inverse ? -1.0 : 1.0;
    const double ux = sign * q[1], uy = sign * q[2], uz = sign * q[3];
    const double tx = 2.0 * (uy * v[2] - uz * v[1]);
    const double ty = 2.0 * (uz * v[0] - ux * v[2]);
    const double tz = 2.0 * (ux * v[1] - uy * v[0]);
    out[0] = v[0] + w * tx + (uy * tz - uz * ty);
    out[1] = v[1] + w * ty + (uz * tx - ux * tz);
    out[2] = v[2] + w * tz + (ux * ty - uy * tx);
}

void pose_mix(const PsxPresentationPose& a, const PsxPresentationPose& b, double t, PsxPresentationPose* out) {
    if (t == 0.0) {
        *out = a;
        return;
    }
    if (t == 1.0) {
        *out = b;
        return;
    }
    PsxPresentationPose r;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = a.position[i] * (1.0 - t) + b.position[i] * t;
        r.scale[i] = a.scale[i] * (1.0 - t) + b.scale[i] * t;
    }
    double d = 0.0;
    for (int i = 0; i < 4; ++i) d += a.orientation[i] * b.orientation[i];
    double sign_b = 1.0;
    if (d < 0.0) {  // the same rotation the short way round
        d = -d;
        sign_b = -1.0;
    }
    double wa = 1.0 - t, wb = t;
    if (d <= 0.9995) {
        const double theta = std::acos(d);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign_b;
    double len = 0.0;
    for (int i = 0; i < 4; ++i) {
        r.orientation[i] = wa * a.orientation[i] + wb * b.orientation[i];
        len += r.orientation[i] * r.orientation[i];
    }
    len = std::sqrt(len);
    for (double& v : r.orientation) v /= len;
    *out = r;
}

bool view_linear_valid(const double m[9]) {
    for (int i = 0; i < 9; ++i) {
        if (!fin(m[i])) return false;
    }
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    return fin(det) && det > 1e-12;
}


uint32_t key_slot(uint64_t key, uint32_t slots) {
    uint64_t h = (key ^ (key >> 33)) * 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h & (slots - 1));
}

// The entry index of a key, or -1.
int64_t find_key(const PsxPresentationScene* s, uint64_t key) {
    for (uint32_t slot = key_slot(key, s->index_slots);; slot = (slot + 1) & (s->index_slots - 1)) {
        const uint32_t v = s->index[slot];
        if (v == 0) return -1;
        if (s->entries[v - 1].entry.key == key) return v - 1;
    }
}

bool recording(const PsxPresentationScene* s) { return s && s->open && !s->sealed && !s->failed; }

int poison(PsxPresentationScene* s) {
    s->failed = true;
    return 0;
}

// Local point to world, then into the camera's view.
bool view_point(const PsxPresentationPose& pose, const PsxPresentationVertex& v, const PsxPresentationCamera& cam,
                double out[3]) {
    const double local[3] = {pose.scale[0] * v.x, pose.scale[1] * v.y, pose.scale[2] * v.z};
    double w[3];
    rotate(pose.orientation, local, w, false);
    const double rel[3] = {w[0] + pose.position[0] - cam.pose.position[0], w[1] + pose.position[1] - cam.pose.position[1],
                           w[2] + pose.position[2] - cam.pose.position[2]};
    double c[3];
    rotate(cam.pose.orientation, rel, c, true);
    for (int r = 0; r < 3; ++r) {
        out[r] = cam.linear[3 * r] * c[0] + cam.linear[3 * r + 1] * c[1] + cam.linear[3 * r + 2] * c[2];
        if (!fin(out[r])) return false;
    }
    return true;
}

bool entries_pair(const PsxPresentationEntry& prev, const PsxPresentationEntry& cur) {
    if (prev.match_tags[0] != cur.match_tags[0] || prev.match_tags[1] != cur.match_tags[1]) return false;
    if (prev.vertex_count != cur.vertex_count) return false;
    if ((cur.flags & 3) || (prev.flags & 2) || ((prev.flags ^ cur.flags) & 4)) return false;
    for (int i = 0; i < 3; ++i) {
        if ((prev.pose.scale[i] < 0.0) != (cur.pose.scale[i] < 0.0)) return false;  // a mirror cannot blend
    }
    return true;
}

}  // namespace

extern "C" {

PsxPresentationScene* psx_presentation_scene_create(uint32_t max_entries, uint32_t max_vertices,
                                                    uint32_t max_resources, uint64_t blob_bytes) {
    if (max_entries == 0 || max_vertices == 0 || max_resources == 0 || blob_bytes == 0) return nullptr;
    if (max_entries > kMaxEntries || max_resources > kMaxResources || max_vertices > kMaxVertices) return nullptr;
    if (blob_bytes > SIZE_MAX) return nullptr;
    auto* s = static_cast<PsxPresentationScene*>(std::calloc(1, sizeof(PsxPresentationScene)));
    if (!s) return nullptr;
    uint32_t slots = 2;
    while (slots < 2ull * max_entries) slots *= 2;
    s->max_entries = max_entries;
    s->max_vertices = max_vertices;
    s->max_resources = max_resources;
    s->blob_bytes = blob_bytes;
    s->index_slots = slots;
    s->entries = static_cast<StoredEntry*>(std::calloc(max_entries, sizeof(StoredEntry)));
    s->vertices = static_cast<PsxPresentationVertex*>(std::calloc(max_vertices, sizeof(PsxPresentationVertex)));
    s->resources = static_cast<Resource*>(std::calloc(max_resources, sizeof(Resource)));
    s->blob = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(blob_bytes)));
    s->index = static_cast<uint32_t*>(std::calloc(slots, sizeof(uint32_t)));
    if (!s->entries || !s->vertices || !s->resources || !s->blob || !s->index) {
        psx_presentation_scene_destroy(s);
        return nullptr;
    }
    return s;
}

void psx_presentation_scene_destroy(PsxPresentationScene* s) {
    if (!s) return;
    std::free(s->entries);
    std::free(s->vertices);
    std::free(s->resources);
    std::free(s->blob);
    std::free(s->index);
    std::free(s);
}

int psx_presentation_scene_begin(PsxPresentationScene* s, uint64_t stream_id, uint64_t sequence,
                                 const PsxPresentationCamera* camera) {
    if (!s) return 0;
    s->entry_count = s->vertex_count = s->resource_count = 0;
    s->blob_used = 0;
    std::memset(s->index, 0, sizeof(uint32_t) * s->index_slots);
    s->open = true;
    s->sealed = false;
    s->failed = false;
    s->stream_id = stream_id;
    s->sequence = sequence;
    if (!camera) return poison(s);
    PsxPresentationCamera c = *camera;
    if (!pose_copy(&c.pose, camera->pose)) return poison(s);
    for (double v : camera->pose.scale) {
        if (v != 1.0) return poison(s);
    }
    if (!fin(c.fx) || !(c.fx > 0.0) || !fin(c.fy) || !(c.fy > 0.0) || !fin(c.cx) || !fin(c.cy) || !fin(c.near_z) ||
        !(c.near_z > 0.0) || c.linear_flag > 1) {
        return poison(s);
    }
    if (c.linear_flag == 1) {
        if (!view_linear_valid(c.linear)) return poison(s);
    } else {
        static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(c.linear, kIdentity, sizeof kIdentity);
    }
    c.linear_flag = 1;
    s->camera = c;
    return 1;
}

int psx_presentation_scene_resource(PsxPresentationScene* s, const void* data, uint64_t length, uint32_t* out_index) {
    if (!recording(s)) return 0;
    if (!data || !out_index || length == 0 || s->resource_count >= s->max_resources ||
        s->blob_bytes - s->blob_used < length) {
        return poison(s);
    }
    std::memcpy(s->blob + s->blob_used, data, static_cast<size_t>(length));
    s->resources[s->resource_count] = Resource{s->blob_used, length};
    s->blob_used += length;
    *out_index = s->resource_count++;
    return 1;
}

int psx_presentation_scene_append(PsxPresentationScene* s, const PsxPresentationEntry* e) {
    if (!recording(s)) return 0;
    if (!e || e->key == 0 || !e->vertices || e->vertex_count == 0 || e->vertex_count % 3 != 0) return poison(s);
    if (e->vertex_count > s->max_vertices - s->vertex_count || s->entry_count >= s->max_entries) return poison(s);
    if (e->resource >= s->resource_count || e->flags > 7) return poison(s);
    StoredEntry stored{*e, s->vertex_count};
    if (!pose_copy(&stored.entry.pose, e->pose)) return poison(s);
    if (find_key(s, e->key) >= 0) return poison(s);
    for (uint32_t i = 0; i < e->vertex_count; ++i) {
        const PsxPresentationVertex& v = e->vertices[i];
        if (!fin(v.x) || !fin(v.y) || !fin(v.z) || !fin(v.u) || !fin(v.v)) return poison(s);
    }
    std::memcpy(s->vertices + s->vertex_count, e->vertices, sizeof(PsxPresentationVertex) * e->vertex_count);
    stored.entry.vertices = s->vertices + s->vertex_count;
    s->vertex_count += e->vertex_count;
    s->entries[s->entry_count] = stored;
    uint32_t slot = key_slot(e->key, s->index_slots);
    while (s->index[slot]) slot = (slot + 1) & (s->index_slots - 1);
    s->index[slot] = ++s->entry_count;
    return 1;
}

int psx_presentation_scene_seal(PsxPresentationScene* s) {
    if (!s || !s->open || s->failed) return 0;
    s->sealed = true;
    return 1;
}

const void* psx_presentation_scene_resource_data(const PsxPresentationScene* s, uint32_t index,
                                                 uint64_t* out_length) {
    if (out_length) *out_length = 0;
    if (!s || !s->sealed || index >= s->resource_count) return nullptr;
    if (out_length) *out_length = s->resources[index].length;
    return s->blob + s->resources[index].offset;
}

uint32_t psx_presentation_scene_vertices(const PsxPresentationScene* s) {
    return s && s->sealed ? s->vertex_count : 0;
}

uint32_t psx_presentation_scene_index_slots(const PsxPresentationScene* s) { return s ? s->index_slots : 0; }

int psx_presentation_scene_sample(const PsxPresentationScene* prev, const PsxPresentationScene* cur, double phase,
                                  PsxPresentationCamera* camera_out, PsxPresentationSample* samples,
                                  uint32_t capacity) {
    if (!cur || !cur->sealed || !camera_out || !samples || capacity < cur->vertex_count) return 0;
    if (!fin(phase) || phase < 0.0 || phase > 1.0) return 0;
    const PsxPresentationCamera& cc = cur->camera;
    const bool interpolate = prev && prev->sealed && prev->stream_id == cur->stream_id &&
                             prev->sequence < cur->sequence && prev->camera.fx == cc.fx &&
                             prev->camera.fy == cc.fy && prev->camera.cx == cc.cx && prev->camera.cy == cc.cy &&
                             prev->camera.near_z == cc.near_z;
    PsxPresentationCamera cam = cc;
    if (interpolate) {
        pose_mix(prev->camera.pose, cc.pose, phase, &cam.pose);
        if (phase == 0.0) {
            std::memcpy(cam.linear, prev->camera.linear, sizeof cam.linear);
        } else if (phase != 1.0) {
            for (int i = 0; i < 9; ++i) cam.linear[i] = prev->camera.linear[i] * (1.0 - phase) + cc.linear[i] * phase;
        }
    }
    *camera_out = cam;
    if (!view_linear_valid(cam.linear)) return 0;
    uint32_t out = 0;
    for (uint32_t n = 0; n < cur->entry_count; ++n) {
        const PsxPresentationEntry& e = cur->entries[n].entry;
        const PsxPresentationEntry* pe = nullptr;
        if (interpolate) {
            const int64_t found = find_key(prev, e.key);
            if (found >= 0 && entries_pair(prev->entries[found].entry, e)) pe = &prev->entries[found].entry;
        }
        PsxPresentationPose pose = e.pose;
        if (pe) pose_mix(pe->pose, e.pose, phase, &pose);
        for (uint32_t i = 0; i < e.vertex_count; ++i) {
            PsxPresentationVertex v = e.vertices[i];
            if (pe) {
                const PsxPresentationVertex& a = pe->vertices[i];
                v.x = a.x * (1.0 - phase) + v.x * phase;
                v.y = a.y * (1.0 - phase) + v.y * phase;
                v.z = a.z * (1.0 - phase) + v.z * phase;
            }
            PsxPresentationSample& sm = samples[out++];
            if (!view_point(pose, v, cam, sm.position)) return 0;
            sm.key = e.key;
            sm.vertex_index = i;
            sm.resource = e.resource;
            sm.u = e.vertices[i].u;
            sm.v = e.vertices[i].v;
            sm.colour = e.vertices[i].colour;
            sm.flags = e.flags;
            sm.interpolated = pe ? 1u : 0u;
        }
    }
    return 1;
}

int psx_presentation_pose_from_matrix(PsxPresentationPose* out, const double m[9], const double p[3], int rigid) {
    if (!out || !m || !p) return 0;
    for (int i = 0; i < 9; ++i) {
        if (!fin(m[i])) return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (!fin(p[i])) return 0;
    }
    double r[9];
    double scale[3];
    for (int c = 0; c < 3; ++c) {
        const double k = std::hypot(std::hypot(m[c], m[3 + c]), m[6 + c]);
        if (!fin(k) || k < 1e-12) return 0;
        if (rigid && std::fabs(k - 1.0) > 1.0 / 256.0) return 0;
        scale[c] = rigid ? 1.0 : k;
        for (int row = 0; row < 3; ++row) r[3 * row + c] = m[3 * row + c] / k;
    }
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            const double dot = r[a] * r[b] + r[3 + a] * r[3 + b] + r[6 + a] * r[6 + b];
            if (std::fabs(dot) > 0.002) return 0;
        }
    }
    const double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                       r[2] * (r[3] * r[7] - r[4] * r[6]);
    if (!fin(det) || std::fabs(det) < 0.99) return 0;
    if (det < 0.0) {
        if (rigid) return 0;
        scale[0] = -scale[0];
        r[0] = -r[0];
        r[3] = -r[3];
        r[6] = -r[6];
    }
    const double r00 = r[0], r01 = r[1], r02 = r[2], r10 = r[3], r11 = r[4], r12 = r[5], r20 = r[6], r21 = r[7],
                 r22 = r[8];
    const double trace = r00 + r11 + r22;
    double w, x, y, z;
    if (trace > 0.0) {
        const double g = 2.0 * std::sqrt(trace + 1.0);
        w = g / 4.0;
        x = (r21 - r12) / g;
        y = (r02 - r20) / g;
        z = (r10 - r01) / g;
    } else if (r00 > r11 && r00 > r22) {
        const double f = 2.0 * std::sqrt(1.0 + r00 - r11 - r22);
        x = f / 4.0;
        y = (r01 + r10) / f;
        z = (r02 + r20) / f;
        w = (r21 - r12) / f;
    } else if (r11 > r22) {
        const double f = 2.0 * std::sqrt(1.0 + r11 - r00 - r22);
        y = f / 4.0;
        x = (r01 + r10) / f;
        z = (r12 + r21) / f;
        w = (r02 - r20) / f;
    } else {
        const double f = 2.0 * std::sqrt(1.0 + r22 - r00 - r11);
        z = f / 4.0;
        x = (r02 + r20) / f;
        y = (r12 + r21) / f;
        w = (r10 - r01) / f;
    }
    const PsxPresentationPose pose = {{p[0], p[1], p[2]}, {w, x, y, z}, {scale[0], scale[1], scale[2]}};
    return pose_copy(out, pose);
}

int psx_presentation_pose_point(const PsxPresentationPose* pose, const double v[3], int inverse, double out[3]) {
    if (!pose || !v || !out) return 0;
    PsxPresentationPose p;
    if (!pose_copy(&p, *pose)) return 0;
    for (int i = 0; i < 3; ++i) {
        if (!fin(v[i])) return 0;
    }
    double r[3];
    if (inverse) {
        const double rel[3] = {v[0] - p.position[0], v[1] - p.position[1], v[2] - p.position[2]};
        rotate(p.orientation, rel, r, true);
        for (int i = 0; i < 3; ++i) r[i] /= p.scale[i];
    } else {
        const double local[3] = {p.scale[0] * v[0], p.scale[1] * v[1], p.scale[2] * v[2]};
        rotate(p.orientation, local, r, false);
        for (int i = 0; i < 3; ++i) r[i] += p.position[i];
    }
    for (int i = 0; i < 3; ++i) {
        if (!fin(r[i])) return 0;
    }
    std::memcpy(out, r, sizeof r);
    return 1;
}

int psx_presentation_phase(uint64_t start, uint64_t end, uint64_t earliest, uint64_t now, double* out) {
    if (!out || start >= end) return 0;
    if (now < (start > earliest ? start : earliest)) return 0;
    *out = now < end ? static_cast<double>(now - start) / static_cast<double>(end - start) : 1.0;
    return 1;
}

}  // extern "C"
