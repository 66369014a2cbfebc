// Per-game options: guest RAM values the console would forget when switched
// off, kept between runs. game_options.toml beside game.toml declares them;
// the values of the last run live in "<game id>.options" in the memory-card
// folder, read at start and written back at a normal exit. Emulation thread
// only.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

struct GameOption {
    std::string name;
    uint32_t addr = 0;
    uint32_t size = 1;
    uint32_t init_store_pc = 0;
    bool ranged = false;
    int64_t min = 0;
    int64_t max = 0;
};

// The declarations of game_options.toml in file order; a missing file (or
// an empty path) gives none. Throws std::runtime_error at the first bad
// entry, and for TOML errors.
std::vector<GameOption> load_game_options(const std::filesystem::path& path);

// "<game id>.options" (or "game.options") in the memory-card folder.
std::filesystem::path game_options_values_path(const std::filesystem::path& memcard_dir, const std::string& game_id);

// What start-up does with them: reads game_options.toml beside game.toml,
// configures the table with the values file and prints the armed line. A bad
// file is reported and ignored.
void game_options_start(const std::filesystem::path& game_toml, const std::filesystem::path& memcard_dir,
                        const std::string& game_id);

// Registers the writer for process exit, once. Called when the machine is
// built: a start that ends before has no guest values, and writing its zeros
// would wipe the values the last game left.
void game_options_save_at_exit();

}  // namespace TamarindV4

extern "C" {
#endif

/* Fills the table (at most 32 options) and reads the saved values. mins and
 * maxs may be null (no range). */
void game_options_configure(const char* path, const uint32_t* addrs, const uint8_t* sizes, const char* const* names,
                            const int32_t* mins, const int32_t* maxs, int count);
/* The value a guest store to an option's address should write: the saved
 * one when the file supplied an accepted value, else value. */
uint32_t psx_game_option_store(uint32_t address, uint32_t value);
/* Writes the values file from guest RAM (temporary file, then rename). */
void game_options_save_now(void);
/* The state as JSON; answers the full length, which may exceed size. */
int game_options_debug_json(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
