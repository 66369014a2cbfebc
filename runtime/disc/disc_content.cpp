#include "runtime/disc/disc_content.h"

#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

std::string hex_of(const uint8_t (&digest)[32]) {
    char hex[65];
    psx_digest_hex(digest, sizeof digest, hex);
    return hex;
}

// The image file's bytes as they lie on disk.
bool file_digest(const fs::path& mount, const std::string& shown, uint8_t (&out)[32], std::string* error) {
    const PsxFileHashResult r = psx_sha256_file(mount, out);
    if (r == PsxFileHashResult::ok) return true;
    if (error) {
        *error = (r == PsxFileHashResult::open_failed ? "cannot fingerprint image: "
                                                      : "cannot finish fingerprinting image: ") +
                 shown;
    }
    return false;
}

// Every raw sector the image decodes to, in order.
bool sector_digest(const std::string& shown, uint8_t (&out)[32], std::string* error) {
    PS1::ISOReader reader;
    if (!reader.Open(shown)) {
        if (error) *error = "cannot decode image fingerprint: " + shown;
        return false;
    }
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    uint8_t sector[2352];
    for (uint32_t lba = 0, n = reader.GetSectorCount(); lba < n; ++lba) {
        if (!reader.ReadRawSector(lba, sector)) {
            if (error) *error = "cannot finish decoding image fingerprint: " + shown;
            return false;
        }
        psx_sha256_update(&ctx, sector, sizeof sector);
    }
    psx_sha256_final(&ctx, out);
    return true;
}

// sectors_unless_chd: a .chd by its file's bytes and any other image by its
// sectors; otherwise the other way round.
bool digest_of(const fs::path& path, std::string& digest, std::string* error, bool sectors_unless_chd) {
    digest.clear();
    if (path.empty()) return true;
    const fs::path mount = resolve_disc_path(path).mount_path;
    const std::string shown = path_to_utf8(mount);
    const bool chd = path_has_extension_ci(mount, ".chd");
    uint8_t out[32];
    const bool by_sectors = chd != sectors_unless_chd;
    if (!(by_sectors ? sector_digest(shown, out, error) : file_digest(mount, shown, out, error))) return false;
    digest = hex_of(out);
    return true;
}

}  // namespace

bool disc_content_sha256(const fs::path& path, std::string& digest, std::string* error) {
    // A plain image (or the cue sheet that names its tracks) is its bytes; a
    // compressed image is the same disc whatever its codec or hunk size, so
    // its decoded sectors count.
    return digest_of(path, digest, error, false);
}

bool disc_dump_sha256(const fs::path& path, std::string& digest, std::string* error) {
    return digest_of(path, digest, error, true);
}

}  // namespace TamarindV4
