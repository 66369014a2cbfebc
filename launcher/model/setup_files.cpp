#include "launcher/model/setup_files.h"

#include "launcher/model/hashes.h"
#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "runtime/disc/digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string g_program_folder_override;
bool g_program_folder_overridden = false;

const char* last_component(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    return name;
}

// The slot's image: the player's path, else the host's default, else "".
const char* slot_path(const LauncherModel& m, int slot) {
    if (m.disc_user_path[slot][0]) return m.disc_user_path[slot];
    const char* d = m.discs ? m.discs[slot].default_path : nullptr;
    return d ? d : "";
}

bool uses_bios(const LauncherModel& m) { return m.bios_applies; }

void write_setup_files_in(const char* folder, const char* content, const char* disc_text, const char* bios) {
    lm_write_sidecar_in_dir(folder, "rom.cfg", content);
    lm_write_sidecar_in_dir(folder, "disc.cfg", disc_text);
    lm_write_sidecar_in_dir(folder, "bios.cfg", bios);
}

}  // namespace

extern "C" {

FILE* lm_open_for_reading(const char* path) {
    if (!path || !path[0]) return nullptr;
    const int fd = Tamarind::platform::open_regular_file(path, nullptr);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool lm_file_opens(const char* path) {
    FILE* f = lm_open_for_reading(path);
    if (!f) return false;
    std::fclose(f);
    return true;
}

const char* lm_text_or(const char* text, const char* fallback) { return text && text[0] ? text : fallback; }

const char kLmPathTooLong[] = "That path is longer than the system takes; choose a file in a shorter folder.";

void safe_copy(char* destination, size_t capacity, const char* source) {
    if (!destination || !capacity) return;
    const size_t n = source ? strnlen(source, capacity - 1) : 0;
    if (n) std::memcpy(destination, source, n);
    destination[n] = '\0';
}

size_t lm_appendf(char* buffer, size_t capacity, const char* format, ...) {
    if (!buffer || !capacity) return 0;
    const size_t used = strnlen(buffer, capacity - 1);
    if (used + 1 >= capacity) return used;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer + used, capacity - used, format, args);
    va_end(args);
    if (n < 0) {
        buffer[used] = '\0';
        return used;
    }
    return std::min(capacity - 1, used + static_cast<size_t>(n));
}

bool lm_streq_ci(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b) {
        const int x = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        const int y = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

bool lm_read_first_line(const char* path, char out[RECOMP_LAUNCHER_PATH_BYTES]) {
    out[0] = '\0';
    FILE* f = lm_open_for_reading(path);
    if (!f) return false;
    if (!std::fgets(out, RECOMP_LAUNCHER_PATH_BYTES, f)) out[0] = '\0';
    std::fclose(f);
    size_t n = std::strlen(out);
    while (n && (out[n - 1] == '\r' || out[n - 1] == '\n')) out[--n] = '\0';
    return n > 0;
}

bool lm_cache_candidate_path(const char* folder, const char* name, char* out, size_t capacity) {
    if (!out || !capacity) return false;
    out[0] = '\0';
    if (!name || !name[0]) return false;
    const bool own = std::strchr(name, '/') || std::strchr(name, '\\') || (std::strlen(name) > 2 && name[1] == ':');
    const int n = own || !folder || !folder[0] ? std::snprintf(out, capacity, "%s", name)
                                               : std::snprintf(out, capacity, "%s/%s", folder, name);
    return n >= 0 && static_cast<size_t>(n) < capacity;
}

bool lm_same_cache_name(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return false;
    return lm_streq_ci(last_component(a), last_component(b));
}

void lm_write_sidecar_in_dir(const char* folder, const char* name, const char* value) {
    if (!name || !name[0]) return;
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
    if (path.size() > 1099) return;
    if (!value || !value[0]) {
        std::remove(path.c_str());
        return;
    }
    const std::string_view parts[] = {value, "\n"};
    Tamarind::platform::atomic_replace_file(path, parts, nullptr);
}

bool lm_read_whole_file(const char* path, uint8_t** data, size_t* size) {
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (!path || !data || !size) return false;
    FILE* f = lm_open_for_reading(path);
    if (!f) return false;
    std::string bytes;
    char block[8192];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!out) return false;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    *data = out;
    *size = bytes.size();
    return true;
}

void lm_remove_utf8(const char* path) {
    if (path && path[0]) std::remove(path);
}

bool lm_copy_open_files(FILE* source, FILE* destination) {
    if (!source || !destination) {
        if (source) std::fclose(source);
        if (destination) std::fclose(destination);
        return false;
    }
    char block[8192];
    bool ok = true;
    size_t n = 0;
    while (ok && (n = std::fread(block, 1, sizeof block, source)) > 0) ok = std::fwrite(block, 1, n, destination) == n;
    ok = ok && !std::ferror(source);
    ok = std::fclose(source) == 0 && ok;
    ok = std::fclose(destination) == 0 && ok;
    return ok;
}

bool lm_copy_to_backup(FILE* source, const char* backup) {
    // The backup is a new file moved over the old one: a link at its name is
    // replaced, never written through.
    Tamarind::platform::AtomicFileWriter copy;
    const int fd = backup && copy.open(backup) ? ::dup(copy.fd()) : -1;
    FILE* to = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !to) ::close(fd);
    return lm_copy_open_files(source, to) && copy.commit();
}

