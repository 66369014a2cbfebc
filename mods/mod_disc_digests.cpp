#include "mods/mod_disc_digests.h"

#include "mods/launch_timing.h"
#include "mods/mod_hooks.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_content.h"
#include "runtime/disc/iso_reader.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

constexpr uint64_t kRawSector = 2352;
constexpr uint64_t kUserSector = 2048;
constexpr uint64_t kUserInRaw = 24;  // Mode 2 Form 1: sync, header, subheader
// A cue sheet is a few lines per track: the disc reader reads none larger.
constexpr uint64_t kCueSheetLimit = 1u << 20;

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string hex_of(const uint8_t (&digest)[32]) {
    char hex[65];
    psx_digest_hex(digest, sizeof digest, hex);
    return hex;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The file a FILE line names, or empty when the line is not a usable FILE
// line.
std::string cue_file_name(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (line.size() - i < 4) return {};
    for (size_t k = 0; k < 4; ++k) {
        const char c = line[i + k];
        if ((c >= 'a' && c <= 'z' ? char(c - 32) : c) != "FILE"[k]) return {};
    }
    i += 4;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) return {};
    if (line[i] == '"') {
        const size_t end = line.find('"', i + 1);
        if (end == std::string::npos) return {};
        return line.substr(i + 1, end - i - 1);
    }
    size_t end = i;
    while (end < line.size() && !is_blank(line[end]) && line[end] != '\r') ++end;
    return line.substr(i, end - i);
}

// Hashes [offset, offset + length) of a CHD image, a sector at a time.
bool hash_chd_range(const fs::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                    PsxSha256Ctx& ctx, std::string* error) {
    auto reader = std::make_unique<PS1::ISOReader>();
    if (!reader->Open(path_to_utf8(image))) return fail(error, "cannot open stock CHD range: " + path_to_utf8(image));
    const bool raw = target == kModTargetDiscRaw;
    const uint64_t size = raw ? kRawSector : kUserSector;
    uint8_t sector[kRawSector];
    for (uint64_t at = offset, end = offset + length; at < end;) {
        const uint64_t lba = at / size;
        if (lba >= reader->GetSectorCount()) return fail(error, "overlay expected range exceeds stock CHD");
        const bool ok = raw ? reader->ReadRawSector(static_cast<uint32_t>(lba), sector)
                            : reader->ReadSector(static_cast<uint32_t>(lba), sector);
        if (!ok) return fail(error, "cannot decode stock CHD overlay range");
        const uint64_t in = at - lba * size;
        const uint64_t n = std::min(size - in, end - at);
        psx_sha256_update(&ctx, sector + in, n);
        at += n;
    }
    return true;
}

// Hashes the range of a BIN or ISO data file: raw offsets are file offsets;
// user offsets skip each raw sector's header when the file holds raw
// sectors.
bool hash_file_range(const fs::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                     PsxSha256Ctx& ctx, std::string* error) {
    // Only a cue sheet can fail to name its data file; an empty path names
    // none and is refused below as a file that cannot be opened, with that
    // reason rather than none.
    const fs::path data = raw_image_path(image, error);
    if (data.empty() && !image.empty()) return false;
    // Opened without blocking and only as a regular file.
    uint64_t file_size = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
        Tamarind::platform::open_regular_stream(data, nullptr, nullptr, &file_size), std::fclose);
    if (!in) return fail(error, "cannot open stock image range: " + path_to_utf8(data));
    bool raw_sectors = false;
    if (target == kModTargetDiscUser && !PS1::ISOReader::FirstFileIsRaw(path_to_utf8(image), &raw_sectors)) {
        return fail(error, "cannot determine stock image sector geometry: " + path_to_utf8(image));
    }
    std::vector<uint8_t> buffer(kUserSector);
    for (uint64_t at = offset, end = offset + length; at < end;) {
        uint64_t file_at = at, n = std::min<uint64_t>(kUserSector, end - at);
        if (target == kModTargetDiscUser) {
            const uint64_t in_sector = at % kUserSector;
            n = std::min(n, kUserSector - in_sector);
            if (raw_sectors) file_at = in_sector + (at / kUserSector) * kRawSector + kUserInRaw;
        }
        if (file_at > file_size || n > file_size - file_at) {
            return fail(error, "overlay expected range exceeds stock image");
        }
        if (::fseeko(in.get(), static_cast<off_t>(file_at), SEEK_SET) != 0 ||
            std::fread(buffer.data(), 1, static_cast<size_t>(n), in.get()) != n) {
            return fail(error, "cannot read stock image overlay range");
        }
        psx_sha256_update(&ctx, buffer.data(), n);
        at += n;
    }
    return true;
}

}  // namespace

fs::path raw_image_path(const fs::path& image, std::string* error) {
    if (!path_has_extension_ci(image, ".cue")) return image;
    std::string sheet;
    if (!Tamarind::platform::read_regular_file(image, sheet, nullptr, kCueSheetLimit)) {
        if (error) *error = "cannot open disc CUE: " + path_to_utf8(image);
        return {};
    }
    drop_cue_byte_order_mark(sheet);
    std::istringstream cue(sheet);
    for (std::string line; std::getline(cue, line);) {
        const std::string name = cue_file_name(line);
        // Found as the disc reader finds it (backslashes separate folders,
        // a name in another case finds the file), so the bytes hashed and
        // patched are those of the disc that is mounted.
        if (!name.empty()) return resolve_cue_relative_file(image.parent_path(), name).lexically_normal();
    }
    if (error) *error = "disc CUE has no source file: " + path_to_utf8(image);
    return {};
}

bool sha256_disc_range(const fs::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                       std::string& digest, std::string* error) {
    if (length > UINT64_MAX - offset) return fail(error, "overlay expected range exceeds stock image");
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    const bool ok = path_has_extension_ci(image, ".chd") ? hash_chd_range(image, target, offset, length, ctx, error)
                                                          : hash_file_range(image, target, offset, length, ctx, error);
    if (!ok) return false;
    uint8_t out[32];
    psx_sha256_final(&ctx, out);
    digest = hex_of(out);
    return true;
}

bool measured_disc_digest(const fs::path& image, std::string& digest, std::string* error) {
    HostLaunchTimingScope scope(HostLaunchStage::disc_hash, host_launch_timing_ring());
    if (!image.empty()) psx_mod_counter_add("startup.disc_hash", 1);
    const bool ok = disc_content_sha256(image, digest, error);
    if (ok) scope.mark_ok();
    return ok;
}

}  // namespace TamarindV4
