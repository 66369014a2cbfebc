// The presented-image ring (see the header). The store is one block of 600
// fixed slots, allocated at first use; a failed allocation turns the ring off
// for the rest of the run.
#include "runtime/gpu/present/present_image_ring.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/core/switches.h"

namespace {

constexpr int kCap = PRESENT_IMAGE_RING_CAPACITY;
constexpr int kRows = PRESENT_IMAGE_RING_HEIGHT;
constexpr int kMaxW = PRESENT_IMAGE_RING_MAX_WIDTH;
constexpr size_t kSlotPixels = static_cast<size_t>(kMaxW) * kRows;

struct Entry {
    uint32_t frame;
    uint32_t sequence;
    uint16_t width;
    uint8_t valid;
    uint16_t* pixels;
};

Entry s_entries[kCap];
uint16_t* s_store = nullptr;
int s_enabled = -1;  // -1 not decided yet
int s_head = 0;
uint32_t s_sequence = 0;
int s_frozen = 0;

bool ring_ready() {
    if (s_enabled < 0) {
        const char* v = psx_switch(PSX_SW_PRESENT_IMAGE_RING);
        s_enabled = v && v[0] == '0' ? 0 : 1;
        if (s_enabled) {
            s_store = static_cast<uint16_t*>(std::calloc(kSlotPixels * kCap, sizeof(uint16_t)));
            if (!s_store) {
                s_enabled = 0;
            } else {
                for (int i = 0; i < kCap; ++i) s_entries[i].pixels = s_store + kSlotPixels * i;
            }
        }
    }
    return s_enabled == 1 && s_store;
}

uint16_t rgb565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

Entry& claim(uint32_t frame, int width) {
    Entry& e = s_entries[s_head];
    s_head = (s_head + 1) % kCap;
    e.frame = frame;
    e.sequence = ++s_sequence;
    e.width = static_cast<uint16_t>(width);
    e.valid = 1;
    return e;
}

uint8_t* expand(const Entry& e) {
    const size_t n = static_cast<size_t>(e.width) * kRows;
    auto* rgb = static_cast<uint8_t*>(std::malloc(n * 3));
    if (!rgb) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t p = e.pixels[i];
        rgb[i * 3] = static_cast<uint8_t>((p >> 11) << 3);
        rgb[i * 3 + 1] = static_cast<uint8_t>(((p >> 5) & 63) << 2);
        rgb[i * 3 + 2] = static_cast<uint8_t>((p & 31) << 3);
    }
    return rgb;
}

const Entry* find(bool by_sequence, uint32_t key) {
    if (!s_store) return nullptr;
    for (const Entry& e : s_entries) {
        if (e.valid && (by_sequence ? e.sequence : e.frame) == key) return &e;
    }
    return nullptr;
}

int fetch(const Entry* e, uint8_t** rgb, int* width, int* height) {
    if (!e || !rgb) return 0;
    uint8_t* out = expand(*e);
    if (!out) return 0;
    *rgb = out;
    if (width) *width = e->width;
    if (height) *height = kRows;
    return 1;
}

}  // namespace

extern "C" {

int present_image_ring_thumb_w(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const long long w = (static_cast<long long>(width) * kRows + height / 2) / height;
    return w < 1 ? 1 : (w > kMaxW ? kMaxW : static_cast<int>(w));
}

int present_image_ring_accepting(void) { return !s_frozen && ring_ready() ? 1 : 0; }

void present_image_ring_push(uint32_t frame, const uint8_t* rgba, int width, int stride_bytes, int flip) {
    if (s_frozen || !ring_ready() || !rgba || width < 1 || width > kMaxW) return;
    Entry& e = claim(frame, width);
    for (int i = 0; i < kRows; ++i) {
        const uint8_t* src = rgba + static_cast<std::ptrdiff_t>(flip ? kRows - 1 - i : i) * stride_bytes;
        uint16_t* dst = e.pixels + static_cast<size_t>(i) * width;
        for (int x = 0; x < width; ++x) dst[x] = rgb565(src[x * 4], src[x * 4 + 1], src[x * 4 + 2]);
    }
}

void present_image_ring_push_argb(uint32_t frame, const uint32_t* argb, int width, int height, int stride_pixels) {
    if (s_frozen || !ring_ready() || !argb || width <= 0 || height <= 0) return;
    const int tw = present_image_ring_thumb_w(width, height);
    Entry& e = claim(frame, tw);
    // Each thumbnail cell is the mean of the source pixels it covers.
    for (int r = 0; r < kRows; ++r) {
        const long long y0 = static_cast<long long>(r) * height / kRows;
        long long y1 = static_cast<long long>(r + 1) * height / kRows;
        if (y1 < y0 + 1) y1 = y0 + 1;
        if (y1 > height) y1 = height;
        for (int c = 0; c < tw; ++c) {
            const long long x0 = static_cast<long long>(c) * width / tw;
            long long x1 = static_cast<long long>(c + 1) * width / tw;
            if (x1 < x0 + 1) x1 = x0 + 1;
            if (x1 > width) x1 = width;
            uint64_t sr = 0, sg = 0, sb = 0, n = 0;
            for (long long y = y0; y < y1; ++y) {
                const uint32_t* row = argb + y * stride_pixels;
                for (long long x = x0; x < x1; ++x) {
                    sr += (row[x] >> 16) & 0xFF;
                    sg += (row[x] >> 8) & 0xFF;
                    sb += row[x] & 0xFF;
                    ++n;
                }
            }
            if (n == 0) n = 1;
            e.pixels[static_cast<size_t>(r) * tw + c] =
                rgb565(static_cast<unsigned>(sr / n), static_cast<unsigned>(sg / n), static_cast<unsigned>(sb / n));
        }
    }
}

int present_image_ring_set_frozen(int frozen) {
    s_frozen = frozen ? 1 : 0;
    return s_frozen;
}

int present_image_ring_frozen(void) { return s_frozen; }

void present_image_ring_reset(void) {
    for (Entry& e : s_entries) {
        e.valid = 0;
        e.frame = e.sequence = e.width = 0;
    }
    s_head = 0;
    s_sequence = 0;
    s_frozen = 0;
}

void present_image_ring_span(uint32_t* oldest, uint32_t* newest, uint32_t* count) {
    uint32_t lo = 0, hi = 0, n = 0;
    for (const Entry& e : s_entries) {
        if (!e.valid) continue;
        lo = n == 0 || e.frame < lo ? e.frame : lo;
        hi = n == 0 || e.frame > hi ? e.frame : hi;
        ++n;
    }
    if (oldest) *oldest = lo;
    if (newest) *newest = hi;
    if (count) *count = n;
}

void present_image_ring_sequence_span(uint32_t* oldest, uint32_t* newest) {
    uint32_t lo = 0, hi = 0;
    bool any = false;
    for (const Entry& e : s_entries) {
        if (!e.valid) continue;
        lo = !any || e.sequence < lo ? e.sequence : lo;
        hi = !any || e.sequence > hi ? e.sequence : hi;
        any = true;
    }
    if (oldest) *oldest = lo;
    if (newest) *newest = hi;
}

int present_image_ring_get_rgb(uint32_t frame, uint8_t** rgb, int* width, int* height) {
    return fetch(find(false, frame), rgb, width, height);
}

int present_image_ring_get_sequence_rgb(uint32_t sequence, uint8_t** rgb, int* width, int* height, uint32_t* frame) {
    const Entry* e = find(true, sequence);
    if (!fetch(e, rgb, width, height)) return 0;
    if (frame) *frame = e->frame;
    return 1;
}

}  // extern "C"