bool lm_import_file_atomic(const char* source, const char* destination) {
    if (!source || !destination || !destination[0]) return false;
    char temp[600], backup[600];
    int n = std::snprintf(temp, sizeof temp, "%s.import.tmp", destination);
    if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return false;
    // Exclusive: a temporary file left by an earlier run is never reused.
    FILE* in = lm_open_for_reading(source);
    if (!in) return false;
    const int fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) {
            ::close(fd);
            std::remove(temp);
        }
        std::fclose(in);
        return false;
    }
    // The copy is forced to disk before the rename makes it the save: a move
    // that lands before its data would leave an empty save after a crash.
    const int kept = ::dup(fd);
    const bool copied = lm_copy_open_files(in, out);
    const bool synced = copied && Tamarind::platform::sync_file(kept);
    if (kept >= 0) ::close(kept);
    if (!synced) {
        std::remove(temp);
        return false;
    }
    // Whatever stands at the destination is kept as the backup first; one that
    // cannot be read as a file (a pipe, a device, a file this user may not
    // read) is left in place, since what it held could not be kept.
    std::error_code ec;
    if (fs::exists(destination, ec) || ec) {
        n = std::snprintf(backup, sizeof backup, "%s.bak", destination);
        bool backed_up = false;
        if (n >= 0 && static_cast<size_t>(n) < sizeof backup) {
            backed_up = lm_copy_to_backup(lm_open_for_reading(destination), backup);
        }
        if (!backed_up) {
            std::remove(temp);
            return false;
        }
    }
    if (std::rename(temp, destination) != 0) {
        std::remove(temp);
        return false;
    }
    Tamarind::platform::sync_folder_of(destination);
    return true;
}

void launcher_setup_files_set_program_folder(const char* folder) {
    g_program_folder_overridden = folder != nullptr;
    g_program_folder_override = folder ? folder : "";
}

const char* launcher_program_folder(void) {
    if (g_program_folder_overridden) return g_program_folder_override.c_str();
    static const std::string folder = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : exe.parent_path().string();
    }();
    return folder.c_str();
}

