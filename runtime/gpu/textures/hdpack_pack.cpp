#include "runtime/gpu/textures/hdpack_pack.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>

#include "runtime/gpu/textures/hdpack_path.h"
#include "platform/utf8_text.h"

namespace fs = std::filesystem;

namespace duck_pack {

namespace {

constexpr size_t kNotesKept = 2048;
constexpr uint64_t kVisitLimit = 1048576;
constexpr size_t kFileLimit = 262144;
constexpr size_t kEntryLimit = 262144;
constexpr int kNestingLimit = 16;

bool ascii_lower_is(std::string name, std::string_view want) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name == want;
}

bool has_prefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The recursive walk of the replacements folder, collecting image paths.
std::vector<fs::path> scan(DuckTexturePack& pack, const fs::path& dir) {
    std::vector<fs::path> paths;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) throw std::runtime_error("cannot scan replacement directory: " + ec.message());
    const fs::path root_dir = fs::path(pack.root);
    uint64_t visited = 0;
    for (; it != fs::recursive_directory_iterator(); ) {
        if (++visited > kVisitLimit) throw std::runtime_error("texture replacement directory scan limit exceeded");
        const fs::directory_entry& entry = *it;
        std::error_code kind_ec;
        if (it.depth() >= kNestingLimit) {
            note(pack, "replacement nesting exceeds 16 levels");
            if (entry.is_directory(kind_ec)) it.disable_recursion_pending();
        }
        if (entry.is_regular_file(kind_ec)) {
            const std::string name = psx_path::utf8(entry.path().filename());
            if (has_prefix(name, "texupload-") || has_prefix(name, "texpage-") || has_prefix(name, "vram-write-")) {
                if (!image_extension(entry.path())) {
                    note(pack, "unsupported replacement image format");
                } else if (entry.is_symlink(kind_ec) && !stays_inside(entry.path(), root_dir)) {
                    // A link may point anywhere on the machine: only the pack's own files count.
                    note(pack, "replacement link leaves the pack");
                } else {
                    if (paths.size() >= kFileLimit) throw std::runtime_error("texture replacement file limit (262144) exceeded");
                    paths.push_back(entry.path());
                }
            }
        }
        it.increment(ec);
        if (ec) throw std::runtime_error("cannot scan replacement directory: " + ec.message());
    }
    return paths;
}

// Paths component by component, each name by its UTF-16 code units.
bool sorts_before(const fs::path& a, const fs::path& b) {
    auto i = a.begin(), j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        const int c = psx_path::compare_utf16(i->native(), j->native());
        if (c != 0) return c < 0;
    }
    return i == a.end() && j != b.end();
}

}  // namespace

DuckTexturePackConfig default_config() {
    DuckTexturePackConfig c{};
    c.dump_texture_width_threshold = 16;
    c.dump_texture_height_threshold = 16;
    c.dump_vram_write_width_threshold = 128;
    c.dump_vram_write_height_threshold = 128;
    c.dump_vram_write_force_alpha_channel = true;
    c.reduce_palette_range = true;
    return c;
}

void note(DuckTexturePack& pack, const std::string& message) {
    ++pack.ignored_count;
    if (pack.notes.size() >= kNotesKept) return;
    if (!pack.notes.empty()) pack.notes += "; ";
    pack.notes += message;
}

void error_text(char* buffer, size_t size, const std::string& message) {
    if (buffer && size) std::snprintf(buffer, size, "%s", message.c_str());
}

void add_entry(DuckTexturePack& pack, const DuckTextureKey& key, const fs::path& file) {
    const std::string name = stem(key);
    const auto found = pack.entry_by_name.find(name);
    if (found != pack.entry_by_name.end()) {
        Entry& first = pack.entries[found->second];
        if (!first.ambiguous) {
            first.ambiguous = true;
            ++pack.ambiguous_count;
        }
        return;
    }
    if (pack.entries.size() >= kEntryLimit) throw std::runtime_error("texture replacement entry limit (262144) exceeded");
    const uint32_t index = static_cast<uint32_t>(pack.entries.size());
    std::string text = psx_path::utf8(file);
    pack.entry_by_name.emplace(name, index);
    if (key.kind == 1) {
        auto [bucket, made] = pack.texpage_index[key.format].try_emplace(placement_key(key));
        if (made) {
            bucket->second.offset_x = key.offset_x;
            bucket->second.offset_y = key.offset_y;
            bucket->second.width = key.width;
            bucket->second.height = key.height;
        }
        bucket->second.by_hash[key.texture_hash].push_back(index);
    } else {
        pack.texupload_index[key.format][key.texture_hash].push_back(index);
    }
    pack.entries.push_back(Entry{key, std::move(text), false});
}

bool stays_inside(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return false;
    auto t = target.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++t) {
        if (b->empty()) continue;  // a trailing separator
        if (t == target.end() || *t != *b) return false;
    }
    return true;
}

}  // namespace duck_pack

