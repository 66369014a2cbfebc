// The native pack's object as its own files see it: the entries read at
// creation (never changed afterwards), the upload tracking and the decode
// cache.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/gpu/textures/hd_pack_native.h"

namespace hdpack {

struct Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

struct Fragment {
    uint32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t src_x = 0, src_y = 0;
};

struct Upload {
    uint64_t serial = 0;
    uint32_t hash = 0;
    uint16_t w = 0, h = 0;
    Rect bounds;
    std::vector<Fragment> fragments;
    std::vector<uint16_t> cells;
};

struct EntryRecord {
    uint32_t texture_hash = 0;
    uint32_t clut_hash = 0;
    std::string path;
    std::string name;
    bool ambiguous = false;
};

struct DecodedImage {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
};

enum DecodeState : uint32_t { kQueued = 0, kDecoding = 1, kReady = 2, kFailed = 3 };

struct DecodeItem {
    uint32_t state = kQueued;
    std::string path;
    std::shared_ptr<DecodedImage> image;
    uint64_t bytes = 0;
    uint64_t stamp = 0;
    bool pinned = false;
};

constexpr uint64_t kDefaultDecodeBudget = 64ull * 1024 * 1024;
constexpr uint64_t kMaxImageFileBytes = 64ull * 1024 * 1024;
constexpr size_t kDecodeQueueLimit = 32;
constexpr uint32_t kCells = 512;

struct DecodeCache {
    std::mutex lock;
    std::condition_variable wake;
    std::unordered_map<uint64_t, DecodeItem> items;
    std::deque<uint64_t> queue;
    std::thread worker;
    uint64_t budget = kDefaultDecodeBudget;
    uint64_t used = 0;
    uint64_t clock = 0;
    bool worker_started = false;
    bool stop = false;
};

inline uint64_t make_key(uint32_t texture_hash, uint32_t clut_hash) {
    return static_cast<uint64_t>(texture_hash) << 32 | clut_hash;
}

// Rectangle helpers shared by tracking and matching.
bool overlaps(const Rect& a, const Rect& b);
void fold_bounds(Rect& acc, const Rect& r);
std::vector<Fragment> wrap_split(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
// The same pieces as plain VRAM rectangles; none when w or h is out of range.
std::vector<Rect> physical_rects(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
inline uint16_t upload_index_cell(uint32_t cx, uint32_t cy) { return static_cast<uint16_t>(cx + cy * 32); }
void subtract_fragment(const Fragment& f, const Rect& r, std::vector<Fragment>& out);

// File names and Hashes.ini.
bool parse_key_text(const std::string& text, uint32_t* texture_hash, uint32_t* clut_hash);
bool parse_png_filename(const std::string& name, uint32_t* texture_hash, uint32_t* clut_hash);
std::unordered_map<uint64_t, std::string> parse_hashes_ini_text(const std::string& text);
uint32_t identity_of(std::vector<uint64_t> keys);

// Decodes a PNG file image to RGBA when its header promises at most
// max_bytes of pixels; null otherwise.
std::shared_ptr<DecodedImage> decode_rgba(const std::vector<uint8_t>& bytes, uint64_t max_bytes);

}  // namespace hdpack

struct HdTexturePack {
    std::string root;
    std::string replacement_dir;
    std::unordered_map<uint64_t, hdpack::EntryRecord> entries;
    std::unordered_set<uint32_t> texture_hashes;
    uint32_t identity = 0;
    uint64_t numeric_pngs = 0;
    uint64_t ambiguous_keys = 0;
    uint64_t hashes_ini_keys = 0;

    // Upload tracking.
    uint64_t next_serial = 1;
    std::vector<hdpack::Upload> uploads;
    std::vector<uint64_t> cells[hdpack::kCells];
    std::unordered_map<uint64_t, size_t> by_serial;  // serial -> index into uploads
    hdpack::Rect union_bounds;

    hdpack::DecodeCache cache;

    ~HdTexturePack();

    const hdpack::Upload* upload_of(uint64_t serial) const {
        auto it = by_serial.find(serial);
        return it == by_serial.end() ? nullptr : &uploads[it->second];
    }
    void upload_index_rebuild();
    // Empties every cell, the serial table and each upload's cell list; the
    // uploads stay.
    void upload_index_clear();
    std::vector<uint64_t> upload_index_collect(const std::vector<hdpack::Rect>& rects) const;
};
