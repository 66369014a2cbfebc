#include "host/launcher/card_service.h"

#include "config/atomic_file.h"
#include "launcher/model/cards.h"
#include "launcher/saves/card_icons.h"
#include "platform/files.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kCardBytes = 131072;
constexpr size_t kBlockBytes = 8192;
constexpr size_t kFrameBytes = 128;
constexpr int kBlocks = 15;  // data blocks 1..15; block 0 is the directory
constexpr uint32_t kFirst = 0x51, kMiddle = 0x52, kLast = 0x53, kFree = 0xA0;
constexpr uint16_t kNoNext = 0xFFFF;

fs::path g_settings_file;
fs::path g_base_folder;

// A relative card path names a file in the folder the runtime takes its
// cards from, not in the working folder.
fs::path resolve(const char* text) { return launcher_card_path_in(g_base_folder, fs::path(text ? text : "")); }

uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void seal(uint8_t* frame) {
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < kFrameBytes; ++i) x ^= frame[i];
    frame[kFrameBytes - 1] = x;
}
bool sealed(const uint8_t* frame) {
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < kFrameBytes; ++i) x ^= frame[i];
    return frame[kFrameBytes - 1] == x;
}

// Only a regular file, opened without blocking: a card path naming a pipe or
// a device is refused at once instead of hanging the launcher.
bool read_file(const fs::path& path, std::vector<uint8_t>& out, size_t limit) {
    return Tamarind::platform::read_regular_file(path, out, nullptr, limit);
}

bool write_verified(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* why) {
    std::string error;
    if (!psx::atomic_write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                &error)) {
        *why = "Cannot write " + path.string() + " (" + error + ").";
        return false;
    }
    std::vector<uint8_t> back;
    if (!read_file(path, back, bytes.size()) || back != bytes) {
        *why = "The file written to " + path.string() + " does not read back the same.";
        return false;
    }
    return true;
}