void lm_persist_setup_sidecars(LauncherModel* model) {
    if (!model) return;
    LauncherModel& m = *model;
    const char* content = m.rom_chosen ? m.rom_path : nullptr;
    const char* bios = uses_bios(m) && m.settings.bios_path[0] ? m.settings.bios_path : nullptr;

    std::string disc_text = content ? content : "";
    if (m.disc_count > 1 && launcher_model_discs_ready_count(&m) > 0) {
        std::string lines;
        bool fits = true;
        for (int i = 0; i < m.disc_count && fits; ++i) {
            const std::string line = std::string(i ? "\n" : "") + slot_path(m, i);
            fits = lines.size() + line.size() <= 4158;
            if (fits) lines += line;
        }
        if (fits) disc_text = lines;
    }

    const RecompLauncherCGameInfo* g = m.host;
    if (!g || !g->host_persists_setup) {
        // The program's folder and a rebuilt program's folder only: the
        // working folder may be any folder of the player's, and its files
        // are not ours to write or delete.
        const std::string program = launcher_program_folder();
        if (!program.empty() && program.size() <= 1023) {
            write_setup_files_in(program.c_str(), content, disc_text.c_str(), bios);
        }
        const char* built = m.relaunch_path;
        const char* sep = std::max(std::strrchr(built, '/'), std::strrchr(built, '\\'));
        if (sep && sep > built && static_cast<size_t>(sep - built) <= 1023) {
            const std::string folder(built, static_cast<size_t>(sep - built));
            if (folder != program) write_setup_files_in(folder.c_str(), content, disc_text.c_str(), bios);
        }
    }

    if (!g) return;
    if (m.disc_count > 1 && g->persist_setup_discs) {
        const char* paths[RECOMP_LAUNCHER_MAX_DISCS];
        const int count = std::min(m.disc_count, static_cast<int>(RECOMP_LAUNCHER_MAX_DISCS));
        for (int i = 0; i < count; ++i) paths[i] = slot_path(m, i);
        g->persist_setup_discs(g->persist_user, paths, count, bios ? bios : "");
    } else if (g->persist_setup) {
        g->persist_setup(g->persist_user, content ? content : "", bios ? bios : "");
    }
}

void lm_persist_cart_rom(LauncherModel* model) {
    if (!model) return;
    LauncherModel& m = *model;
    const RecompLauncherCGameInfo* g = m.host;
    if ((g && g->host_persists_setup) || m.setup_enabled || m.disc_count > 1) return;
    if (!m.system_profile || m.system_profile->disc_platform || !m.rom_path[0] || !lm_file_opens(m.rom_path)) return;
    bool accepted_dump = false;
    if (g && g->known_dumps) {
        for (int i = 0; i < g->known_dump_count; ++i) accepted_dump = accepted_dump || g->known_dumps[i].accepted;
    }
    if ((launcher_model_rom_has_fingerprint(&m) || accepted_dump) && !(m.rom_chosen && m.rom_verdict == 1)) return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(m.rom_path, ec);
    const std::string full = ec ? std::string(m.rom_path) : absolute.string();
    const char* name = m.sidecar_name && m.sidecar_name[0] ? m.sidecar_name : "rom.cfg";
    // Beside the program only (a name holding a folder is the host's own
    // choice of place), never into the working folder.
    char beside[RECOMP_LAUNCHER_PATH_BYTES];
    if (lm_cache_candidate_path(launcher_program_folder(), name, beside, sizeof beside)) {
        lm_write_sidecar_in_dir(nullptr, beside, full.c_str());
    }
}

bool lm_try_cached_rom_name(const char* name, char* out) {
    out[0] = '\0';
    if (!name || !name[0] || std::strlen(name) >= RECOMP_LAUNCHER_PATH_BYTES) return false;
    char line[RECOMP_LAUNCHER_PATH_BYTES];
    if (lm_read_first_line(name, line) && lm_file_opens(line)) {
        safe_copy(out, RECOMP_LAUNCHER_PATH_BYTES, line);
        return true;
    }
    char beside[RECOMP_LAUNCHER_PATH_BYTES];
    if (lm_cache_candidate_path(launcher_program_folder(), name, beside, sizeof beside) &&
        lm_read_first_line(beside, line) && lm_file_opens(line)) {
        safe_copy(out, RECOMP_LAUNCHER_PATH_BYTES, line);
        return true;
    }
    return false;
}

// ---- Identification ----

