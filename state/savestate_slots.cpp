// Savestate slot files. Names carry the game's entry PC, the disc and the
// mod content scope so that states of different discs and content never
// meet; the slot folder is per BIOS, since a state only loads under the
// BIOS it was taken with. Everything here runs on the emulation thread.
#include "state/savestate_slots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

#include "platform/atomic_file.h"
#include "runtime/bios/boot_state.h"
#include "runtime/gpu/gpu_display.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/state_hooks.h"
#include "platform/regular_file.h"

namespace {

constexpr uint32_t kImageMagic = 0x50535842u;
constexpr char kLegacyMarker[] = ".pst_bios_isolated";

int s_configured = 0;
uint32_t s_entry_pc = 0;
uint32_t s_bios_checksum = 0;
char s_root[4096];  // the longest path the system takes
char s_bios_token[32];
uint32_t s_zovirarodu_wordsum = 0;
char s_dir[4096];
char s_content_token[72];
int s_content_scope_valid = 1;
int s_disc_number = 0;
int s_disc_roster[8];
int s_disc_roster_count = 0;
int s_cross_disc_off = 0;

void copy_cut(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

void drop_trailing_separators(char* path) {
    size_t n = std::strlen(path);
    while (n > 1 && (path[n - 1] == '/' || path[n - 1] == '\\')) path[--n] = '\0';
}

// Creates path and its parents, whole (a cut path would make folders
// elsewhere); errors are left to the open that follows.
void make_folders(const char* path) {
    std::string p = path ? path : "";
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        if (i == 2 && p[1] == ':') continue;  // "X:/"
        ::mkdir(p.substr(0, i).c_str(), 0777);
    }
    if (!p.empty()) ::mkdir(p.c_str(), 0777);
}

bool file_nonempty(const char* path, struct stat* st_out = nullptr) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    if (st_out) *st_out = st;
    return true;
}

bool pst_exists_for(unsigned slot, int disc, struct stat* st = nullptr) {
    char path[SAVESTATE_NAME_MAX];
    return slot_file_path(slot, disc, "pst", path, sizeof path) && file_nonempty(path, st);
}

// The disc whose files a slot's queries read: the one it resolves to, else
// the current scope.
int query_disc(unsigned slot) {
    const int d = savestate_slot_disc(slot);
    return d > 0 ? d : s_disc_number;
}

// "state_" + 1..8 hex digits + "_slot" + 2 digits + ".pst": a state saved
// before per-BIOS folders, with no disc or content part.
bool is_legacy_numbered_name(const char* name) {
    if (std::strncmp(name, "state_", 6) != 0) return false;
    const char* p = name + 6;
    int hex = 0;
    while (hex < 9 && std::isxdigit(static_cast<unsigned char>(p[hex]))) ++hex;
    if (hex < 1 || hex > 8) return false;
    p += hex;
    if (std::strncmp(p, "_slot", 5) != 0) return false;
    p += 5;
    if (!std::isdigit(static_cast<unsigned char>(p[0])) || !std::isdigit(static_cast<unsigned char>(p[1]))) return false;
    return std::strcmp(p + 2, ".pst") == 0;
}

bool matches_state_pst(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 10 && std::strncmp(name, "state_", 6) == 0 && std::strcmp(name + n - 4, ".pst") == 0;
}

const char* legacy_owner(const char* path) {
    uint8_t head[12];
    size_t got = 0;
    if (FILE* f = Tamarind::platform::open_regular_stream(path, nullptr)) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    if (got == sizeof head && s_zovirarodu_wordsum != 0) {
        uint32_t w[3];
        std::memcpy(w, head, sizeof w);
        if (w[0] == kImageMagic && (w[1] == 13 || w[1] == 14) && w[2] == s_zovirarodu_wordsum) return "zovirarodu";
    }
    return "scph1001";
}

