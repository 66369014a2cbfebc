// Replacement images for textured draws: the native pack's one image, the
// second format's single image, or a composition of the draw's own texels
// with every decoded replacement piece painted over them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#include "runtime/gpu/textures/hd_session_internal.h"

namespace hdsession {
namespace {

uint64_t mask_of(size_t n) { return n >= 64 ? ~0ull : ((1ull << n) - 1); }

std::shared_ptr<Composition> find_composition(Session& s, const std::vector<uint64_t>& key, uint64_t mask) {
    for (const auto& c : s.compositions) {
        if (c->part_mask != mask || c->key != key) continue;
        c->last_use = ++s.use_clock;
        ++s.counters.composition_hits;
        return c;
    }
    return nullptr;
}

void read_palette(const uint16_t* vram, uint32_t clut_x, uint32_t clut_y, uint32_t mode, uint16_t* out, size_t* n) {
    *n = mode == 0 ? 16 : mode == 1 ? 256 : 0;
    const uint32_t row = (clut_y & 511) * 1024;
    for (size_t k = 0; k < *n; ++k) out[k] = vram[row + ((clut_x + k) & 1023)];
}

void colour_to_rgba(uint16_t c, uint8_t* px) {
    px[0] = static_cast<uint8_t>(((c & 31) * 255 + 15) / 31);
    px[1] = static_cast<uint8_t>((((c >> 5) & 31) * 255 + 15) / 31);
    px[2] = static_cast<uint8_t>((((c >> 10) & 31) * 255 + 15) / 31);
    px[3] = c == 0 ? 0 : (c & 0x8000) ? 128 : 255;
}

// 0 transparent, 128 semi-transparent, 255 opaque.
int texel_class(const uint8_t* t, bool semi_part) {
    const bool black = t[0] == 0 && t[1] == 0 && t[2] == 0;
    if (semi_part) {
        if (black && t[3] == 0) return 0;
        if (t[3] <= 242) return 128;
        return black ? 0 : 255;
    }
    return t[3] >= 128 ? 255 : 0;
}

struct ComposeInput {
    const HdTextureDrawQuery* q;
    uint32_t t;  // texels per VRAM word
    const uint16_t* palette;
    bool linear;
};

void paint_base(const ComposeInput& in, Composition& c) {
    const HdTextureDrawQuery& q = *in.q;
    const uint32_t ru = q.u_max - q.u_min + 1u, rv = q.v_max - q.v_min + 1u;
    for (uint32_t y = 0; y < c.height; ++y) {
        const uint32_t v = q.v_min + static_cast<uint32_t>((2ull * y + 1) * rv / (2ull * c.height));
        for (uint32_t x = 0; x < c.width; ++x) {
            const uint32_t u = q.u_min + static_cast<uint32_t>((2ull * x + 1) * ru / (2ull * c.width));
            const uint16_t word = q.vram[(q.page_y + v) * 1024 + q.page_x + u / in.t];
            uint16_t colour = word;
            if (q.colour_mode == 0) colour = in.palette[(word >> ((u & 3) * 4)) & 15];
            else if (q.colour_mode == 1) colour = in.palette[(word >> ((u & 1) * 8)) & 255];
            colour_to_rgba(colour, &c.pixels[(static_cast<size_t>(y) * c.width + x) * 4]);
        }
    }
}

void paint_part(const ComposeInput& in, const HdSecondFormatPart& part, const HdTexturePixels& img, Composition& c) {
    if (!part.span_u || !part.span_v || !img.width || !img.height || !img.pixels) return;
    const HdTextureDrawQuery& q = *in.q;
    const double ru = q.u_max - q.u_min + 1.0, rv = q.v_max - q.v_min + 1.0;
    const double wo = c.width, ho = c.height;
    auto clampi = [](double v, double lo, double hi) { return static_cast<int64_t>(std::clamp(v, lo, hi)); };
    const int64_t x0 = clampi(std::floor((part.dest_x - q.u_min) * wo / ru), 0, wo);
    const int64_t x1 = clampi(std::ceil((part.dest_x + part.dest_w - q.u_min) * wo / ru), 0, wo);
    const int64_t y0 = clampi(std::floor((part.dest_y - q.v_min) * ho / rv), 0, ho);
    const int64_t y1 = clampi(std::ceil((part.dest_y + part.dest_h - q.v_min) * ho / rv), 0, ho);
    const bool semi = part.semi_transparent != 0;
    const int64_t iw = img.width, ih = img.height;
    auto texel = [&](int64_t x, int64_t y) {
        x = std::clamp<int64_t>(x, 0, iw - 1);
        y = std::clamp<int64_t>(y, 0, ih - 1);
        return img.pixels + static_cast<size_t>(y) * img.stride + static_cast<size_t>(x) * 4;
    };
    for (int64_t y = y0; y < y1; ++y) {
        const double tv = q.v_min + (y + 0.5) * rv / ho;
        if (tv < part.dest_y || tv >= part.dest_y + part.dest_h) continue;
        const double sy = (tv - part.origin_v) * ih / part.span_v;
        for (int64_t x = x0; x < x1; ++x) {
            const double tu = q.u_min + (x + 0.5) * ru / wo;
            if (tu < part.dest_x || tu >= part.dest_x + part.dest_w) continue;
            const double sx = (tu - part.origin_u) * iw / part.span_u;
            const uint8_t* centre = texel(static_cast<int64_t>(std::floor(sx)), static_cast<int64_t>(std::floor(sy)));
            uint8_t* out = &c.pixels[(static_cast<size_t>(y) * c.width + static_cast<size_t>(x)) * 4];
            const int cls = texel_class(centre, semi);
            if (cls == 0) {
                std::memset(out, 0, 4);
                continue;
            }
            out[3] = static_cast<uint8_t>(cls);
            if (!in.linear) {
                std::memcpy(out, centre, 3);
                continue;
            }
            const double fx = sx - 0.5, fy = sy - 0.5;
            const double ix = std::floor(fx), iy = std::floor(fy);
            const double wx = fx - ix, wy = fy - iy;
            double sum[3] = {0, 0, 0}, weight = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* tap = texel(static_cast<int64_t>(ix) + dx, static_cast<int64_t>(iy) + dy);
                    if (texel_class(tap, semi) != cls) continue;
                    const double w = (dx ? wx : 1 - wx) * (dy ? wy : 1 - wy);
                    for (int k = 0; k < 3; ++k) sum[k] += tap[k] * w;
                    weight += w;
                }
            for (int k = 0; k < 3; ++k)
                out[k] = weight > 0 ? static_cast<uint8_t>(std::clamp(sum[k] / weight + 0.5, 0.0, 255.0)) : centre[k];
        }
    }
}

void release_parts(const HdSecondFormat* ops, HdTexturePixels* parts, size_t n) {
    for (size_t i = 0; i < n; ++i) ops->pixels_release(&parts[i]);
}

void fail(GpuHdTextureImage* image, Holder* holder) {
    if (holder) {
        hd_texture_pixels_release(&holder->native);
        if (holder->ops) holder->ops->pixels_release(&holder->second);
        delete holder;
    }
    *image = GpuHdTextureImage{};
}

// Owns an acquisition's holder until the record takes it: every way out
// before that, an exception included, releases it and empties the record.
class HolderGuard {
public:
    HolderGuard(GpuHdTextureImage* image, Holder* holder) : image_(image), holder_(holder) {}
    HolderGuard(const HolderGuard&) = delete;
    HolderGuard& operator=(const HolderGuard&) = delete;
    ~HolderGuard() {
        if (holder_) fail(image_, holder_);
    }
    Holder* operator->() const { return holder_; }
    Holder* take() {
        Holder* h = holder_;
        holder_ = nullptr;
        return h;
    }

private:
    GpuHdTextureImage* image_;
    Holder* holder_;
};

// The parts' pixel references of one composition, released on every way out.
struct PartsGuard {
    const HdSecondFormat* ops;
    HdTexturePixels* parts;
    size_t n;
    ~PartsGuard() { release_parts(ops, parts, n); }
};

int finish(Session& s, GpuHdTextureImage* image, Holder* holder) {
    image->generation = g_generation;
    image->holder = holder;
    ++s.counters.ready_draws;
    return 1;
}

int native_path(Session& s, const HdTextureDrawQuery& q, GpuHdTextureImage* image) {
    HdTextureMatch m{};
    if (hd_texture_pack_match(s.native, &q, &m) != 1) return 0;
    HolderGuard holder(image, new (std::nothrow) Holder());
    if (!holder.operator->()) return 0;
    ++s.counters.matched_draws;
    hd_texture_pack_request_decode(s.native, m.texture_hash, m.clut_hash);
    if (hd_texture_pack_acquire_decoded(s.native, m.texture_hash, m.clut_hash, &holder->native) != 1) return 0;
    const int32_t t = 4 >> q.colour_mode;
    image->pixels = holder->native.pixels;
    image->width = holder->native.width;
    image->height = holder->native.height;
    image->stride = holder->native.stride;
    image->span_u = static_cast<uint32_t>(m.upload_w * t);
    image->span_v = m.upload_h;
    image->origin_u = q.u_min - (m.offset_x * t + (q.u_min % t));
    image->origin_v = q.v_min - m.offset_y;
    image->cache_key = static_cast<uint64_t>(m.texture_hash) << 32 | m.clut_hash;
    image->kind = m.clut_hash == HD_TEXTURE_INDEX_CLUT ? 5 : 1;
    return finish(s, image, holder.take());
}

int second_path(Session& s, const HdTextureDrawQuery& q, int semi, bool gl_entry, GpuHdTextureImage* image) {
    const HdSecondFormat* ops = s.ops;
    HdSecondFormatPart parts[kMaxParts];
    uint64_t count = 0;
    if (ops->match_parts(s.second, &q, semi, parts, kMaxParts, &count) != 1 || count == 0) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, kMaxParts));
    HolderGuard holder(image, new (std::nothrow) Holder());
    if (!holder.operator->()) return 0;
    holder->ops = ops;
    ++s.counters.matched_draws;

    const HdSecondFormatPart& first = parts[0];
    if (n == 1 && first.dest_x <= q.u_min && first.dest_y <= q.v_min && first.dest_x + first.dest_w > q.u_max &&
        first.dest_y + first.dest_h > q.v_max) {
        uint32_t w = 0, h = 0;
        if (gl_entry && renderer_cached(first.handle, g_generation, &w, &h)) {
            image->width = w;
            image->height = h;
            image->stride = w * 4;
        } else {
            ops->request_decode(s.second, first.handle);
            if (ops->acquire_decoded(s.second, first.handle, &holder->second) != 1) return 0;
            image->pixels = holder->second.pixels;
            image->width = holder->second.width;
            image->height = holder->second.height;
            image->stride = holder->second.stride;
        }
        image->origin_u = first.origin_u;
        image->origin_v = first.origin_v;
        image->span_u = first.span_u;
        image->span_v = first.span_v;
        image->cache_key = first.handle;
        image->kind = first.semi_transparent ? 3 : 2;
        return finish(s, image, holder.take());
    }

    // The composition key: the draw, its texels and palette, filtering and
    // every part's placement.
    const uint32_t t = 4u >> q.colour_mode;
    uint16_t palette[256];
    size_t palette_n = 0;
    read_palette(q.vram, q.clut_x, q.clut_y, q.colour_mode, palette, &palette_n);
    std::vector<uint64_t> key;
    key.reserve(5 + 10 * n);
    key.push_back(q.page_x | static_cast<uint64_t>(q.page_y) << 16 | static_cast<uint64_t>(q.colour_mode) << 32);
    key.push_back(q.u_min | static_cast<uint64_t>(q.v_min) << 8 | static_cast<uint64_t>(q.u_max) << 16 |
                  static_cast<uint64_t>(q.v_max) << 24);
    key.push_back(ops->hash_rect(q.vram, q.vram_words, q.page_x + q.u_min / t, q.page_y + q.v_min,
                                 q.u_max / t + 1 - q.u_min / t, q.v_max - q.v_min + 1u));
    key.push_back(ops->hash_words_le(palette, palette_n));
    const bool linear = ops->linear_filter(s.second) != 0;
    key.push_back(linear ? 1 : 0);
    for (size_t i = 0; i < n; ++i) {
        const HdSecondFormatPart& p = parts[i];
        for (uint64_t v : {p.handle, static_cast<uint64_t>(static_cast<uint32_t>(p.origin_u)),
                           static_cast<uint64_t>(static_cast<uint32_t>(p.origin_v)), static_cast<uint64_t>(p.span_u),
                           static_cast<uint64_t>(p.span_v), static_cast<uint64_t>(static_cast<uint32_t>(p.dest_x)),
                           static_cast<uint64_t>(static_cast<uint32_t>(p.dest_y)), static_cast<uint64_t>(p.dest_w),
                           static_cast<uint64_t>(p.dest_h), static_cast<uint64_t>(p.semi_transparent ? 1 : 0)})
            key.push_back(v);
    }

    std::shared_ptr<Composition> hit = find_composition(s, key, mask_of(n));
    HdTexturePixels pix[kMaxParts] = {};
    const PartsGuard pix_guard{ops, pix, n};
    if (!hit) {
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            ops->request_decode(s.second, parts[i].handle);
            if (ops->acquire_decoded(s.second, parts[i].handle, &pix[i]) == 1 && pix[i].pixels) any = true;
        }
        if (!any || q.page_x + q.u_max / t > 1023 || q.page_y + q.v_max > 511u) return 0;
        uint64_t ready = 0;
        double su = 1.0, sv = 1.0;
        for (size_t i = 0; i < n; ++i) {
            if (!pix[i].pixels) continue;
            ready |= 1ull << i;
            if (parts[i].span_u) su = std::max(su, static_cast<double>(pix[i].width) / parts[i].span_u);
            if (parts[i].span_v) sv = std::max(sv, static_cast<double>(pix[i].height) / parts[i].span_v);
        }
        hit = find_composition(s, key, ready);
        if (!hit) {
            const double wd = std::ceil(su * (q.u_max - q.u_min + 1)), hd = std::ceil(sv * (q.v_max - q.v_min + 1));
            if (wd > kMaxComposedSide || hd > kMaxComposedSide || wd * hd * 4 > kMaxCompositionBytes) return 0;
            const uint64_t bytes = static_cast<uint64_t>(wd) * static_cast<uint64_t>(hd) * 4;
            while (!s.compositions.empty() && (s.compositions.size() >= kMaxCompositions ||
                                               s.composition_bytes + bytes > kMaxCompositionBytes)) {
                auto oldest = std::min_element(s.compositions.begin(), s.compositions.end(),
                                               [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
                s.composition_bytes -= (*oldest)->pixels.size();
                s.compositions.erase(oldest);
            }
            auto c = std::make_shared<Composition>();
            c->key = key;
            c->width = static_cast<uint32_t>(wd);
            c->height = static_cast<uint32_t>(hd);
            c->pixels.assign(bytes, 0);
            const ComposeInput in{&q, t, palette, linear};
            paint_base(in, *c);
            for (size_t i = 0; i < n; ++i)
                if (pix[i].pixels) paint_part(in, parts[i], pix[i], *c);
            c->id = ++g_composition_serial | (1ull << 63);
            c->last_use = ++s.use_clock;
            c->part_mask = ready;
            s.compositions.push_back(c);
            s.composition_bytes += bytes;
            ++s.counters.composition_builds;
            s.counters.composition_pixels += static_cast<uint64_t>(c->width) * c->height;
            hit = std::move(c);
        }
    }
    holder->composition = hit;
    image->pixels = hit->pixels.data();
    image->width = hit->width;
    image->height = hit->height;
    image->stride = hit->width * 4;
    image->origin_u = q.u_min;
    image->origin_v = q.v_min;
    image->span_u = q.u_max - q.u_min + 1u;
    image->span_v = q.v_max - q.v_min + 1u;
    image->cache_key = hit->id;
    image->kind = 4;
    return finish(s, image, holder.take());
}

