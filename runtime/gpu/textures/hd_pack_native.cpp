// The native texture pack's folder: layout, Hashes.ini names, the file-name
// grammar of replacement images and the pack's identity.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/regular_file.h"
#include "runtime/gpu/textures/hd_pack_native_internal.h"

namespace fs = std::filesystem;

namespace hdpack {
namespace {

// Paths are held as their platform bytes, which are UTF-8 here.
void write_message(char* buf, size_t size, const std::string& text) {
    if (!buf || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

bool parse_hex(const std::string& s, uint32_t* out) {
    if (s.empty() || s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Whether `p` lies inside `base`, both canonical.
bool within(const fs::path& p, const fs::path& base) {
    auto pi = p.begin();
    for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi) {
        if (bi->empty()) continue;  // trailing separator of the base
        if (pi == p.end() || *pi != *bi) return false;
    }
    return true;
}

// A link is followed only while its target stays inside the pack's folder;
// a link leading out of it counts as absent.
bool link_stays_inside(const fs::path& entry, const fs::path& base) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(entry, ec))) return true;
    const fs::path target = fs::canonical(entry, ec);
    if (ec) return false;
    const fs::path cbase = fs::canonical(base, ec);
    if (ec) return false;
    return within(target, cbase);
}

bool regular_inside(const fs::path& p, const fs::path& base) {
    std::error_code ec;
    return fs::is_regular_file(fs::status(p, ec)) && link_stays_inside(p, base);
}

bool directory_inside(const fs::path& p, const fs::path& base) {
    std::error_code ec;
    return fs::is_directory(fs::status(p, ec)) && link_stays_inside(p, base);
}

}  // namespace

bool parse_key_text(const std::string& text, uint32_t* texture_hash, uint32_t* clut_hash) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos) return false;
    const std::string first = text.substr(0, dash);
    const std::string second = text.substr(dash + 1);
    uint32_t t = 0, c = 0;
    if (!parse_hex(first, &t)) return false;
    if (lower(second) == "index") {
        c = HD_TEXTURE_INDEX_CLUT;
    } else if (!parse_hex(second, &c)) {
        return false;
    }
    *texture_hash = t;
    *clut_hash = c;
    return true;
}

bool parse_png_filename(const std::string& name, uint32_t* texture_hash, uint32_t* clut_hash) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    if (lower(name.substr(dot)) != ".png") return false;
    return parse_key_text(name.substr(0, dot), texture_hash, clut_hash);
}

std::unordered_map<uint64_t, std::string> parse_hashes_ini_text(const std::string& text) {
    std::unordered_map<uint64_t, std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == '[') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        uint32_t t = 0, c = 0;
        if (!parse_key_text(trim(line.substr(0, eq)), &t, &c)) continue;
        std::string value = trim(line.substr(eq + 1));
        if (value.empty()) continue;
        names[make_key(t, c)] = std::move(value);
    }
    return names;
}

uint32_t identity_of(std::vector<uint64_t> keys) {
    std::sort(keys.begin(), keys.end());
    uint32_t h = 0x811C9DC5u;
    for (uint64_t k : keys) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint8_t>(k >> (8 * i));
            h *= 16777619u;
        }
    }
    return h ? h : 1;
}

namespace {

// Names only label entries: a file past any sensible size counts as one that
// cannot be opened rather than being read whole into memory.
constexpr uint64_t kHashesIniMaxBytes = 16ull << 20;

std::unordered_map<uint64_t, std::string> parse_hashes_ini(const fs::path& file, const fs::path& base) {
    if (!regular_inside(file, base)) return {};
    std::string text;
    if (!Tamarind::platform::read_regular_file(file, text, nullptr, kHashesIniMaxBytes)) return {};
    return parse_hashes_ini_text(text);
}

// Fills the pack from its folder; returns the failure text, empty on success.
std::string open_pack(HdTexturePack& pack, const char* root_arg) {
    std::string root_text = root_arg ? root_arg : "";
    if (root_text.empty()) {
        const char* env = std::getenv("TAMARIND_HD_TEXTURE_ROOT");
        if (!env || !*env) return "HD asset root is unset (TAMARIND_HD_TEXTURE_ROOT)";
        root_text = env;
    }
    std::error_code ec;
    fs::path root = fs::absolute(fs::path(root_text), ec);
    if (ec) return "HD asset root is not a directory";
    root = root.lexically_normal();
    if (!fs::is_directory(fs::status(root, ec))) return "HD asset root is not a directory";

    fs::path replacement_dir;
    fs::path names_file;
    fs::path names_base = root;
    bool flat = false;
    {
        fs::directory_iterator it(root, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            uint32_t t = 0, c = 0;
            if (parse_png_filename(it->path().filename().string(), &t, &c) &&
                regular_inside(it->path(), root)) {
                flat = true;
                break;
            }
        }
    }
    if (flat) {
        replacement_dir = root;
        names_file = root / "Hashes.ini";
        if (!regular_inside(names_file, root)) {
            // A pack kept beside others may share its parent's names.
            fs::path parent = root.filename().empty() ? root.parent_path().parent_path() : root.parent_path();
            names_file = parent / "Hashes.ini";
            names_base = parent;
        }
    } else {
        names_file = root / "Hashes.ini";
        if (!regular_inside(names_file, root))
            return "no numeric PNGs or Hashes.ini + replacement directory found";
        std::vector<fs::path> found;
        fs::directory_iterator it(root, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = lower(it->path().filename().string());
            static const std::string suffix = "-texture-replacements";
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                directory_inside(it->path(), root))
                found.push_back(it->path());
        }
        if (found.size() != 1) return "pack root must contain exactly one *-texture-replacements directory";
        replacement_dir = found[0];
    }

