#include "host/startup/command_line.h"
#include "config/build_identity.h"
#include "config/c_number.h"
#include "debug/crash_trace.h"
#include "host/media/bios_resolve.h"
#include "platform/regular_file.h"
#include "runtime/core/switches.h"

#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "state/session_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int g_headless = 0;
int g_headless_opengl = 0;
int g_hidden_window = 0;
bool s_start_interactive = false;
bool s_program_start = false;
bool g_standalone = false;

bool command_line_number(const char* option, const char* text, long long min, long long max, long long& out) {
    const std::string why = TamarindV4::c_integer_in_range(text ? text : "", min, max, out);
    if (why.empty()) return true;
    std::fprintf(stderr, "tamarind: bad %s '%s' (%s)\n", option, text ? text : "", why.c_str());
    return false;
}

int command_line_audit_index(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--audit-mod-plugins") == 0) return i;
    }
    return -1;
}

namespace {

bool starts_with_dashes(const char* s) { return s[0] == '-' && s[1] == '-'; }

struct OptionHelp {
    const char* name;
    const char* value;  // empty for a switch
    const char* text;
};

// Every option the program reads, in the order --help lists them.
const OptionHelp kOptions[] = {
    {"--bios", "PATH", "BIOS image to run (a first plain argument names it too)"},
    {"--game", "PATH", "game.toml to read instead of the one beside the program"},
    {"--disc", "PATH", "disc image for this run (.cue, .bin, .img, .iso or .chd)"},
    {"--memcard-dir", "PATH", "folder for memory cards and the player's files"},
    {"--renderer", "NAME", "software, opengl or vulkan; wins over settings.toml and game.toml"},
    {"--window-title", "TEXT", "title of the game window"},
    {"--debug-port", "N", "port of the debug server"},
    {"--launcher", "", "open the launcher before the game"},
    {"--no-launcher", "", "start the game without the launcher"},
    {"--launcher-disc-check", "", "check the disc as the launcher does, print the result and exit"},
    {"--netplay-query", "TEXT", "open the launcher (the value is not read)"},
    {"--game-mode", "", "start in game mode"},
    {"--no-game-mode", "", "start without game mode"},
    {"--headless", "", "run without a window or sound device"},
    {"--headless-opengl", "", "run headless, validating the OpenGL renderer in a hidden window"},
    {"--hidden-window", "", "run with the game window hidden"},
    {"--replay", "FILE", "play a replay file from the start"},
    {"--replay-verdict", "FILE", "write the replay's verdict to FILE"},
    {"--replay-fast", "", "play the replay unpaced"},
    {"--capture-out", "DIR", "write captured frames to DIR (a capture renders with OpenGL, window hidden)"},
    {"--capture-size", "WxH", "size of captured frames"},
    {"--capture-from", "N", "first frame to capture"},
    {"--capture-to", "N", "last frame to capture"},
    {"--capture-every", "N", "capture every Nth frame"},
    {"--capture-format", "ppm|png", "file format of captured frames"},
    {"--capture-wav", "FILE", "write the sound of the capture to FILE"},
    {"--input-script", "FILE", "drive the pads from a script during the capture"},
    {"--load-state", "FILE", "load a savestate before the capture"},
    {"--exit-at-frame", "N", "end the run at frame N; the run is a capture (window hidden, OpenGL renderer)"},
    {"--netplay", "", "start a netplay match"},
    {"--net-slot", "N", "this player's netplay slot"},
    {"--net-input-player", "N", "the pad this player drives in netplay"},
    {"--net-bind", "ADDR", "netplay address to listen on"},
    {"--net-peer", "ADDR", "netplay address of the other player"},
    {"--net-delay", "N", "netplay input delay in frames"},
    {"--net-session-id", "N", "netplay session number"},
    {"--audit-mod-plugins", "[MANIFEST...]", "check mod plugins against manifests and exit"},
    {"--setup-selfcheck", "", "report whether this build can rebuild itself and exit"},
    {"--help", "", "print these options and exit (also -h)"},
    {"--version", "", "print the program's version and build and exit"},
};

const OptionHelp* find_option(const char* a) {
    for (const OptionHelp& o : kOptions) {
        if (std::strcmp(o.name, a) == 0) return &o;
    }
    return nullptr;
}

bool is_capture_option(const char* a) {
    if (std::strncmp(a, "--capture-", 10) == 0) return true;
    for (const char* name : {"--input-script", "--load-state", "--exit-at-frame"}) {
        if (std::strcmp(a, name) == 0) return true;
    }
    return false;
}

// An argument the program cannot take is named; the capture reader names
// its own.
void report_refused_option(const char* a) {
    if (is_capture_option(a)) return;
    if (const OptionHelp* o = find_option(a)) {
        if (*o->value) std::fprintf(stderr, "tamarind: %s needs a value (%s)\n", a, o->value);
        return;
    }
    std::fprintf(stderr, "tamarind: unknown option %s\n", a);
}

// Options read before the main pass, or by the regional hand-off before it:
// known, and nothing more to do here.
bool taken_before_the_pass(const char* a) {
    return std::strcmp(a, "--setup-selfcheck") == 0 || std::strcmp(a, "--audit-mod-plugins") == 0 ||
           std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 || std::strcmp(a, "--version") == 0;
}

// The replay texts stay valid for the whole run: they point into argv.
void copy_net_address(char (&dst)[64], const char* src) {
    std::strncpy(dst, src, sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

// Options of the netplay family (--netplay and the --net-* options); true
// when one matched (with its value, which may have been refused: ok false).
bool netplay_option(int argc, char** argv, int& i, PsxNetplayConfig& np, bool& ok) {
    const char* a = argv[i];
    if (std::strcmp(a, "--netplay") == 0) {
        np.enabled = 1;
        return true;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[i + 1];
    long long n = 0;
    if (std::strcmp(a, "--net-slot") == 0) {
        // Five seats; the slot a seat plays is chosen among them.
        if ((ok = command_line_number(a, v, 0, 4, n))) np.slot = static_cast<int32_t>(n);
    } else if (std::strcmp(a, "--net-input-player") == 0) {
        // -1 lets the match choose the pad.
        if ((ok = command_line_number(a, v, -1, 4, n))) np.input_player = static_cast<int32_t>(n);
    } else if (std::strcmp(a, "--net-bind") == 0) {
        copy_net_address(np.bind, v);
    } else if (std::strcmp(a, "--net-peer") == 0) {
        copy_net_address(np.peer, v);
    } else if (std::strcmp(a, "--net-delay") == 0) {
        // The lobby's own range of input delays.
        if ((ok = command_line_number(a, v, 2, 20, n))) np.input_delay = static_cast<int32_t>(n);
    } else if (std::strcmp(a, "--net-session-id") == 0) {
        if ((ok = command_line_number(a, v, 0, UINT32_MAX, n))) np.session_id = static_cast<uint32_t>(n);
    } else {
        return false;
    }
    np.enabled = 1;
    ++i;
    return true;
}

}  // namespace

std::string command_line_take_path(int argc, char** argv, int& index) {
    const int first = index + 1;
    std::string joined;
    std::string best;
    int best_index = first;
    for (int i = first; i < argc; ++i) {
        if (!joined.empty()) joined += ' ';
        joined += argv[i];
        if (TamarindV4::path_entry_exists(joined)) {
            best = joined;
            best_index = i;
        }
        if (i + 1 < argc && starts_with_dashes(argv[i + 1])) break;
    }
    if (best.empty()) {
        best = argv[first];
        best_index = first;
    }
    index = best_index;
    return best;
}

void command_line_main_pass(int argc, char** argv, CommandLine& cli, PsxNetplayConfig& np) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool has_value = i + 1 < argc;
        bool ok = true;
        if (std::strcmp(a, "--replay") == 0 && has_value) {
            g_replay_cli_path = argv[++i];
        } else if (std::strcmp(a, "--replay-verdict") == 0 && has_value) {
            g_replay_cli_verdict = argv[++i];
        } else if (std::strcmp(a, "--replay-fast") == 0) {
            g_replay_cli_fast = 1;
        } else if (std::strcmp(a, "--bios") == 0 && has_value) {
            cli.bios_path = command_line_take_path(argc, argv, i);
            cli.bios_selected = true;
            cli.bios_option = "--bios";
        } else if (std::strcmp(a, "--game") == 0 && has_value) {
            cli.game_config = command_line_take_path(argc, argv, i);
            cli.game_config_given = true;
        } else if (std::strcmp(a, "--disc") == 0 && has_value) {
            cli.disc = command_line_take_path(argc, argv, i);
            cli.disc_given = true;
        } else if (std::strcmp(a, "--debug-port") == 0 && has_value) {
            long long port = 0;
            if ((ok = command_line_number(a, argv[++i], 0, 65535, port))) cli.debug_port = static_cast<int>(port);
        } else if (std::strcmp(a, "--memcard-dir") == 0 && has_value) {
            cli.memcard_dir = command_line_take_path(argc, argv, i);
            cli.memcard_dir_given = true;
        } else if (std::strcmp(a, "--renderer") == 0 && has_value) {
            const char* name = argv[++i];
            if (std::strcmp(name, "software") == 0) cli.renderer = 0;
            else if (std::strcmp(name, "opengl") == 0) cli.renderer = 1;
            else if (std::strcmp(name, "vulkan") == 0) cli.renderer = 2;
            else {
                std::fprintf(stderr, "tamarind: bad --renderer '%s' (software, opengl or vulkan)\n", name);
                ok = false;
            }
        } else if (std::strcmp(a, "--window-title") == 0 && has_value) {
            cli.window_title = argv[++i];
            cli.window_title_given = true;
        } else if (std::strcmp(a, "--netplay-query") == 0 && has_value) {
            ++i;
            cli.launcher_requested = true;
        } else if (std::strcmp(a, "--launcher-disc-check") == 0) {
            cli.launcher_disc_check = true;
        } else if (std::strcmp(a, "--launcher") == 0) {
            cli.launcher_requested = true;
            setenv("RECOMP_LAUNCHER_PREGAME", "1", 1);
        } else if (std::strcmp(a, "--no-launcher") == 0) {
            cli.no_launcher = true;
        } else if (std::strcmp(a, "--game-mode") == 0) {
            cli.game_mode = 1;
        } else if (std::strcmp(a, "--no-game-mode") == 0) {
            cli.game_mode = 0;
        } else if (std::strcmp(a, "--headless-opengl") == 0) {
            g_headless = 1;
            g_headless_opengl = 1;
            cli.no_launcher = true;
        } else if (std::strcmp(a, "--headless") == 0) {
            g_headless = 1;
            cli.no_launcher = true;
        } else if (std::strcmp(a, "--hidden-window") == 0) {
            g_hidden_window = 1;
            cli.no_launcher = true;
        } else if (psx_capture_parse_arg(argc, argv, &i)) {
            // recorded by the capture reader
        } else if (is_capture_option(a)) {
            // The capture reader named what is wrong; a refused option's
            // value is not read again as an argument of its own.
            ok = false;
            if (has_value && !starts_with_dashes(argv[i + 1])) ++i;
        } else if (netplay_option(argc, argv, i, np, ok)) {
            // recorded in the netplay configuration
        } else if (taken_before_the_pass(a)) {
            // read before the main pass
        } else if (a[0] == '-') {
            report_refused_option(a);
            ok = false;
        } else if (!cli.bios_selected) {
            cli.bios_path = a;
            cli.bios_selected = true;
            cli.bios_option = "BIOS";
        } else {
            std::fprintf(stderr, "tamarind: ignoring unexpected positional argument after BIOS selection: %s\n", a);
        }
        if (!ok) cli.refused = true;
    }
    cli.capture_requested = psx_capture_requested() != 0;
}

bool command_line_check_bios(CommandLine& cli, const char* argv0) {
    if (cli.bios_option.empty()) return true;
    const std::filesystem::path found = resolve_bios_path(cli.bios_path.c_str(), argv0);
    std::string why;
    if (!found.empty() && Tamarind::platform::is_openable_regular_file(found, &why)) return true;
    if (found.empty()) why = "could not be opened: no path was given";
    std::fprintf(stderr, "tamarind: bad %s '%s' (%s)\n", cli.bios_option.c_str(), cli.bios_path.c_str(), why.c_str());
    cli.refused = true;
    return false;
}

bool command_line_refused(const CommandLine& cli) {
    if (!cli.refused) return false;
    psx_crash_trace_set_exit_origin("command_line_refused");
    std::fprintf(stderr, "tamarind: nothing was started: the command line has the mistakes named above (--help "
                         "lists the options)\n");
    return true;
}

bool command_line_help_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

bool command_line_version_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) return true;
    }
    return false;
}

