// The start-from scan runs on the launcher's thread while the window opens,
// so it reads headers only: 36 bytes of a save state, 12 of its thumbnail,
// the replay header and its extension entries' headers, and at most 1 KiB of
// any entry it looks into. Whatever fails a check is left out silently.
#include "launcher/model/start_from.h"

#include "launcher/model/handover.h"
#include "platform/c_locale_number.h"
#include "platform/regular_file.h"
#include "runtime/bios/boot_state.h"
#include "state/replay_file.h"
#include "state/savestate_slots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Per-BIOS state folders in scan order: retail BIOS, then the open-source one.
constexpr const char* kBios[] = {"scph1001", "zovirarodu"};
constexpr const char* kExt = ".psxrpl";
constexpr const char* kBoot = "-boot-";
constexpr uint32_t kThumbMagic = 0x48545350u; /* "PSTH" */
constexpr uint32_t kMaxThumbSide = 512;
constexpr uint32_t kMaxReplayThumbSide = 256;

struct StateFile {
    std::string bios;
    uint32_t game = 0;
    int disc = 0;
    int slot = 0;
    int64_t time = 0;
    fs::path path;
    uint32_t hash = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only regular files are read: a named pipe in the save folder would stall
// the launcher's thread at the open.
File open_file(const fs::path& p) {
    const int fd = Tamarind::platform::open_regular_file(p, nullptr);
    if (fd < 0) return File();
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return File(f);
}

uint32_t le32(const uint8_t* p) { return replay_file_le32(p); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_valid(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        size_t more;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000;
        } else {
            return false;
        }
        if (n - i <= more) return false;
        unsigned v = c & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            v = v << 6 | (p[i + k] & 0x3F);
        }
        if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// The path's text as UTF-8; false for a name that has no UTF-8 form, which
// the scan skips rather than letting it end the whole list.
bool to_utf8(const fs::path& p, std::string* out) {
    std::string s = p.string();
    if (!utf8_valid(s)) return false;
    *out = std::move(s);
    return true;
}

void copy_text(char* dst, size_t cap, const std::string& s) {
    const size_t n = std::min(s.size(), cap - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// Size and modification time of a file (links followed); false when the
// status cannot be had.
bool file_status(const fs::path& p, uint64_t* size, int64_t* time) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    *time = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool read_at(std::FILE* f, uint64_t at, void* buf, size_t n) {
    return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

// "state_<hex>[_disc<n>]_slot<nn>.pst", the whole name.
bool parse_state_name(const std::string& name, uint32_t* game, int* disc, int* slot) {
    unsigned id = 0;
    int d = 0, s = 0, used = -1;
    if (std::sscanf(name.c_str(), "state_%8X_disc%d_slot%2d.pst%n", &id, &d, &s, &used) == 3 &&
        used == static_cast<int>(name.size())) {
        // Read again, a disc number past an int's range saturates ("%d"
        // wraps it: "_disc4294967298" would be disc 2).
        d = Tamarind::platform::c_locale_atoi(name.c_str() + name.find("_disc") + 5);
        if (d <= 0) return false;
        *game = id, *disc = d, *slot = s;
        return true;
    }
    used = -1;
    if (std::sscanf(name.c_str(), "state_%8X_slot%2d.pst%n", &id, &s, &used) == 2 &&
        used == static_cast<int>(name.size())) {
        *game = id, *disc = 0, *slot = s;
        return true;
    }
    return false;
}

bool state_file(const fs::path& path, StateFile* out) {
    uint64_t size = 0;
    if (!file_status(path, &size, &out->time) || size == 0) return false;
    File f = open_file(path);
    uint8_t head[BOOT_STATE_HEADER_BYTES];
    if (!f || std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
    BootStateHeader h;
    if (!boot_state_parse_header(head, sizeof head, &h) || h.magic != BOOT_STATE_MAGIC) return false;
    out->hash = h.codegen_hash;
    return true;
}

void state_thumbnail(const fs::path& state, LauncherStartEntry* row) {
    fs::path thumb = state;
    thumb.replace_extension(".thumb");
    std::string text;
    if (!to_utf8(thumb, &text) || text.size() >= sizeof row->thumb_path) return;
    File f = open_file(thumb);
    uint8_t head[SAVESTATE_THUMB_HEADER];
    if (!f || std::fread(head, 1, sizeof head, f.get()) != sizeof head) return;
    const uint32_t w = le32(head + 4), h = le32(head + 8);
    if (le32(head) != kThumbMagic || w < 1 || w > kMaxThumbSide || h < 1 || h > kMaxThumbSide) return;
    uint64_t size = 0;
    int64_t time = 0;
    if (!file_status(thumb, &size, &time) || size < SAVESTATE_THUMB_HEADER + 4ull * w * h) return;
    copy_text(row->thumb_path, sizeof row->thumb_path, text);
    row->thumb_offset = SAVESTATE_THUMB_HEADER;
    row->thumb_width = w;
    row->thumb_height = h;
}

int build_mark(bool known, bool has_hash, uint32_t value, uint32_t hash) {
    if (!known || !has_hash) return LAUNCHER_BUILD_UNCHECKED;
    return value == hash ? LAUNCHER_BUILD_THIS : LAUNCHER_BUILD_OTHER;
}

std::vector<LauncherStartEntry> scan_states(const fs::path& saves, bool known, uint32_t hash, uint32_t* other) {
    std::vector<StateFile> found;
    for (const char* bios : kBios) {
        const fs::path dir = saves / bios;
        for (const fs::path& name : files_of(dir)) {
            std::string text;
            StateFile s;
            if (!to_utf8(name, &text) || !parse_state_name(text, &s.game, &s.disc, &s.slot)) continue;
            if (s.slot < 0 || s.slot > 11) continue;
            s.bios = bios;
            s.path = dir / name;
            if (state_file(s.path, &s)) found.push_back(std::move(s));
        }
    }
    std::vector<LauncherStartEntry> rows;
    if (found.empty()) return rows;
    // The newest state decides which BIOS and which game the list shows.
    const StateFile* ref = &found[0];
    for (const StateFile& s : found) {
        if (s.time > ref->time) ref = &s;
    }
    for (const StateFile& s : found) {
        if (s.bios != ref->bios || s.game != ref->game) {
            ++*other;
            continue;
        }
        std::string text;
        if (!to_utf8(s.path, &text)) continue;
        LauncherStartEntry row{};
        row.kind = LAUNCHER_START_STATE;
        row.slot = s.slot;
        row.disc = s.disc;
        row.time = s.time;
        row.build = build_mark(known, true, s.hash, hash);
        std::snprintf(row.label, sizeof row.label, "Slot %d", s.slot + 1);
        copy_text(row.path, sizeof row.path, text);
        state_thumbnail(s.path, &row);
        rows.push_back(row);
    }
    return rows;
}

std::vector<LauncherStartEntry> scan_replays(const fs::path& saves, bool known, uint32_t hash) {
    std::error_code ec;
    fs::path dir = fs::absolute(saves / "replays", ec);
    if (ec) dir = saves / "replays";
    std::vector<LauncherStartEntry> rows;
    for (const fs::path& name : files_of(dir)) {
        std::string text, full;
        if (!to_utf8(name, &text) || !parse_replay_name(text)) continue;
        const fs::path path = dir / name;
        if (!to_utf8(path, &full) || full.size() > LAUNCHER_START_PATH_BYTES - 1) continue;
        uint64_t size = 0;
        int64_t time = 0;
        if (!file_status(path, &size, &time) || size == 0) continue;
        ReplayInfo info;
        if (!read_replay(path, &info)) continue;
        LauncherStartEntry row{};
        row.kind = LAUNCHER_START_REPLAY;
        row.slot = -1;
        row.power_on = info.power_on ? 1 : 0;
        row.frames = info.frames;
        row.time = time;
        copy_text(row.path, sizeof row.path, full);
        row.build = build_mark(known, info.has_build_hash, info.build_hash, hash);
        const std::string label = !info.name.empty() ? info.name
                                  : info.power_on    ? "Replay from power-on"
                                                     : "Replay";
        copy_text(row.label, sizeof row.label, label);
        if (info.thumb_offset) {
            copy_text(row.thumb_path, sizeof row.thumb_path, full);
            row.thumb_offset = info.thumb_offset;
            row.thumb_width = info.thumb_width;
            row.thumb_height = info.thumb_height;
        }
        rows.push_back(row);
    }
    return rows;
}

uint32_t keep_newest(std::vector<LauncherStartEntry>& rows) {
    std::sort(rows.begin(), rows.end(), newer);
    if (rows.size() <= LAUNCHER_START_PER_KIND) return 0;
    const uint32_t dropped = static_cast<uint32_t>(rows.size() - LAUNCHER_START_PER_KIND);
    rows.resize(LAUNCHER_START_PER_KIND);
    return dropped;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The product text's "codegen=<hex>" line, at its start or after a line feed.
// The bytes read are searched whole: a NUL byte earlier in the text does not
// hide the line. text[n] is a NUL that ends the number.
bool product_build_hash(const char* text, size_t n, uint32_t* out) {
    const std::string_view bytes(text, n);
    constexpr std::string_view kKey = "codegen=";
    for (size_t at = bytes.find(kKey); at != std::string_view::npos; at = bytes.find(kKey, at + 1)) {
        if (at != 0 && bytes[at - 1] != '\n') continue;
        errno = 0;
        unsigned long long v = std::strtoull(text + at + kKey.size(), nullptr, 16);
        if (errno == ERANGE || v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
        *out = static_cast<uint32_t>(v);
        return true;
    }
    return false;
}

}  // namespace

bool parse_replay_name(const std::string& name) {
    const size_t ext = std::strlen(kExt);
    if (name.size() <= ext || name.compare(name.size() - ext, ext, kExt) != 0) return false;
    const std::string stem = name.substr(0, name.size() - ext);
    const size_t boot = stem.find(kBoot);
    if (boot == std::string::npos || boot == 0) return false;
    for (size_t i = 0; i < boot; ++i) {
        const char c = stem[i];
        if (!(is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
    }
    const std::string rest = stem.substr(boot + std::strlen(kBoot));
    // Stamp: YYYYMMDD-HHMMSSZ.
    if (rest.size() < 16) return false;
    for (size_t i = 0; i < 16; ++i) {
        const char c = rest[i];
        const bool ok = i == 8 ? c == '-' : i == 15 ? c == 'Z' : is_digit(c);
        if (!ok) return false;
    }
    const std::string counter = rest.substr(16);
    if (counter.empty()) return true;
    if (counter[0] != '-' || counter.size() < 2 || counter.size() > 3) return false;
    if (counter[1] < '1' || counter[1] > '9') return false;
    return counter.size() == 2 || is_digit(counter[2]);
}

bool newer(const LauncherStartEntry& a, const LauncherStartEntry& b) {
    if (a.time != b.time) return a.time > b.time;
    return std::strcmp(a.path, b.path) < 0;
}

std::vector<fs::path> files_of(const fs::path& dir) {
    std::vector<fs::path> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code type_error;
        const bool regular = it->is_regular_file(type_error);  // follows symbolic links
        if (type_error || !regular) continue;
        names.push_back(it->path().filename());
    }
    return names;
}

bool read_replay(const fs::path& path, ReplayInfo* info) {
    if (!info) return false;
    *info = ReplayInfo{};
    uint64_t size = 0;
    int64_t time = 0;
    if (!file_status(path, &size, &time) || size == 0) return false;
    File f = open_file(path);
    if (!f) return false;
    uint8_t h[REPLAY_HEADER_BYTES];
    if (std::fread(h, 1, sizeof h, f.get()) != sizeof h) return false;
    static const char kMagic[8] = {'T', 'M', 'R', 'D', 'T', 'I', '3', '\0'};
    if (std::memcmp(h, kMagic, 8) != 0 || le32(h + 8) != REPLAY_VERSION || le32(h + 12) != REPLAY_RECORD_BYTES ||
        le32(h + 20) != 0) {
        return false;
    }
    const uint32_t frames = le32(h + 16), ext = le32(h + 24);
    if (frames < 1 || frames > REPLAY_MAX_FRAMES) return false;
    if (ext == 0 || (ext & 3) || ext > REPLAY_MAX_EXTENSION) return false;
    const uint64_t end = REPLAY_HEADER_BYTES + static_cast<uint64_t>(ext);
    if (size != end + static_cast<uint64_t>(REPLAY_RECORD_BYTES) * frames) return false;

    ReplayInfo found;
    int starts = 0;
    for (uint64_t pos = REPLAY_HEADER_BYTES; pos < end;) {
        const uint64_t remaining = end - pos;
        uint8_t e[8];
        if (remaining <= 7 || !read_at(f.get(), pos, e, sizeof e)) return false;
        const uint32_t tag = le32(e), length = le32(e + 4);
        const uint64_t padded = (static_cast<uint64_t>(length) + 3) & ~uint64_t(3);
        if (length > remaining - 8 || padded > remaining - 8) return false;
        const uint64_t payload = pos + 8;
        if (!(tag & 0x80000000u)) {
            if (tag == REPLAY_TAG_ANCHOR || tag == REPLAY_TAG_POWER_ON) {
                ++starts;
                found.power_on = tag == REPLAY_TAG_POWER_ON;
            } else if (tag != REPLAY_TAG_SETTINGS && tag != REPLAY_TAG_DIGESTS && tag != REPLAY_TAG_CARDS) {
                return false;
            }
        } else if ((tag & 0xFFFFFF00u) == 0x80000100u) {
            const bool known = (tag >= REPLAY_TAG_BUILD && tag <= REPLAY_TAG_BOOT_MODE) ||
                               tag == REPLAY_TAG_MARKER || tag == REPLAY_TAG_CHECKPOINT;
            if (!known) return false;
        } else if (tag == REPLAY_TAG_NAME) {
            char name[REPLAY_NAME_MAX];
            if (length >= 1 && length <= REPLAY_NAME_MAX && read_at(f.get(), payload, name, length) &&
                replay_file_name_ok(name, length)) {
                found.name.assign(name, length);
            }
        } else if (tag == REPLAY_TAG_PRODUCT) {
            char text[REPLAY_PRODUCT_MAX + 1];
            const size_t n = std::min<uint32_t>(length, REPLAY_PRODUCT_MAX);
            if (read_at(f.get(), payload, text, n)) {
                text[n] = '\0';
                found.has_build_hash = product_build_hash(text, n, &found.build_hash) || found.has_build_hash;
            }
        } else if (tag == REPLAY_TAG_THUMBNAIL) {
            uint8_t wh[4];
            if (length >= 4 && read_at(f.get(), payload, wh, sizeof wh)) {
                const uint32_t w = le16(wh), ht = le16(wh + 2);
                if (w >= 1 && w <= kMaxReplayThumbSide && ht >= 1 && ht <= kMaxReplayThumbSide &&
                    length == 4 * w * ht + 4) {
                    found.thumb_offset = static_cast<uint32_t>(payload + 4);
                    found.thumb_width = w;
                    found.thumb_height = ht;
                }
            }
        }
        pos = payload + padded;
    }
    if (starts != 1) return false;
    found.frames = frames;
    *info = std::move(found);
    return true;
}

extern "C" {

void psx_start_saves_folder(const char* root, const char* saves, char* out, int out_size) {
    if (!out || out_size <= 0) return;
    const std::string text = saves ? std::string(saves) : (fs::u8path(root ? root : "") / "saves").string();
    copy_text(out, static_cast<size_t>(out_size), text);
}

int psx_start_scan(const char* saves, const char* root, LauncherStartEntry* out, int max,
                   LauncherStartSummary* summary) {
    uint32_t hash = 0;
    const bool known = psx_start_codegen_hash(root, &hash) == 1;
    if (summary) *summary = LauncherStartSummary{known ? 1u : 0u, 0, 0, 0};
    if (!saves || !saves[0] || !out || max <= 0) return 0;
    const fs::path folder = fs::u8path(saves);
    uint32_t other = 0;
    std::vector<LauncherStartEntry> states = scan_states(folder, known, hash, &other);
    const uint32_t older_states = keep_newest(states);
    std::vector<LauncherStartEntry> replays = scan_replays(folder, known, hash);
    const uint32_t older_replays = keep_newest(replays);
    int n = 0;
    for (const auto* list : {&states, &replays}) {
        for (const LauncherStartEntry& row : *list) {
            if (n == max) break;
            out[n++] = row;
        }
    }
    if (summary) *summary = LauncherStartSummary{known ? 1u : 0u, other, older_states, older_replays};
    return n;
}

void psx_start_from_load_into(int start_from_on, const char* root, const char* saves, LauncherStartEntriesSink sink,
                              void* user) {
    if (!start_from_on || !sink) return;
    static LauncherStartEntry rows[LAUNCHER_START_ROWS];
    char folder[4096];
    psx_start_saves_folder(root, saves, folder, sizeof folder);
    LauncherStartSummary summary{};
    const int n = psx_start_scan(folder, root ? root : "", rows, LAUNCHER_START_ROWS, &summary);
    sink(user, rows, n, &summary);
}

}  // extern "C"
