#include "runtime/gpu/present/present_records.h"

#include <algorithm>
#include <cstring>

namespace Tamarind::gl {

bool PresRing::get(uint64_t n, PresEntry* out) const {
    if (n >= seq_ || seq_ - n > kSize) return false;
    if (out) *out = ring_[n % kSize];
    return true;
}

int PerfRing::aggregate(int filter, double out[18]) const {
    for (int i = 0; i < 18; ++i) out[i] = 0.0;
    const uint64_t kept = std::min(seq_, kSize);
    int n = 0;
    for (uint64_t k = seq_ - kept; k < seq_; ++k) {
        const PerfRecord& r = ring_[k % kSize];
        if (filter >= 0 && r.wide != static_cast<uint32_t>(filter)) continue;
        ++n;
        out[1] += r.v[0];
        out[2] = std::max(out[2], r.v[0]);
        out[3] += std::max(0.0, r.v[0] - r.v[1]);
        out[4] += r.v[1];
        out[5] += r.v[2];
        out[6] = std::max(out[6], r.v[2]);
        out[7] += r.v[3];
        out[8] = std::max(out[8], r.v[3]);
        out[9] += r.v[5];
        out[10] += r.v[4];
        out[11] = std::max(out[11], r.v[4]);
        for (int i = 0; i < 6; ++i) out[12 + i] += r.v[6 + i];
    }
    if (n > 0) {
        static const int kSums[] = {1, 3, 4, 5, 7, 9, 10, 12, 13, 14, 15, 16, 17};
        for (int i : kSums) out[i] /= n;
    }
    out[0] = n;
    return n;
}

bool PerfRing::latest_gpu(uint64_t now_frame, double* scene_ms, double* present_ms, int64_t* frames_ago) const {
    if (seq_ == 0) return false;
    const PerfRecord& r = ring_[(seq_ - 1) % kSize];
    if (scene_ms) *scene_ms = r.v[2];
    if (present_ms) *present_ms = r.v[3];
    if (frames_ago) {
        if (r.guest_frame >= now_frame) {
            *frames_ago = 0;
        } else {
            const uint64_t d = now_frame - r.guest_frame;
            *frames_ago = d <= 0xFFFFFFFFull ? static_cast<int64_t>(d) : -1;
        }
    }
    return true;
}

void PerfFrames::reset() { *this = PerfFrames{}; }

static double ms_of(uint64_t ticks, uint64_t freq) {
    return freq ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(freq) : 0.0;
}

void PerfFrames::enter(PerfQueries& q, uint64_t ticks, uint64_t freq, const PerfWork& work) {
    cur_ = Pending{};
    cur_.frame_ms = any_enter_ ? ms_of(ticks - last_enter_, freq) : 0.0;
    last_enter_ = ticks;
    enter_ticks_ = ticks;
    any_enter_ = true;
    cur_.prims = static_cast<double>(work.primitives - last_prims_);
    last_prims_ = work.primitives;
    cur_.flush_ms = work.flush_ms;
    cur_.wide_ms = work.wide_ms;
    cur_.batches = work.batches;
    cur_.wide_sets = work.wide_sets;
    cur_.fbo_creations = work.fbo_creations;
    if (scene_open_) {
        q.scene_end(b_);
        scene_open_ = false;
    }
    q.present_begin(b_);
}

void PerfFrames::exit(PerfQueries& q, PerfRing& ring, uint64_t ticks, uint64_t freq, int wide,
                      uint64_t guest_frame) {
    q.present_end(b_);
    Pending& c = buf_[b_];
    const int mirror_n = c.mirror_n, mirror_over = c.mirror_over;
    c = cur_;
    c.mirror_n = mirror_n;
    c.mirror_over = mirror_over;
    c.wide = wide ? 1u : 0u;
    c.present_ms = ms_of(ticks - enter_ticks_, freq);
    c.perf_frame = count_;
    c.guest_frame = guest_frame;
    // The oldest buffer holds the present three before this one; its
    // scene query has run once four presents were timed.
    const int old = (b_ + 1) % 4;
    Pending& o = buf_[old];
    if (count_ >= 4) {
        PerfRecord r;
        r.v[0] = o.frame_ms;
        r.v[1] = o.present_ms;
        r.v[2] = static_cast<double>(q.scene_ns(old)) / 1e6;
        r.v[3] = static_cast<double>(q.present_ns(old)) / 1e6;
        r.v[4] = static_cast<double>(q.mirror_ns(old, std::min(o.mirror_n, kMirrorPairs))) / 1e6;
        r.v[5] = o.prims;
        r.v[6] = static_cast<double>(o.mirror_n + o.mirror_over);
        r.v[7] = o.flush_ms;
        r.v[8] = o.wide_ms;
        r.v[9] = o.batches;
        r.v[10] = o.wide_sets;
        r.v[11] = o.fbo_creations;
        r.wide = o.wide;
        r.perf_frame = o.perf_frame;
        r.guest_frame = o.guest_frame;
        ring.push(r);
    }
    o.mirror_n = 0;
    o.mirror_over = 0;
    ++count_;
    b_ = old;
    q.scene_begin(b_);
    scene_open_ = true;
}

void PerfFrames::end_scene(PerfQueries& q) {
    if (!scene_open_) return;
    q.scene_end(b_);
    scene_open_ = false;
}

bool PerfFrames::mirror_begin(int* buffer, int* index) {
    Pending& c = buf_[b_];
    if (c.mirror_n >= kMirrorPairs) {
        ++c.mirror_over;
        return false;
    }
    *buffer = b_;
    *index = c.mirror_n++;
    return true;
}

static bool carried(const OverlayImage& img) { return img.pixels && img.w > 0 && img.h > 0; }

static uint64_t image_bytes(const OverlayImage& img) {
    return static_cast<uint64_t>(img.w) * static_cast<uint64_t>(img.h) * 4;
}

uint64_t present_record_bytes(const OverlayImage images[4]) {
    uint64_t n = sizeof(PresentRecordHeader);
    for (int i = 0; i < 4; ++i) {
        if (carried(images[i])) n += image_bytes(images[i]);
    }
    return n > 0xFFFFFFFFull ? 0 : n;
}

void present_record_write(void* block, PresentRecordHeader header, const OverlayImage images[4]) {
    header.image_flags = 0;
    uint8_t* out = static_cast<uint8_t*>(block) + sizeof header;
    for (int i = 0; i < 4; ++i) {
        header.image_w[i] = header.image_h[i] = 0;
        if (!carried(images[i])) continue;
        header.image_flags |= 1u << i;
        header.image_w[i] = static_cast<uint32_t>(images[i].w);
        header.image_h[i] = static_cast<uint32_t>(images[i].h);
        const uint64_t n = image_bytes(images[i]);
        std::memcpy(out, images[i].pixels, n);
        out += n;
    }
    std::memcpy(block, &header, sizeof header);
}

bool present_record_read(const void* block, uint64_t bytes, PresentRecordHeader* header, OverlaySnapshot* snapshot) {
    if (!block || bytes < sizeof(PresentRecordHeader)) return false;
    PresentRecordHeader h;
    std::memcpy(&h, block, sizeof h);
    OverlaySnapshot s;
    const uint8_t* at = static_cast<const uint8_t*>(block) + sizeof h;
    uint64_t left = bytes - sizeof h;
    for (int i = 0; i < 4; ++i) {
        if (!(h.image_flags & (1u << i))) continue;
        const uint64_t n = static_cast<uint64_t>(h.image_w[i]) * h.image_h[i] * 4;
        if (n == 0 || n > left || h.image_w[i] > 0x7FFFFFFF || h.image_h[i] > 0x7FFFFFFF) return false;
        s.images[i].pixels = reinterpret_cast<const uint32_t*>(at);
        s.images[i].w = static_cast<int>(h.image_w[i]);
        s.images[i].h = static_cast<int>(h.image_h[i]);
        at += n;
        left -= n;
    }
    if (h.argc > 8) return false;
    s.valid = true;
    s.osd_needs_present = h.osd_needs_present ? 1 : 0;
    s.rewind_slide = h.rewind_slide;
    if (header) *header = h;
    if (snapshot) *snapshot = s;
    return true;
}

}  // namespace Tamarind::gl
