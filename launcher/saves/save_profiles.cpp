#include "launcher/saves/save_profiles.h"

#include "launcher/saves/memcard_format.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/utf8_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace rui_saves {
namespace {

std::string g_ext = ".mcd";

constexpr const char* kReserved[] = {"con", "prn", "aux", "nul", "com1", "com2",
                                     "com3", "com4", "lpt1", "lpt2", "lpt3"};
constexpr size_t kBlock = 8192;
constexpr size_t kFrame = 128;

std::mt19937& rng() {
    static std::mt19937 engine(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return engine;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

fs::path native(const std::string& utf8) { return Tamarind::platform::utf8_path(utf8); }

std::string utf8(const fs::path& p) { return Tamarind::platform::path_utf8(p); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string stem_of(const std::string& path) { return utf8(native(path).stem()); }

fs::path profile_path(const std::string& folder, const std::string& name) { return native(folder) / native(name + g_ext); }

// Its status can be read and names something; a status that cannot be read
// counts as free (the write that follows will find out).
bool present(const fs::path& p) {
    std::error_code ec;
    const fs::file_type t = fs::status(p, ec).type();
    return t != fs::file_type::not_found && t != fs::file_type::none;
}

bool begins_mc(const uint8_t* b, size_t n) { return b && n >= 2 && b[0] == 'M' && b[1] == 'C'; }

bool read_all(const fs::path& p, std::vector<uint8_t>& out, size_t limit) {
    // Only a regular file, opened without blocking (a pipe would stall).
    return Tamarind::platform::read_regular_file(p, out, nullptr, limit);
}

// A move that never replaces what is at the target: a rename that would
// silently overwrite an existing file is refused by the kernel.
int move_noreplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

bool write_atomic(const fs::path& target, const uint8_t* bytes, size_t count, bool overwrite, std::string& message) {
    if (!overwrite && present(target)) {
        message = "A file with that name already exists.";
        return false;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(rng()()));
    fs::path temp = target;
    temp += suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        message = "Could not write in that folder.";
        return false;
    }
    bool good = true;
    for (size_t done = 0; done < count && good;) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) good = false;
        else done += static_cast<size_t>(n);
    }
    if (good && ::fsync(fd) != 0) good = false;  // the data is on disk before the name points at it
    if (::close(fd) != 0) good = false;
    if (!good) {
        ::unlink(temp.c_str());
        message = "Writing failed (disk full?).";
        return false;
    }
    int moved;
    if (overwrite) {
        moved = ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    } else {
        moved = move_noreplace(temp, target);
        if (moved == EEXIST) {
            ::unlink(temp.c_str());
            message = "A file with that name already exists.";
            return false;
        }
    }
    if (moved != 0) {
        ::unlink(temp.c_str());
        message = "Could not finish writing the file.";
        return false;
    }
    Tamarind::platform::sync_folder_of(target);
    return true;
}

bool make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

int64_t modified_seconds(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

void seal(uint8_t* frame) {
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < kFrame; ++i) x ^= frame[i];
    frame[kFrame - 1] = x;
}

bool card_from_single_save(const uint8_t name[20], const uint8_t* save, size_t count, std::vector<uint8_t>& card,
                           std::string& message) {
    if (count < 1 || count > kCardBytes - 1 || count % kBlock != 0) {
        message = "That save file has an unexpected size.";
        return false;
    }
    if (save[0] != 'S' || save[1] != 'C') {
        message = "That file is not a PlayStation save.";
        return false;
    }
    card.assign(kCardBytes, 0);
    tamui_memcard_format(card.data());
    const size_t blocks = count / kBlock;
    for (size_t i = 0; i < blocks; ++i) {
        uint8_t* f = card.data() + kFrame * (i + 1);
        std::memset(f, 0, kFrame);
        const bool last = i + 1 == blocks;
        f[0] = i == 0 ? 0x51 : (last ? 0x53 : 0x52);
        if (i == 0) {
            f[4] = static_cast<uint8_t>(count);
            f[5] = static_cast<uint8_t>(count >> 8);
            f[6] = static_cast<uint8_t>(count >> 16);
            std::memcpy(f + 10, name, 20);
        }
        const uint16_t next = last ? 0xFFFF : static_cast<uint16_t>(i + 1);
        f[8] = static_cast<uint8_t>(next);
        f[9] = static_cast<uint8_t>(next >> 8);
        seal(f);
    }
    std::memcpy(card.data() + kBlock, save, count);
    return true;
}

Result fail(std::string message) {
    Result r;
    r.message = std::move(message);
    return r;
}

Result done(std::string message, const fs::path& p) {
    Result r;
    r.ok = true;
    r.message = std::move(message);
    r.path = utf8(p);
    return r;
}

std::time_t g_deletion_time = 0;  // 0: the clock

std::string local_stamp() {
    const std::time_t now = g_deletion_time ? g_deletion_time : std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &tm);
    return out;
}

}  // namespace

