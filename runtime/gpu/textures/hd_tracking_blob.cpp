// The native pack's upload tracking as a self-contained little-endian blob
// ("HDT1"), so that it survives whatever restores VRAM. Loading is strict:
// a blob that is not exactly well-formed is refused whole.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "runtime/gpu/textures/hd_pack_native_internal.h"

namespace hdpack {
namespace {

constexpr size_t kHeaderBytes = 24;
constexpr size_t kMaxBlobBytes = 8u * 1024 * 1024;
constexpr uint32_t kMaxUploads = 8192;
constexpr uint64_t kMaxFragments = 262144;

void append_u16_le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void append_u32_le(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Reader {
    const uint8_t* p;
    size_t left;
    bool take(size_t n, uint64_t* v) {
        if (left < n) return false;
        uint64_t r = 0;
        for (size_t i = 0; i < n; ++i) r |= static_cast<uint64_t>(p[i]) << (8 * i);
        p += n;
        left -= n;
        *v = r;
        return true;
    }
};

bool take_u32_le(Reader& r, uint32_t* v) {
    uint64_t t = 0;
    if (!r.take(4, &t)) return false;
    *v = static_cast<uint32_t>(t);
    return true;
}

bool fragment_ok(const Fragment& f, uint32_t uw, uint32_t uh) {
    return f.w >= 1 && f.h >= 1 && f.x < 1024 && f.y < 512 && f.x + f.w <= 1024 && f.y + f.h <= 512 &&
           f.src_x < uw && f.src_y < uh && f.src_x + f.w <= uw && f.src_y + f.h <= uh;
}

bool upload_ok(const Upload& u, uint64_t next_serial) {
    return u.serial != 0 && u.serial < next_serial && u.w >= 1 && u.w <= 1024 && u.h >= 1 && u.h <= 512 &&
           !u.fragments.empty();
}

// Texels of one record's fragments, so that overlaps are found in time
// proportional to the fragments' rows rather than to their number squared.
class Occupancy {
public:
    Occupancy() : bits_(512 * 16, 0) {}
    // Marks the fragment; false when it meets a texel already marked.
    bool mark(const Fragment& f) {
        bool clear = true;
        span(f, [&](uint64_t& word, uint64_t mask) {
            if (word & mask) clear = false;
            word |= mask;
        });
        return clear;
    }
    void unmark(const Fragment& f) {
        span(f, [](uint64_t& word, uint64_t mask) { word &= ~mask; });
    }

private:
    template <typename Op>
    void span(const Fragment& f, Op op) {
        for (uint32_t y = f.y; y < f.y + f.h; ++y) {
            uint32_t x = f.x;
            const uint32_t end = f.x + f.w;
            while (x < end) {
                const uint32_t bit = x % 64;
                const uint32_t n = std::min(64 - bit, end - x);
                const uint64_t mask = (n == 64 ? ~0ull : ((1ull << n) - 1)) << bit;
                op(bits_[y * 16 + x / 64], mask);
                x += n;
            }
        }
    }
    std::vector<uint64_t> bits_;
};

}  // namespace

bool parse_tracking_state(const void* data, size_t length, uint64_t* next_serial, std::vector<Upload>* out) {
    if (!data || length < kHeaderBytes || length > kMaxBlobBytes) return false;
    Reader r{static_cast<const uint8_t*>(data), length};
    if (std::memcmp(r.p, "HDT1", 4) != 0) return false;
    r.p += 4;
    r.left -= 4;
    uint32_t version = 0, lo = 0, hi = 0, count = 0, reserved = 0;
    take_u32_le(r, &version);
    take_u32_le(r, &lo);
    take_u32_le(r, &hi);
    take_u32_le(r, &count);
    take_u32_le(r, &reserved);
    const uint64_t next = static_cast<uint64_t>(hi) << 32 | lo;
    if (version != 1 || reserved != 0 || next == 0 || count > kMaxUploads) return false;
    std::unordered_set<uint64_t> seen;
    uint64_t largest = 0, fragments = 0;
    std::vector<Upload> uploads;
    Occupancy occupancy;
    for (uint32_t i = 0; i < count; ++i) {
        Upload u;
        uint64_t serial = 0, hash = 0, w = 0, h = 0, n = 0;
        if (!r.take(8, &serial) || !r.take(4, &hash) || !r.take(2, &w) || !r.take(2, &h) || !r.take(4, &n))
            return false;
        if (serial == 0 || w < 1 || w > 1024 || h < 1 || h > 512 || n == 0) return false;
        fragments += n;
        if (fragments > kMaxFragments) return false;
        if (r.left < 12 * n) return false;
        u.serial = serial;
        u.hash = static_cast<uint32_t>(hash);
        u.w = static_cast<uint16_t>(w);
        u.h = static_cast<uint16_t>(h);
        u.fragments.reserve(n);
        for (uint64_t k = 0; k < n; ++k) {
            uint64_t v[6];
            for (uint64_t& field : v) r.take(2, &field);
            const Fragment f{static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                             static_cast<uint32_t>(v[3]), static_cast<uint32_t>(v[4]), static_cast<uint32_t>(v[5])};
            if (!fragment_ok(f, u.w, u.h)) return false;
            const bool apart = occupancy.mark(f);
            u.fragments.push_back(f);
            if (!apart) return false;
            fold_bounds(u.bounds, Rect{f.x, f.y, f.w, f.h});
        }
        for (const Fragment& f : u.fragments) occupancy.unmark(f);
        if (!seen.insert(serial).second) return false;
        largest = std::max(largest, serial);
        if (out) uploads.push_back(std::move(u));
    }
    if (r.left != 0 || largest >= next) return false;
    if (next_serial) *next_serial = next;
    if (out) *out = std::move(uploads);
    return true;
}

}  // namespace hdpack

using namespace hdpack;

extern "C" {

int hd_texture_pack_tracking_state_save(const HdTexturePack* pack, void** out, size_t* size) {
    if (!out || !size) return 0;
    *out = nullptr;
    *size = 0;
    try {
        const uint64_t next = pack ? pack->next_serial : 1;
        static const std::vector<Upload> none;
        const std::vector<Upload>& uploads = pack ? pack->uploads : none;
        if (next == 0 || uploads.size() > kMaxUploads) return 0;
        uint64_t fragments = 0;
        size_t expected = kHeaderBytes;
        for (const Upload& u : uploads) {
            if (!upload_ok(u, next)) return 0;
            fragments += u.fragments.size();
            if (fragments > kMaxFragments) return 0;
            for (const Fragment& f : u.fragments)
                if (!fragment_ok(f, u.w, u.h)) return 0;
            expected += 20 + 12 * u.fragments.size();
        }
        if (expected > kMaxBlobBytes) return 0;
        std::vector<uint8_t> blob;
        blob.reserve(expected);
        blob.insert(blob.end(), {'H', 'D', 'T', '1'});
        append_u32_le(blob, 1);
        append_u32_le(blob, static_cast<uint32_t>(next));
        append_u32_le(blob, static_cast<uint32_t>(next >> 32));
        append_u32_le(blob, static_cast<uint32_t>(uploads.size()));
        append_u32_le(blob, 0);
        for (const Upload& u : uploads) {
            append_u32_le(blob, static_cast<uint32_t>(u.serial));
            append_u32_le(blob, static_cast<uint32_t>(u.serial >> 32));
            append_u32_le(blob, u.hash);
            append_u16_le(blob, u.w);
            append_u16_le(blob, u.h);
            append_u32_le(blob, static_cast<uint32_t>(u.fragments.size()));
            for (const Fragment& f : u.fragments)
                for (uint32_t v : {f.x, f.y, f.w, f.h, f.src_x, f.src_y}) append_u16_le(blob, v);
        }
        if (blob.size() != expected) return 0;
        void* mem = std::malloc(blob.size());
        if (!mem) return 0;
        std::memcpy(mem, blob.data(), blob.size());
        *out = mem;
        *size = blob.size();
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int hd_texture_pack_tracking_state_load(HdTexturePack* pack, const void* data, size_t length) {
    try {
        uint64_t next = 0;
        std::vector<Upload> uploads;
        if (!parse_tracking_state(data, length, &next, pack ? &uploads : nullptr)) return 0;
        if (!pack) return 1;
        pack->uploads = std::move(uploads);
        pack->next_serial = next;
        pack->upload_index_rebuild();
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int hd_texture_pack_tracking_state_check(const void* data, size_t length) {
    try {
        return parse_tracking_state(data, length, nullptr, nullptr) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // extern "C"