void migrate_legacy_pst_by_bios() {
    const std::string root = s_root;
    const std::string marker_path = root + "/" + kLegacyMarker;
    const char* marker = marker_path.c_str();
    if (::access(marker, F_OK) == 0) return;
    make_folders(s_root);
    int moved = 0, skipped = 0;
    if (DIR* d = ::opendir(s_root)) {
        while (const dirent* e = ::readdir(d)) {
            if (!matches_state_pst(e->d_name) || !is_legacy_numbered_name(e->d_name)) continue;
            const std::string from = root + "/" + e->d_name;
            // A folder (or a link to one) is no state; anything else is sorted,
            // a link that leads nowhere as a state of no readable BIOS.
            struct stat st;
            if (::stat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            const std::string folder = root + "/" + legacy_owner(from.c_str());
            make_folders(folder.c_str());
            const std::string to = folder + "/" + e->d_name;
            // Any entry of that name, a link that leads nowhere too, is kept.
            struct stat there;
            if (::lstat(to.c_str(), &there) != 0 && ::rename(from.c_str(), to.c_str()) == 0) ++moved;
            else ++skipped;
        }
        ::closedir(d);
    }
    // A marker that could not be written whole is removed: the move then
    // runs again next time instead of being skipped on a torn marker.
    if (FILE* f = std::fopen(marker, "wb")) {
        const bool written = std::fprintf(f, "tamarind-pst-bios-isolated-v1\nmoved=%d\nskipped=%d\n", moved, skipped) > 0;
        if ((std::fclose(f) != 0) | !written) std::remove(marker);
    }
    if (moved || skipped) {
        std::printf("tamarind: savestate BIOS isolate \xE2\x80\x94 migrated %d legacy .pst (skipped %d) under %s\n", moved,
                    skipped, s_root);
    }
}

void legacy_notice() {
    int count = 0;
    if (DIR* d = ::opendir(s_dir)) {
        while (const dirent* e = ::readdir(d)) {
            if (!matches_state_pst(e->d_name) || std::strstr(e->d_name, "_disc")) continue;
            // Files only: a folder of that name is no state.
            struct stat st;
            if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
            ++count;
        }
        ::closedir(d);
    }
    if (count > 0) {
        std::printf("tamarind: %d savestate(s) in %s predate per-disc naming and are not listed; nothing in them says "
                    "which disc they were taken on, so rename with the disc token to use one.\n",
                    count, s_dir);
    }
}

// Reads at most max bytes of path into a new buffer; 0 for a missing,
// empty or oversized file.
int read_whole(const char* path, size_t max, void** data, size_t* len) {
    *data = nullptr;
    *len = 0;
    FILE* f = Tamarind::platform::open_regular_stream(path, nullptr);
    if (!f) return 0;
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) > max) {
        std::fclose(f);
        return 0;
    }
    const size_t n = static_cast<size_t>(st.st_size);
    void* buf = std::malloc(n);
    const bool ok = buf && std::fread(buf, 1, n, f) == n;
    std::fclose(f);
    if (!ok) {
        std::free(buf);
        return 0;
    }
    *data = buf;
    *len = n;
    return 1;
}

// A killed run leaves its slot writes' temporaries behind, each a whole
// state; they are removed when no running process owns them. Only regular
// files are removed, never a link or a folder.
void sweep_slot_temporaries(const char* folder) {
    DIR* d = opendir(folder[0] ? folder : ".");
    if (!d) return;
    size_t removed = 0;
    while (const dirent* e = readdir(d)) {
        const unsigned long long pid = savestate_temporary_owner(e->d_name);
        if (pid == 0 || Tamarind::platform::temp_owner_may_be_running(pid)) continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    closedir(d);
    if (removed) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted savestate write left in %s\n",
                     removed, folder[0] ? folder : ".");
    }
}

}  // namespace

