#include "host/media/disc_resolve.h"

#include "host/media/disc_roster.h"
#include "host/startup/remembered_paths.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_refusal.h"
#include "launcher/model/model.h"
#include "mods/mod_services.h"
#include "platform/regular_file.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/disc_path.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

std::vector<fs::path> g_disc_metadata_roster;
std::vector<std::string> g_disc_serials;
std::vector<int> g_program_discs;
std::string s_picker_game_name = "Ruckus";
std::string s_wrong_disc_sentence;

namespace {

std::string upper_ascii(std::string s) {
    for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return s;
}

bool program_plays(int disc) {
    return std::find(g_program_discs.begin(), g_program_discs.end(), disc) != g_program_discs.end();
}

// The first file of a cue sheet that cannot be opened as a regular file.
std::string cue_problem(const fs::path& cue) {
    const TamarindV4::CueSheet sheet = TamarindV4::parse_cue_sheet(cue);
    if (!sheet.ok) return "The cue sheet could not be read" + (sheet.error.empty() ? std::string() : ": " + sheet.error);
    std::string why;
    for (const TamarindV4::CueFileRef& f : sheet.files) {
        if (!Tamarind::platform::is_openable_regular_file(f.path, &why)) {
            return "The cue sheet names the track file \"" + f.name + "\", which " + why;
        }
    }
    return {};
}

bool is_cue(const fs::path& p) { return TamarindV4::path_has_extension_ci(p, ".cue"); }

// Roster judgement for a disc outside the roster: 0 no judgement, 1 its
// serial is a roster serial, -1 it is none of them.
int roster_match_state(const std::string& disc_serial) {
    if (g_disc_serials.empty() || g_disc_serials.size() < g_disc_metadata_roster.size()) return 0;
    for (const std::string& s : g_disc_serials) {
        if (s.empty()) return 0;
    }
    if (disc_serial.empty()) return -1;
    const std::string key = TamarindV4::disc_roster_serial_key(disc_serial);
    for (const std::string& s : g_disc_serials) {
        if (TamarindV4::disc_roster_serial_key(s) == key) return 1;
    }
    return -1;
}

bool exists_on_disk(const fs::path& p) { return TamarindV4::path_entry_exists(p); }

// The falling-back note of each image an unusable cue sheet was replaced by,
// by that image: the disc is normalised long before it is mounted, and the
// player is told when it is.
std::map<fs::path, std::string> s_fallback_notes;

}  // namespace

std::string disc_image_problem(const fs::path& path) {
    std::string why;
    if (!Tamarind::platform::is_openable_regular_file(path, &why)) return "The disc image " + why;
    if (is_cue(path)) {
        if (std::string p = cue_problem(path); !p.empty()) return p;
    }
    const fs::path mount = TamarindV4::resolve_disc_path(path).mount_path;
    if (is_cue(mount) && !is_cue(path)) {
        if (!Tamarind::platform::is_openable_regular_file(mount, &why)) return "The cue sheet beside it " + why;
        return cue_problem(mount);
    }
    return {};
}

fs::path normalize_disc_path_for_launch(const fs::path& path) {
    if (path.empty()) return path;
    const TamarindV4::DiscPathResolution r = TamarindV4::resolve_disc_path(path);
    if (r.fell_back) s_fallback_notes[r.mount_path] = r.message;
    return r.mount_path;
}

std::string disc_fallback_note(const fs::path& mounted) {
    const auto it = s_fallback_notes.find(mounted);
    return it == s_fallback_notes.end() ? std::string() : it->second;
}

std::string disc_sheet_note(const fs::path& mounted) {
    if (!is_cue(mounted)) return {};
    const std::vector<std::string> doubts = TamarindV4::cue_sheet_doubts(mounted);
    if (doubts.empty()) return {};
    constexpr size_t kShown = 6;
    std::string note = "The cue sheet \"" + TamarindV4::path_to_utf8(mounted.filename()) +
                       "\" describes tracks no disc can have:";
    for (size_t i = 0; i < doubts.size() && i < kShown; ++i) note += "\n- " + doubts[i];
    if (doubts.size() > kShown) note += "\n- and " + std::to_string(doubts.size() - kShown) + " more";
    note += "\n\nThe game starts anyway; the tracks it gets wrong may be missing, cut short or misplaced. A cue "
            "sheet made again by the dumping tool mends this.";
    return note;
}

