// Memory-card images and their files. Writing back always goes through the
// platform's atomic replace: a fresh temporary file, synced, renamed over
// the card file. A file this program cannot write back whole (an unreadable
// trailer, a rejected extension) is never overwritten.
#include "runtime/sio/memcard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/core/fatal.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "runtime/core/ring_clear.h"

namespace {

namespace fs = std::filesystem;
using Tamarind::platform::atomic_replace_file;

constexpr uint32_t kImage = MEMCARD_IMAGE_BYTES;
constexpr uint32_t kTrailerMax = MEMCARD_IMAGE_BYTES;

struct Card {
    uint8_t image[kImage];
    std::string path;  // empty: not bound to a file, never written
    int loaded = 0;
    int dirty = 0;
    std::vector<uint8_t> trailer;
    int read_failed = 0;
    int codec_failed = 0;
    int last_flush = 0;
    std::string message;
    // The lock on the card file that keeps it to this program while it
    // runs; a card whose file another running program holds is used here
    // without ever being written back (shared: that other program's lock).
    Tamarind::platform::PathLock lock;
    std::string locked_path, shared_path;
};

Card cards[2];
Card player_cards[2];
uint32_t replay_active = 0;
MemcardExtLoad extension_load = nullptr;
MemcardExtSave extension_save = nullptr;

bool bad(int card) { return card < 0 || card > 1; }

void clear_card(Card& c) {
    psx_clear_pages(c.image, sizeof c.image);
    c.path.clear();
    c.loaded = c.dirty = 0;
    c.trailer.clear();
    c.trailer.shrink_to_fit();
    c.read_failed = c.codec_failed = 0;
    c.last_flush = 0;
    c.message.clear();
    c.lock.unlock();
    c.locked_path.clear();
    c.shared_path.clear();
}

void note(Card& c, std::string text) {
    std::fprintf(stderr, "tamarind: memcard: %s\n", text.c_str());
    std::fflush(stderr);
    c.message = std::move(text);
}

void make_folder(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    fs::create_directories(fs::path(dir), ec);  // an existing folder is fine; a failure shows at the write
}

std::string default_path(const char* dir, int number) { return std::string(dir) + "/card" + std::to_string(number) + ".mcd"; }

void run_load_codec(int index, Card& c) {
    if (extension_load) {
        c.codec_failed = extension_load(index, c.image, c.trailer.empty() ? nullptr : c.trailer.data(),
                                        (uint32_t)c.trailer.size()) < 0;
        if (c.codec_failed) note(c, c.path + ": the card extension rejected this card; it will not be written back");
    }
}

// Reads an open card file into the card. False when the file is shorter than
// an image (the card then stays absent).
bool load_file(int index, Card& c, std::FILE* f) {
    c.trailer.clear();
    c.read_failed = c.codec_failed = 0;
    c.message.clear();
    size_t got = std::fread(c.image, 1, kImage, f);
    if (got < kImage) {
        note(c, c.path + ": " + std::to_string(got) + " bytes, shorter than a memory-card image (" +
                    std::to_string(kImage) + " bytes); the card is left out and the file is not touched");
        return false;
    }
    int first = std::fgetc(f);
    if (first != EOF) {
        std::vector<uint8_t> rest;
        try {
            rest.resize(kTrailerMax + 1);
        } catch (const std::bad_alloc&) {
            // Without room for it the trailer cannot be kept, so the file
            // must not be written back without it.
            c.read_failed = 1;
            note(c, c.path + ": no memory to read the file past the image; the card is used but this file is "
                             "never overwritten");
        }
        if (!rest.empty()) {
            rest[0] = (uint8_t)first;
            size_t more = std::fread(rest.data() + 1, 1, kTrailerMax, f);
            size_t len = 1 + more;
            if (len > kTrailerMax || std::ferror(f)) {
                c.read_failed = 1;
                note(c, c.path + ": longer than a memory-card image with its largest extension, or unreadable past "
                                 "the image; the card is used but this file is never overwritten");
            } else {
                rest.resize(len);
                c.trailer = std::move(rest);
            }
        }
    } else if (std::ferror(f)) {
        c.read_failed = 1;
        note(c, c.path + ": read error after the image; the card is used but this file is never overwritten");
    }
    if (c.image[0] != 'M' || c.image[1] != 'C') {
        std::fprintf(stderr, "tamarind: memcard: %s does not begin with a card header (\"MC\"); the game may offer "
                             "to format it\n", c.path.c_str());
    }
    if (!c.read_failed) run_load_codec(index, c);
    return true;
}

// Takes the card file's lock once per path; false (and the card shared)
// when another running program holds it. A file that does not exist yet is
// locked as it is written.
bool claim(int index, Card& c) {
    if (!c.shared_path.empty() && c.shared_path == c.path) return false;
    if (c.lock.held() && c.locked_path == c.path) return true;
    c.lock.unlock();
    c.locked_path.clear();
    struct stat st;
    if (::lstat(c.path.c_str(), &st) != 0 && errno == ENOENT) return true;
    if (c.lock.lock_current(c.path, Tamarind::platform::LockMode::exclusive, false)) {
        c.locked_path = c.path;
        return true;
    }
    c.shared_path = c.path;
    note(c, c.path + ": in use by another running copy of the game; card " + std::to_string(index + 1) +
                " is used read-only here and what the game saves to it is not kept");
    return false;
}

void bind_and_load(int index, Card& c, std::string path) {
    c.path = std::move(path);
    // Temporary copies that writes of a killed run left beside the card.
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale(c.path)) {
        std::fprintf(stderr, "tamarind: memcard: removed %zu temporary file(s) an interrupted write of %s left\n", n,
                     c.path.c_str());
    }
    // Locked before it is read, so that its content is what the program
    // holding it last wrote whole.
    claim(index, c);
    // A pipe, folder or device in the card's place is never read (an
    // ordinary open of a pipe waits for a writer) nor replaced.
    std::string unopened;
    Tamarind::platform::FileKind kind = Tamarind::platform::FileKind::missing;
    std::FILE* f = Tamarind::platform::open_regular_stream(c.path, &unopened, &kind);
    if (f) {
        c.loaded = load_file(index, c, f) ? 1 : 0;
        std::fclose(f);
        return;
    }
    if (kind != Tamarind::platform::FileKind::missing) {
        note(c, c.path + ": " + unopened + "; the card is left out and the file is not touched");
        return;
    }
    memcard_format(c.image);
    const std::string_view parts[] = {std::string_view((const char*)c.image, kImage)};
    Tamarind::platform::AtomicWriteError why = Tamarind::platform::AtomicWriteError::none;
    if (!Tamarind::platform::atomic_replace_file_locked(c.path, parts, &why, 0600, c.lock, false)) {
        if (why == Tamarind::platform::AtomicWriteError::dest_exists) {
            // Another program made it first: its card, as that program holds it.
            f = Tamarind::platform::open_regular_stream(c.path, nullptr);
            claim(index, c);
            if (f) {
                c.loaded = load_file(index, c, f) ? 1 : 0;
                std::fclose(f);
            }
            return;
        }
        note(c, c.path + ": a new card file could not be written; the card is left out");
        return;
    }
    c.locked_path = c.path;
    c.loaded = 1;
    run_load_codec(index, c);
}

