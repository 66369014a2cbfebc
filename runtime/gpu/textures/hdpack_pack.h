// Duck-format texture packs: a pack root with a "replacements" folder of
// images named by content hashes, an optional "config.yaml", and a "dumps"
// folder for textures seen in play. This header holds the pack object the
// pack's modules share; the exported functions are the session's interface.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/gpu/textures/hdpack_names.h"
#include "runtime/gpu/textures/hdpack_query.h"

struct DuckTexturePack;

// The options of config.yaml; duck_texture_pack_get_config copies it whole.
struct DuckTexturePackConfig {
    uint16_t max_vram_write_splits;
    uint16_t max_vram_write_coalesce_width;
    uint16_t max_vram_write_coalesce_height;
    uint16_t dump_texture_width_threshold;
    uint16_t dump_texture_height_threshold;
    uint16_t dump_vram_write_width_threshold;   // kept for the pack's authors, not used
    uint16_t dump_vram_write_height_threshold;  // kept for the pack's authors, not used
    bool dump_texture_pages;
    bool dump_full_texture_pages;
    bool dump_texture_force_alpha_channel;
    bool dump_vram_write_force_alpha_channel;  // kept for the pack's authors, not used
    bool dump_c16_textures;
    bool reduce_palette_range;
    bool convert_copies_to_writes;
    bool replacement_scale_linear_filter;
};

// The summary of duck_texture_pack_get_info: twelve 64-bit words.
struct DuckTexturePackInfo {
    const char* root;       // valid while the pack lives
    const char* info_text;  // valid until the next call on the same pack
    uint64_t replacement_count;
    uint64_t ambiguous_count;
    uint64_t ignored_count;
    uint64_t dumped_count;
    uint64_t pending_dump_sources;
    uint64_t pending_usages;
    uint64_t source_bytes;
    uint64_t decoded_images;
    uint64_t decode_evictions;
    uint64_t decoded_bytes;
};
static_assert(sizeof(DuckTexturePackInfo) == 12 * 8, "the summary is twelve words");

namespace duck_pack {

struct Entry {
    DuckTextureKey key;
    std::string file;  // UTF-8; for an alias, its target
    bool ambiguous;
};

struct TexpageBucket {
    int32_t offset_x, offset_y, width, height;
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_hash;
};

using HashIndex = std::unordered_map<uint64_t, std::vector<uint32_t>>;

// Placement of a texpage key in its format's texpage index.
inline uint64_t placement_key(const DuckTextureKey& k) {
    return uint64_t{k.offset_x} << 48 | uint64_t{k.offset_y} << 32 | uint64_t{k.width} << 16 | k.height;
}

// Decoded pixels, shared by the cache, acquired views and queued dumps, so
// an image evicted from the cache stays valid for whoever still holds it.
struct Image {
    std::vector<uint8_t> pixels;  // RGBA8, rows top to bottom
    uint32_t width = 0;
    uint32_t height = 0;
};

// One texture dump for the worker: the target ".png" path and its image.
struct Dump {
    std::filesystem::path path;
    std::shared_ptr<const Image> image;
};

// Writes one dump; "" on success (or when the target already exists),
// else the failure's text. Never replaces an existing file.
std::string write_dump(const Dump& job);
// The number the latest dump job of the process drew for its temporary name.
uint64_t last_dump_number();
// Tests: called with the written temporary file's path just before it is
// published, to stand for another writer acting in between; empty for none.
void set_dump_publish_hook_for_test(std::function<void(const std::filesystem::path&)> hook);

// One handle's decode: 0 queued, 1 decoding, 2 ready, 3 failed.
struct Decode {
    int32_t state = 0;
    std::string file;
    std::shared_ptr<const Image> image;
    uint64_t last_use = 0;
    bool preloaded = false;
};

struct Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

inline bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
Rect intersection(const Rect& a, const Rect& b);

// How draws used a snapshot: one record per palette (and mode).
struct Usage {
    Rect rect;  // relative to the source's rect; the union of merged draws
    uint16_t palette[256];
    uint64_t palette_hash;
    uint16_t palette_count;
    uint16_t clut_x, clut_y;
    uint8_t mode;
    uint8_t semi_transparent;
};

// A private copy of one VRAM rectangle, taken when it was uploaded (kind 0)
// or first sampled as a texture page (kind 1).
struct Source {
    Rect rect;
    uint64_t hash = 0;
    std::vector<uint16_t> pixels;
    std::vector<Usage> usages;
    const DuckTexturePack* owner = nullptr;
    uint8_t kind = 0;
    uint8_t drawn = 0;
    uint8_t dirty = 0;
};

struct PageSource {
    std::shared_ptr<Source> source;
    uint8_t mode;
    uint16_t clut_x, clut_y;
};

struct Upload {
    std::shared_ptr<Source> source;
    Rect rect;  // what the upload still covers, inside its source's rect
    uint32_t splits = 0;
};

struct CopySource {
    Rect source_rect;
    Rect upload_rect;
    uint32_t splits;
};

struct RectHash {
    uint32_t x, y, width, height;
    uint64_t hash;
    const uint16_t* vram;
};

struct DumpHistory {
    std::set<std::string> names;
    std::deque<std::string> order;
};

}  // namespace duck_pack

