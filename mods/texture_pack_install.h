/* The check a texture pack passes before a mod installs it: the pack folder
 * inside the selection, whether it serves the target game, and every
 * replacement image's name, size, decodability and scale. */
#ifndef TAMARIND_TEXTURE_PACK_INSTALL_H
#define TAMARIND_TEXTURE_PACK_INSTALL_H

#include <stddef.h>

#ifdef __cplusplus
#include <filesystem>
#include <string>
#include <vector>
extern "C" {
#endif

int gpu_hd_textures_validate_install(const char* folder, const char* target, char* resolved, size_t resolved_size,
                                     char* status, size_t status_size);

#ifdef __cplusplus
}

namespace hdinstall {
// The letters and digits of a text, upper-cased.
std::string normalized(const std::string& text);
bool target_matches(const std::string& a, const std::string& b);
// The "game_ids" of a texture-pack.toml; throws the reader's error.
std::vector<std::string> pack_game_ids(const std::filesystem::path& file);
}  // namespace hdinstall
#endif

#endif