int acquire(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4], uint32_t texture_window,
            int semi_transparent, GpuHdTextureImage* image, bool gl_entry) {
    if (!image) return 0;
    *image = GpuHdTextureImage{};
    Session* s = g_session.get();
    if (!s) return 0;
    ++s->counters.draw_queries;
    HdTextureDrawQuery q;
    if (!build_query(texture_page, clut_x, clut_y, bounds, texture_window, &q)) return 0;
    dump_path(*s, q, semi_transparent);
    if (!s->replacements) return 0;
    try {
        if (s->native) return native_path(*s, q, image);
        if (s->second) return second_path(*s, q, semi_transparent, gl_entry, image);
    } catch (const std::exception&) {
        *image = GpuHdTextureImage{};
    }
    return 0;
}

}  // namespace
}  // namespace hdsession

using namespace hdsession;

extern "C" {

int gpu_hd_textures_acquire_gl_draw(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                                    uint32_t texture_window, int semi_transparent, GpuHdTextureImage* image) {
    return acquire(texture_page, clut_x, clut_y, bounds, texture_window, semi_transparent, image, true);
}

int gpu_hd_textures_acquire_draw(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                                 uint32_t texture_window, int semi_transparent, GpuHdTextureImage* image) {
    return acquire(texture_page, clut_x, clut_y, bounds, texture_window, semi_transparent, image, false);
}

void gpu_hd_textures_release_image(GpuHdTextureImage* image) {
    if (!image) return;
    auto* holder = static_cast<Holder*>(image->holder);
    if (holder) {
        hd_texture_pixels_release(&holder->native);
        if (holder->ops) holder->ops->pixels_release(&holder->second);
        delete holder;
    }
    *image = GpuHdTextureImage{};
}

void gpu_hd_textures_note_applied(void) {
    if (g_session) ++g_session->counters.applied_draws;
}

void gpu_hd_textures_note_gl_cache(int evicted) {
    if (!g_session) return;
    if (evicted) ++g_session->counters.gl_evictions;
    else ++g_session->counters.gl_uploads;
}

}  // extern "C"