uint32_t crc32(const std::vector<uint8_t>& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (const uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A title stored in Shift-JIS, readable: the full-width letters, digits and
// common signs as ASCII, anything else as "?".
std::string readable_title(const uint8_t* t, size_t size) {
    static const char kSigns[] = " ,.,.:;?!";  // 0x8140..0x8148
    std::string out;
    for (size_t i = 0; i < size && t[i];) {
        const uint8_t c = t[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 0x20 && c < 0x7F ? c : '?'));
            ++i;
            continue;
        }
        if (i + 1 >= size) break;
        const unsigned code = (c << 8) | t[i + 1];
        i += 2;
        if (code >= 0x824F && code <= 0x8258) out.push_back(static_cast<char>('0' + code - 0x824F));
        else if (code >= 0x8260 && code <= 0x8279) out.push_back(static_cast<char>('A' + code - 0x8260));
        else if (code >= 0x8281 && code <= 0x829A) out.push_back(static_cast<char>('a' + code - 0x8281));
        else if (code >= 0x8140 && code <= 0x8148) out.push_back(kSigns[code - 0x8140]);
        else if (code == 0x815E) out.push_back('/');
        else if (code == 0x815B || code == 0x817C) out.push_back('-');
        else if (code == 0x8169) out.push_back('(');
        else if (code == 0x816A) out.push_back(')');
        else out.push_back('?');
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Save {
    std::string file, title, region, game_id, raw_title;
    std::vector<int> blocks;  // 1..15, chain order
};

struct Draft {
    fs::path path;
    std::string path_text, unavailable, problem;
    std::vector<uint8_t> image, disk;
    bool loaded = false, writable = false, valid = false, structure_valid = false;
    uint64_t revision = 0;
    std::vector<Save> saves;
    uint16_t used = 0;
    std::vector<RecompCardSaveInfo> infos;
    RecompCardSnapshot snapshot{};

    uint8_t* frame(int block) { return image.data() + kFrameBytes * static_cast<size_t>(block); }
    const uint8_t* frame(int block) const { return image.data() + kFrameBytes * static_cast<size_t>(block); }
    const uint8_t* data(int block) const { return image.data() + kBlockBytes * static_cast<size_t>(block); }
    int free_blocks() const { return kBlocks - __builtin_popcount(used); }

    // Reads the directory and the block chains; a card whose chains do not
    // add up is shown but not edited.
    void analyse() {
        saves.clear();
        used = 0;
        problem.clear();
        valid = image.size() == kCardBytes && image[0] == 'M' && image[1] == 'C';
        structure_valid = valid;
        if (!valid) {
            problem = "Not a formatted memory card.";
            return;
        }
        std::array<int, kBlocks + 1> owner{};
        for (int b = 1; b <= kBlocks; ++b) {
            const uint32_t state = u32(frame(b));
            if (state == kFirst || state == kMiddle || state == kLast) used |= static_cast<uint16_t>(1u << (b - 1));
            if (!sealed(frame(b)) && (state & 0xF0) == 0x50) problem = "A directory entry fails its checksum.";
        }
        for (int b = 1; b <= kBlocks; ++b) {
            if (u32(frame(b)) != kFirst) continue;
            Save s;
            for (int at = b, steps = 0; steps < kBlocks; ++steps) {
                if (owner[at]) break;
                owner[at] = b;
                s.blocks.push_back(at);
                const uint16_t next = u16(frame(at) + 8);
                if (next == kNoNext) break;
                if (next >= kBlocks) {
                    problem = "A save's block chain leaves the card.";
                    break;
                }
                at = next + 1;
                const uint32_t state = u32(frame(at));
                if (state != kMiddle && state != kLast) {
                    problem = "A save's block chain runs into a block it does not own.";
                    break;
                }
            }
            const uint8_t* f = frame(b);
            const char* name = reinterpret_cast<const char*>(f + 10);
            s.file.assign(name, strnlen(name, 20));
            if (s.file.size() >= 2)
                s.region = s.file.compare(0, 2, "BI") == 0   ? "Japan"
                           : s.file.compare(0, 2, "BA") == 0 ? "America"
                           : s.file.compare(0, 2, "BE") == 0 ? "Europe"
                                                             : "";
            s.game_id = s.file.size() > 2 ? s.file.substr(2, 10) : "";
            const uint8_t* head = data(b);
            if (head[0] == 'S' && head[1] == 'C') {
                const char* raw = reinterpret_cast<const char*>(head + 4);
                s.raw_title.assign(raw, strnlen(raw, 64));
                s.title = readable_title(head + 4, 64);
            }
            if (s.title.empty()) s.title = s.file;
            if (u32(f + 4) != s.blocks.size() * kBlockBytes) problem = "A save's size does not match its blocks.";
            saves.push_back(std::move(s));
        }
        for (int b = 1; b <= kBlocks; ++b) {
            const uint32_t state = u32(frame(b));
            if ((state == kMiddle || state == kLast) && !owner[b]) problem = "A block is in use by no save.";
        }
        if (!problem.empty()) structure_valid = false;
    }

    void refresh_snapshot() {
        infos.assign(saves.size(), RecompCardSaveInfo{});
        for (size_t i = 0; i < saves.size(); ++i) {
            const Save& s = saves[i];
            RecompCardSaveInfo& r = infos[i];
            r.file = s.file.c_str();
            r.title = s.title.c_str();
            r.region = s.region.c_str();
            r.game_id = s.game_id.c_str();
            r.raw_title = s.raw_title.c_str();
            r.size = s.blocks.size() * kBlockBytes;
            r.block_count = static_cast<uint32_t>(s.blocks.size());
            const uint8_t* head = data(s.blocks.front());
            const int frames = head[0] == 'S' && head[1] == 'C' && head[2] >= 0x11 && head[2] <= 0x13 ? head[2] - 0x10 : 0;
            r.frame_count = static_cast<uint32_t>(frames);
            for (int f = 0; f < frames; ++f) {
                uint8_t rgba[1024];
                launcher_card_icon_frame(head, f, rgba);
                for (int p = 0; p < 256; ++p)
                    r.frames[f][p] = rgba[4 * p] | (rgba[4 * p + 1] << 8) | (rgba[4 * p + 2] << 16) |
                                     (static_cast<uint32_t>(rgba[4 * p + 3]) << 24);
            }
        }
        snapshot = RecompCardSnapshot{};
        snapshot.path = path_text.c_str();
        snapshot.unavailable = unavailable.c_str();
        snapshot.problem = problem.c_str();
        snapshot.loaded = loaded;
        snapshot.valid = valid;
        snapshot.structure_valid = structure_valid;
        snapshot.writable = loaded && writable;
        snapshot.dirty = loaded && image != disk;
        snapshot.free_blocks = loaded ? free_blocks() : 0;
        snapshot.used_blocks = loaded ? used : 0;
        snapshot.revision = revision;
        snapshot.save_count = infos.size();
        snapshot.saves = infos.empty() ? nullptr : infos.data();
    }
};

struct Service {
    Draft cards[2];
    std::string backups[2];
    uint64_t counter = 0;

    void changed(Draft& d) {
        d.revision = ++counter;
        d.analyse();
    }
};

std::string card_name(int card) { return "Memory Card " + std::to_string(card + 1); }

void load_backups(Service& s) {
    if (g_settings_file.empty()) return;
    std::string text;
    if (!Tamarind::platform::read_regular_file(g_settings_file, text, nullptr, 1u << 16)) return;
    std::istringstream in(text);
    for (std::string& line : s.backups)
        if (!std::getline(in, line)) break;
}

bool store_backups(const Service& s, std::string* why) {
    if (g_settings_file.empty()) return true;
    const std::string text = s.backups[0] + "\n" + s.backups[1] + "\n";
    std::string error;
    if (psx::atomic_write_file(g_settings_file, text, &error)) return true;
    *why = "Cannot remember the backup folder (" + error + ").";
    return false;
}

bool open_card(Service& s, int card, const fs::path& path, std::string* why) {
    Draft& d = s.cards[card];
    if (path.empty()) {
        *why = "No memory card file is chosen for " + card_name(card) + ".";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        *why = path.filename().string() + " does not exist yet: the game makes it when it first starts.";
        return false;
    }
    if (!read_file(path, bytes, 2 * kCardBytes)) {
        *why = "Cannot read " + path.string() + ".";
        return false;
    }
    if (bytes.size() < kCardBytes) {
        *why = path.string() + " is not a memory card image (" + std::to_string(bytes.size()) + " bytes).";
        return false;
    }
    d = Draft{};
    d.path = path;
    d.path_text = path.string();
    d.loaded = true;
    // The runtime keeps a trailer after the image; writing here would drop it.
    const bool whole = bytes.size() == kCardBytes;
    bytes.resize(kCardBytes);
    d.image = d.disk = bytes;
    std::FILE* f = whole ? std::fopen(path.string().c_str(), "r+b") : nullptr;
    d.writable = f != nullptr;
    if (f) std::fclose(f);
    s.changed(d);
    if (!whole && d.problem.empty()) d.problem = "The file holds more than a card image: it is shown read-only.";
    return true;
}

bool editable(const Service& s, int card, uint64_t revision, std::string* why) {
    const Draft& d = s.cards[card];
    if (!d.loaded) *why = card_name(card) + " has no card open.";
    else if (!d.structure_valid) *why = card_name(card) + " has errors; it cannot be edited here.";
    else if (revision != d.revision) *why = card_name(card) + " changed; look at it again and retry.";
    else return true;
    return false;
}

// Puts a save (its directory frame and its blocks) into free blocks.
bool place(Service& s, int card, const uint8_t* frame, const std::vector<const uint8_t*>& blocks, std::string* why) {
    Draft& d = s.cards[card];
    const std::string name(reinterpret_cast<const char*>(frame + 10), strnlen(reinterpret_cast<const char*>(frame + 10), 20));
    for (const Save& save : d.saves)
        if (save.file == name) {
            *why = card_name(card) + " already holds a save named " + name + ".";
            return false;
        }
    if (static_cast<int>(blocks.size()) > d.free_blocks()) {
        *why = card_name(card) + " has " + std::to_string(d.free_blocks()) + " free blocks; the save needs " +
               std::to_string(blocks.size()) + ".";
        return false;
    }
    std::vector<int> free;
    for (int b = 1; b <= kBlocks && free.size() < blocks.size(); ++b)
        if (!(d.used >> (b - 1) & 1)) free.push_back(b);
    for (size_t i = 0; i < free.size(); ++i) {
        uint8_t* f = d.frame(free[i]);
        std::memset(f, 0, kFrameBytes);
        if (i == 0) std::memcpy(f, frame, kFrameBytes);
        put32(f, i == 0 ? kFirst : i + 1 == free.size() ? kLast : kMiddle);
        if (i == 0) put32(f + 4, static_cast<uint32_t>(blocks.size() * kBlockBytes));
        put16(f + 8, i + 1 < free.size() ? static_cast<uint16_t>(free[i + 1] - 1) : kNoNext);
        seal(f);
        std::memcpy(d.image.data() + kBlockBytes * static_cast<size_t>(free[i]), blocks[i], kBlockBytes);
    }
    s.changed(d);
    return true;
}

const Save* save_at(const Service& s, int card, uint64_t index, std::string* why) {
    const Draft& d = s.cards[card];
    if (index < d.saves.size()) return &d.saves[index];
    *why = "That save is no longer on " + card_name(card) + ".";
    return nullptr;
}

std::vector<uint8_t> single_save(const Draft& d, const Save& save) {
    std::vector<uint8_t> out(d.frame(save.blocks.front()), d.frame(save.blocks.front()) + kFrameBytes);
    put16(out.data() + 8, kNoNext);
    seal(out.data());
    for (const int b : save.blocks) out.insert(out.end(), d.data(b), d.data(b) + kBlockBytes);
    return out;
}

// The two backup folders must be on two volumes, so that one failing drive
// cannot take both copies.
bool on_two_volumes(const std::string& a, const std::string& b, std::string* why) {
    uint64_t va = 0, vb = 0;
    if (!psx_path_volume(a.c_str(), &va) || !psx_path_volume(b.c_str(), &vb)) {
        *why = "Cannot read the drive of the backup folder " + (psx_path_volume(a.c_str(), &va) ? b : a) + ".";
        return false;
    }
    if (va != vb) return true;
    *why = "The two backup folders must be on different drives: " + a + " and " + b + " are on the same one.";
    return false;
}

// Both backup folders hold a verified copy of the file about to be replaced
// (named after its content, so a copy made earlier is reused).
bool back_up(const Service& s, const fs::path& file, std::string* why) {
    for (const std::string& folder : s.backups)
        if (folder.empty()) {
            *why = "Choose both backup folders before saving a card.";
            return false;
        }
    if (!on_two_volumes(s.backups[0], s.backups[1], why)) return false;
    std::vector<uint8_t> bytes;
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    if (!read_file(file, bytes, 2 * kCardBytes)) {
        *why = "Cannot read " + file.string() + " to back it up.";
        return false;
    }
    char tag[16];
    std::snprintf(tag, sizeof tag, "-%08x", crc32(bytes));
    for (const std::string& folder : s.backups) {
        const fs::path target = fs::path(folder) / (file.stem().string() + tag + file.extension().string());
        std::vector<uint8_t> existing;
        if (fs::exists(target, ec)) {
            if (read_file(target, existing, 2 * kCardBytes) && existing == bytes) continue;
            *why = "The backup " + target.string() + " does not match the card it should hold.";
            return false;
        }
        if (!write_verified(target, bytes, why)) return false;
    }
    return true;
}

bool save_card(Service& s, const RecompCardRequest& r, std::string* why) {
    Draft& d = s.cards[r.card];
    if (!editable(s, r.card, r.expected_revision, why)) return false;
    const bool as = r.op == RECOMP_CARD_SAVE_AS;
    const fs::path target = as ? resolve(r.path) : d.path;
    std::error_code ec;
    if (as && (target.empty() || fs::exists(target, ec))) {
        *why = target.empty() ? std::string("No file to save to.")
                              : target.string() + " exists; Save As never replaces a file.";
        return false;
    }
    if (!as && !d.writable) {
        *why = d.path.string() + " cannot be written in place; use Save As.";
        return false;
    }
    if (!back_up(s, d.path, why) || !write_verified(target, d.image, why)) return false;
    d.disk = d.image;
    if (as) {
        d.path = target;
        d.path_text = target.string();
        d.writable = true;
    }
    s.changed(d);
    return true;
}

bool run_request(Service& s, const RecompCardRequest& r, std::string* why) {
    if (r.card < 0 || r.card > 1) {
        *why = "No such memory card.";
        return false;
    }
    Draft& d = s.cards[r.card];
    const char* path = r.path ? r.path : "";
    switch (r.op) {
    case RECOMP_CARD_OPEN: return open_card(s, r.card, resolve(path), why);
    case RECOMP_CARD_DISCARD:
        if (!d.loaded) return true;
        return r.confirmed ? open_card(s, r.card, d.path, why) : (*why = "Discarding needs a confirmation.", false);
    case RECOMP_CARD_COPY: {
        if (r.target < 0 || r.target > 1 || r.target == r.card) {
            *why = "Copy to the other card.";
            return false;
        }
        if (!editable(s, r.card, r.expected_revision, why) ||
            !editable(s, r.target, s.cards[r.target].revision, why))
            return false;
        const Save* save = save_at(s, r.card, r.index, why);
        if (!save) return false;
        const std::vector<uint8_t> copy(d.image);  // the source stays readable while the target changes
        std::vector<const uint8_t*> from;
        for (const int b : save->blocks) from.push_back(copy.data() + kBlockBytes * static_cast<size_t>(b));
        return place(s, r.target, copy.data() + kFrameBytes * static_cast<size_t>(save->blocks.front()), from, why);
    }
    case RECOMP_CARD_DELETE: {
        if (!r.confirmed) {
            *why = "Deleting needs a confirmation.";
            return false;
        }
        if (!editable(s, r.card, r.expected_revision, why)) return false;
        const Save* save = save_at(s, r.card, r.index, why);
        if (!save) return false;
        for (const int b : save->blocks) {
            uint8_t* f = d.frame(b);
            std::memset(f, 0, kFrameBytes);
            put32(f, kFree);
            put16(f + 8, kNoNext);
            seal(f);
        }
        s.changed(d);
        return true;
    }
    case RECOMP_CARD_IMPORT: {
        if (!editable(s, r.card, r.expected_revision, why)) return false;
        std::vector<uint8_t> bytes;
        if (!read_file(resolve(path), bytes, kFrameBytes + kBlocks * kBlockBytes)) {
            *why = std::string("Cannot read ") + path + " as a single save.";
            return false;
        }
        const size_t n = bytes.size() < kFrameBytes ? 0 : (bytes.size() - kFrameBytes) / kBlockBytes;
        if (n == 0 || bytes.size() != kFrameBytes + n * kBlockBytes || u32(bytes.data()) != kFirst ||
            !bytes[10]) {
            *why = std::string(path) + " is not a single-save (.mcs) file.";
            return false;
        }
        std::vector<const uint8_t*> blocks;
        for (size_t i = 0; i < n; ++i) blocks.push_back(bytes.data() + kFrameBytes + i * kBlockBytes);
        return place(s, r.card, bytes.data(), blocks, why);
    }
    case RECOMP_CARD_EXPORT: {
        if (!d.loaded || r.expected_revision != d.revision) {
            *why = card_name(r.card) + " changed; look at it again and retry.";
            return false;
        }
        const Save* save = save_at(s, r.card, r.index, why);
        return save && write_verified(resolve(path), single_save(d, *save), why);
    }
    case RECOMP_CARD_SAVE:
    case RECOMP_CARD_SAVE_AS:
        if (!r.confirmed) {
            *why = "Saving needs a confirmation.";
            return false;
        }
        return save_card(s, r, why);
    case RECOMP_CARD_SET_PRIMARY_BACKUP:
    case RECOMP_CARD_SET_SECONDARY_BACKUP: {
        const int which = r.op == RECOMP_CARD_SET_SECONDARY_BACKUP;
        std::error_code ec;
        const fs::path folder = fs::weakly_canonical(fs::path(path), ec);
        if (!path[0] || ec || !fs::is_directory(folder, ec)) {
            *why = std::string("Not a folder: ") + path;
            return false;
        }
        // Two copies in one place are one copy.
        const std::string& other = s.backups[1 - which];
        if (!other.empty()) {
            const auto inside = [](const fs::path& a, const fs::path& b) {
                const fs::path rel = a.lexically_normal().lexically_relative(b.lexically_normal());
                return !rel.empty() && *rel.begin() != "..";
            };
            if (inside(folder, fs::path(other)) || inside(fs::path(other), folder)) {
                *why = "The two backup folders must be separate folders, neither inside the other.";
                return false;
            }
            if (!on_two_volumes(folder.string(), other, why)) return false;
        }
        const std::string before = s.backups[which];
        s.backups[which] = folder.string();
        if (!store_backups(s, why)) {
            s.backups[which] = before;
            return false;
        }
        return true;
    }
    default: *why = "Unknown request."; return false;
    }
}

void* create() {
    auto* s = new Service;
    load_backups(*s);
    return s;
}
void destroy(void* instance) { delete static_cast<Service*>(instance); }

const RecompCardSnapshot* card_info(void* instance, int32_t card) {
    if (!instance || card < 0 || card > 1) return nullptr;
    Draft& d = static_cast<Service*>(instance)->cards[card];
    d.refresh_snapshot();
    return &d.snapshot;
}

int32_t run(void* instance, const RecompCardRequest* request, char* error, uint64_t error_size) {
    std::string why;
    const bool ok = instance && request && run_request(*static_cast<Service*>(instance), *request, &why);
    if (!ok && why.empty()) why = "No card service.";
    if (error && error_size) std::snprintf(error, error_size, "%s", ok ? "" : why.c_str());
    return ok ? 1 : 0;
}

const char* backup_folder(void* instance, int32_t which) {
    if (!instance || which < 0 || which > 1) return nullptr;
    return static_cast<Service*>(instance)->backups[which].c_str();
}

const RecompCardService kTable = {1, create, destroy, card_info, run, backup_folder};

}  // namespace

const RecompCardService* card_service_table() { return &kTable; }

void card_service_set_settings_file(const fs::path& path) { g_settings_file = path; }

void card_service_set_base_folder(const fs::path& folder) { g_base_folder = folder; }
