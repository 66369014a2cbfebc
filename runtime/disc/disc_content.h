// The content digests of a disc image: the mod runtime's, by which its plans
// name a disc, and the required-dump check's.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// SHA-256 (64 lower-case hex digits) of the image file's bytes (a data file
// with an owning cue sheet is that sheet), or of every raw sector a .chd
// image decodes to; true with an empty digest for an empty path. False with
// the reason in *error (when given) when the image cannot be read.
bool disc_content_sha256(const std::filesystem::path& path, std::string& digest, std::string* error = nullptr);

// The digest the required-dump check compares: every raw sector a decoded
// image holds (so a cue sheet's data files count, not its text), or a .chd
// file's bytes. Same empty-path answer and failure texts.
bool disc_dump_sha256(const std::filesystem::path& path, std::string& digest, std::string* error = nullptr);

}  // namespace TamarindV4
