// The presenter's arithmetic (see gl_present_rules.h).
#include "runtime/gpu/present/gl_present_rules.h"

#include <algorithm>
#include <numeric>

namespace Tamarind::gl {

Box display_box(int W, int H, int num, int den, bool force_4_3) {
    if (force_4_3 || num <= 0 || den <= 0) {
        num = 4;
        den = 3;
    }
    Box b;
    if (W <= 0 || H <= 0) return b;
    const int64_t h = static_cast<int64_t>(W) * den / num;
    if (H < h) {
        b.w = static_cast<int>(static_cast<int64_t>(num) * H / den);
        b.x = (W - b.w) / 2;
        b.y = 0;
        b.h = H;
    } else {
        b.h = static_cast<int>(h);
        b.y = (H - b.h) >> 1;
        b.x = 0;
        b.w = W;
    }
    return b;
}

bool box_has_margin(const Box& b, int W, int H) { return b.x != 0 || b.y != 0 || b.w != W || b.h != H; }

namespace {

// Pictures of 1..tallest lines keep the proportion of a 240-line screen.
Box short_picture_box(Box box, int h, int tallest) {
    if (h >= 1 && h <= tallest) {
        const int64_t scaled = static_cast<int64_t>(h) * box.h;
        const int nh = scaled < 240 ? 1 : std::max<int>(1, static_cast<int>(scaled / 240));
        box.y += (box.h - nh) / 2;
        box.h = nh;
    }
    return box;
}

}  // namespace

Box native_lines_box(Box box, int h) { return short_picture_box(box, h, 239); }

Box cpu_image_box(Box box, int w, int h, int visible_w) {
    box = short_picture_box(box, h, 191);
    if (visible_w > 0 && visible_w < w) {
        box.w = std::max<int>(1, static_cast<int>(static_cast<int64_t>(visible_w) * box.w / w));
    }
    return box;
}

Box canvas_box(int W, int H, int aw, int ah) {
    Box b{0, 0, W, H};
    if (aw <= 0 || ah <= 0 || W <= 0 || H <= 0) return b;
    const int64_t tall = static_cast<int64_t>(W) * ah / aw;
    if (tall > H) {
        b.w = static_cast<int>(static_cast<int64_t>(H) * aw / ah);
        b.x = (W - b.w) / 2;
    } else {
        b.h = static_cast<int>(tall);
        b.y = (H - b.h) >> 1;
    }
    return b;
}

PairLayout pair_layout(int mode, int logical_w, int display_w, int mirror, int aspect_num, int aspect_den,
                       const int eye_w[2], const int eye_h[2]) {
    PairLayout l;
    if (mode == 2 && (logical_w == 0 || logical_w <= display_w)) return l;  // two 4:3 halves
    if (mode == 1 && (mirror == 1 || mirror == 3)) {
        const int eye = mirror == 3 ? 1 : 0;
        l.eyes = 1 << eye;
        l.aw = eye_w[eye];
        l.ah = eye_h[eye];
        return l;
    }
    l.aw = 2 * aspect_num;
    l.ah = aspect_den;
    return l;
}

Box held_box(int iw, int ih, int W, int H) {
    Box b{0, 0, W, H};
    if (iw <= 0 || ih <= 0) return b;
    const int64_t a = static_cast<int64_t>(iw) * H, c = static_cast<int64_t>(ih) * W;
    if (a == c) return b;
    if (a < c) {
        b.w = std::max<int>(1, static_cast<int>(a / ih));
        b.x = (W - b.w) / 2;
    } else {
        b.h = std::max<int>(1, static_cast<int>(c / iw));
        b.y = (H - b.h) / 2;
    }
    return b;
}

bool fit_wide_aspect(int native_w, int max_dim, int s, int* num, int* den) {
    if (max_dim <= 0 || native_w <= 0 || !num || !den) return false;
    s = std::max(s, 1);
    const int limit = 512LL * s > max_dim ? 1 : std::max(1, max_dim / s);
    int64_t needed = native_w;
    if (*num > 0 && *den > 0 && 3LL * *num > 4LL * *den) {
        const int64_t d = *den, n = *num;
        needed = native_w + 2 * ((4 * d + native_w * (3 * n - 4 * d)) / (8 * d));
    }
    if (needed <= limit) return false;
    const int L = limit - 1;
    if (native_w >= L) {
        *num = 4;
        *den = 3;
    } else {
        const int64_t n = 4LL * L, d = 3LL * native_w, g = std::gcd(n, d);
        *num = static_cast<int>(n / g);
        *den = static_cast<int>(d / g);
    }
    return true;
}

int largest_usable_scale(int max_dim, uint64_t budget) {
    if (max_dim > 0) return max_dim / 512 > 1 ? std::min(32, max_dim / 512) : 1;
    if (budget == 0) return 32;
    for (int n = 32; n >= 1; --n) {
        if (static_cast<uint64_t>(n) * n * (4ull << 20) <= budget) return n;
    }
    return 1;
}

OsdPlacement osd_placement(int H) {
    OsdPlacement p;
    p.scale = std::clamp(H / 480, 1, 8);
    p.inset = 8 * p.scale;
    return p;
}

Box osd_volume_box(int iw, int ih, int W, int H) {
    const OsdPlacement p = osd_placement(H);
    Box b;
    b.w = iw * p.scale;
    b.h = ih * p.scale;
    b.x = b.w + p.inset >= W ? p.inset : W - b.w - p.inset;
    b.y = H > b.h ? (H - b.h) / 2 : p.inset;
    return b;
}

Box osd_rewind_box(int ih, float f, int W, int H) {
    Box b;
    b.w = W;
    b.h = static_cast<int64_t>(H) * ih >= 3840 ? static_cast<int>(static_cast<int64_t>(H) * ih / 480) : ih;
    b.x = 0;
    b.y = H - static_cast<int>(static_cast<float>(b.h) * f + 0.5f);
    return b;
}

}  // namespace Tamarind::gl