void seed_temp_names_for_test(uint32_t seed) { rng().seed(seed); }

void set_deletion_time_for_test(std::time_t when) { g_deletion_time = when; }

// ---- Naming ----

std::string sanitize_name(const std::string& wanted) {
    std::string s;
    for (const char c : wanted) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || std::strchr("<>:\"/\\|?*", c)) continue;
        s.push_back(c);
    }
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    size_t lead = 0;
    while (lead < s.size() && (s[lead] == ' ' || s[lead] == '.')) ++lead;
    s.erase(0, lead);
    if (s.size() > 48) {
        s.resize(48);
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
        if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    }
    const std::string low = lower(s);
    for (const char* r : kReserved)
        if (low == r) {
            s += " save";
            break;
        }
    return s;
}

std::string unique_name(const std::string& folder, const std::string& wanted) {
    std::string base = sanitize_name(wanted);
    if (base.empty()) base = "Save";
    for (int i = 1; i <= 999; ++i) {
        const std::string candidate = i == 1 ? base : base + " " + std::to_string(i);
        if (!present(profile_path(folder, candidate))) return candidate;
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return base + " " + std::to_string(static_cast<long long>(now));
}

void set_extension(const std::string& ext) {
    if (ext.size() < 2 || ext[0] != '.') return;
    g_ext = lower(ext);
}

std::string extension() { return g_ext; }

// ---- Inspection ----

bool inspect_bytes(const uint8_t* bytes, size_t count, DescribeFn describe, Profile& out) {
    out.is_card = false;
    out.blocks_used = 0;
    out.has_game_save = false;
    if (count != kCardBytes || !begins_mc(bytes, count)) {
        out.summary = "Not a usable save file";
        return false;
    }
    std::vector<uint8_t> copy(bytes, bytes + kCardBytes);  // the hook gets bytes it may not keep
    out.is_card = true;
    for (size_t k = 1; k <= 15; ++k) {
        const uint8_t state = copy[kFrame * k];
        if (state == 0x51 || state == 0x52 || state == 0x53) ++out.blocks_used;
    }
    if (describe) {
        char text[192] = {};
        if (describe(copy.data(), static_cast<uint32_t>(kCardBytes), text, sizeof text) != 0 && text[0]) {
            text[sizeof text - 1] = 0;
            out.has_game_save = true;
            out.summary = text;
            return true;
        }
    }
    if (out.blocks_used > 0) {
        char line[96];
        std::snprintf(line, sizeof line, "No save of this game inside (%d of 15 blocks hold other data)",
                      out.blocks_used);
        out.summary = line;
    } else {
        out.summary = "Empty: nothing saved yet";
    }
    return true;
}

bool inspect(const std::string& path, DescribeFn describe, Profile& out) {
    const fs::path p = native(path);
    out.path = path;
    out.name = utf8(p.stem());
    out.modified = modified_seconds(p);
    out.is_card = false;
    out.blocks_used = 0;
    out.has_game_save = false;
    std::vector<uint8_t> bytes;
    if (!read_all(p, bytes, kCardBytes)) {
        out.summary = "Cannot be read";
        return false;
    }
    return inspect_bytes(bytes.data(), bytes.size(), describe, out);
}

std::vector<Profile> list(const std::string& folder, DescribeFn describe) {
    std::vector<Profile> out;
    std::error_code ec;
    fs::directory_iterator it(native(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        if (lower(utf8(it->path().extension())) != g_ext) continue;
        Profile p;
        inspect(utf8(it->path()), describe, p);
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) {
        const std::string la = lower(a.name), lb = lower(b.name);
        if (la != lb) return la < lb;
        return a.name < b.name;
    });
    return out;
}

bool exists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(native(path), ec);
}

bool same_file(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    const fs::path pa = native(a), pb = native(b);
    std::error_code ec;
    if (fs::exists(pa, ec) && fs::exists(pb, ec)) {
        const bool eq = fs::equivalent(pa, pb, ec);
        if (!ec) return eq;
    }
    std::error_code ea, eb;
    const fs::path na = fs::absolute(pa, ea).lexically_normal(), nb = fs::absolute(pb, eb).lexically_normal();
    return std::equal(na.begin(), na.end(), nb.begin(), nb.end());
}

// ---- Operations on profiles ----

