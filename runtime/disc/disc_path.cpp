#include "runtime/disc/disc_path.h"

#include <iterator>
#include <system_error>

#include "runtime/disc/cue_sheet.h"

namespace TamarindV4 {
namespace fs = std::filesystem;

namespace {

const char* const kImageExtensions[] = {".bin", ".img", ".iso", ".car"};

bool is_separator(char c) { return c == '/' || c == '\\'; }

fs::path absolute_or_self(const fs::path& p) {
    const std::string s = path_to_utf8(p);
    if (s.size() >= 3 && is_separator(s[0]) && is_separator(s[1]) && !is_separator(s[2])) return p;
    if (p.has_root_name() && p.has_root_directory()) return p;
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    return ec ? p : a;
}

bool exists_quiet(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
}

bool is_file_not_dir(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool same_file_path(const fs::path& a, const fs::path& b) {
    if (exists_quiet(a) && exists_quiet(b)) {
        std::error_code ec;
        bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    return a.lexically_normal() == b.lexically_normal();
}

bool sheet_owns(const CueSheet& sheet, const fs::path& track) {
    if (!sheet.usable()) return false;
    for (const CueFileRef& f : sheet.files)
        if (same_file_path(f.path, track)) return true;
    return false;
}

// The sheet that names track among its files, with its parse: each
// candidate sheet is read once.
fs::path find_owning_cue(const fs::path& track, CueSheet* owner) {
    fs::path candidate = track;
    candidate.replace_extension(".cue");
    if (exists_quiet(candidate)) {
        CueSheet sheet = parse_cue_sheet(candidate);
        if (sheet_owns(sheet, track)) {
            *owner = std::move(sheet);
            return candidate;
        }
    }
    fs::path parent = track.parent_path();
    std::error_code ec;
    if (parent.empty() || !fs::is_directory(parent, ec)) return {};
    fs::directory_iterator it(parent, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (!path_has_extension_ci(entry, ".cue") || same_file_path(entry, candidate)) continue;
        CueSheet sheet = parse_cue_sheet(entry);
        if (sheet_owns(sheet, track)) {
            *owner = std::move(sheet);
            return entry;
        }
    }
    return {};
}

fs::path find_sibling_image(const fs::path& sheet) {
    for (const char* ext : kImageExtensions) {
        fs::path p = sheet;
        p.replace_extension(ext);
        if (is_file_not_dir(p)) return p;
    }
    fs::path parent = sheet.parent_path();
    std::error_code ec;
    if (parent.empty() || !fs::is_directory(parent, ec)) return {};
    // One listing; the extension list's order breaks ties, then listing order.
    const fs::path stem = sheet.stem();
    fs::path best;
    size_t best_rank = std::size(kImageExtensions);
    fs::directory_iterator it(parent, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        if (entry.stem() != stem) continue;
        for (size_t rank = 0; rank < best_rank; ++rank)
            if (path_has_extension_ci(entry, kImageExtensions[rank])) {
                best = entry;
                best_rank = rank;
                break;
            }
    }
    return best;
}

std::string quoted_name(const fs::path& p) {
    std::string q(1, '"');
    q += path_to_utf8(p.filename());
    q += '"';
    return q;
}

}  // namespace

DiscPathResolution resolve_disc_path(const fs::path& input) {
    DiscPathResolution r;
    r.requested = absolute_or_self(input);
    r.mount_path = r.requested;
    r.data_path = r.requested;
    if (r.requested.empty() || path_has_extension_ci(r.requested, ".chd")) return r;

    if (path_has_extension_ci(r.requested, ".cue")) {
        const CueSheet sheet = parse_cue_sheet(r.requested);
        const uint64_t di = sheet.data_file_index();
        const bool di_valid = di < sheet.files.size();
        if (sheet.usable()) {
            r.is_cue = true;
            if (di_valid) r.data_path = sheet.files[di].path;
            return r;
        }
        fs::path fallback;
        if (di_valid && sheet.files[di].binary && sheet.files[di].exists) {
            fallback = sheet.files[di].path;
        } else {
            for (const CueFileRef& f : sheet.files)
                if (f.binary && f.exists) {
                    fallback = f.path;
                    break;
                }
        }
        if (fallback.empty()) fallback = find_sibling_image(r.requested);
        const std::string sheet_name = quoted_name(r.requested);
        if (!fallback.empty()) {
            r.mount_path = absolute_or_self(fallback);
            r.data_path = r.mount_path;
            r.fell_back = true;
            r.message = "The cue sheet " + sheet_name + " does not resolve to a usable BINARY payload; falling back to " +
                        quoted_name(fallback) + ". CD audio tracks described by the cue will not be available.";
            return r;
        }
        if (!sheet.ok) {
            r.message = "The cue sheet " + sheet_name + " could not be read" +
                        (sheet.error.empty() ? std::string() : ": " + sheet.error) + ".";
        } else if (sheet.has_non_binary_file()) {
            r.message = "The cue sheet " + sheet_name +
                        " references a non-BINARY track payload (WAVE/MP3), which has no fixed sector geometry and "
                        "cannot be mounted.";
        } else if (sheet.files.empty()) {
            r.message = "The cue sheet " + sheet_name + " names no FILE.";
        } else {
            std::string list;
            for (const CueFileRef& f : sheet.files) {
                if (f.exists) continue;
                if (!list.empty()) list += ", ";
                list += "\"" + f.name + "\"";
            }
            r.message = "The cue sheet " + sheet_name + " references files that are not next to it: " + list + ".";
        }
        return r;
    }

    for (const char* ext : kImageExtensions) {
        if (!path_has_extension_ci(r.requested, ext)) continue;
        CueSheet sheet;
        const fs::path owner = find_owning_cue(r.requested, &sheet);
        if (owner.empty()) return r;
        r.mount_path = absolute_or_self(owner);
        const uint64_t di = sheet.data_file_index();
        r.data_path = di < sheet.files.size() ? sheet.files[di].path : r.requested;
        r.is_cue = true;
        r.substituted = true;
        if (sheet.tracks.size() > 1)
            r.message = "Mounting " + quoted_name(owner) + " instead of " + quoted_name(r.requested) +
                        " so the disc's " + std::to_string(sheet.tracks.size()) +
                        " tracks (including CD audio) are available.";
        return r;
    }
    return r;
}

}  // namespace TamarindV4
