// BIOS resolution and validation: which BIOS image file the session runs
// (the request, the remembered choice, the shipped image or a first-run
// pick), found by name or by its console model word, accepted only when a
// registered BIOS backend was translated from exactly that image, and made
// the active backend. A backend whose image identity is not known matches no
// file.
#pragma once

#include "runtime/bios/psx_bios.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Where the shipped BIOS image is, relative to the program's folder or
// absolute ("bios/Zovirarodu.BIN" until a BIOS profile names another).
extern std::string s_bundled_bios_rel;
// Whether the built-in open-source BIOS may be played (game.toml).
extern bool s_zovirarodu_allowed;
// The program's folder, set by resolve_bios_for_runtime; BIOS modules are
// built and cached under it.
extern std::string s_bios_exe_dir;

// The absolute path for a requested BIOS name: the name itself, the same
// model word in another spelling beside it or in "bios", or the name searched
// upward from the program's folder. Empty for a null or empty request.
std::filesystem::path resolve_bios_path(const char* requested, const char* argv0);

// The registered backend translated from exactly this file (size and CRC-32,
// and SHA-256 when the backend's image names one); null when none, or when
// the file cannot be opened as a regular file (outputs then untouched). The
// built-in backend matches only once its image's identity is known (from the
// translated code, or from the build's BIOS profile).
const PsxBiosBackend* bios_backend_for_file(const std::filesystem::path& path, uint32_t* out_crc,
                                            uint64_t* out_size);

// The images this build accepts, for messages.
std::string bios_accepted_images();

// True when a backend for this exact file is now active; otherwise shows why
// (the file is not usable, no backend matches, or a module could not be
// built) and answers false.
bool validate_bios_for_launch(const std::filesystem::path& path);

// The session's BIOS file, or empty when none was obtained (the caller
// refuses the start).
std::filesystem::path resolve_bios_for_runtime(const std::string& requested, const char* argv0, bool use_requested);

// Always empty: no retail BIOS found near the program is adopted by itself.
std::filesystem::path discover_retail_bios_near(const char* argv0);

// The usual name of a BIOS image file, for the first-run message (".BIN").
const char* psx_expected_bios_label();

// The image the built-in BIOS was translated from, as the build's BIOS
// profile names it ([program.image] sha256, 64 hexadecimal digits; the size
// is the built-in image's). False (nothing changes) for a malformed digest.
bool bios_set_builtin_identity(const std::string& sha256);
// The built-in image's identity is known (from its record or a profile).
bool bios_builtin_identity_known();
// Where the build's BIOS profile is and the folder its paths are taken from,
// with why that folder, for the messages about its image.
void bios_set_profile_origin(const std::filesystem::path& profile, const std::filesystem::path& root,
                             const std::string& why);

// The build's own BIOS judged as its profile names it, in a player's words;
// the launcher shows it before PLAY and the start refuses with it.
enum class BuiltinBiosState { matching, digest_differs, no_profile, file_missing };
struct BuiltinBiosCheck {
    BuiltinBiosState state = BuiltinBiosState::no_profile;
    std::filesystem::path image;  // the file looked at; empty without a profile
    std::string file_sha256;      // its digest, when it was read
    std::string wanted_sha256;    // the profile's digest
    std::string title;            // the refusal's title
    std::string headline;         // one line
    std::string reason;           // why, with the paths (digests cut to digits)
    std::string fix;              // what the player can do
};
// digits: how many hexadecimal digits of each digest the reason shows (64
// for all of them).
BuiltinBiosCheck check_builtin_bios(const char* argv0, size_t digits = 64);

// Everything of this module back to program start (tests).
void bios_resolve_reset();