Result copy_in_bytes(const std::string& folder, const uint8_t* bytes, size_t count, const std::string& wanted) {
    if (count != kCardBytes || !begins_mc(bytes, count)) return fail("That is not a usable save file.");
    if (!make_folder(native(folder))) return fail("Could not create the save folder.");
    const std::string name = unique_name(folder, wanted);
    const fs::path target = profile_path(folder, name);
    std::string message;
    if (!write_atomic(target, bytes, count, false, message)) return fail(message);
    return done("Added " + quoted(name) + " to your saves.", target);
}

Result copy_in(const std::string& folder, const std::string& card_path, const std::string& wanted) {
    std::vector<uint8_t> bytes;
    if (!read_all(native(card_path), bytes, kCardBytes) || bytes.size() != kCardBytes ||
        !begins_mc(bytes.data(), bytes.size()))
        return fail("That file is missing or is not a save file.");
    return copy_in_bytes(folder, bytes.data(), bytes.size(), wanted);
}

Result create_blank(const std::string& folder, const std::string& wanted) {
    const std::string name = sanitize_name(wanted);
    if (name.empty()) return fail("Type a name for the save first.");
    if (!make_folder(native(folder))) return fail("Could not create the save folder.");
    std::vector<uint8_t> card(kCardBytes, 0);
    tamui_memcard_format(card.data());
    const fs::path target = profile_path(folder, name);
    std::string message;
    if (!write_atomic(target, card.data(), card.size(), false, message)) {
        if (message.rfind("A file", 0) == 0) message = "A save called " + quoted(name) + " already exists.";
        return fail(message);
    }
    return done("Created " + quoted(name) + ".", target);
}

Result rename(const std::string& folder, const std::string& profile, const std::string& new_name) {
    const std::string name = sanitize_name(new_name);
    if (name.empty()) return fail("Type a name first.");
    const fs::path target = profile_path(folder, name);
    const std::string exists_text = "A save called " + quoted(name) + " already exists.";
    if (present(target)) return fail(exists_text);
    const int moved = move_noreplace(native(profile), target);
    if (moved == EEXIST) return fail(exists_text);
    if (moved != 0) return fail("The save could not be renamed.");
    return done("Renamed to " + quoted(name) + ".", target);
}

Result remove(const std::string& folder, const std::string& profile) {
    if (!exists(profile)) return fail("That save no longer exists.");
    const fs::path deleted = native(folder) / "Deleted";
    if (!make_folder(deleted)) return fail("Could not create the save folder.");
    const std::string name = stem_of(profile);
    const std::string stamp = local_stamp();
    // Every candidate name for this second may be in use: the move then
    // finds the last one taken and refuses, so no deleted save is replaced.
    for (int i = 0; i <= 99; ++i) {
        const std::string suffix = i == 0 ? "" : "-" + std::to_string(i);
        const fs::path target = deleted / native(name + " " + stamp + suffix + g_ext);
        if (present(target) && i < 99) continue;
        const int moved = move_noreplace(native(profile), target);
        if (moved == EEXIST && i < 99) continue;  // taken since it was looked at
        if (moved != 0) return fail("The save could not be moved to the Deleted folder.");
        return done("Deleted " + quoted(name) + " (kept in the Deleted folder).", target);
    }
    return fail("The save could not be moved to the Deleted folder.");
}

Result export_to(const std::string& profile, const std::string& destination, bool overwrite) {
    fs::path dest = native(destination);
    if (dest.filename().extension().empty()) dest += native(g_ext);
    if (same_file(profile, utf8(dest))) return fail("Choose a different place: that is the save itself.");
    std::vector<uint8_t> bytes;
    if (!read_all(native(profile), bytes, kCardBytes) || bytes.size() != kCardBytes)
        return fail("The save could not be read.");
    std::string message;
    if (!write_atomic(dest, bytes.data(), bytes.size(), overwrite, message)) return fail(message);
    return done("Exported to " + utf8(dest), dest);
}