// One replacement hit for a draw.
struct DuckTextureMatch {
    DuckTextureKey key;
    uint64_t handle;   // entry index + 1
    const char* file;  // the entry's image file, UTF-8
    int32_t origin_u, origin_v;
    uint16_t width, height;
    int32_t cover_u, cover_v;
    uint16_t cover_width, cover_height;
};

namespace duck_pack {

struct MatchCache {
    DuckTextureDrawQuery query;
    uint32_t semi_transparent;
    int32_t result;
    std::vector<DuckTextureMatch> matches;
};

// State shared with the pack's worker thread; every field under `mutex`.
struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::map<uint64_t, std::shared_ptr<Decode>> decodes;
    std::deque<uint64_t> decode_queue;
    std::deque<Dump> dump_queue;
    std::thread thread;
    uint64_t decode_budget = 64ull << 20;
    uint64_t decoded_bytes = 0;
    uint64_t queued_dump_bytes = 0;
    uint64_t use_clock = 0;
    uint64_t decoded_images = 0;
    uint64_t decode_evictions = 0;
    uint64_t preloaded_count = 0;
    bool stop = false;
    bool dump_busy = false;
    // Tests: queued decodes wait while set (dumps still go).
    bool hold_decodes = false;
    std::string worker_error;
};

DuckTexturePackConfig default_config();

}  // namespace duck_pack


struct DuckTexturePack {
    std::string root;
    std::string notes;
    std::string info_text;
    std::filesystem::path replacements_dir;
    std::filesystem::path dumps_dir;
    std::vector<duck_pack::Entry> entries;
    duck_pack::HashIndex texupload_index[3];
    std::map<uint64_t, duck_pack::TexpageBucket> texpage_index[3];
    std::unordered_map<std::string, uint64_t> entry_by_name;
    std::vector<duck_pack::Upload> uploads;
    std::vector<duck_pack::PageSource> page_sources;
    std::deque<std::shared_ptr<duck_pack::Source>> sources;
    std::vector<duck_pack::CopySource> copy_sources;
    duck_pack::Rect copy_rect;
    bool copy_pending = false;
    std::vector<duck_pack::RectHash> rect_hashes;
    std::vector<duck_pack::MatchCache> match_cache;
    std::shared_ptr<duck_pack::DumpHistory> dump_history = std::make_shared<duck_pack::DumpHistory>();
    DuckTexturePackConfig config = duck_pack::default_config();
    uint64_t source_bytes = 0;
    uint64_t usage_count = 0;
    uint64_t dumped_count = 0;
    uint64_t hash_cache_byte_limit = 64ull << 20;
    uint64_t hash_cache_entry_limit = 256;
    uint64_t revision = 1;
    std::string dump_error;
    uint64_t ignored_count = 0;
    uint64_t ambiguous_count = 0;
    bool budget_noted = false;
    uint32_t dump_calls = 0;
    std::chrono::steady_clock::time_point next_checkpoint = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    duck_pack::Worker worker;

    ~DuckTexturePack();
};

// An acquired decoded image; all zero when empty.
struct DuckTexturePixels {
    const uint8_t* data;
    uint32_t width, height, pitch;
    void* holder;  // keeps the pixels alive until released
};

struct DuckTexturePreloadReport {
    uint32_t candidates;  // entries that are not ambiguous
    uint32_t loaded;
    uint32_t over_cap;
    uint32_t not_loaded;
    uint32_t worker_errors;
    uint64_t loaded_bytes;
};

