#include "launcher/ui/backgrounds.h"

#include "launcher/ui/draw.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kCols = 12, kRows = 10, kPillars = 90, kMaxFaces = 320;
constexpr float kFootX = 1.58f, kFootZ = 1.36f, kEye = 2.6f, kLift = 1.65f;

uint32_t hash32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float unit(uint32_t h) { return static_cast<float>(hash32(h) & 0xFFFF) / 65535.0f; }

struct Pillar {
    int col, row;
    float x, z, height;
    uint32_t seed;
};

struct Scene {
    std::array<Pillar, kPillars> pillars;
    int at[kRows][kCols];  // pillar index per cell, -1 for an empty cell
};

const Scene& scene() {
    static const Scene s = [] {
        Scene sc{};
        std::array<int, kCols * kRows> cells{};
        for (int i = 0; i < kCols * kRows; ++i) cells[i] = i;
        std::sort(cells.begin(), cells.end(), [](int a, int b) {
            const uint32_t ha = hash32(31u * a + 117u), hb = hash32(31u * b + 117u);
            return ha != hb ? ha < hb : a < b;
        });
        for (auto& row : sc.at)
            for (int& v : row) v = -1;
        for (int i = 0; i < kPillars; ++i) {
            const int cell = cells[i], col = cell % kCols, row = cell / kCols;
            const uint32_t seed = 47u * cell + 809u;
            sc.pillars[i] = Pillar{col, row, (col - 5.5f) * 2.25f, (row - 4.5f) * 1.72f, 3.3f + 8.6f * unit(seed), seed};
            sc.at[row][col] = i;
        }
        return sc;
    }();
    return s;
}

struct V3 {
    float x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Camera {
    float R, A, s, c, f, cx, cy;
    V3 eye() const { return {kLift * s, kEye + R, kLift * c}; }
    float depth(V3 p) const {
        const float d = p.x * s + p.z * c;
        return std::max(2.0f, A - d * (kLift / A) - (p.y - kEye) * (R / A));
    }
    ImVec2 project(V3 p) const {
        const float d = p.x * s + p.z * c;
        const float k = f / depth(p);
        return ImVec2(cx + (p.x * c - p.z * s) * k, cy - ((p.y - kEye) * (kLift / A) - d * (R / A)) * k);
    }
};

struct Face {
    ImVec2 pt[4];
    ImU32 col[4];
    float depth;
    int top_of;  // pillar index for a pillar top, else -1
    bool side;   // a pillar side: drawn with its gradient
};

ImU32 rgba(float r, float g, float b, float a = 255.0f) {
    auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 255.0f)); };
    return IM_COL32(c(r), c(g), c(b), c(a));
}

void quad(ImDrawList* dl, const ImVec2* p, const ImU32* col) {
    // Raw triangles: drawn whichever way the quad winds.
    const ImVec2 uv = dl->_Data->TexUvWhitePixel;
    dl->PrimReserve(6, 4);
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    const ImDrawIdx idx[6] = {0, 1, 2, 0, 2, 3};
    for (ImDrawIdx i : idx) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    for (int i = 0; i < 4; ++i) dl->PrimWriteVtx(p[i], uv, col[i]);
}

ImVec2 lerp2(ImVec2 a, ImVec2 b, float t) { return ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }

ImU32 lerp_col(ImU32 a, ImU32 b, float t) {
    auto ch = [&](int sh) {
        const float x = static_cast<float>((a >> sh) & 0xFF), y = static_cast<float>((b >> sh) & 0xFF);
        return static_cast<ImU32>(x + (y - x) * t + 0.5f) << sh;
    };
    return ch(IM_COL32_R_SHIFT) | ch(IM_COL32_G_SHIFT) | ch(IM_COL32_B_SHIFT) | ch(IM_COL32_A_SHIFT);
}

