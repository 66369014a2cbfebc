// IPS/IPS32 and BPS appliers and the launch-time preparation of a patched
// image. A patch comes from the player, so every length
// and offset is checked against what is left before it is used, and the
// output is bounded: IPS32 offsets and BPS sizes could otherwise ask for an
// allocation of up to 2^64 bytes.
#include "launcher/model/patches.h"

#include "launcher/model/hashes.h"
#include "platform/regular_file.h"
#include "runtime/disc/digest.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Buffer {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    ~Buffer() { std::free(data); }
    uint8_t* release() {
        uint8_t* p = data;
        data = nullptr;
        return p;
    }
    bool reserve(size_t want) {
        if (want <= capacity) return true;
        size_t cap = capacity ? capacity : 4096;
        while (cap < want) cap = cap > ROM_PATCH_MAX_OUTPUT / 2 ? ROM_PATCH_MAX_OUTPUT : cap * 2;
        uint8_t* p = static_cast<uint8_t*>(std::realloc(data, cap));
        if (!p) return false;
        data = p;
        capacity = cap;
        return true;
    }
    // Makes [at, at + n) writable, zero-filling any gap past the end.
    bool reach(uint64_t at, uint64_t n) {
        const uint64_t end = at + n;
        if (end > ROM_PATCH_MAX_OUTPUT) return false;
        if (!reserve(static_cast<size_t>(end))) return false;
        if (end > size) {
            if (at > size) std::memset(data + size, 0, static_cast<size_t>(at - size));
            size = static_cast<size_t>(end);
        }
        return true;
    }
};

uint32_t be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool outputs_ok(const uint8_t* source, size_t source_size, uint8_t** out, size_t* out_size) {
    if (!out || !out_size) return false;
    *out = nullptr;
    *out_size = 0;
    return source || source_size == 0;
}

int hand_over(Buffer& buf, uint8_t** out, size_t* out_size) {
    *out_size = buf.size;
    *out = buf.release();
    return 1;
}

// BPS's variable-length numbers: 7 bits a byte, low bits first, the high bit
// ends the number, each continuation adds the next power.
bool bps_number(const uint8_t* p, size_t end, size_t& pos, uint64_t& value) {
    uint64_t data = 0, shift = 1;
    for (int i = 0; i < 10; ++i) {
        if (pos >= end) return false;
        const uint8_t x = p[pos++];
        const uint64_t part = x & 0x7F;
        if (part && shift > UINT64_MAX / part) return false;
        if (data > UINT64_MAX - part * shift) return false;
        data += part * shift;
        if (x & 0x80) {
            value = data;
            return true;
        }
        if (shift > (UINT64_MAX >> 7)) return false;
        shift <<= 7;
        if (data > UINT64_MAX - shift) return false;
        data += shift;
    }
    return false;
}

// Moves a copy cursor by a signed offset (sign in the low bit).
bool bps_move(uint64_t& cursor, uint64_t encoded) {
    const uint64_t by = encoded >> 1;
    if (encoded & 1) {
        if (by > cursor) return false;
        cursor -= by;
    } else {
        if (by > UINT64_MAX - cursor) return false;
        cursor += by;
    }
    return true;
}

}  // namespace

extern "C" {

int ips_detect_format(const uint8_t* patch, size_t patch_size) {
    if (!patch) return ROM_PATCH_UNKNOWN;
    if (patch_size > 4 && std::memcmp(patch, "PATCH", 5) == 0) return ROM_PATCH_IPS;
    if (patch_size > 4 && std::memcmp(patch, "IPS32", 5) == 0) return ROM_PATCH_IPS32;
    if (patch_size >= 4 && std::memcmp(patch, "BPS1", 4) == 0) return ROM_PATCH_BPS;
    return ROM_PATCH_UNKNOWN;
}

int rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                    uint8_t** out, size_t* out_size) {
    if (ips_detect_format(patch, patch_size) == ROM_PATCH_BPS) {
        return bps_apply(source, source_size, patch, patch_size, out, out_size);
    }
    return ips_apply(source, source_size, patch, patch_size, out, out_size);
}

int ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
              size_t* out_size) {
    if (!outputs_ok(source, source_size, out, out_size) || !patch || patch_size <= 4) return 0;
    const int format = ips_detect_format(patch, patch_size);
    if (format != ROM_PATCH_IPS && format != ROM_PATCH_IPS32) return 0;
    const bool wide = format == ROM_PATCH_IPS32;
    const int offset_bytes = wide ? 4 : 3;
    const char* marker = wide ? "EEOF" : "EOF";
    if (patch_size < (wide ? 9u : 8u)) return 0;
    if (source_size > ROM_PATCH_MAX_OUTPUT) return 0;

    Buffer buf;
    if (!buf.reserve(source_size ? source_size : 4096)) return 0;
    if (source_size) std::memcpy(buf.data, source, source_size);
    buf.size = source_size;

    size_t pos = 5;
    while (patch_size - pos >= static_cast<size_t>(offset_bytes)) {
        if (std::memcmp(patch + pos, marker, offset_bytes) == 0) break;
        const uint64_t offset = be(patch + pos, offset_bytes);
        pos += offset_bytes;
        if (patch_size - pos < 2) return 0;
        const uint32_t size = be(patch + pos, 2);
        pos += 2;
        if (size) {
            if (patch_size - pos < size) return 0;
            if (!buf.reach(offset, size)) return 0;
            std::memcpy(buf.data + offset, patch + pos, size);
            pos += size;
        } else {
            if (patch_size - pos < 3) return 0;
            const uint32_t run = be(patch + pos, 2);
            const uint8_t fill = patch[pos + 2];
            pos += 3;
            // A run of no bytes still reaches its offset: past the end it
            // zero-fills the gap and extends the output, as any record does.
            if (!buf.reach(offset, run)) return 0;
            std::memset(buf.data + offset, fill, run);
        }
    }
    return hand_over(buf, out, out_size);
}

int bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size, uint8_t** out,
              size_t* out_size) {
    if (!outputs_ok(source, source_size, out, out_size) || !patch || patch_size <= 18) return 0;
    if (std::memcmp(patch, "BPS1", 4) != 0) return 0;
    const size_t footer = patch_size - 12;
    const uint32_t source_crc = le32(patch + footer), target_crc = le32(patch + footer + 4),
                   patch_crc = le32(patch + footer + 8);
    if (crc32_compute(patch, patch_size - 4) != patch_crc) return 0;
    if (crc32_compute(source ? source : patch, source ? source_size : 0) != source_crc) return 0;

    size_t pos = 4;
    uint64_t source_len = 0, target_len = 0, metadata = 0;
    if (!bps_number(patch, footer, pos, source_len) || !bps_number(patch, footer, pos, target_len) ||
        !bps_number(patch, footer, pos, metadata)) {
        return 0;
    }
    if (source_len != source_size || metadata > footer - pos) return 0;
    pos += static_cast<size_t>(metadata);
    if (target_len > ROM_PATCH_MAX_OUTPUT) return 0;

    Buffer buf;
    if (!buf.reserve(target_len ? static_cast<size_t>(target_len) : 1)) return 0;
    const size_t target = static_cast<size_t>(target_len);
    size_t written = 0;
    uint64_t source_at = 0, target_at = 0;
    while (written < target) {
        uint64_t command = 0;
        if (!bps_number(patch, footer, pos, command)) return 0;
        const uint64_t length = (command >> 2) + 1;
        if (length > target - written) return 0;
        const size_t n = static_cast<size_t>(length);
        switch (command & 3) {
        case 0:  // the source's bytes at the same position
            if (written + n > source_size) return 0;
            std::memcpy(buf.data + written, source + written, n);
            break;
        case 1:  // bytes carried in the patch
            if (n > footer - pos) return 0;
            std::memcpy(buf.data + written, patch + pos, n);
            pos += n;
            break;
        case 2: {  // the source from a moving cursor
            uint64_t move = 0;
            if (!bps_number(patch, footer, pos, move) || !bps_move(source_at, move)) return 0;
            if (source_at > source_size || n > source_size - source_at) return 0;
            std::memcpy(buf.data + written, source + source_at, n);
            source_at += n;
            break;
        }
        default: {  // the target written so far; overlapping runs repeat
            uint64_t move = 0;
            if (!bps_number(patch, footer, pos, move) || !bps_move(target_at, move)) return 0;
            for (size_t i = 0; i < n; ++i) {
                if (target_at >= written + i) return 0;
                buf.data[written + i] = buf.data[target_at++];
            }
            break;
        }
        }
        written += n;
    }
    if (pos != footer) return 0;
    if (crc32_compute(buf.data, target) != target_crc) return 0;
    buf.size = target;
    return hand_over(buf, out, out_size);
}

}  // extern "C"

// ---- Launch-time preparation ----

namespace {

template <size_t N>
void set_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

// The whole file, refused above the output limit (no ROM or patch is that
// large) and when it is not a regular file.
bool read_whole(const char* path, std::string* out) {
    return Tamarind::platform::read_regular_file(path, *out, nullptr, ROM_PATCH_MAX_OUTPUT);
}

// The cache name and its temporary name ("%s.tmp") keep within these.
constexpr size_t kCacheNameLimit = 512;
constexpr size_t kCacheTempLimit = 520;

void forget_cache(LauncherRomPatch* p) {
    p->cache_path[0] = '\0';
    p->cache_sha1[0] = '\0';
}

}  // namespace