void command_line_print_version(std::FILE* out) {
    std::fprintf(out, "Ruckus_Zovirarodu %s (%s build, generated sources %.12s)\n", build_version(),
                 build_execution_label(), build_identity());
    std::fflush(out);
}

void command_line_print_help(std::FILE* out) {
    std::fprintf(out, "Usage: Ruckus_Zovirarodu [options] [BIOS]\n"
                      "The launcher opens first, with the disc and BIOS given here chosen in it; the game starts\n"
                      "directly only with --no-launcher, --headless, --hidden-window, a capture, --game-mode,\n"
                      "PSX_NO_LAUNCHER set, or skip_launcher = true in settings.toml's [launcher] table.\n\n");
    for (const OptionHelp& o : kOptions) {
        char head[64];
        std::snprintf(head, sizeof head, "%s%s%s", o.name, *o.value ? " " : "", o.value);
        std::fprintf(out, "  %-34s %s\n", head, o.text);
    }
    std::fflush(out);
}

bool start_is_interactive(bool launcher_requested, bool no_launcher, bool skip_launcher) {
    if (g_headless || g_hidden_window) return false;
    if (launcher_requested) return true;
    if (no_launcher) return false;
    return psx_switch(PSX_SW_NO_LAUNCHER) == nullptr && !skip_launcher;
}

void command_line_after_pass(CommandLine& cli) {
    if (psx_switch_on(PSX_SW_HEADLESS)) {
        g_headless = 1;
        cli.no_launcher = true;
    }
    if (cli.capture_requested) {
        cli.no_launcher = true;
        g_hidden_window = 1;
        if (cli.renderer == -1) cli.renderer = 1;
    }
    s_start_interactive = start_is_interactive(cli.launcher_requested, cli.no_launcher, false);
    s_program_start = true;
    if (psx_switch_on(PSX_SW_HIDDEN_WINDOW)) g_hidden_window = 1;
}
