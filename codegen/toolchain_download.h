// Making sure a working toolchain is there before generating or rebuilding:
// use what is there, repair, install a chosen archive, or download the
// published pack. Downloading is opt-in (NIMBREL_TOOLCHAIN_DOWNLOAD), goes
// over https only, and an archive is installed only when its SHA-256 equals
// the digest pinned for its release tag.
#pragma once

#include <string>

#include "codegen/toolchain_install.h"

inline constexpr const char* kToolchainAsset = "cmake-clang-v1-linux-x64.zip";

// Pins the SHA-256 (64 hex digits) of the pack published under `tag`; the
// built-in table holds the packs this build knows. False for a malformed
// digest.
bool toolchain_pin_digest(const std::string& tag, const std::string& sha256_hex);
// Forgets the pins added while running (the built-in table stays).
void toolchain_forget_added_pins();
// The digest pinned for a tag; empty when none.
std::string toolchain_pinned_digest(const std::string& tag);
// The SHA-256 of a file as 64 lower-case hex digits; empty when unreadable.
std::string toolchain_file_sha256(const std::string& path);
// The release tag in a release service's answer: a "tag_name" member, or the
// text after "/releases/tag/" of a redirect address. Empty when none.
std::string toolchain_release_tag_from_answer(const std::string& answer, size_t limit = 127);

bool toolchain_download_allowed();
// The toolchain's release repository page (NIMBREL_TOOLCHAIN_RELEASES, else
// the published one), for players who fetch a pack by hand; empty when the
// address is not an https one.
std::string toolchain_releases_page();
bool host_download_and_install_toolchain(ToolchainProgress progress, void* user, std::string& message);
// The newest published tag, at most `limit` characters; nothing is asked
// when the caller keeps none.
bool host_remote_toolchain_version(std::string& out, size_t limit = 127);
// The active pack's version, at most `limit` characters.
void host_local_toolchain_version(std::string& out, size_t limit = 63);
// Whether a newer pack is published. Both versions are handed back cut to
// what the caller keeps, and compared as handed back, so the caller never
// offers an update whose two versions it shows alike.
bool host_toolchain_update_available(std::string& local, std::string& remote, size_t local_limit = 63,
                                     size_t remote_limit = 127);
// mode 0: no download; 1: download allowed; 2: update.
bool host_ensure_toolchain_with_progress(int mode, const std::string& zip, std::string& message,
                                         ToolchainProgress progress, void* user);