extern "C" {
int duck_texture_pack_create(const char* root, DuckTexturePack** out, char* error, size_t error_size);
void duck_texture_pack_destroy(DuckTexturePack* pack);
void duck_texture_pack_get_info(DuckTexturePack* pack, DuckTexturePackInfo* info);
void duck_texture_pack_get_config(const DuckTexturePack* pack, DuckTexturePackConfig* out);
uint64_t duck_texture_pack_revision(const DuckTexturePack* pack);
int duck_texture_pack_linear_filter(const DuckTexturePack* pack);

// Decoded replacement images: request, acquire, release.
int duck_texture_pack_request_decode(DuckTexturePack* pack, uint64_t handle);
int duck_texture_pack_acquire_decoded(DuckTexturePack* pack, uint64_t handle, DuckTexturePixels* out);
void duck_texture_pixels_release(DuckTexturePixels* px);
void duck_texture_pack_set_decode_budget(DuckTexturePack* pack, uint64_t bytes);
// Decodes the pack's images up front into pinned cache records.
int duck_texture_pack_preload(DuckTexturePack* pack, uint64_t cap, uint32_t workers, DuckTexturePreloadReport* report);

// Tracking of VRAM uploads and copies (the session reports every VRAM change).
int duck_texture_pack_track_upload(DuckTexturePack* pack, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                                   const uint16_t* vram, uint64_t vram_words);
void duck_texture_pack_invalidate(DuckTexturePack* pack, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
int duck_texture_pack_begin_copy(DuckTexturePack* pack, uint16_t src_x, uint16_t src_y, uint16_t dst_x,
                                 uint16_t dst_y, uint16_t w, uint16_t h, const uint16_t* vram, uint64_t vram_words);
int duck_texture_pack_end_copy(DuckTexturePack* pack, const uint16_t* vram, uint64_t vram_words);
void duck_texture_pack_reset_tracking(DuckTexturePack* pack);
int duck_texture_pack_copy_tracking(DuckTexturePack* dst, const DuckTexturePack* src);

// Draw matching: 1 hits, 0 none, 2 an ambiguous entry, -1 refused.
int duck_texture_pack_match_parts(DuckTexturePack* pack, const DuckTextureDrawQuery* query, int semi_transparent,
                                  DuckTextureMatch* out, size_t capacity, size_t* out_count);
int duck_texture_pack_match_draw(DuckTexturePack* pack, const DuckTextureDrawQuery* query, int semi_transparent,
                                 DuckTextureMatch* out);
int duck_texture_pack_match(DuckTexturePack* pack, const DuckTextureDrawQuery* query, DuckTextureMatch* out);

// Dump policy: records draws, finalizes them into queued PNG dumps.
int duck_texture_pack_dump_draw(DuckTexturePack* pack, const DuckTextureDrawQuery* query, int semi_transparent,
                                char* message, size_t message_size);
int duck_texture_pack_checkpoint_dumps(DuckTexturePack* pack, char* message, size_t message_size);
int duck_texture_pack_flush_dumps(DuckTexturePack* pack, char* message, size_t message_size);
void duck_texture_pack_reset_dump(DuckTexturePack* pack);
}

namespace duck_pack {

// A diagnostic of the pack: always counted, kept while the notes are short.
void note(DuckTexturePack& pack, const std::string& message);
// Copies a message into a caller's buffer with "%s", cut to its size.
void error_text(char* buffer, size_t size, const std::string& message);
// Adds a replacement; a name already present marks the first one ambiguous.
void add_entry(DuckTexturePack& pack, const DuckTextureKey& key, const std::filesystem::path& file);
// Reads config.yaml: options and aliases; problems become notes.
void load_config(DuckTexturePack& pack, const std::filesystem::path& file);
std::string trim(std::string_view text);
std::string unquote(std::string_view text);
// True when `path`, links resolved, lies inside `root` (links resolved).
bool stays_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// Sources and usage records.
std::shared_ptr<Source> capture_source(DuckTexturePack& pack, Rect rect, const uint16_t* vram, uint8_t kind);
bool record_usage(DuckTexturePack& pack, Source& source, Rect rect, const DuckTextureDrawQuery& query,
                  bool semi_transparent);
void retire_unused(DuckTexturePack& pack);
uint64_t snapshot_hash(const Source& source, Rect rect);
// Dumps a source's usage records; keep false also clears them.
bool finalize_source(DuckTexturePack& pack, Source& source, bool keep);
// The VRAM rectangle a draw reads.
bool query_rect(const DuckTextureDrawQuery* query, Rect& rect);
// Starts the worker thread if it is not running; the caller holds the worker mutex.
void start_worker(DuckTexturePack& pack);
// A replacement file's bytes: 1 byte to 64 MiB, read whole; false otherwise.
bool read_image_file(const std::string& utf8_path, std::vector<uint8_t>& out);

}  // namespace duck_pack