int publish(Card& c, const uint8_t* trailer, size_t trailer_len) {
    const std::string_view parts[] = {std::string_view((const char*)c.image, kImage),
                                      std::string_view((const char*)trailer, trailer_len)};
    if (!Tamarind::platform::atomic_replace_file_locked(c.path, parts, nullptr, 0600, c.lock)) return -1;
    c.locked_path = c.path;
    return 0;
}

void flush_card(int index) {
    Card& c = cards[index];
    if (!c.dirty || c.path.empty()) return;
    if (!claim(index, c)) {
        c.last_flush = -2;  // said once, when the card was found shared
        return;
    }
    if (c.read_failed || c.codec_failed) {
        c.last_flush = -2;
        note(c, c.path + ": not written back, the file holds data this program cannot write back safely; "
                         "the card's changes stay in memory only");
        return;
    }
    if (!extension_save) {
        c.last_flush = publish(c, c.trailer.data(), c.trailer.size());
    } else {
        std::vector<uint8_t> out;
        try {
            out.resize(kTrailerMax);
        } catch (const std::bad_alloc&) {
            c.last_flush = -1;
            note(c, c.path + ": no memory for the card extension's data; the old file is kept whole and the card's "
                             "changes stay in memory (they are tried again at the next save)");
            return;
        }
        uint32_t n = (uint32_t)extension_save(index, c.image, out.data(), kTrailerMax);
        if (n > kTrailerMax) {
            c.last_flush = -2;
            note(c, c.path + ": the card extension refused to write the card back");
            return;
        }
        c.last_flush = publish(c, out.data(), n);
        if (c.last_flush == 0) {
            out.resize(n);
            c.trailer = std::move(out);
        }
    }
    if (c.last_flush == 0) {
        c.dirty = 0;
        c.message.clear();
    } else {
        note(c, c.path + ": the card could not be written; the old file is kept whole and the card's changes "
                         "stay in memory (they are tried again at the next save)");
    }
}

}  // namespace

