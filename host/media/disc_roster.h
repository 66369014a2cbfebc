// The disc roster of a multi-disc set and the required-disc identity: pure
// functions that match a disc path against the roster game.toml gives, put
// serial texts into one canonical form, list serials for messages, pick the
// expected serial and this program's own discs; and the two identities of an
// image (table-of-contents fingerprint, content SHA-256) against which a
// build that pins its exact dump checks the player's disc.
#pragma once

#include "runtime/disc/disc_content.h"

#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

using DiscRoster = std::vector<std::filesystem::path>;

// The path made absolute and lexically normal, without its extension, with
// forward slashes, upper-cased (ASCII): a cue sheet and its data file share
// one key.
std::string disc_roster_key(std::filesystem::path path);

// The roster position (0-based; disc number n is position n-1) whose key
// equals the path's, else the one entry with the same upper-cased stem; -1
// when none, or when two or more stems are equal, or the path is empty.
int disc_roster_index(const DiscRoster& roster, const std::filesystem::path& path);

// "SLUS_999.99" and "slus-99999" give "SLUS-99999"; a text that is no
// serial comes back upper-cased.
std::string disc_roster_serial_key(const std::string& serial);

// The non-empty serials, canonical where that form is whole, joined by ", ".
std::string disc_roster_serial_list(const std::vector<std::string>& serials);

// The roster entries this program plays, in program-list order (values out
// of range skipped); the whole roster when the list is empty.
DiscRoster disc_roster_program_subset(const DiscRoster& roster, const std::vector<int>& program);

// The serial expected of the disc at path: the roster's serial for its
// position; fallback when there are no roster serials or the path is a disc
// of another program; empty when the path is not in the roster or its entry
// has no serial.
std::string disc_roster_expected_serial(const DiscRoster& roster, const std::vector<std::string>& serials,
                                        const std::vector<int>& program, const std::filesystem::path& path,
                                        const std::string& fallback);

// The disc numbers savestates name for a roster of roster_size discs: the
// program's list when game.toml gives one, else 1 to roster_size.
std::vector<int> disc_roster_savestate_numbers(size_t roster_size, const std::vector<int>& program);

// The disc number savestates of the disc at the 1-based roster position are
// named with: without a program list 0 for a roster of one disc (or none),
// else the position; with a list, its entry at the position, or its first
// entry when the position lies outside it.
int disc_roster_savestate_scope(int position, size_t roster_size, const std::vector<int>& program);

// Whether the image is the build's required dump: its table-of-contents
// fingerprint in accepted_fps (when that list is not empty), then its content
// digest in accepted_sha256 (when not empty). Both empty: true. False with
// the player's reason in *reason (when given).
bool required_disc_content_matches(const std::filesystem::path& path, const std::vector<std::string>& accepted_sha256,
                                   std::string* reason, const std::vector<std::string>& accepted_fps);

// The two lists game.toml gives ([game] required_disc_sha256 and
// required_disc_fps); empty until the start copies them in.
std::vector<std::string>& required_disc_sha256();
std::vector<std::string>& required_disc_fps();

// required_disc_content_matches with the two required lists.
bool required_original_disc_matches(const std::filesystem::path& path, std::string* reason);

}  // namespace TamarindV4
