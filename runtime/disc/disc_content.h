// The content digest of a disc image, as the start-up's disc checks and the
// mod runtime's plan resolution compare it.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// SHA-256 (64 lower-case hex digits) of the image file's bytes (a data file
// with an owning cue sheet is that sheet), or of every raw sector a .chd
// image decodes to; true with an empty digest for an empty path. False with
// the reason in *error (when given) when the image cannot be read.
bool disc_content_sha256(const std::filesystem::path& path, std::string& digest, std::string* error = nullptr);

}  // namespace TamarindV4