namespace {

void hex_lower(const uint8_t* bytes, size_t n, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    out[2 * n] = '\0';
}

bool given(const char* t) { return t && t[0]; }

const char* archive_kind(const uint8_t* d, size_t n) {
    if (n >= 4 && d[0] == 'P' && d[1] == 'K' &&
        ((d[2] == 3 && d[3] == 4) || (d[2] == 5 && d[3] == 6) || (d[2] == 7 && d[3] == 8)))
        return "ZIP";
    static const uint8_t seven[] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
    static const uint8_t rar[] = {'R', 'a', 'r', '!', 0x1A, 0x07};
    if (n >= 6 && std::memcmp(d, seven, 6) == 0) return "7-Zip";
    if (n >= 6 && std::memcmp(d, rar, 6) == 0) return "RAR";
    if (n >= 2 && d[0] == 0x1F && d[1] == 0x8B) return "gzip";
    return nullptr;
}

}  // namespace

void lm_rom_requirement(const LauncherModel* model, char* out, size_t capacity) {
    if (!out || !capacity) return;
    out[0] = '\0';
    const size_t cap = std::min<size_t>(capacity, 640);
    const RecompLauncherCGameInfo* g = model ? model->host : nullptr;
    if (!g) return;
    bool any = false;
    for (int i = 0; g->known_dumps && i < g->known_dump_count; ++i) {
        const RomDumpInfo& d = g->known_dumps[i];
        if (!d.accepted) continue;
        lm_appendf(out, cap, "%s%s", any ? " or " : "", given(d.name) ? d.name : "the supported ROM");
        if (given(d.sha256)) lm_appendf(out, cap, " (SHA-256 %s)", d.sha256);
        else if (given(d.sha1)) lm_appendf(out, cap, " (SHA-1 %s)", d.sha1);
        else if (given(d.crc32)) lm_appendf(out, cap, " (CRC32 %s)", d.crc32);
        any = true;
    }
    if (any) return;
    if (g->rom_sha256 && g->rom_sha256_count > 0) {
        char hex[65];
        hex_lower(g->rom_sha256[0], 32, hex);
        lm_appendf(out, cap, "the ROM it was built from (SHA-256 %s)", hex);
    } else if (g->rom_sha1 && g->rom_sha1_count > 0 && g->rom_sha1[0]) {
        lm_appendf(out, cap, "the ROM it was built from (SHA-1 %s)", g->rom_sha1[0]);
    } else if (g->rom_has_crc32) {
        lm_appendf(out, cap, "the ROM it was built from (CRC32 %08X)", g->rom_crc32);
    }
}

