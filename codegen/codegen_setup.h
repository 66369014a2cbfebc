// The code-generation host's entry into the launcher: before the launcher
// runs, the host finds the project, the generator, the game configuration, a
// toolchain and an interpreter, and offers the setup wizard its actions
// (persisting choices, generating sources, rebuilding, toolchain care) by
// filling the setup section of the launcher's game record. It also decides
// whether the wizard opens by itself, and explains a generate that loops.
#pragma once

#include <string>
#include <vector>

#include "launcher/model/c_api.h"

struct CodegenHostConfig;

inline constexpr size_t kCodegenRosterMax = 8;
inline constexpr size_t kCodegenRosterPathMax = 1023;
inline constexpr long kLoopBreakerWindowSeconds = 21600;

// The disc roster read from the game configuration.
extern std::vector<std::string> g_disc_paths;
extern int g_num_discs;

// Fills the setup section of `info` for the configuration `cfg`.
void tamarind_codegen_host_apply(RecompLauncherCGameInfo* info, const CodegenHostConfig* cfg);
// This game's entry: the start-up code calls it while building the record.
void psx_game_codegen_setup_apply(RecompLauncherCGameInfo* info);
// Forms the build folder and the product's path; false when they do not fit.
bool resolve_build_paths();
// The "discs" list of the "[game]" section: at most eight paths, relative
// ones made relative to `root` (when the result fits).
std::vector<std::string> parse_game_toml_disc_roster(const std::string& text, const std::string& root);
// Reads the roster from the game configuration into g_disc_paths.
void load_game_toml_disc_roster();
// The note that breaks a generate loop (generate finished recently, yet the
// sources are still missing); null when none applies. `now` is seconds since
// 1970.
const char* host_loop_breaker_note(long long now);
const char* host_loop_breaker_note();
void host_clear_generate_stamp();