extern "C" {

void savestate_configure(const char* root, uint32_t bios_checksum, uint32_t entry_pc, const char* bios_token,
                         uint32_t zovirarodu_wordsum) {
    s_configured = 1;
    s_bios_checksum = bios_checksum;
    s_entry_pc = entry_pc;
    s_root[0] = s_dir[0] = '\0';
    if (!root || !*root) return;
    // A folder is taken whole or not at all: a cut one is another folder,
    // and an empty one would put the states in the working folder.
    if (std::strlen(root) + 1 + sizeof s_bios_token >= sizeof s_dir) {
        std::fprintf(stderr, "savestate: the folder is longer than the system takes; states are off: %.80s...\n", root);
        s_configured = 0;
        return;
    }
    if (!bios_token || !*bios_token) {
        copy_cut(s_dir, sizeof s_dir, root);
        make_folders(s_dir);
        sweep_slot_temporaries(s_dir);
        return;
    }
    copy_cut(s_root, sizeof s_root, root);
    drop_trailing_separators(s_root);
    copy_cut(s_bios_token, sizeof s_bios_token, bios_token);
    s_zovirarodu_wordsum = zovirarodu_wordsum;
    migrate_legacy_pst_by_bios();
    const int n = std::snprintf(s_dir, sizeof s_dir, "%s/%s", s_root, s_bios_token);
    if (n < 0 || static_cast<size_t>(n) >= sizeof s_dir) copy_cut(s_dir, sizeof s_dir, s_root);
    make_folders(s_dir);
    sweep_slot_temporaries(s_dir);
    if (s_disc_number > 0) legacy_notice();
}

void savestate_set_disc_scope(int disc) { s_disc_number = disc < 0 ? 0 : disc; }
int savestate_disc_scope(void) { return s_disc_number; }

void savestate_set_disc_roster(const int* discs, int count) {
    s_disc_roster_count = 0;
    if (!discs) return;
    for (int i = 0; i < count && s_disc_roster_count < 8; ++i) {
        if (discs[i] > 0) s_disc_roster[s_disc_roster_count++] = discs[i];
    }
}

void savestate_set_cross_disc(int enabled) { s_cross_disc_off = !enabled; }

int savestate_set_content_scope(const char* digest) {
    char token[sizeof s_content_token] = "";
    int valid = 1;
    if (digest && *digest) {
        valid = std::strlen(digest) == 64;
        for (int i = 0; valid && i < 64; ++i) {
            const char c = digest[i];
            valid = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }
        if (valid) std::snprintf(token, sizeof token, "_mods_%s", digest);
    }
    if (valid != s_content_scope_valid || std::strcmp(token, s_content_token) != 0) cancel_pending_states();
    s_content_scope_valid = valid;
    copy_cut(s_content_token, sizeof s_content_token, token);
    return valid;
}

int savestate_configured(void) { return s_configured; }
int savestate_content_scope_valid(void) { return s_content_scope_valid; }
int savestate_disc_roster_position(int disc) {
    for (int i = 0; i < s_disc_roster_count; ++i) {
        if (s_disc_roster[i] == disc) return i + 1;
    }
    return 0;
}
const char* savestate_dir(void) { return s_dir; }
const char* savestate_root_dir(void) { return s_root; }
const char* savestate_bios_token(void) { return s_bios_token; }
uint32_t savestate_zovirarodu_wordsum(void) { return s_zovirarodu_wordsum; }
void savestate_get_integrity(uint32_t* bios_checksum, uint32_t* entry_pc) {
    if (bios_checksum) *bios_checksum = s_bios_checksum;
    if (entry_pc) *entry_pc = s_entry_pc;
}

int slot_file_path(unsigned slot, int disc, const char* ext, char* buf, size_t size) {
    if (!buf || size == 0) return 0;
    buf[0] = '\0';
    if (!s_configured || !s_content_scope_valid || slot > SAVESTATE_QUICK_SLOT || !ext) return 0;
    char disc_part[16] = "";
    if (disc > 0) std::snprintf(disc_part, sizeof disc_part, "_disc%d", disc);
    const char* sep = s_dir[0] ? "/" : "";
    const int n = slot == SAVESTATE_QUICK_SLOT
                      ? std::snprintf(buf, size, "%s%sstate_%08X%s%s_quick.%s", s_dir, sep, s_entry_pc, disc_part,
                                      s_content_token, ext)
                      : std::snprintf(buf, size, "%s%sstate_%08X%s%s_slot%02u.%s", s_dir, sep, s_entry_pc, disc_part,
                                      s_content_token, slot, ext);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buf[0] = '\0';
        return 0;
    }
    return 1;
}

int savestate_slot_path(unsigned slot, char* buf, size_t size) {
    return slot_file_path(slot, s_disc_number, "pst", buf, size);
}

int savestate_slot_disc(unsigned slot) {
    if (s_disc_number <= 0) return 0;
    if (pst_exists_for(slot, s_disc_number)) return s_disc_number;
    if (s_cross_disc_off || psx_netplay_active()) return 0;
    int best = 0;
    struct timespec best_time{};
    for (int i = 0; i < s_disc_roster_count; ++i) {
        const int d = s_disc_roster[i];
        struct stat st;
        if (d == s_disc_number || !pst_exists_for(slot, d, &st)) continue;
        const struct timespec t = st.st_mtim;
        if (!best || t.tv_sec > best_time.tv_sec || (t.tv_sec == best_time.tv_sec && t.tv_nsec > best_time.tv_nsec)) {
            best = d;
            best_time = t;
        }
    }
    return best;
}

int savestate_slot_exists(int slot) {
    const unsigned s = static_cast<unsigned>(slot);
    return pst_exists_for(s, query_disc(s)) ? 1 : 0;
}

int savestate_slot_mtime(int slot, int64_t* mtime) {
    const unsigned s = static_cast<unsigned>(slot);
    struct stat st;
    const bool ok = pst_exists_for(s, query_disc(s), &st);
    if (mtime) *mtime = ok ? static_cast<int64_t>(st.st_mtime) : 0;
    return ok ? 1 : 0;
}