fs::path resolve_persisted_disc_path(const fs::path& remembered, const fs::path& exe_dir) {
    if (remembered.empty()) return {};
    fs::path resolved;
    try {
        resolved = TamarindV4::host_resolve(exe_dir, remembered);
    } catch (const fs::filesystem_error&) {
        resolved = remembered;
    }
    return normalize_disc_path_for_launch(resolved);
}

bool disc_belongs_to_other_program(const fs::path& path) {
    if (g_program_discs.empty() || path.empty()) return false;
    const int at = TamarindV4::disc_roster_index(g_disc_metadata_roster, path);
    if (at >= 0) return !program_plays(at + 1);
    for (size_t i = 0; i < g_disc_serials.size(); ++i) {
        if (program_plays(int(i) + 1) || g_disc_serials[i].empty()) continue;
        const TamarindV4::DiscIdentity id = TamarindV4::identify_disc(path, g_disc_serials[i]);
        if (id.image_opened && id.iso_header_found && id.serial_matches) return true;
    }
    return false;
}

DiscValidation validate_disc_image(const fs::path& path, const std::string& expected_serial) {
    DiscValidation v;
    if (std::string problem = disc_image_problem(path); !problem.empty()) {
        v.detail = problem;
        return v;
    }
    const std::string expected =
        TamarindV4::disc_roster_expected_serial(g_disc_metadata_roster, g_disc_serials, g_program_discs, path,
                                                expected_serial);
    const TamarindV4::DiscIdentity id = TamarindV4::identify_disc(path, expected);
    v.opened = id.image_opened;
    v.recognised = id.iso_header_found;
    v.detail = id.message;
    int state = 0;
    if (v.opened && v.recognised && expected.empty() &&
        TamarindV4::disc_roster_index(g_disc_metadata_roster, path) < 0) {
        state = roster_match_state(id.serial);
    }
    v.serial_ok = !expected.empty() ? id.serial_matches : state != -1;
    if (!v.opened || !v.recognised || v.serial_ok) return v;
    const std::string wanted = !expected.empty()
                                   ? TamarindV4::disc_roster_serial_list({upper_ascii(expected)})
                                   : TamarindV4::disc_roster_serial_list(g_disc_serials);
    const std::string& s = id.serial;
    if (!s.empty() && !wanted.empty()) v.message = "This disc is " + s + ". This build needs " + wanted + ".";
    else if (!s.empty()) v.message = "This disc is " + s + ". This build is made for another disc.";
    else if (!wanted.empty()) v.message = "No serial was found on this disc. This build needs " + wanted + ".";
    return v;
}

namespace {

// Whether the drive's mount check gives a more precise reason for a file
// that is no disc than "no file system": a cue sheet (it names the files it
// lacks) and a file smaller than the sectors before a disc's descriptor.
bool mount_check_says_more(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".cue") return true;
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec || size < 17 * 2048;
}

// The heading of a disc that did not open says what the player meets: a
// name with nothing there, something there that is no file, or a file that
// could not be read (a damaged image, or a sheet whose track is missing).
const char* unopened_disc_heading(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return "Disc Image Not Found";
    if (!fs::is_regular_file(st)) return "Disc Image Is Not a File";
    return is_cue(path) ? "Disc Image Incomplete" : "Disc Image Unreadable";
}

}  // namespace

bool validate_disc_for_launch(const fs::path& path, const std::string& expected_serial) {
    s_wrong_disc_sentence.clear();
    std::string reason;
    if (!TamarindV4::required_original_disc_matches(path, &reason)) {
        std::fprintf(stderr, "tamarind: %s\n", reason.c_str());
        return false;
    }
    const DiscValidation v = validate_disc_image(path, expected_serial);
    const std::string shown = TamarindV4::path_to_utf8(path);
    if (!v.opened) {
        const std::string message = v.detail + "\n\nSelected path:\n" + shown;
        launcher_warning(unopened_disc_heading(path), message.c_str());
        return false;
    }
    // A file without a disc's file system holds nothing to boot: it is
    // refused now with the reason, as the launcher refuses it, not run into
    // a later failure. A cue sheet, or a file too small to be a disc, goes
    // on to the drive, whose refusal names what is wrong with it.
    std::string sentence = v.message;
    if (sentence.empty() && !v.recognised && !mount_check_says_more(path)) {
        sentence = std::string(launcher_model_not_a_disc_text()) + "\n\nSelected:\n" +
                   TamarindV4::path_to_utf8(path.filename());
    }
    if (!sentence.empty()) {
        s_wrong_disc_sentence = sentence;
        disc_check_message("Disc verification failed", sentence.c_str());
        return false;
    }
    return true;
}

