// The texture-pack installation check, which the mod runtime asks before it
// installs a texture-pack resource. It runs on the mod runtime's thread,
// opens its own pack object and touches nothing of the live session.
#include "mods/texture_pack_install.h"

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "config/config_toml.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;

namespace hdinstall {

namespace {

constexpr int kSearchSteps = 4096;
constexpr int kSearchDepth = 3;
constexpr uint64_t kMaxImages = 65536;
constexpr uint64_t kMaxImageBytes = 64ull * 1024 * 1024;
constexpr uint64_t kMaxTotalBytes = 4ull * 1024 * 1024 * 1024;

void write_text(char* buf, size_t size, const std::string& text) {
    if (!buf || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::status(p, ec));
}

bool is_candidate(const fs::path& folder, const std::string& target) {
    if (!is_dir(folder / "replacements")) return false;
    std::error_code ec;
    const fs::path toml = folder / "texture-pack.toml";
    if (fs::is_regular_file(fs::status(toml, ec))) {
        for (const std::string& id : pack_game_ids(toml))
            if (target_matches(id, target)) return true;
        return false;
    }
    return target_matches(folder.filename().string(), target);
}

// Walks the selection's folders, at most four levels and 4096 entries,
// never through links, testing each folder it enters. A folder that cannot
// be read fails the check with the file system's own text.
void search(const fs::path& dir, int depth, int& steps, const std::string& target, std::vector<fs::path>& found) {
    for (fs::directory_iterator it(dir), end; it != end; ++it) {
        if (++steps > kSearchSteps) throw std::runtime_error("Folder scan limit reached; select the pack folder itself.");
        const fs::file_status link = it->symlink_status();
        if (fs::is_symlink(link) || !fs::is_directory(link)) continue;
        const std::string name = it->path().filename().string();
        if (depth > kSearchDepth || name == "replacements" || name == "dumps") continue;
        if (is_candidate(it->path(), target)) found.push_back(it->path());
        search(it->path(), depth + 1, steps, target, found);
    }
}

std::vector<uint8_t> read_all(const fs::path& p, uint64_t size) {
    std::vector<uint8_t> bytes;
    if (!Tamarind::platform::read_regular_file(p, bytes, nullptr, size) || bytes.size() != size) bytes.clear();
    return bytes;
}

struct PackHandle {
    const HdSecondFormat* ops;
    void* pack = nullptr;
    ~PackHandle() {
        if (pack) ops->destroy(pack);
    }
};

// Validates every image under replacements/; returns how many passed.
uint64_t validate_images(const HdSecondFormat& ops, const fs::path& replacements) {
    uint64_t count = 0, total = 0;
    std::vector<fs::path> folders{replacements};
    while (!folders.empty()) {
        const fs::path dir = folders.back();
        folders.pop_back();
        for (fs::directory_iterator it(dir), end; it != end; ++it) {
            const fs::file_status link = it->symlink_status();
            if (fs::is_symlink(link)) throw std::runtime_error("Linked replacement files are not supported.");
            if (fs::is_directory(link)) {
                folders.push_back(it->path());
                continue;
            }
            if (!fs::is_regular_file(link)) continue;
            const std::string ext = lower(it->path().extension().string());
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg" && ext != ".webp") continue;
            const std::string name = it->path().filename().string();
            uint32_t want_w = 0, want_h = 0;
            if (!ops.parse_name(name.c_str(), &want_w, &want_h) || want_w == 0 || want_h == 0)
                throw std::runtime_error("Invalid replacement filename: " + name);
            const uint64_t size = fs::file_size(it->path());
            total += size;
            if (total > kMaxTotalBytes || size == 0 || size > kMaxImageBytes || count + 1 > kMaxImages)
                throw std::runtime_error("Replacement image exceeds installer limits.");
            const std::vector<uint8_t> bytes = read_all(it->path(), size);
            char error[256] = {0};
            uint32_t w = 0, h = 0;
            if (bytes.empty() ||
                !ops.decode_image(bytes.data(), bytes.size(), kMaxImageBytes, &w, &h, error, sizeof error))
                throw std::runtime_error("Invalid image " + name + ": " + (bytes.empty() ? "" : error));
            if (w % want_w != 0 || h % want_h != 0 || w / want_w != h / want_h)
                throw std::runtime_error("Replacement image has an incompatible scale: " + name);
            ++count;
        }
    }
    return count;
}

}  // namespace

std::string normalized(const std::string& text) {
    std::string out;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

bool target_matches(const std::string& a, const std::string& b) { return normalized(a) == normalized(b); }

std::vector<std::string> pack_game_ids(const fs::path& file) {
    const toml::value doc = TamarindV4::cfg::parse_file(file, file.string(), "texture-pack.toml");
    return toml::find<std::vector<std::string>>(doc, "game_ids");
}

}  // namespace hdinstall

using namespace hdinstall;

extern "C" int gpu_hd_textures_validate_install(const char* folder, const char* target, char* resolved,
                                                size_t resolved_size, char* status, size_t status_size) {
    if (resolved && resolved_size) resolved[0] = '\0';
    if (!folder || !*folder) {
        write_text(status, status_size, "No texture pack installed");
        return 0;
    }
    const std::string wanted = target ? target : "";
    try {
        fs::path path = fs::path(folder).lexically_normal();
        if (path.filename().empty() && path.has_parent_path()) path = path.parent_path();
        if (!is_dir(path)) {
            write_text(status, status_size, "No texture pack installed - selected folder is missing.");
            return 0;
        }
        if (path.filename() == "replacements") path = path.parent_path();

        std::vector<fs::path> found;
        if (is_candidate(path, wanted)) {
            found.push_back(path);
        } else {
            int steps = 0;
            search(path, 0, steps, wanted, found);
        }
        if (found.empty())
            throw std::runtime_error("Incompatible or unidentified pack: no target for " + wanted +
                                     ". Select a matching game-ID folder or a pack declaring game_ids in "
                                     "texture-pack.toml.");
        if (found.size() > 1) throw std::runtime_error("Several compatible packs found; select the desired pack folder.");
        const fs::path pack_dir = found[0];

        const HdSecondFormat* ops = gpu_hd_textures_second_format();
        if (!ops || !ops->parse_name || !ops->decode_image)
            throw std::runtime_error("Texture packs of this format cannot be checked in this build.");
        PackHandle pack{ops};
        char message[1024] = {0};
        if (!ops->create(pack_dir.string().c_str(), &pack.pack, message, sizeof message))
            throw std::runtime_error(message);
        HdSecondFormatInfo info{};
        ops->get_info(pack.pack, &info);
        const std::string diagnostic = info.diagnostic ? info.diagnostic : "";
        if (info.ambiguous_names || !diagnostic.empty())
            throw std::runtime_error(diagnostic.empty() ? "Ambiguous replacement names." : diagnostic);

        const uint64_t validated = validate_images(*ops, pack_dir / "replacements");
        if (validated == 0) {
            write_text(status, status_size, "No texture pack installed");
            return 0;
        }
        if (validated != info.replacement_count)
            throw std::runtime_error("Incomplete or aliased pack: replacement/image counts differ.");
        const std::string absolute = fs::absolute(pack_dir).string();
        if (!resolved || resolved_size < absolute.size() + 1) throw std::runtime_error("Selected path is too long.");
        std::memcpy(resolved, absolute.c_str(), absolute.size() + 1);
        write_text(status, status_size,
                   "Installed - " + std::to_string(validated) + " validated images; target " + wanted +
                       ". Asset coverage depends on the pack.");
        return 1;
    } catch (const std::exception& e) {
        if (resolved && resolved_size) resolved[0] = '\0';
        write_text(status, status_size, std::string("Not installed - ") + e.what());
        return 0;
    }
}