using namespace duck_pack;

DuckTexturePack::~DuckTexturePack() {
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.stop = true;
    }
    worker.wake.notify_all();
    if (worker.thread.joinable()) worker.thread.join();
}

namespace {

int create(const char* root_text, DuckTexturePack*& out, std::string& error) {
    auto pack = std::make_unique<DuckTexturePack>();
    const std::string_view text(root_text);
    if (!psx_path::valid_utf8(text)) throw std::runtime_error("Cannot convert character sequence");
    std::error_code ec;
    fs::path root = fs::absolute(Tamarind::platform::utf8_path(text), ec);
    if (ec) {
        error = "texture pack root is not a directory";
        return 0;
    }
    root = root.lexically_normal();
    if (!root.has_filename() && root.has_parent_path() && root != root.root_path()) root = root.parent_path();
    const fs::file_status root_status = fs::status(root, ec);
    if (fs::exists(root_status) && !fs::is_directory(root_status)) {
        error = "texture pack root is not a directory";
        return 0;
    }
    fs::path pack_root = root;
    fs::path replacements = root / "replacements";
    if (ascii_lower_is(psx_path::utf8(root.filename()), "replacements")) {
        replacements = root;
        pack_root = root.parent_path();
    }
    pack->root = psx_path::utf8(pack_root);
    pack->replacements_dir = replacements;
    pack->dumps_dir = pack_root / "dumps";

    const fs::file_status rs = fs::status(replacements, ec);
    std::vector<fs::path> paths;
    if (fs::is_directory(rs)) {
        paths = scan(*pack, replacements);
    } else if (ec && ec != std::errc::no_such_file_or_directory) {
        error = "cannot inspect replacement directory: " + ec.message();
        return 0;
    }
    std::sort(paths.begin(), paths.end(), sorts_before);
    for (const fs::path& p : paths) {
        DuckTextureKey key{};
        const std::string name = psx_path::utf8(p.filename());
        if (duck_texture_parse_name(name.c_str(), &key)) add_entry(*pack, key, p);
        else note(*pack, "invalid or unsupported replacement filename");
    }
    load_config(*pack, pack_root / "config.yaml");
    out = pack.release();
    return 1;
}

}  // namespace

extern "C" int duck_texture_pack_create(const char* root, DuckTexturePack** out, char* error, size_t error_size) {
    if (out) *out = nullptr;
    if (!out || !root || !*root) {
        error_text(error, error_size, "texture pack root is unset");
        return 0;
    }
    std::string message;
    try {
        if (create(root, *out, message)) return 1;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "texture pack allocation failed";
    }
    error_text(error, error_size, message);
    return 0;
}

extern "C" void duck_texture_pack_destroy(DuckTexturePack* pack) {
    if (!pack) return;
    duck_texture_pack_flush_dumps(pack, nullptr, 0);  // queued dumps are written first
    delete pack;
}

extern "C" void duck_texture_pack_get_info(DuckTexturePack* pack, DuckTexturePackInfo* info) {
    if (!info) return;
    *info = DuckTexturePackInfo{};
    if (!pack) return;
    try {
        pack->info_text = pack->notes;
        if (!pack->dump_error.empty()) {
            if (!pack->info_text.empty()) pack->info_text += "; ";
            pack->info_text += pack->dump_error;
        }
        info->root = pack->root.c_str();
        info->replacement_count = pack->entries.size();
        info->ambiguous_count = pack->ambiguous_count;
        info->ignored_count = pack->ignored_count;
        info->dumped_count = pack->dumped_count;
        info->source_bytes = pack->source_bytes;
        for (const auto& src : pack->sources) {
            if (src->owner != pack || !src->dirty || src->usages.empty()) continue;
            ++info->pending_dump_sources;
            info->pending_usages += src->usages.size();
        }
        {
            std::lock_guard<std::mutex> lock(pack->worker.mutex);
            info->decoded_images = pack->worker.decoded_images;
            info->decode_evictions = pack->worker.decode_evictions;
            info->decoded_bytes = pack->worker.decoded_bytes;
            if (!pack->worker.worker_error.empty()) {
                if (!pack->info_text.empty()) pack->info_text += "; ";
                pack->info_text += pack->worker.worker_error;
            }
        }
    } catch (...) {
        // Out of memory while joining texts: the counters stand, the text is dropped.
        pack->info_text.clear();
    }
    info->info_text = pack->info_text.c_str();
}

extern "C" void duck_texture_pack_get_config(const DuckTexturePack* pack, DuckTexturePackConfig* out) {
    if (!out) return;
    *out = pack ? pack->config : DuckTexturePackConfig{};
}

extern "C" uint64_t duck_texture_pack_revision(const DuckTexturePack* pack) { return pack ? pack->revision : 0; }

extern "C" int duck_texture_pack_linear_filter(const DuckTexturePack* pack) {
    return pack && pack->config.replacement_scale_linear_filter ? 1 : 0;
}