extern "C" {

void launcher_rom_patch_set(LauncherRomPatch* p, const char* path) {
    if (!p || !p->offered) return;
    set_text(p->patch_path, path);
    p->enabled = p->patch_path[0] ? 1 : 0;
    forget_cache(p);
    p->status[0] = '\0';
}

void launcher_rom_patch_clear(LauncherRomPatch* p) {
    if (!p) return;
    p->enabled = 0;
    p->patch_path[0] = p->prepared_source[0] = p->prepared_sha1[0] = p->prepared_crc[0] = '\0';
    forget_cache(p);
    p->status[0] = '\0';
}

void launcher_rom_patch_toggle(LauncherRomPatch* p) {
    if (!p || !p->offered) return;
    if (!p->patch_path[0]) {
        p->enabled = 0;
        set_text(p->status, "Select a patch file first.");
        return;
    }
    p->enabled = !p->enabled;
    forget_cache(p);
}

int launcher_rom_patch_cache_name(const char* folder, const char* rom_sha1, const char* patch_sha1,
                                  const char* rom_path, char* out, size_t out_size) {
    if (!folder || !rom_sha1 || !patch_sha1 || !out || out_size == 0) return 0;
    out[0] = '\0';
    const size_t n = std::strlen(folder);
    const char* sep = n && (folder[n - 1] == '/' || folder[n - 1] == '\\') ? "" : "/";
    const char* ext = ".rom";
    if (rom_path) {
        const char* base = rom_path;
        for (const char* c = rom_path; *c; ++c) {
            if (*c == '/' || *c == '\\') base = c + 1;
        }
        const char* dot = std::strrchr(base, '.');
        if (dot && std::strlen(dot) <= 12) ext = dot;
    }
    const std::string name = std::string(folder) + sep + rom_sha1 + "-" + patch_sha1 + ext;
    if (name.size() >= kCacheNameLimit || name.size() + 1 > out_size) return 0;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 1;
}

int launcher_rom_patch_prepare(LauncherRomPatch* p) {
    if (!p) return 1;
    if (!p->offered || !p->enabled) {
        forget_cache(p);
        set_text(p->prepared_source, p->rom_path);
        p->prepared_sha1[0] = p->prepared_crc[0] = '\0';
        return 1;
    }
    if (!p->rom_chosen || p->rom_verified != 1 || !p->rom_sha1[0]) {
        set_text(p->status, "The source ROM must verify before applying a patch.");
        return 0;
    }
    if (!p->patch_path[0] || !p->cache_dir || !p->cache_dir[0]) {
        set_text(p->status, "Patch file or cache directory is unavailable.");
        return 0;
    }
    std::string rom_bytes, patch_bytes;
    if (!read_whole(p->rom_path, &rom_bytes) || !read_whole(p->patch_path, &patch_bytes)) {
        set_text(p->status, "Could not read the source ROM or patch file.");
        return 0;
    }
    uint8_t* image = nullptr;
    size_t image_size = 0;
    const auto* rom = reinterpret_cast<const uint8_t*>(rom_bytes.data());
    const auto* patch = reinterpret_cast<const uint8_t*>(patch_bytes.data());
    if (!rom_patch_apply(rom, rom_bytes.size(), patch, patch_bytes.size(), &image, &image_size)) {
        set_text(p->status, "Patch rejected: wrong source, invalid data, or checksum failure.");
        return 0;
    }
    struct Freed {
        uint8_t* p;
        ~Freed() { std::free(p); }
    } freed{image};
    uint8_t digest[20];
    char patch_sha1[41], image_sha1[41];
    tamui_sha1_compute(patch, patch_bytes.size(), digest);
    tamui_sha1_hex(digest, patch_sha1);
    tamui_sha1_compute(image, image_size, digest);
    tamui_sha1_hex(digest, image_sha1);
    // Hex digits in either case name the same digest.
    if (p->expected_sha1 && p->expected_sha1[0] && strcasecmp(p->expected_sha1, image_sha1) != 0) {
        set_text(p->status, "This executable was built for a different patch release.");
        return 0;
    }
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32_compute(image, image_size));
    char name[ROM_PATCH_PATH_BYTES];
    if (!launcher_rom_patch_cache_name(p->cache_dir, p->rom_sha1, patch_sha1, p->rom_path, name, sizeof name) ||
        std::strlen(name) + 4 >= kCacheTempLimit) {
        set_text(p->status, "The patched-ROM cache path is too long.");
        return 0;
    }
    const std::string temp = std::string(name) + ".tmp";
    // A link or a left-over file at the temporary's name goes first: the
    // image lands in a new file, never through a link into another one.
    std::remove(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !f) ::close(fd);
    bool written = f && (image_size == 0 || std::fwrite(image, 1, image_size, f) == image_size);
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::remove(temp.c_str());
        set_text(p->status, "Could not write the patched-ROM cache.");
        return 0;
    }
    // An old cache of this name goes first: an empty folder left at the name
    // would otherwise hold the rename off.
    std::remove(name);
    if (std::rename(temp.c_str(), name) != 0) {
        std::remove(temp.c_str());
        set_text(p->status, "Could not publish the patched-ROM cache.");
        return 0;
    }
    set_text(p->cache_path, name);
    set_text(p->cache_sha1, image_sha1);
    set_text(p->prepared_sha1, image_sha1);
    set_text(p->prepared_crc, crc);
    set_text(p->prepared_source, p->rom_path);
    set_text(p->status, "Patch prepared and checksum-verified.");
    return 1;
}

}  // extern "C"