void lm_identify_rom(LauncherModel* model, const uint8_t* data, size_t size) {
    if (!model) return;
    LauncherModel& m = *model;
    const RecompLauncherCGameInfo* g = m.host;
    if (!data) size = 0;
    static const uint8_t nes[] = {'N', 'E', 'S', 0x1A};
    const bool ines = size >= 4 && std::memcmp(data, nes, 4) == 0;
    size_t skip = 0;
    if (size % 1024 == 512) skip = ines ? 16 : 512;
    else if (size > 16 && ines) skip = 16;
    const uint8_t* body = data ? data + skip : data;
    const size_t n = size - skip;

    uint8_t sha256[32], sha1[20];
    tamui_sha256_compute(body, n, sha256);
    tamui_sha1_compute(body, n, sha1);
    hex_lower(sha256, 32, m.rom_sha256);
    tamui_sha1_hex(sha1, m.rom_sha1);
    const uint32_t crc = tamui_crc32_compute(body, n);
    std::snprintf(m.rom_crc32, sizeof m.rom_crc32, "%08X", crc);

    const bool expects_crc = g && g->rom_has_crc32;
    const bool expects_sha256 = g && g->rom_sha256 && g->rom_sha256_count > 0;
    bool expects_sha1 = false;
    m.rom_crc_matched = expects_crc && crc == g->rom_crc32;
    m.rom_sha256_matched = false;
    for (uint64_t i = 0; expects_sha256 && i < g->rom_sha256_count; ++i) {
        m.rom_sha256_matched = m.rom_sha256_matched || std::memcmp(g->rom_sha256[i], sha256, 32) == 0;
    }
    m.rom_sha1_matched = false;
    for (uint64_t i = 0; g && g->rom_sha1 && i < g->rom_sha1_count; ++i) {
        if (!given(g->rom_sha1[i])) continue;
        expects_sha1 = true;
        m.rom_sha1_matched = m.rom_sha1_matched || lm_streq_ci(g->rom_sha1[i], m.rom_sha1);
    }
    const bool expects = expects_crc || expects_sha256 || expects_sha1;
    const bool all_match = expects && (!expects_crc || m.rom_crc_matched) &&
                           (!expects_sha256 || m.rom_sha256_matched) && (!expects_sha1 || m.rom_sha1_matched);

    const RomDumpInfo* match = nullptr;
    bool table_accepts = false;
    for (int i = 0; g && g->known_dumps && i < g->known_dump_count; ++i) {
        const RomDumpInfo& d = g->known_dumps[i];
        table_accepts = table_accepts || d.accepted;
        if (!given(d.sha256) && !given(d.sha1) && !given(d.crc32)) continue;
        if (given(d.sha256) && !lm_streq_ci(d.sha256, m.rom_sha256)) continue;
        if (given(d.sha1) && !lm_streq_ci(d.sha1, m.rom_sha1)) continue;
        if (given(d.crc32) && !lm_streq_ci(d.crc32, m.rom_crc32)) continue;
        if (!match || (!match->accepted && d.accepted)) match = &d;
    }
    m.rom_identity[0] = '\0';
    if (match && given(match->name)) safe_copy(m.rom_identity, sizeof m.rom_identity, match->name);

    const char* archive = nullptr;
    if (match) {
        m.rom_verdict = match->accepted ? 1 : expects ? (all_match ? 1 : 3) : (table_accepts ? 3 : 2);
    } else if (all_match) {
        m.rom_verdict = 1;
    } else if ((archive = archive_kind(data, size)) != nullptr && (size >= 4 || archive[0] == 'g')) {
        m.rom_verdict = 5;
    } else {
        m.rom_verdict = expects || table_accepts ? 4 : 2;
    }

    char* text = m.rom_verdict_text;
    const size_t cap = sizeof m.rom_verdict_text;
    text[0] = '\0';
    const char* title = g && given(g->title) ? g->title : "This game";
    char need[640];
    lm_rom_requirement(&m, need, sizeof need);
    const char* noun = m.media_noun && m.media_noun[0] ? m.media_noun : "ROM";
    if (m.rom_verdict == 3) {
        lm_appendf(text, cap, "This is %s. %s needs %s.", match && given(match->name) ? match->name : "a different ROM",
                   title, need);
        if (match && given(match->note)) lm_appendf(text, cap, " %s", match->note);
    } else if (m.rom_verdict == 4) {
        char described[256] = "";
        if (g && g->describe_rom && g->describe_rom(g->describe_rom_user, body, n, described, sizeof described) &&
            described[0]) {
            described[sizeof described - 1] = '\0';
            lm_appendf(text, cap, "This file matches no known dump. %s %s needs %s.", described, title, need);
        } else {
            lm_appendf(text, cap,
                       "This file matches no known dump: it may be another revision or region, a hack, a translation "
                       "or a bad dump. %s needs %s.",
                       title, need);
        }
    } else if (m.rom_verdict == 5) {
        lm_appendf(text, cap, "This is a %s archive, not a %s. Extract it first, then select the %s file that was inside.",
                   archive, noun, noun);
    }
    if ((m.rom_verdict == 3 || m.rom_verdict == 4) && g && given(g->rom_note)) lm_appendf(text, cap, " %s", g->rom_note);
    safe_copy(m.rom_note, sizeof m.rom_note, text);
}

}  // extern "C"
