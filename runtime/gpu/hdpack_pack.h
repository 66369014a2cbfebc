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
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/gpu/hdpack_names.h"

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

struct Decode;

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

extern "C" {
int duck_texture_pack_create(const char* root, DuckTexturePack** out, char* error, size_t error_size);
void duck_texture_pack_destroy(DuckTexturePack* pack);
void duck_texture_pack_get_info(DuckTexturePack* pack, DuckTexturePackInfo* info);
void duck_texture_pack_get_config(const DuckTexturePack* pack, DuckTexturePackConfig* out);
uint64_t duck_texture_pack_revision(const DuckTexturePack* pack);
int duck_texture_pack_linear_filter(const DuckTexturePack* pack);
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

}  // namespace duck_pack