// A side face from its base edge (points 0, 1) to its top edge (2, 3), in
// strips so the smoothstep from the floor colour to the face colour shows.
void side_quad(ImDrawList* dl, const Face& f) {
    constexpr int kStrips = 4;
    const ImU32 base = IM_COL32(22, 22, 24, 255);
    for (int i = 0; i < kStrips; ++i) {
        const float t0 = static_cast<float>(i) / kStrips, t1 = static_cast<float>(i + 1) / kStrips;
        auto ease = [](float t) { return t * t * (3 - 2 * t); };
        const ImVec2 p[4] = {lerp2(f.pt[0], f.pt[3], t0), lerp2(f.pt[1], f.pt[2], t0), lerp2(f.pt[1], f.pt[2], t1),
                             lerp2(f.pt[0], f.pt[3], t1)};
        const ImU32 c0 = lerp_col(base, f.col[0], ease(t0)), c1 = lerp_col(base, f.col[0], ease(t1));
        const ImU32 c[4] = {c0, c0, c1, c1};
        quad(dl, p, c);
    }
}

void flat_quad(ImDrawList* dl, const Camera& cam, const V3* corners, ImU32 col) {
    ImVec2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = cam.project(corners[i]);
    const ImU32 c[4] = {col, col, col, col};
    quad(dl, p, c);
}

// Speckles and the shadows of taller neighbours, drawn on a pillar's top.
void top_details(ImDrawList* dl, const Camera& cam, int index) {
    const Scene& sc = scene();
    const Pillar& p = sc.pillars[index];
    const float x0 = p.x - kFootX / 2, z0 = p.z - kFootZ / 2, y = p.height;
    uint32_t h = p.seed;
    for (int k = 0; k < 24; ++k) {
        h += 173u;
        const float sx = (0.018f + 0.032f * unit(h + 2)) * kFootX, sz = (0.018f + 0.032f * unit(h + 3)) * kFootZ;
        const float px = x0 + (0.04f + 0.88f * unit(h)) * kFootX, pz = z0 + (0.04f + 0.88f * unit(h + 1)) * kFootZ;
        const V3 q[4] = {{px, y, pz}, {px + sx, y, pz}, {px + sx, y, pz + sz}, {px, y, pz + sz}};
        flat_quad(dl, cam, q, k % 2 ? IM_COL32(9, 12, 20, 22) : IM_COL32(235, 237, 244, 18));
    }
    const int dc[4] = {-1, 1, 0, 0}, dr[4] = {0, 0, -1, 1};
    for (int n = 0; n < 4; ++n) {
        const int c = p.col + dc[n], r = p.row + dr[n];
        if (c < 0 || c >= kCols || r < 0 || r >= kRows || sc.at[r][c] < 0) continue;
        const float dh = sc.pillars[sc.at[r][c]].height - p.height;
        if (dh <= 0) continue;
        // A strip along the shared edge, as deep as the height difference throws it.
        const float reach = std::min(0.31f * dh, dc[n] ? kFootX : kFootZ);
        float ax = x0, bx = x0 + kFootX, az = z0, bz = z0 + kFootZ;
        if (dc[n] < 0) bx = ax + reach;
        if (dc[n] > 0) ax = bx - reach;
        if (dr[n] < 0) bz = az + reach;
        if (dr[n] > 0) az = bz - reach;
        const V3 q[4] = {{ax, y, az}, {bx, y, az}, {bx, y, bz}, {ax, y, bz}};
        flat_quad(dl, cam, q, IM_COL32(8, 12, 25, 92));
    }
}

