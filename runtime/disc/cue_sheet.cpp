#include "runtime/disc/cue_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/regular_file.h"
#include "platform/utf8_text.h"
#include "runtime/disc/scan_line.h"

namespace TamarindV4 {
namespace fs = std::filesystem;

namespace {

// Cue sheets are a few lines per track; anything larger is not one.
constexpr uint64_t kMaxCueBytes = 1u << 20;

char upper_c(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper_copy(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = upper_c(c);
    return u;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The first blank-separated word at or after `pos`; `end` receives the index
// just past it. Empty when there is none.
std::string word_at(const std::string& s, size_t pos, size_t* end) {
    while (pos < s.size() && is_blank(s[pos])) ++pos;
    size_t start = pos;
    while (pos < s.size() && !is_blank(s[pos])) ++pos;
    if (end) *end = pos;
    return s.substr(start, pos - start);
}

int64_t msf_to_sectors(int m, int s, int f) { return (int64_t(m) * 60 + s) * 75 + f; }

// A time that is negative or more sectors than 32 bits hold names no place
// on a disc: it stands at the last address, which the layout refuses,
// rather than keeping its low 32 bits, a plausible place.
uint32_t msf_to_position(int m, int s, int f) {
    const int64_t v = msf_to_sectors(m, s, f);
    return v < 0 || v > int64_t{0xFFFFFFFF} ? 0xFFFFFFFFu : uint32_t(v);
}

// The file a FILE line names, its keyword ending at p: the text between the
// first pair of double quotes, or else the first word. p moves past the name.
bool file_line_name(const std::string& line, size_t& p, std::string& name) {
    const size_t q1 = line.find('"', p);
    if (q1 != std::string::npos) {
        const size_t q2 = line.find('"', q1 + 1);
        if (q2 == std::string::npos || q2 == q1 + 1) return false;
        name = line.substr(q1 + 1, q2 - q1 - 1);
        p = q2 + 1;
        return true;
    }
    name = word_at(line, p, nullptr);
    if (name.empty()) return false;
    p = line.find(name, p) + name.size();
    return true;
}

bool exists_not_dir(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return false;
    return !fs::is_directory(st);
}

bool is_network_form(const std::string& s) {
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    return s.size() >= 3 && sep(s[0]) && sep(s[1]) && !sep(s[2]);
}

}  // namespace

std::string path_to_utf8(const fs::path& path) { return Tamarind::platform::path_utf8(path); }

fs::path path_from_utf8(const std::string& text) { return Tamarind::platform::utf8_path(text); }

bool CueSheet::usable() const {
    if (!ok || files.empty()) return false;
    for (const CueFileRef& f : files)
        if (!f.binary || !f.exists) return false;
    return true;
}

bool CueSheet::has_non_binary_file() const {
    for (const CueFileRef& f : files)
        if (!f.binary) return true;
    return false;
}

uint64_t CueSheet::data_file_index() const {
    for (const CueTrackRef& t : tracks)
        if (!t.audio && t.file_index < files.size()) return t.file_index;
    return 0;
}

void drop_cue_byte_order_mark(std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
}

bool path_has_extension_ci(const fs::path& path, const char* extension) {
    std::string ext = path_to_utf8(path.extension());
    std::string want = extension ? extension : "";
    return ext.size() == want.size() && upper_copy(ext) == upper_copy(want);
}

fs::path resolve_cue_relative_file(const fs::path& folder, const std::string& name) {
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    fs::path as_path = path_from_utf8(n);
    fs::path candidate;
    if (is_network_form(n) || (as_path.has_root_name() && as_path.has_root_directory()))
        candidate = as_path;
    else
        candidate = folder / as_path;

    std::error_code ec;
    if (fs::exists(candidate, ec) && !ec) return candidate;

    // Dumps made on case-insensitive systems often name files in another case.
    fs::path parent = candidate.parent_path();
    if (parent.empty()) parent = ".";
    ec.clear();
    if (fs::is_directory(parent, ec) && !ec) {
        std::string want = upper_copy(path_to_utf8(candidate.filename()));
        fs::directory_iterator it(parent, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string have = path_to_utf8(it->path().filename());
            if (have.size() == want.size() && upper_copy(have) == want) {
                return candidate.parent_path().empty() ? it->path().filename() : candidate.parent_path() / it->path().filename();
            }
        }
    }
    return candidate;
}

CueSheet parse_cue_sheet(const fs::path& cue) {
    CueSheet sheet;
    // Never a blocking open: a named pipe or a device with a .cue name (the
    // image search reads every sheet in a folder) is no sheet at all.
    std::string text;
    if (!Tamarind::platform::read_regular_file(cue, text, &sheet.error, kMaxCueBytes)) return sheet;
    drop_cue_byte_order_mark(text);
    std::istringstream in(std::move(text));
    sheet.ok = true;
    const fs::path folder = cue.parent_path();

    int current = -1;    // track whose TRACK line was seen, until its INDEX 01
    int completed = -1;  // track completed by its INDEX 01
    bool audio = false;
    uint32_t sector_size = 0;
    bool has_index0 = false;
    uint32_t index0 = 0;
    uint32_t pregap = 0;

    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string u = upper_copy(line);

        // Only a line whose first word is FILE names a file: the word inside
        // a TITLE, a comment or CDTEXTFILE does not.
        size_t p = 0;
        if (word_at(u, 0, &p) == "FILE") {
            std::string name;
            if (file_line_name(line, p, name)) {
                std::string type = word_at(line, p, nullptr);
                CueFileRef ref;
                ref.name = name;
                ref.path = resolve_cue_relative_file(folder, name);
                ref.binary = upper_copy(type) == "BINARY";
                ref.exists = exists_not_dir(ref.path);
                sheet.files.push_back(std::move(ref));
            }
            current = -1;
            completed = -1;
            has_index0 = false;
            index0 = 0;
            pregap = 0;
            continue;
        }

        int num = 0, m = 0, s = 0, f = 0;
        char mode[32] = {};
        if (scan_line(u.c_str(), " TRACK %d %31s", &num, mode) == 2) {
            current = num;
            std::string w(mode);
            audio = w.find("AUDIO") != std::string::npos;
            if (audio) {
                sector_size = 2352;
            } else {
                size_t slash = w.find('/');
                sector_size = 0;
                if (slash != std::string::npos) {
                    long v = std::strtol(w.c_str() + slash + 1, nullptr, 10);
                    if (v == 2048 || v == 2336 || v == 2352) sector_size = uint32_t(v);
                }
            }
            pregap = 0;
            has_index0 = false;
            index0 = 0;
            completed = -1;
        } else if (scan_line(u.c_str(), " PREGAP %d:%d:%d", &m, &s, &f) == 3) {
            if (current > 0) pregap = msf_to_position(m, s, f);
        } else if (scan_line(u.c_str(), " POSTGAP %d:%d:%d", &m, &s, &f) == 3) {
            if (completed >= 0 && !sheet.tracks.empty() && sheet.tracks.back().number == completed)
                sheet.tracks.back().postgap = msf_to_position(m, s, f);
        } else if (scan_line(u.c_str(), " INDEX %d %d:%d:%d", &num, &m, &s, &f) == 4) {
            if (current <= 0 || sheet.files.empty()) continue;
            uint32_t pos = msf_to_position(m, s, f);
            if (num == 0) {
                has_index0 = true;
                index0 = pos;
            } else if (num == 1) {
                CueTrackRef t;
                t.number = current;
                t.audio = audio;
                t.file_index = sheet.files.size() - 1;
                t.index1 = pos;
                t.index0 = index0;
                t.has_index0 = has_index0;
                t.pregap = pregap;
                t.postgap = 0;
                t.sector_size = sector_size;
                sheet.tracks.push_back(t);
                completed = current;
                current = -1;
            }
        }
    }
    return sheet;
}

namespace {

std::string two_digits(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// One track's lines as the check walks the sheet.
struct DoubtTrack {
    int number = 0;
    uint32_t sector = 0;  // bytes per stored sector; 0 unknown
    int last_index = -1;  // the last index number seen
    bool has_index1 = false;
};

}  // namespace

std::vector<std::string> cue_sheet_doubts(const fs::path& cue) {
    std::vector<std::string> doubts;
    std::string text;
    if (!Tamarind::platform::read_regular_file(cue, text, nullptr, kMaxCueBytes)) return doubts;
    drop_cue_byte_order_mark(text);
    std::istringstream in(std::move(text));
    const fs::path folder = cue.parent_path();

    struct FileSpan {
        std::string name;
        uint64_t bytes = 0;
        bool measured = false;
    };
    std::vector<FileSpan> files;
    int64_t file_end_position = -1;  // the last index seen in the current file
    bool in_track = false;
    int previous_number = 0;  // 0 before the first track
    DoubtTrack t;

    auto close_track = [&] {
        if (in_track && !t.has_index1)
            doubts.push_back("track " + two_digits(t.number) + " has no INDEX 01, so it is left off the disc");
        in_track = false;
    };

    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string u = upper_copy(line);
        size_t p = 0;
        const std::string keyword = word_at(u, 0, &p);
        if (keyword == "FILE") {
            close_track();
            FileSpan f;
            if (file_line_name(line, p, f.name)) {
                std::error_code ec;
                const fs::path path = resolve_cue_relative_file(folder, f.name);
                if (fs::is_regular_file(path, ec)) {
                    f.bytes = fs::file_size(path, ec);
                    f.measured = !ec;
                }
                files.push_back(std::move(f));
            }
            file_end_position = -1;
            continue;
        }
        int num = 0, m = 0, s = 0, f = 0;
        char mode[32] = {};
        if (keyword == "TRACK" && scan_line(u.c_str(), " TRACK %d %31s", &num, mode) == 2) {
            close_track();
            if (num < 1) {
                // Its lines are never read: the track is not on the disc.
                doubts.push_back("TRACK " + two_digits(num) +
                                 " is no track number: tracks are numbered 01 to 99, so it is left off the disc");
                continue;
            }
            if (num > 99) {
                doubts.push_back("TRACK " + two_digits(num) + " is no track number: tracks are numbered 01 to 99");
            } else if (num != previous_number + 1) {
                doubts.push_back(previous_number == 0
                                     ? "the first track is numbered " + two_digits(num) + ", not 01"
                                     : "track " + two_digits(num) + " follows track " + two_digits(previous_number) +
                                           "; tracks are numbered one after another");
            }
            previous_number = num;
            in_track = true;
            t = DoubtTrack{};
            t.number = num;
            const std::string w(mode);
            const size_t slash = w.find('/');
            // Compared whole, as the parser reads it: cut to 32 bits,
            // "MODE1/4294969344" would be a 2048-byte sector.
            unsigned long long size = 0;
            if (w.find("AUDIO") != std::string::npos) size = 2352;
            else if (slash != std::string::npos) size = std::strtoull(w.c_str() + slash + 1, nullptr, 10);
            t.sector = size == 2048 || size == 2336 || size == 2352 ? uint32_t(size) : 0;
            continue;
        }
        if (keyword != "INDEX" || scan_line(u.c_str(), " INDEX %d %d:%d:%d", &num, &m, &s, &f) != 4) continue;
        if (!in_track || files.empty()) continue;
        const std::string where = "INDEX " + two_digits(num) + " " + two_digits(m) + ":" + two_digits(s) + ":" +
                                  two_digits(f) + " of track " + two_digits(t.number);
        if (num < 0 || num > 99) {
            doubts.push_back(where + " has no index number: indexes are numbered 00 to 99");
            continue;
        }
        if (m < 0 || m > 99 || s < 0 || s > 59 || f < 0 || f > 74) {
            doubts.push_back(where + " is no time on a disc: minutes run 00-99, seconds 00-59, frames 00-74");
            // The parser still takes it (as a position no file holds).
            if (num == 1) t.has_index1 = true;
            t.last_index = num;
            continue;
        }
        if (t.last_index < 0 ? num > 1 : num != t.last_index + 1) {
            doubts.push_back(where + " is out of sequence: a track's indexes run 00 (or 01), 01, 02 and on");
        }
        const int64_t position = msf_to_sectors(m, s, f);
        if (position < file_end_position) {
            doubts.push_back(where + " lies before the index above it in the same file");
        }
        const FileSpan& file = files.back();
        if (t.sector && file.measured && uint64_t(position) >= file.bytes / t.sector) {
            doubts.push_back(where + " lies past the end of \"" + file.name + "\", which holds " +
                             std::to_string(file.bytes / t.sector) + " sectors");
        }
        t.last_index = num;
        file_end_position = std::max(file_end_position, position);
        if (num == 1) t.has_index1 = true;
    }
    close_track();
    return doubts;
}

}  // namespace TamarindV4