    std::vector<std::pair<fs::path, uint64_t>> files;
    {
        fs::directory_iterator it(replacement_dir, ec), end;
        if (ec) return "failed to scan replacement directory";
        for (; it != end; it.increment(ec)) {
            if (ec) return "failed to scan replacement directory";
            uint32_t t = 0, c = 0;
            if (!parse_png_filename(it->path().filename().string(), &t, &c)) continue;
            if (!regular_inside(it->path(), root)) continue;
            files.emplace_back(it->path(), make_key(t, c));
        }
        if (ec) return "failed to scan replacement directory";
    }
    if (files.empty()) return "replacement directory has no numeric PNGs";
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    const auto names = parse_hashes_ini(names_file, names_base);
    pack.hashes_ini_keys = names.size();
    pack.root = root.string();
    pack.replacement_dir = replacement_dir.lexically_normal().string();
    std::vector<uint64_t> keys;
    for (const auto& [path, key] : files) {
        ++pack.numeric_pngs;
        auto found = pack.entries.find(key);
        if (found != pack.entries.end()) {
            if (!found->second.ambiguous) {
                found->second.ambiguous = true;
                ++pack.ambiguous_keys;
            }
            continue;
        }
        EntryRecord rec;
        rec.texture_hash = static_cast<uint32_t>(key >> 32);
        rec.clut_hash = static_cast<uint32_t>(key);
        rec.path = path.lexically_normal().string();
        auto name = names.find(key);
        if (name != names.end()) rec.name = name->second;
        pack.entries.emplace(key, std::move(rec));
        pack.texture_hashes.insert(static_cast<uint32_t>(key >> 32));
        keys.push_back(key);
    }
    pack.identity = identity_of(std::move(keys));
    return {};
}

}  // namespace
}  // namespace hdpack

using namespace hdpack;

extern "C" {

int hd_texture_pack_create(const char* root, HdTexturePack** out, char* error, size_t error_size) {
    if (error && error_size) error[0] = '\0';
    if (!out) {
        write_message(error, error_size, "out_pack is null");
        return 0;
    }
    *out = nullptr;
    HdTexturePack* pack = nullptr;
    try {
        pack = new HdTexturePack();
        const std::string failure = open_pack(*pack, root);
        if (!failure.empty()) {
            delete pack;
            write_message(error, error_size, failure);
            return 0;
        }
    } catch (const std::exception& e) {
        delete pack;
        write_message(error, error_size, e.what());
        return 0;
    }
    *out = pack;
    return 1;
}

void hd_texture_pack_destroy(HdTexturePack* pack) { delete pack; }

uint32_t hd_texture_pack_identity(const HdTexturePack* pack) { return pack ? pack->identity : 0; }

void hd_texture_pack_get_info(const HdTexturePack* pack, HdTexturePackInfo* out) {
    if (!out) return;
    *out = HdTexturePackInfo{};
    if (!pack) return;
    out->root = pack->root.c_str();
    out->replacement_dir = pack->replacement_dir.c_str();
    out->numeric_pngs = pack->numeric_pngs;
    out->usable_keys = pack->entries.size() - pack->ambiguous_keys;
    out->ambiguous_keys = pack->ambiguous_keys;
    out->hashes_ini_keys = pack->hashes_ini_keys;
}

int hd_texture_pack_lookup(const HdTexturePack* pack, uint32_t texture_hash, uint32_t clut_hash,
                           HdTextureEntryInfo* out) {
    if (out) *out = HdTextureEntryInfo{};
    if (!pack) return -1;
    auto it = pack->entries.find(make_key(texture_hash, clut_hash));
    if (it == pack->entries.end()) return 0;
    if (it->second.ambiguous) return 2;
    if (out) {
        out->texture_hash = it->second.texture_hash;
        out->clut_hash = it->second.clut_hash;
        out->path = it->second.path.c_str();
        out->name = it->second.name.c_str();
    }
    return 1;
}

int hd_texture_pack_has_texture(const HdTexturePack* pack, uint32_t texture_hash) {
    return pack && pack->texture_hashes.count(texture_hash) ? 1 : 0;
}

}  // extern "C"