int savestate_parse_thumb(const uint8_t* data, size_t size, uint32_t* pixels) {
    if (!data || !pixels || size < SAVESTATE_THUMB_BYTES || std::memcmp(data, "PSTH", 4) != 0) return 0;
    uint32_t w, h;
    std::memcpy(&w, data + 4, 4);
    std::memcpy(&h, data + 8, 4);
    if (w != SAVESTATE_THUMB_W || h != SAVESTATE_THUMB_H) return 0;
    const uint8_t* p = data + SAVESTATE_THUMB_HEADER;
    for (int i = 0; i < SAVESTATE_THUMB_W * SAVESTATE_THUMB_H; ++i, p += 4) {
        pixels[i] = p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                    static_cast<uint32_t>(p[3]) << 24;
    }
    return 1;
}

int savestate_read_thumb(int slot, uint32_t* pixels, int w, int h) {
    if (!pixels || w != SAVESTATE_THUMB_W || h != SAVESTATE_THUMB_H) return 0;
    const unsigned s = static_cast<unsigned>(slot);
    char path[SAVESTATE_NAME_MAX];
    if (!slot_file_path(s, query_disc(s), "thumb", path, sizeof path)) return 0;
    FILE* f = Tamarind::platform::open_regular_stream(path, nullptr);
    if (!f) return 0;
    static uint8_t block[SAVESTATE_THUMB_BYTES];
    const size_t got = std::fread(block, 1, sizeof block, f);
    std::fclose(f);
    return savestate_parse_thumb(block, got, pixels);
}

int read_slot_for_disc(unsigned slot, int disc, void** data, size_t* len) {
    void* d = nullptr;
    size_t n = 0;
    char path[SAVESTATE_NAME_MAX];
    const int ok = slot_file_path(slot, disc, "pst", path, sizeof path) &&
                   read_whole(path, SAVESTATE_SLOT_MAX_BYTES, &d, &n);
    if (data) *data = d;
    else std::free(d);
    if (len) *len = n;
    return ok;
}

int savestate_read_slot(unsigned slot, void** data, size_t* len) {
    return read_slot_for_disc(slot, s_disc_number, data, len);
}

int savestate_slot_compatible(unsigned slot, char* reason, size_t size) {
    if (reason && size) reason[0] = '\0';
    if (!s_configured) {
        if (reason && size) copy_cut(reason, size, "not_configured");
        return 0;
    }
    void* data = nullptr;
    size_t len = 0;
    if (!read_slot_for_disc(slot, query_disc(slot), &data, &len)) {
        if (reason && size) copy_cut(reason, size, "missing");
        return 0;
    }
    const int ok = boot_state_check_buffer(static_cast<const uint8_t*>(data), len, s_bios_checksum, s_entry_pc,
                                           reason, reason ? size : 0);
    std::free(data);
    return ok;
}

}  // extern "C"

namespace {

// How far a durable write got: the temporary file could not be opened, a
// write came up short, or forcing it to disk, closing it or moving it over
// the target failed.
enum class WriteStage { open, write, finish };

struct WriteFailure {
    WriteStage stage = WriteStage::open;
    size_t written = 0;
    int error = 0;
};

int write_file_durable(const char* path, const void* data, size_t len, WriteFailure* failure) {
    WriteFailure f;
    auto fail = [&](WriteStage stage) {
        f.stage = stage;
        f.error = errno;
        if (failure) *failure = f;
        return 0;
    };
    if (!path || (!data && len)) return fail(WriteStage::open);
    char tmp[SAVESTATE_NAME_MAX + 32];
    const int n = std::snprintf(tmp, sizeof tmp, "%s.tmp-%ld", path, static_cast<long>(::getpid()));
    if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) {
        errno = ENAMETOOLONG;
        return fail(WriteStage::open);
    }
    // Whatever stands at the temporary's name goes first (a link itself, not
    // what it leads to), and the temporary is made new: a link there would
    // take the state's bytes into its target and then be moved over the slot.
    ::unlink(tmp);
    const int fd = ::open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(WriteStage::open);
    const char* p = static_cast<const char*>(data);
    size_t left = len;
    while (left) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            const int saved = errno;
            ::close(fd);
            ::unlink(tmp);
            errno = saved;
            return fail(WriteStage::write);
        }
        p += w;
        left -= static_cast<size_t>(w);
        f.written += static_cast<size_t>(w);
    }
    bool ok = ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(tmp, path) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(tmp);
        errno = saved;
        return fail(WriteStage::finish);
    }
    return 1;
}

}  // namespace

