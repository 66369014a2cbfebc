// Standalone mode: the program presented as one finished game. The
// memory-card folder shows only the first card while the runtime's other
// files there move into "internal" (a verified move: the source goes only
// after its copy compared equal), the disc image is found beside the
// program, and display changes made while playing are written back to
// settings.toml at once. Main thread only.
#pragma once

#include <filesystem>
#include <string>

// The configured game-data path (relative, UTF-8); empty when none.
extern std::string g_standalone_game_data;

extern "C" int psx_standalone_mode(void);

std::filesystem::path standalone_internal_dir(const std::filesystem::path& folder);
// Moves the runtime's files of the memory-card folder into "internal";
// answers the second card's path to use from now on.
std::filesystem::path standalone_internal_layout(const std::filesystem::path& folder,
                                                 const std::filesystem::path& card2);
// Outside standalone mode: what standalone mode moved into "internal" goes
// back where this mode keeps it (the same verified move); answers the second
// card's path to use.
std::filesystem::path standalone_normal_layout(const std::filesystem::path& folder,
                                               const std::filesystem::path& card2);
// True when from is (or need not be) at to; false when a move failed.
bool standalone_move_internal(const std::filesystem::path& from, const std::filesystem::path& to);
bool standalone_same_tree(const std::filesystem::path& a, const std::filesystem::path& b);
bool standalone_same_bytes(const std::filesystem::path& a, const std::filesystem::path& b);
// The game's disc image beside the program (or beside its bundle file);
// empty when none is found or standalone mode is off.
std::filesystem::path standalone_game_data_find(const std::filesystem::path& exe_dir);
// Writes the fullscreen mode and volume into settings.toml (never over a
// damaged file).
void standalone_persist_display();
