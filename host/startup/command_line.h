// The process arguments, read before any configuration file. The main pass
// only records values; the start sequence applies them later so that the
// command line wins over settings.toml, which wins over game.toml.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct PsxNetplayConfig;

struct CommandLine {
    int renderer = -1;  // -1 none, 0 software, 1 OpenGL, 2 Vulkan
    bool memcard_dir_given = false;
    std::string memcard_dir;
    std::string bios_path = "bios/Zovirarodu.BIN";
    bool bios_selected = false;
    bool game_config_given = false;
    std::string game_config;
    bool disc_given = false;
    std::string disc;
    bool window_title_given = false;
    std::string window_title;
    int debug_port = -1;
    bool launcher_requested = false;
    bool no_launcher = false;
    bool launcher_disc_check = false;
    int game_mode = -1;  // -1 undecided, 0 off, 1 on
    bool capture_requested = false;
    // How the command line named the BIOS ("--bios", or "BIOS" for a plain
    // argument); empty when it did not.
    std::string bios_option;
    // An argument was refused (each is named on standard error): an unknown
    // option, one without its value, a value out of range or not a number.
    bool refused = false;
};

// Index of the first "--audit-mod-plugins", or -1.
int command_line_audit_index(int argc, char** argv);

// The value of the option at index: the longest run of following arguments
// that, joined with single blanks, names an existing file system entry (so a
// path a shell split at its blanks is rebuilt), else the next argument alone.
// Leaves index on the last argument used. Requires index + 1 < argc.
std::string command_line_take_path(int argc, char** argv, int& index);

// The main pass over argv[1..]: fills cli and the netplay configuration,
// sets the process-wide replay values and window-less flags.
void command_line_main_pass(int argc, char** argv, CommandLine& cli, PsxNetplayConfig& netplay);

// A BIOS named on the command line must be a file that can be read: one
// that is missing, a folder or a pipe is refused, not passed over for
// another image. False after naming the reason (cli.refused is set).
bool command_line_check_bios(CommandLine& cli, const char* argv0);

// True, after saying so, when the main pass or the BIOS check refused an
// argument: the process then ends with status 2 before anything starts.
bool command_line_refused(const CommandLine& cli);

// Whether "--help" or "-h" is among the arguments: the options are printed
// and the process ends before anything else runs.
bool command_line_help_requested(int argc, char** argv);
// Whether "--version" is among the arguments; printed like --help, before
// anything else runs.
bool command_line_version_requested(int argc, char** argv);
// "Ruckus_Zovirarodu <version> (<execution> build, generated sources <id>)".
void command_line_print_version(std::FILE* out);
// One line per option.
void command_line_print_help(std::FILE* out);

// What follows the main pass: PSX_HEADLESS, the capture defaults, the
// interactive flag and PSX_HIDDEN_WINDOW, in that order.
void command_line_after_pass(CommandLine& cli);

// Whether the player may see dialogs during this start.
bool start_is_interactive(bool launcher_requested, bool no_launcher, bool skip_launcher);

// A decimal integer option's value within [min, max], in the C locale;
// false after naming the option, its value and why it is refused.
bool command_line_number(const char* option, const char* text, long long min, long long max, long long& out);
