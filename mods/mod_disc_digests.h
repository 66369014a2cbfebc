// Digests the mod runtime takes of disc images: a byte range of the stock
// image (disc overlays name the bytes they expect to replace), the whole
// mounted image before a plan is resolved, and the data file behind a cue
// sheet that both read.
#pragma once

#include "mods/mod_packages.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace TamarindV4 {

// The file to read raw bytes from: a cue sheet's first FILE, beside it;
// any other image as given. Empty with the reason in *error when a cue
// sheet cannot be read or names no file.
std::filesystem::path raw_image_path(const std::filesystem::path& image, std::string* error);

// SHA-256 (lower-case hex) of bytes [offset, offset + length) of the stock
// image, in raw 2352-byte sector space (disc_raw) or 2048-byte user data
// space (disc_user). False with the reason in *error.
bool sha256_disc_range(const std::filesystem::path& image, ModPatchTarget target, uint64_t offset, uint64_t length,
                       std::string& digest, std::string* error);

// The whole image's content digest, timed as the "disc_hash" launch stage
// and counted as "startup.disc_hash"; an empty path gives an empty digest.
bool measured_disc_digest(const std::filesystem::path& image, std::string& digest, std::string* error);

}  // namespace TamarindV4