extern "C" {

int memcard_format(uint8_t* b) {
    std::memset(b, 0xFF, kImage);
    auto frame = [&](int n) { return b + n * MEMCARD_SECTOR_BYTES; };
    auto seal = [](uint8_t* f) {
        uint8_t x = 0;
        for (int i = 0; i < 127; ++i) x ^= f[i];
        f[127] = x;
    };
    std::memset(frame(0), 0, MEMCARD_SECTOR_BYTES);
    frame(0)[0] = 'M';
    frame(0)[1] = 'C';
    frame(0)[127] = 0x0E;
    for (int n = 1; n <= 15; ++n) {
        uint8_t* f = frame(n);
        std::memset(f, 0, MEMCARD_SECTOR_BYTES);
        f[0] = 0xA0;
        f[8] = f[9] = 0xFF;
        seal(f);
    }
    for (int n = 16; n <= 35; ++n) {
        uint8_t* f = frame(n);
        std::memset(f, 0, MEMCARD_SECTOR_BYTES);
        std::memset(f, 0xFF, 4);
        f[8] = f[9] = 0xFF;
        seal(f);
    }
    std::memset(frame(36), 0, 27 * MEMCARD_SECTOR_BYTES);
    std::memcpy(frame(63), frame(0), MEMCARD_SECTOR_BYTES);
    return 0;
}

int memcard_format_file(const char* path) {
    if (!path || !*path) return -1;
    std::vector<uint8_t> image;
    try {
        image.resize(kImage);
    } catch (const std::bad_alloc&) {
        return -1;  // no image to write: the path is not touched
    }
    memcard_format(image.data());
    const std::string_view parts[] = {std::string_view((const char*)image.data(), kImage)};
    return atomic_replace_file(path, parts, nullptr, 0600) ? 0 : -1;
}

void memcard_init_slots(const char* dir, const MemcardSlotConfig* config) {
    if (replay_active) return;
    clear_card(cards[0]);
    clear_card(cards[1]);
    const bool have_dir = dir && *dir;
    if (have_dir) make_folder(dir);
    for (int i = 0; i < 2; ++i) {
        std::string path;
        if (!config) {
            path = default_path(dir ? dir : "", i + 1);
        } else {
            const int inserted = i == 0 ? config->card1_inserted : config->card2_inserted;
            const char* chosen = i == 0 ? config->card1_path : config->card2_path;
            if (!inserted) continue;
            if (chosen && *chosen) path = chosen;
            else if (have_dir) path = default_path(dir, i + 1);
            else continue;
        }
        bind_and_load(i, cards[i], std::move(path));
    }
    // Dirty cards reach their files even when the run ends in a fatal halt.
    psx_fatal_register_flush(memcard_flush_all);
}

void memcard_init(const char* dir) { memcard_init_slots(dir, nullptr); }

int memcard_read_sector(int card, int sector, uint8_t* out) {
    if (bad(card) || sector < 0 || sector >= (int)MEMCARD_SECTORS || !cards[card].loaded || !out) return -1;
    std::memcpy(out, cards[card].image + sector * MEMCARD_SECTOR_BYTES, MEMCARD_SECTOR_BYTES);
    return 0;
}

int memcard_write_sector(int card, int sector, const uint8_t* in) {
    if (bad(card) || sector < 0 || sector >= (int)MEMCARD_SECTORS || !cards[card].loaded || !in) return -1;
    std::memcpy(cards[card].image + sector * MEMCARD_SECTOR_BYTES, in, MEMCARD_SECTOR_BYTES);
    cards[card].dirty = 1;
    return 0;
}

int memcard_is_present(int card) { return bad(card) ? 0 : cards[card].loaded; }

void memcard_flush(unsigned card) {
    if (card <= 1) flush_card((int)card);
}

int memcard_last_flush_result(int card) { return bad(card) ? -1 : cards[card].last_flush; }

void memcard_flush_all(void) {
    flush_card(0);
    flush_card(1);
}

const char* memcard_status_message(int card) { return bad(card) ? "" : cards[card].message.c_str(); }

const char* memcard_shared_notice(void) {
    auto shared = [](const Card& c) { return !c.shared_path.empty() && c.shared_path == c.path; };
    const bool one = shared(cards[0]), two = shared(cards[1]);
    if (one && two) {
        return "Cards 1 and 2 are in use by another running copy of the game. What the game saves to them here is "
               "not kept.";
    }
    if (one) return "Card 1 is in use by another running copy of the game. What the game saves to it here is not kept.";
    if (two) return "Card 2 is in use by another running copy of the game. What the game saves to it here is not kept.";
    return "";
}

int memcard_export_raw(int card, uint8_t* dst) {
    if (bad(card) || !dst || !cards[card].loaded) return -1;
    std::memcpy(dst, cards[card].image, kImage);
    return 0;
}

int memcard_import_raw(int card, const uint8_t* src) {
    if (bad(card) || !src || cards[card].path.empty()) return -1;
    Card& c = cards[card];
    std::memcpy(c.image, src, kImage);
    c.trailer.clear();
    c.read_failed = c.codec_failed = 0;
    run_load_codec(card, c);
    c.loaded = 1;
    c.dirty = 1;
    flush_card(card);
    return c.last_flush;
}

int memcard_rebind_dir(const char* dir) {
    if (replay_active || !dir || !*dir) return -1;
    make_folder(dir);
    for (int i = 0; i < 2; ++i) {
        Card& c = cards[i];
        if (!c.loaded && c.path.empty()) continue;
        c.path = default_path(dir, i + 1);
        if (c.loaded) {
            c.dirty = 1;
            flush_card(i);
        }
    }
    return 0;
}

int memcard_rebind_paths(const char* path1, const char* path2) {
    if (replay_active) return -1;
    if (path1 && *path1) cards[0].path = path1;
    if (path2 && *path2) cards[1].path = path2;
    return 0;
}

int memcard_rebind_path(int card, const char* path) {
    if (replay_active || bad(card)) return -1;
    Card& c = cards[card];
    if (!path || !*path) {
        c.path.clear();
        c.lock.unlock();
        c.loaded = c.dirty = 0;
        return 0;
    }
    c.path = path;
    const size_t sep = c.path.find_last_of("/\\");
    if (sep != std::string::npos && sep > 0) make_folder(c.path.substr(0, sep));
    return 0;
}

int memcard_reload_bound(void) {
    if (replay_active) return 0;
    for (int i = 0; i < 2; ++i) {
        Card& c = cards[i];
        std::FILE* f = c.path.empty() ? nullptr : Tamarind::platform::open_regular_stream(c.path, nullptr);
        if (f) {
            c.loaded = load_file(i, c, f) ? 1 : 0;
            c.dirty = 0;
            std::fclose(f);
        } else {
            c.trailer.clear();
            c.read_failed = c.codec_failed = 0;
            c.loaded = c.dirty = 0;
        }
    }
    return 0;
}

void memcard_set_extension_codec(MemcardExtLoad load, MemcardExtSave save) {
    if (load && save) {
        extension_load = load;
        extension_save = save;
        // A card loaded before the codec existed is not written back until
        // it has been reloaded through the codec.
        for (Card& c : cards) c.codec_failed = c.loaded;
    } else {
        extension_load = nullptr;
        extension_save = nullptr;
        for (Card& c : cards) c.codec_failed = 0;
    }
}

int memcard_extension_codec_active(void) { return extension_load && extension_save; }

int memcard_replay_supported(void) {
    if (memcard_extension_codec_active()) return 0;
    const Card* player = replay_active ? player_cards : cards;
    for (int i = 0; i < 2; ++i) {
        if (!player[i].trailer.empty() || player[i].read_failed) return 0;
    }
    return 1;
}

int memcard_replay_begin(const uint8_t* images, unsigned mask) {
    if (!images || mask > 3 || !memcard_replay_supported()) return -1;
    if (!replay_active) {
        memcard_flush_all();
        player_cards[0] = std::move(cards[0]);
        player_cards[1] = std::move(cards[1]);
        replay_active = 1;
    }
    clear_card(cards[0]);
    clear_card(cards[1]);
    if (mask & 1u) {
        std::memcpy(cards[0].image, images, kImage);
        cards[0].loaded = 1;
    }
    if (mask & 2u) {
        std::memcpy(cards[1].image, images + kImage, kImage);
        cards[1].loaded = 1;
    }
    return 0;
}

void memcard_replay_end(void) {
    if (!replay_active) return;
    cards[0] = std::move(player_cards[0]);
    cards[1] = std::move(player_cards[1]);
    clear_card(player_cards[0]);
    clear_card(player_cards[1]);
    replay_active = 0;
}

int memcard_summary_path(const char* path, MemcardSummary* s) {
    if (!s) return -1;
    std::memset(s, 0, sizeof *s);
    s->total_blocks = 15;
    if (!path || !*path) return 0;
    // The launcher asks about any path the player typed: a pipe or a device
    // there is no card, and must not block the asking.
    const int fd = Tamarind::platform::open_regular_file(path, nullptr);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    s->exists = 1;
    std::vector<uint8_t> buf;
    try {
        buf.resize(kImage);
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return 0;
    }
    size_t got = std::fread(buf.data(), 1, kImage, f);
    std::fclose(f);
    s->file_size = (int64_t)got;
    if (got == kImage && buf[0] == 'M' && buf[1] == 'C') {
        s->valid = 1;
        for (int n = 1; n <= 15; ++n) {
            if ((buf[n * MEMCARD_SECTOR_BYTES] >> 4) == 5) {
                s->block_used[n - 1] = 1;
                s->used_blocks++;
            }
        }
    }
    struct stat st;
    if (::stat(path, &st) == 0) {
        s->mtime = (int64_t)st.st_mtime;
        s->file_size = (int64_t)st.st_size;
    }
    return 0;
}

int memcard_debug_info(int card, const char** path_out, uint8_t first_bytes_out[2], int* loaded_out, int* dirty_out) {
    if (bad(card)) return -1;
    const Card& c = cards[card];
    if (path_out) *path_out = c.path.c_str();
    if (first_bytes_out) {
        first_bytes_out[0] = c.image[0];
        first_bytes_out[1] = c.image[1];
    }
    if (loaded_out) *loaded_out = c.loaded;
    if (dirty_out) *dirty_out = c.dirty;
    return 0;
}

uint32_t memcard_debug_read_buffer(int card, uint32_t offset, uint32_t length, uint8_t* dst) {
    if (bad(card) || !cards[card].loaded || !dst || !length || offset >= kImage) return 0;
    const uint32_t n = length < kImage - offset ? length : kImage - offset;
    std::memcpy(dst, cards[card].image + offset, n);
    return n;
}

void memcard_reset_all(void) {
    replay_active = 0;
    extension_load = nullptr;
    extension_save = nullptr;
    for (Card& c : cards) clear_card(c);
    for (Card& c : player_cards) clear_card(c);
}

}  // extern "C"