Result import_file(const std::string& folder, const std::string& file_path) {
    std::vector<uint8_t> file;
    if (!read_all(native(file_path), file, kImportLimit))
        return fail("That file could not be read, or is too large to be a save file.");
    const size_t n = file.size();
    const uint8_t* b = file.data();
    const char* not_readable = "That file is not a save file this game can read.";
    std::vector<uint8_t> card;
    std::string message;
    auto single = [&](const uint8_t* name, size_t offset) {
        return card_from_single_save(name, b + offset, n - offset, card, message);
    };
    if (n == kCardBytes) {
        if (!begins_mc(b, n))
            return fail("That file is not a usable PlayStation save file (it is blank or unformatted).");
        card = file;
    } else if (n > kCardBytes && begins_mc(b + (n - kCardBytes), kCardBytes)) {
        card.assign(b + (n - kCardBytes), b + n);
    } else if (n <= 132) {
        return fail(not_readable);
    } else if (b[0] == 0x51 && (n - 128) % kBlock == 0 && b[128] == 'S' && b[129] == 'C') {
        if (!single(b + 10, 128)) return fail(message);
    } else if (b[0] == 0 && b[1] == 'V' && b[2] == 'S' && b[3] == 'P' && (n - 132) % kBlock == 0) {
        if (!single(b + 100, 132)) return fail(message);
    } else if ((n - 54) % kBlock == 0 && b[54] == 'S' && b[55] == 'C') {
        if (!single(b, 54)) return fail(message);
    } else if (n >= kBlock && n % kBlock == 0 && b[0] == 'S' && b[1] == 'C') {
        const std::string stem = stem_of(file_path);
        if (stem.size() < 12 || stem.size() > 20 || stem[0] != 'B')
            return fail(
                "That file holds a save without its internal name. Name the file after the save (for example "
                "BASLUS-99999Ruckus) and try again.");
        uint8_t name[20] = {};
        std::memcpy(name, stem.data(), stem.size());
        if (!single(name, 0)) return fail(message);
    } else {
        return fail(not_readable);
    }
    if (!make_folder(native(folder))) return fail("Could not create the save folder.");
    const std::string name = unique_name(folder, stem_of(file_path));
    const fs::path target = profile_path(folder, name);
    if (!write_atomic(target, card.data(), card.size(), false, message)) return fail(message);
    return done("Imported as " + quoted(name) + ". The original file was not changed.", target);
}

// ---- Migration and first run ----

Result migrate_folder(const std::string& old_folder, const std::string& old_ext, const std::string& new_folder,
                      const std::string& in_use, std::string* out_in_use, int* out_count) {
    if (out_count) *out_count = 0;
    Result r;
    r.ok = true;
    std::error_code ec;
    const fs::path from = native(old_folder), to = native(new_folder);
    if (!fs::is_directory(from, ec)) return r;
    if (fs::exists(to / ".migrated", ec)) return r;
    std::vector<fs::path> files;
    const std::string want = lower(old_ext);
    fs::directory_iterator it(from, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && lower(utf8(it->path().extension())) == want) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    if (!make_folder(to)) return fail("Could not create the save folder.");
    int count = 0;
    for (const fs::path& src : files) {
        std::vector<uint8_t> card;
        if (!read_all(src, card, kImportLimit) || card.size() != kCardBytes || !begins_mc(card.data(), card.size()))
            continue;
        const std::string name = utf8(src.stem());
        fs::path target = profile_path(new_folder, name);
        bool identical = false;
        if (present(target)) {
            std::vector<uint8_t> there;
            identical = read_all(target, there, kCardBytes) && there == card;
            if (!identical) target = profile_path(new_folder, unique_name(new_folder, name));
        }
        if (!identical) {
            std::string message;
            if (!write_atomic(target, card.data(), card.size(), false, message)) return fail(message);
            std::vector<uint8_t> back;
            if (!read_all(target, back, kCardBytes) || back != card) {
                fs::remove(target, ec);
                return fail("A save could not be copied to the new saves folder; nothing was changed.");
            }
            std::error_code time_ec;
            const auto when = fs::last_write_time(src, time_ec);
            if (!time_ec) fs::last_write_time(target, when, time_ec);
        }
        if (out_in_use && same_file(utf8(src), in_use)) *out_in_use = utf8(target);
        ++count;
    }
    const std::string note = "Saves were copied here from " + old_folder + " (" + std::to_string(count) +
                             " file(s)).\nThe originals were left there untouched as a backup.\n";
    std::string message;
    write_atomic(to / ".migrated", reinterpret_cast<const uint8_t*>(note.data()), note.size(), true, message);
    if (out_count) *out_count = count;
    if (out_in_use) r.path = *out_in_use;
    if (count > 0) r.message = "Your saves were moved to the new saves folder (the old files are kept as a backup).";
    return r;
}

Result first_run(const std::string& folder, const std::string& existing_card, const std::string& existing_name,
                 const std::string& blank_name) {
    if (!list(folder, nullptr).empty()) {
        Result r;
        r.ok = true;
        return r;
    }
    if (exists(existing_card)) {
        Result r = copy_in(folder, existing_card, existing_name);
        if (r.ok) {
            r.message = "Your existing save is now the profile " + quoted(stem_of(r.path)) + ".";
            return r;
        }
    }
    return create_blank(folder, unique_name(folder, blank_name));
}

}  // namespace rui_saves