V3 turn_y(V3 v, float a) {
    const float s = std::sin(a), c = std::cos(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
V3 turn_x(V3 v, float a) {
    const float s = std::sin(a), c = std::cos(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
V3 turn_z(V3 v, float a) {
    const float s = std::sin(a), c = std::cos(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

}  // namespace

float ps2_camera_distance(float time) {
    const float t = std::isfinite(time) ? time : 0.0f;
    const float u = std::clamp(t / 6.0f, 0.0f, 1.0f);
    return 31.0f - (3 * u * u - 2 * u * u * u);
}

void draw_ps2_startup_background(ImDrawList* dl, const ImVec2& pos, const ImVec2& size, float time) {
    if (!dl || !(size.x > 0) || !(size.y > 0)) return;
    const float t = std::isfinite(time) ? time : 0.0f;
    Camera cam{};
    cam.R = ps2_camera_distance(t);
    cam.A = std::sqrt(cam.R * cam.R + kLift * kLift);
    const float yaw = 0.025f + 0.035f * std::sin(0.045f * t);
    cam.s = std::sin(yaw);
    cam.c = std::cos(yaw);
    cam.f = 0.92f * size.y;
    cam.cx = pos.x + size.x / 2;
    cam.cy = pos.y + size.y / 2;
    const ImVec2 end(pos.x + size.x, pos.y + size.y);
    dl->PushClipRect(pos, end, true);
    dl->AddRectFilled(pos, end, IM_COL32(22, 22, 24, 255));
    const ImVec2 glow = cam.project({0, 4, 0});
    for (int n = 8; n >= 1; --n) dl->AddCircleFilled(glow, (0.12f + 0.032f * n) * size.y, IM_COL32(29, 45, 102, 5), 32);

    Face faces[kMaxFaces];  // fixed, on the stack: no allocation per frame
    int count = 0;
    auto add = [&](const V3* c, ImU32 col, int top_of, bool side) {
        if (count >= kMaxFaces) return;
        Face& f = faces[count++];
        float z = 0;
        for (int i = 0; i < 4; ++i) {
            f.pt[i] = cam.project(c[i]);
            f.col[i] = col;
            z += cam.depth(c[i]);
        }
        f.depth = z / 4;
        f.top_of = top_of;
        f.side = side;
    };
    const float vx = kLift * cam.s, vz = kLift * cam.c;
    const Scene& sc = scene();
    for (int i = 0; i < kPillars; ++i) {
        const Pillar& p = sc.pillars[i];
        const float dist = std::sqrt(p.x * p.x + p.z * p.z);
        const float fade = dist <= 7 ? 1.0f : dist >= 16 ? 0.62f : 1.0f - 0.38f * (dist - 7) / 9;
        const float w = (0.66f + 0.39f * unit(p.seed + 5)) * fade;
        const float near = std::max(0.0f, 1 - dist / 14);
        const ImU32 dark = rgba(48 * w, 53 * w, 65 * w + 14 * near), light = rgba(69 * w, 74 * w, 87 * w + 15 * near);
        const float x0 = p.x - kFootX / 2, x1 = p.x + kFootX / 2, z0 = p.z - kFootZ / 2, z1 = p.z + kFootZ / 2;
        const float h = p.height;
        const V3 top[4] = {{x0, h, z0}, {x1, h, z0}, {x1, h, z1}, {x0, h, z1}};
        add(top, rgba(174 * w, 180 * w, 195 * w), i, false);
        if (x0 > vx || x1 < vx) {  // the x-side that faces the viewer
            const float x = x0 > vx ? x0 : x1;
            const V3 q[4] = {{x, 0, z0}, {x, 0, z1}, {x, h, z1}, {x, h, z0}};
            add(q, x0 > vx ? light : dark, -1, true);
        }
        if (z0 > vz || z1 < vz) {
            const float z = z0 > vz ? z0 : z1;
            const V3 q[4] = {{x0, 0, z}, {x1, 0, z}, {x1, h, z}, {x0, h, z}};
            add(q, z0 > vz ? dark : light, -1, true);
        }
    }

    static const V3 kGroups[4] = {{-8.5f, 11.0f, -4.7f}, {7.6f, 11.3f, -4.0f}, {-7.8f, 11.4f, 6.3f}, {-1.0f, 12.1f, -0.3f}};
    static const V3 kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const V3 eye = cam.eye();
    for (int j = 0; j < 4; ++j) {
        const V3 centre = kGroups[j] + V3{0, 0.25f * std::sin(1.6f * j + 0.5f * t), 0};
        const float turn = 0.11f * t + 0.42f * j;
        struct CubeSpec {
            float half, a1, a2;
            int front, back;
        };
        const CubeSpec cubes[2] = {{1.37f, 0.29f * t + 1.4f * j, 0.2f * t + 1.4f * j, 63, 31},
                                   {0.86f, 0.21f * t + 1.4f * j, -0.17f * t + 1.4f * j, 104, 56}};
        for (const CubeSpec& cube : cubes) {
            auto place = [&](V3 v) { return turn_y(turn_z(turn_x(v, cube.a1), cube.a2), turn); };
            for (const V3& n0 : kNormals) {
                // Two axes across the face.
                const V3 u0 = n0.x != 0 ? V3{0, 1, 0} : V3{1, 0, 0};
                const V3 v0 = n0.z != 0 ? V3{0, 1, 0} : V3{0, 0, 1};
                V3 c[4];
                const float sgn[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (int k = 0; k < 4; ++k)
                    c[k] = centre + place((n0 + u0 * sgn[k][0] + v0 * sgn[k][1]) * cube.half);
                const V3 n = place(n0);
                const float s = 0.93f * n.x + 0.17f * n.y - 0.31f * n.z;
                const V3 mid = centre + place(n0 * cube.half);
                const bool facing = dot(n, eye - mid) > 0;
                const float a = static_cast<float>(facing ? cube.front : cube.back);
                add(c, s > 0 ? rgba(61 + 62 * s, 71 + 62 * s, 97 + 71 * s, a) : rgba(61, 71, 97, a), -1, false);
            }
        }
    }

    std::sort(faces, faces + count, [](const Face& a, const Face& b) { return a.depth > b.depth; });
    for (int i = 0; i < count; ++i) {
        if (faces[i].side) side_quad(dl, faces[i]);
        else quad(dl, faces[i].pt, faces[i].col);
        if (faces[i].top_of >= 0) top_details(dl, cam, faces[i].top_of);
    }

    for (int k = 0; k < 7; ++k) {
        const float a = (0.033f * k + 0.4f) * t + 0.897f * k;
        const float r = 4 + 0.38f * k;
        const ImVec2 p = cam.project({r * std::cos(a), 10.3f + 1.5f * std::sin(1.3f * a), r * std::sin(a)});
        const bool warm = k == 1 || k == 5;
        dl->AddCircleFilled(p, 7.0f, warm ? IM_COL32(188, 80, 66, 10) : IM_COL32(123, 157, 230, 12), 12);
        dl->AddCircleFilled(p, 3.2f, warm ? IM_COL32(220, 108, 87, 35) : IM_COL32(161, 190, 244, 45), 10);
        dl->AddCircleFilled(p, 1.3f, IM_COL32(225, 228, 242, 130), 8);
    }

    const ImU32 dark = IM_COL32(0, 0, 0, 155), clear = IM_COL32(0, 0, 0, 0);
    const float vw = 0.18f * size.x, vh = 0.16f * size.y;
    dl->AddRectFilledMultiColor(pos, ImVec2(pos.x + vw, end.y), dark, clear, clear, dark);
    dl->AddRectFilledMultiColor(ImVec2(end.x - vw, pos.y), end, clear, dark, dark, clear);
    dl->AddRectFilledMultiColor(pos, ImVec2(end.x, pos.y + vh), dark, dark, clear, clear);
    dl->AddRectFilledMultiColor(ImVec2(pos.x, end.y - vh), end, clear, clear, dark, dark);
    dl->PopClipRect();
}

void draw_crt_background(const ImVec2& pos, const ImVec2& size) {
    const LauncherTheme& th = theme_or_default();
    if (th.background_style == 1) {
        draw_ps2_startup_background(ImGui::GetBackgroundDrawList(), pos, size, static_cast<float>(ImGui::GetTime()));
        return;
    }
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float w = size.x, h = size.y;
    const ImU32 bg = theme_u32(th.background), bg2 = theme_u32(th.background2);
    const float mid = pos.y + 0.42f * h;
    dl->AddRectFilledMultiColor(pos, ImVec2(pos.x + w, mid), bg, bg, bg2, bg2);
    dl->AddRectFilledMultiColor(ImVec2(pos.x, mid), ImVec2(pos.x + w, pos.y + h), bg2, bg2, bg, bg);
    DudColor top = th.accent;
    top.a *= 0.1f;
    DudColor none = th.accent;
    none.a = 0.0f;
    dl->AddRectFilledMultiColor(pos, ImVec2(pos.x + w, pos.y + 90), theme_u32(top), theme_u32(top), theme_u32(none),
                                theme_u32(none));
    if (!th.background_scanlines) return;
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const ImU32 line = theme_u32(th.scanline);
    for (float y = 0; y < h; y += 3) fg->AddLine(ImVec2(pos.x, pos.y + y), ImVec2(pos.x + w, pos.y + y), line, 1.0f);
}