extern "C" {

unsigned long long savestate_temporary_owner(const char* name) {
    if (!name || std::strncmp(name, "state_", 6) != 0) return 0;
    // Digits from p on (at most 19, so no overflow); false when there are none.
    auto digits = [](const char*& p, unsigned long long& value) {
        const char* from = p;
        for (value = 0; *p >= '0' && *p <= '9' && p - from < 19; ++p) value = value * 10 + unsigned(*p - '0');
        return p > from;
    };
    for (const char* ext : {".pst.tmp", ".thumb.tmp", ".hdres.tmp"}) {
        for (const char* at = std::strstr(name, ext); at; at = std::strstr(at + 1, ext)) {
            const char* p = at + std::strlen(ext);
            unsigned long long pid = 0, counter = 0;
            if (*p == '-') {
                if (digits(++p, pid) && *p == '\0') return pid;
            } else if (*p == '.' && digits(++p, pid) && *p == '.' && digits(++p, counter) && *p == '\0') {
                return pid;
            }
        }
    }
    return 0;
}

int savestate_write_file_durable(const char* path, const void* data, size_t len) {
    return write_file_durable(path, data, len, nullptr);
}

int savestate_write_slot(unsigned slot, const void* data, size_t len) {
    if (!data || len == 0) return 0;
    char path[SAVESTATE_NAME_MAX];
    if (!slot_file_path(slot, s_disc_number, "pst", path, sizeof path)) {
        std::fprintf(stderr, "savestate: write_slot=%d failed (not configured / bad slot) dir='%s' configured=%d\n",
                     static_cast<int>(slot), s_dir, s_configured);
        return 0;
    }
    if (s_dir[0]) make_folders(s_dir);
    WriteFailure failure;
    if (write_file_durable(path, data, len, &failure)) return 1;
    const char* why = std::strerror(failure.error);
    switch (failure.stage) {
    case WriteStage::open: std::fprintf(stderr, "savestate: write_slot fopen('%s') failed: %s\n", path, why); break;
    case WriteStage::write:
        std::fprintf(stderr, "savestate: write_slot fwrite('%s') %zu/%zu failed: %s\n", path, failure.written, len,
                     why);
        break;
    case WriteStage::finish:
        std::fprintf(stderr, "savestate: write_slot flush/close('%s') failed: %s\n", path, why);
        break;
    }
    return 0;
}

void savestate_sample_display_thumb(uint32_t* pixels, uint32_t disabled_pixel) {
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    const uint32_t w = info.width ? info.width : 320;
    const uint32_t h = info.height ? info.height : 240;
    for (uint32_t r = 0; r < SAVESTATE_THUMB_H; ++r) {
        for (uint32_t c = 0; c < SAVESTATE_THUMB_W; ++c) {
            *pixels++ = info.disabled ? disabled_pixel
                                      : (gpu_display_pixel_argb(&info, (c * w) >> 7, (r * h) / 96) | 0xFF000000u);
        }
    }
}

int savestate_capture_thumb(unsigned slot) {
    char path[SAVESTATE_NAME_MAX];
    if (!slot_file_path(slot, s_disc_number, "thumb", path, sizeof path)) return 0;
    static uint32_t pixels[SAVESTATE_THUMB_W * SAVESTATE_THUMB_H];
    static uint8_t block[SAVESTATE_THUMB_BYTES];
    savestate_sample_display_thumb(pixels, 0xFF000000u);
    std::memcpy(block, "PSTH", 4);
    const uint32_t dims[2] = {SAVESTATE_THUMB_W, SAVESTATE_THUMB_H};
    std::memcpy(block + 4, dims, sizeof dims);
    uint8_t* p = block + SAVESTATE_THUMB_HEADER;
    for (uint32_t px : pixels) {
        p[0] = static_cast<uint8_t>(px);
        p[1] = static_cast<uint8_t>(px >> 8);
        p[2] = static_cast<uint8_t>(px >> 16);
        p[3] = static_cast<uint8_t>(px >> 24);
        p += 4;
    }
    return savestate_write_file_durable(path, block, sizeof block);
}

void savestate_slots_reset_for_test(void) {
    s_configured = 0;
    s_entry_pc = s_bios_checksum = s_zovirarodu_wordsum = 0;
    s_root[0] = s_bios_token[0] = s_dir[0] = s_content_token[0] = '\0';
    s_content_scope_valid = 1;
    s_disc_number = 0;
    s_disc_roster_count = 0;
    s_cross_disc_off = 0;
}

}  // extern "C"
