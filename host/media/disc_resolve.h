// Which disc image the session mounts and whether it may: the candidate is
// checked against the build's required dump, the serial the build expects
// and the disc roster of a multi-disc set, and every refusal or doubt is
// reported with its fixed title and text. An accepted pick is remembered in
// "disc.cfg" beside the program. Every image is opened without blocking and
// must be a regular file (or a cue sheet whose files all are).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The disc set from game.toml: one path per disc in disc order (disc n is
// entry n-1), each disc's serial (may be empty), and the 1-based disc
// numbers this program plays (empty: all of them).
extern std::vector<std::filesystem::path> g_disc_metadata_roster;
extern std::vector<std::string> g_disc_serials;
extern std::vector<int> g_program_discs;

// The game's display name for picker titles and first-run dialogs.
extern std::string s_picker_game_name;
// The last wrong-disc sentence of the disc check; empty when none.
extern std::string s_wrong_disc_sentence;

struct DiscValidation {
    bool opened = false;
    bool recognised = false;
    bool serial_ok = false;
    std::string detail;   // what identification had to say
    std::string message;  // the wrong-disc sentence; empty when none
};

// Why the image cannot be read as a disc (the file, or for a cue sheet one of
// its files, is missing, unreadable, a folder, a pipe or a device); empty
// when every file can be opened as a regular file.
std::string disc_image_problem(const std::filesystem::path& path);

// The path the drive mounts for path (a .bin whose cue sheet lies beside it
// becomes the .cue).
std::filesystem::path normalize_disc_path_for_launch(const std::filesystem::path& path);
// When normalising replaced an unusable cue sheet by the image mounted, the
// note that says so (the CD audio tracks it describes are missing); empty
// for any other image.
std::string disc_fallback_note(const std::filesystem::path& mounted);
// When the mounted image is a cue sheet that describes tracks or indexes no
// disc can hold, the note that lists them; empty otherwise.
std::string disc_sheet_note(const std::filesystem::path& mounted);
std::filesystem::path resolve_persisted_disc_path(const std::filesystem::path& remembered,
                                                  const std::filesystem::path& exe_dir);
// The disc is one of the set that another program of the set plays.
bool disc_belongs_to_other_program(const std::filesystem::path& path);

DiscValidation validate_disc_image(const std::filesystem::path& path, const std::string& expected_serial);
// True when the image may be mounted; shows its own dialogs.
bool validate_disc_for_launch(const std::filesystem::path& path, const std::string& expected_serial);

// The image to mount, or an empty path when none could be obtained (the
// caller refuses the start: "wrong_disc" when s_wrong_disc_sentence holds a
// sentence, else "no_disc").
std::filesystem::path resolve_disc_for_runtime(const std::filesystem::path& configured_disc,
                                               const std::string& command_line_disc,
                                               const std::string& expected_serial, const char* argv0);

// The path the session really mounts: the mod runtime's private copy when
// there is one.
std::string session_disc_path(const std::filesystem::path& path);
// After a disc is mounted: publishes its falling-back note and its sheet's
// note as the disc warning, which clears any earlier one.
void note_mounted_disc_warning(const std::filesystem::path& path, const std::string& serial);
// "(USA)", "(Europe)", "(Japan)" or empty.
std::string region_label_from_serial(const std::string& serial);

// The disc set and the texts back to program start (tests).
void disc_resolve_reset();
