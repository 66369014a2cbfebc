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

}  // namespace

bool disc_content_sha256(const fs::path& path, std::string& digest, std::string* error) {
    digest.clear();
    if (path.empty()) return true;
    const fs::path mount = resolve_disc_path(path).mount_path;
    const std::string shown = path_to_utf8(mount);
    uint8_t out[32];
    if (!path_has_extension_ci(mount, ".chd")) {
        // A plain image (or the cue sheet that names its tracks) is its bytes.
        const PsxFileHashResult r = psx_sha256_file(mount, out);
        if (r != PsxFileHashResult::ok) {
            if (error) {
                *error = (r == PsxFileHashResult::open_failed ? "cannot fingerprint image: "
                                                              : "cannot finish fingerprinting image: ") +
                         shown;
            }
            return false;
        }
        digest = hex_of(out);
        return true;
    }
    // A compressed image is the same disc whatever its codec or hunk size:
    // its decoded sectors are what counts.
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
    digest = hex_of(out);
    return true;
}

}  // namespace TamarindV4
