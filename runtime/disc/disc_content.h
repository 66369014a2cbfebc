// The content digest of a disc image, as the start-up's disc checks and the
// mod runtime's plan resolution compare it.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// SHA-256 (64 lower-case hex digits) of every raw sector of the image, or of
// a .chd file's bytes; true with an empty digest for an empty path. False
// with the reason in *error (when given) when the image cannot be read.
bool disc_content_sha256(const std::filesystem::path& path, std::string& digest, std::string* error = nullptr);

}  // namespace TamarindV4
