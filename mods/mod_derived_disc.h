// Derived discs: a package's VCDIFF patch turns the stock image into another
// image, built once by the trusted xdelta3 decoder in a child process,
// verified against the manifest's size and digest, and kept in the mods
// folder's "cache" under the plan fingerprint.
#pragma once

#include "mods/mod_runtime_state.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace TamarindV4 {

// How long the decoder may run before it is killed and the build fails.
inline constexpr std::chrono::milliseconds kDerivedDiscTimeLimit{std::chrono::minutes(10)};

// The decoder: TAMARIND_XDELTA3 when set and non-empty, else "xdelta3" in
// the folder that holds the mods folder when it is a file there, else
// /usr/bin/xdelta3.
std::filesystem::path derived_disc_decoder(const std::filesystem::path& mods_folder);

// Builds (or finds cached) the plan's first derived disc. True with the
// image in `output`, or with `output` empty when the plan has none; false
// with a one-line reason in *error, leaving no file in the cache.
bool materialize_derived_disc(RuntimeMods& state, const ModResolution& plan, std::filesystem::path& output,
                              std::string* error,
                              std::chrono::milliseconds time_limit = kDerivedDiscTimeLimit);

}  // namespace TamarindV4