fs::path resolve_disc_for_runtime(const fs::path& configured, const std::string& cli_disc,
                                  const std::string& expected_serial, const char* argv0) {
    if (!cli_disc.empty()) {
        const fs::path p = normalize_disc_path_for_launch(TamarindV4::path_from_utf8(cli_disc));
        return validate_disc_for_launch(p, expected_serial) ? p : fs::path();
    }
    if (!configured.empty()) {
        fs::path p = configured;
        if (!TamarindV4::host_path_is_absolute(p)) {
            if (fs::path found = resolve_existing_runtime_path(p.string().c_str(), argv0); !found.empty()) p = found;
        }
        p = normalize_disc_path_for_launch(p);
        if (exists_on_disk(p) && validate_disc_for_launch(p, expected_serial)) return p;
    }
    const fs::path remembered = resolve_persisted_disc_path(read_cached_path(argv0, "disc.cfg"), exe_dir_from_argv(argv0));
    if (!remembered.empty() && exists_on_disk(remembered) && !disc_belongs_to_other_program(remembered) &&
        validate_disc_for_launch(remembered, expected_serial)) {
        return remembered;
    }
    const std::string title = "Select " + s_picker_game_name + " disc image (.cue / .bin / .img / .iso / .car / .chd)";
    std::string picked;
    while (pick_runtime_file(title.c_str(), "PS1 Disc Images (*.cue;*.bin;*.img;*.iso;*.car;*.chd)", picked,
                             "--disc")) {
        const fs::path p = normalize_disc_path_for_launch(TamarindV4::path_from_utf8(picked));
        if (validate_disc_for_launch(p, expected_serial)) {
            write_cached_path(argv0, "disc.cfg", p);
            return p;
        }
    }
    return {};
}

std::string session_disc_path(const fs::path& path) {
    const fs::path copy = TamarindV4::mod_runtime_effective_disc_path();
    // Committed mods that change nothing on the disc leave the stock disc
    // as the one to mount: there is no private copy to announce.
    std::error_code ec;
    if (copy.empty() || copy == path || (fs::equivalent(copy, path, ec) && !ec)) return TamarindV4::path_to_utf8(path);
    std::printf("tamarind: stock disc remains %s; mounting private mod cache %s\n",
                TamarindV4::path_to_utf8(path).c_str(), TamarindV4::path_to_utf8(copy).c_str());
    return TamarindV4::path_to_utf8(copy);
}

void note_mounted_disc_warning(const fs::path& path, const std::string&) {
    std::string note = disc_fallback_note(path);
    if (const std::string sheet = disc_sheet_note(path); !sheet.empty()) note += (note.empty() ? "" : "\n\n") + sheet;
    psx_disc_warning_set(note.c_str());
}

std::string region_label_from_serial(const std::string& serial) {
    if (serial.size() <= 2) return {};
    const std::string u = upper_ascii(serial);
    const std::string p4 = u.substr(0, 4);
    if (p4 == "SCUS" || p4 == "SLUS" || u.compare(0, 3, "LSP") == 0) return "(USA)";
    if (p4 == "SCES" || p4 == "SLES") return "(Europe)";
    if (p4 == "SCPS" || p4 == "SLPS" || p4 == "SLPM") return "(Japan)";
    return {};
}

void disc_resolve_reset() {
    g_disc_metadata_roster.clear();
    g_disc_serials.clear();
    g_program_discs.clear();
    s_picker_game_name = "Ruckus";
    s_wrong_disc_sentence.clear();
    s_fallback_notes.clear();
}
