// The setup wizard's choices kept as sidecar files ("disc.cfg", "bios.cfg")
// where a later start looks for them, the relaunch after a generate or
// rebuild, and the generate action that runs the external generator on the
// player's disc with machine-readable progress.
#pragma once

#include <string>
#include <vector>

#include "codegen/toolchain_install.h"

// Wizard state.
extern std::string g_wizard_bios;
extern int g_wizard_bios_explicit;
inline constexpr size_t kWizardDiscsMax = 8;
extern std::vector<std::string> g_wizard_discs;
extern int g_wizard_disc_count;

inline constexpr size_t kDiscSetTextMax = 8239;
// The longest path the system takes: the BIOS chosen is kept whole up to it.
inline constexpr size_t kHostPathMax = 4095;

// The first line of a text file without trailing blanks; empty when none,
// and when the line is longer than max_line (cut, it would name another
// file).
std::string read_line_file(const std::string& path, size_t max_line = kDiscSetTextMax);
// Writes text and a newline (through a temporary file); an empty text deletes
// the file; an empty path does nothing.
void write_line_file(const std::string& path, const std::string& text);
bool host_paths_same_file(const std::string& a, const std::string& b);
// The full path of the first existing file among `path`, the project root +
// `path` and the executable's folder + `path` (the last two only for a
// relative `path`); empty when none exists.
std::string absolutize_existing_file(const std::string& path);

// `bios` null: the wizard had no BIOS step.
int host_persist_setup(const char* disc, const char* bios);
int host_persist_setup_discs(const char* const* discs, int count, const char* bios);
void persist_relaunch_sidecars(const std::string& exe, const std::string& disc);
// Starts the deferred rebuild script or the product at `relaunch_path` and
// answers the exit status this process should end with.
int tamarind_codegen_host_relaunch(const std::string& relaunch_path, const std::string& disc);

// The last output line and the last error line of the generator.
struct GeneratorTailNote {
    std::string last;
    std::string last_error;
};
// The string value of `"key":"` in a progress line; empty when absent.
std::string json_get_string(const std::string& line, const char* key, size_t limit = 63);
void handle_progress_line(const std::string& line, ToolchainProgress progress, void* context);
void cli_tail_note(GeneratorTailNote& note, const std::string& line);
// Turns the generator's exit code and output into the failure text (empty
// for a success).
std::string generator_failure_message(int exit_code, const GeneratorTailNote& note);
bool host_prepare_generate(const std::string& disc, std::string& disc_out, std::string& message,
                           ToolchainProgress progress, void* context);
