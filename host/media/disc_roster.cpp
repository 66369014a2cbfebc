#include "host/media/disc_roster.h"

#include "config/value_words.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_identity.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The table-of-contents fingerprint of an image whose sector 16 is an
// ISO9660 primary volume descriptor; empty otherwise.
std::string layout_fingerprint(const fs::path& path) {
    if (path.empty()) return {};
    const DiscPathResolution res = resolve_disc_path(path);
    PS1::ISOReader reader;
    if (!reader.Open(path_to_utf8(res.mount_path))) return {};
    uint8_t pvd[2048];
    if (!reader.ReadSector(16, pvd) || pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0 || pvd[6] != 1) return {};
    return disc_toc_fingerprint(reader);
}

}  // namespace

std::string disc_roster_key(fs::path path) {
    std::error_code ec;
    fs::path a = fs::absolute(path, ec);
    if (!ec) path = a;
    path = path.lexically_normal();
    path.replace_extension();
    const std::u8string generic = path.generic_u8string();
    return ascii_upper(std::string(generic.begin(), generic.end()));
}

int disc_roster_index(const DiscRoster& roster, const fs::path& path) {
    if (path.empty()) return -1;
    const std::string key = disc_roster_key(path);
    for (size_t i = 0; i < roster.size(); ++i) {
        if (disc_roster_key(roster[i]) == key) return int(i);
    }
    const std::string stem = ascii_upper(path_to_utf8(path.stem()));
    int found = -1;
    for (size_t i = 0; i < roster.size(); ++i) {
        if (ascii_upper(path_to_utf8(roster[i].stem())) != stem) continue;
        if (found >= 0) return -1;
        found = int(i);
    }
    return found;
}

std::string disc_roster_serial_key(const std::string& serial) {
    std::string kept;
    for (char c : serial.substr(0, serial.find(';'))) {
        if (is_letter(c) || is_digit(c)) kept.push_back(c);
    }
    kept = ascii_upper(kept);
    static const char* const kPrefixes[] = {"SLUS", "SCUS", "SLES", "SCES", "SLED", "SCED",
                                            "SLPS", "SCPS", "ESPM", "SCPM", "SLPM"};
    if (kept.size() == 10 && is_letter(kept[4])) {
        for (const char* p : kPrefixes) {
            if (kept.compare(0, 4, p) == 0) {
                kept.erase(4, 1);
                break;
            }
        }
    }
    if (kept.size() >= 9 && std::all_of(kept.begin(), kept.begin() + 4, is_letter) &&
        std::all_of(kept.begin() + 4, kept.begin() + 9, is_digit)) {
        return kept.substr(0, 4) + "-" + kept.substr(4, 5);
    }
    return ascii_upper(serial);
}

std::string disc_roster_serial_list(const std::vector<std::string>& serials) {
    std::string out;
    for (const std::string& s : serials) {
        if (s.empty()) continue;
        if (!out.empty()) out += ", ";
        const std::string key = disc_roster_serial_key(s);
        out += key.size() == 10 && key[4] == '-' ? key : s;
    }
    return out;
}

DiscRoster disc_roster_program_subset(const DiscRoster& roster, const std::vector<int>& program) {
    if (program.empty()) return roster;
    DiscRoster out;
    for (int v : program) {
        if (v >= 1 && size_t(v) <= roster.size()) out.push_back(roster[size_t(v) - 1]);
    }
    return out;
}

std::vector<int> disc_roster_savestate_numbers(size_t roster_size, const std::vector<int>& program) {
    if (!program.empty()) return program;
    std::vector<int> numbers;
    for (size_t i = 1; i <= roster_size; ++i) numbers.push_back(int(i));
    return numbers;
}

int disc_roster_savestate_scope(int position, size_t roster_size, const std::vector<int>& program) {
    if (program.empty()) return roster_size > 1 && position >= 1 ? position : 0;
    return position >= 1 && size_t(position) <= program.size() ? program[size_t(position) - 1] : program.front();
}

std::string disc_roster_expected_serial(const DiscRoster& roster, const std::vector<std::string>& serials,
                                        const std::vector<int>& program, const fs::path& path,
                                        const std::string& fallback) {
    if (serials.empty()) return fallback;
    const int at = disc_roster_index(roster, path);
    if (at >= 0 && !program.empty() && std::find(program.begin(), program.end(), at + 1) == program.end()) {
        return fallback;
    }
    if (at < 0 || size_t(at) >= serials.size()) return {};
    return serials[size_t(at)];
}

bool required_disc_content_matches(const fs::path& path, const std::vector<std::string>& accepted_sha256,
                                   std::string* reason, const std::vector<std::string>& accepted_fps) {
    auto fail = [reason](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    if (accepted_sha256.empty() && accepted_fps.empty()) return true;
    if (!accepted_fps.empty()) {
        const std::string fp = layout_fingerprint(path);
        if (fp.empty()) {
            return fail("Cannot verify the required original disc layout. Select the original supported disc image.");
        }
        if (!listed(accepted_fps, fp)) {
            return fail("Unsupported disc layout. Use the original disc and track layout; apply changes through Mods.");
        }
        if (accepted_sha256.empty()) return true;
    }
    if (path.empty()) return fail("Cannot verify the required original disc. Select the original supported disc image.");
    std::string digest, error;
    if (!disc_dump_sha256(path, digest, &error)) {
        return fail("Cannot verify the required original disc. " +
                    (error.empty() ? std::string("Select the original supported disc image.") : error));
    }
    if (!listed(accepted_sha256, digest)) {
        return fail("Unsupported disc image. Use the verified original disc; apply changes through Mods. Disc SHA-256: " +
                    digest);
    }
    return true;
}

std::vector<std::string>& required_disc_sha256() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& required_disc_fps() {
    static std::vector<std::string> list;
    return list;
}

bool required_original_disc_matches(const fs::path& path, std::string* reason) {
    return required_disc_content_matches(path, required_disc_sha256(), reason, required_disc_fps());
}

}  // namespace TamarindV4
