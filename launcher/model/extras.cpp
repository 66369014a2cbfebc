#include "launcher/model/extras.h"

#include "launcher/controls/binds.h"
#include "launcher/model/cards.h"
#include "launcher/model/model.h"
#include "launcher/model/patches.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/bios.h"
#include "launcher/model/discs.h"
#include "launcher/model/wizard.h"
#include "launcher/model/system_profiles.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int32_t* s_pak_table = nullptr;
uint32_t s_pak_mask = 1;

template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src ? src : "");
}

const RecompLauncherCGameInfo* host(const LauncherModel* m) { return m ? m->host : nullptr; }
bool tpak_feature(const LauncherModel* m) { return host(m) && host(m)->tpak_offered; }
bool pak_port(const LauncherModel* m, int port) { return port >= 0 && port < launcher_model_pak_ports(m); }

void check_files(LauncherModel* m, int port) {
    m->tpak_rom_ok[port] = launcher_model_tpak_file_readable(m->settings.tpak_rom[port]) != 0;
    m->tpak_save_ok[port] = launcher_model_tpak_file_readable(m->settings.tpak_save[port]) != 0;
}

// The port's files are looked at again after every change of its paths,
// and the host is asked what cartridge they hold.
void reinspect(LauncherModel* m, int port) {
    if (!m || port < 0 || port >= RECOMP_LAUNCHER_PAK_PORTS) return;
    m->tpak_info[port] = RecompLauncherCTpakInspect{};
    m->tpak_inspected[port] = false;
    if (tpak_feature(m)) check_files(m, port);
    const char* rom = m->settings.tpak_rom[port];
    const char* save = m->settings.tpak_save[port];
    if (!host(m) || !host(m)->tpak_inspect || !rom[0]) return;
    RecompLauncherCTpakInspect info{};
    if (host(m)->tpak_inspect(rom, save[0] ? save : nullptr, &info)) {
        info.title[sizeof info.title - 1] = '\0';
        info.id[sizeof info.id - 1] = '\0';
        m->tpak_info[port] = info;
        m->tpak_inspected[port] = true;
    }
}

// Blanks and tabs at both ends do not belong to a code.
template <size_t N>
void store_trimmed(char (&dst)[N], const char* text) {
    std::string_view v(text ? text : "");
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    const size_t n = std::min(v.size(), N - 1);
    std::memcpy(dst, v.data(), n);
    dst[n] = '\0';
}

bool read_file(const char* path, std::string* out) {
    return path && path[0] && Tamarind::platform::read_regular_file(path, *out, nullptr, ROM_PATCH_MAX_OUTPUT);
}

bool write_file(const std::string& path, std::string_view bytes) {
    const std::string_view parts[] = {bytes};
    return Tamarind::platform::atomic_replace_file(path, parts, nullptr);
}

const char* password_record(const LauncherModel* m) {
    const char* p = host(m) ? host(m)->password_record_path : nullptr;
    return p && p[0] ? p : nullptr;
}

const char* password_text_file(const LauncherModel* m) {
    const char* p = host(m) ? host(m)->password_text_path : nullptr;
    return p && p[0] ? p : nullptr;
}

void set_zapper(LauncherModel* m, bool mouse_flag) {
    if (!host(m) || !host(m)->zapper_offered) return;
    bool& flag = mouse_flag ? m->zapper_mouse : m->zapper_crosshair;
    flag = !flag;
    if (host(m)->bindings_in_settings) {
        (mouse_flag ? m->settings.zapper_mouse : m->settings.zapper_crosshair) = flag ? 1 : -1;
    } else {
        launcher_binds_set_zapper(m->zapper_mouse, m->zapper_crosshair);
    }
}

}  // namespace

uint8_t launcher_password_check(const uint8_t digits[12]) {
    unsigned sum = 0x5A;
    for (int i = 0; i < 12; ++i) sum = (sum * 31u + digits[i] * static_cast<unsigned>(i + 1)) & 0xFFu;
    return static_cast<uint8_t>(sum);
}

extern "C" {

void lm_inspect_tpak(LauncherModel* model, int port) { reinspect(model, port); }

// ---- Accessory paks ----

int launcher_model_pak_ports(const LauncherModel* m) {
    if (!m) return 0;
    int n = launcher_model_visible_player_count(m);
    const bool unlimited = m->system_profile && m->system_profile->pak_ports_unlimited;
    if (!unlimited) n = std::min(n, std::clamp(host(m) ? host(m)->pak_ports : 0, 0, 4));
    return std::clamp(n, 0, 4);
}

int launcher_model_tpak_enabled(const LauncherModel* m, int port) {
    if (!pak_port(m, port)) return 0;
    if (s_pak_table) return s_pak_table[port] == 1 ? 1 : 0;
    const int32_t choice = m->settings.pak_choice[port];
    return choice > 0 || (choice == 0 && m->settings.tpak_rom[port][0]) ? 1 : 0;
}

int launcher_model_n64_pak_kind(const LauncherModel* m, int port) {
    if (!pak_port(m, port)) return 0;
    if (s_pak_table) return s_pak_table[port];
    return launcher_model_tpak_enabled(m, port);
}

void launcher_model_set_n64_pak_kind(LauncherModel* m, int port, int kind) {
    if (!pak_port(m, port)) return;
    if (s_pak_table) {
        if (s_pak_table[port] != kind) s_pak_table[port] = kind;
    } else {
        m->settings.pak_choice[port] = kind == 0 ? -1 : 1;
    }
    if (kind == 1 && tpak_feature(m)) check_files(m, port);
}

void launcher_model_toggle_tpak(LauncherModel* m, int port) {
    if (pak_port(m, port)) m->settings.pak_choice[port] = launcher_model_tpak_enabled(m, port) ? -1 : 1;
}

void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path) {
    if (!pak_port(m, port)) return;
    char* rom = m->settings.tpak_rom[port];
    // A save belongs to its cartridge: another cartridge drops it.
    if (tpak_feature(m) && rom[0] && (!path || std::strcmp(path, rom) != 0)) m->settings.tpak_save[port][0] = '\0';
    copy_text(m->settings.tpak_rom[port], path);
    if (rom[0]) m->settings.pak_choice[port] = 1;
    reinspect(m, port);
}

void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path) {
    if (!pak_port(m, port)) return;
    copy_text(m->settings.tpak_save[port], path);
    reinspect(m, port);
}

void launcher_model_clear_tpak(LauncherModel* m, int port) {
    if (!pak_port(m, port)) return;
    m->settings.tpak_rom[port][0] = '\0';
    m->settings.tpak_save[port][0] = '\0';
    m->settings.pak_choice[port] = 0;
    reinspect(m, port);
}

void launcher_model_refresh_tpak_files(LauncherModel* m) {
    if (!tpak_feature(m)) return;
    for (int port = 0; port < launcher_model_pak_ports(m); ++port) {
        if (launcher_model_tpak_enabled(m, port)) check_files(m, port);
    }
}

int launcher_model_tpak_blocking_port(const LauncherModel* m) {
    if (!tpak_feature(m)) return -1;
    for (int port = 0; port < launcher_model_pak_ports(m); ++port) {
        if (launcher_model_tpak_enabled(m, port) && (!m->tpak_rom_ok[port] || !m->tpak_save_ok[port])) return port;
    }
    return -1;
}

int launcher_model_tpak_file_readable(const char* path) {
    if (!path || !path[0]) return 0;
    std::FILE* f = lm_open_for_reading(path);
    if (!f) return 0;
    const bool byte = std::fgetc(f) != EOF;
    std::fclose(f);
    return byte ? 1 : 0;
}

void recomp_launcher_set_n64_pak_options(uint32_t kind_mask, int32_t* table) {
    s_pak_table = table;
    s_pak_mask = table ? kind_mask : 1;
}

uint32_t launcher_model_n64_pak_options(const LauncherModel*) { return s_pak_mask; }

// ---- Native saves ----

const char* launcher_model_native_save_path(const LauncherModel* m) {
    const RecompLauncherCGameInfo* g = host(m);
    if (!g) return nullptr;
    if (g->native_save_callback) {
        if (const char* p = g->native_save_callback(g->native_save_user, m->rom_path)) return p;
    }
    return g->native_save_path;
}

int64_t launcher_native_save_size(const char* path) {
    if (!path || !path[0]) return -1;
    std::FILE* f = lm_open_for_reading(path);
    if (!f) return -1;
    int64_t size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = static_cast<int64_t>(std::ftell(f));
    std::fclose(f);
    return size;
}

int launcher_model_import_sram(LauncherModel* m, const char* source) {
    const char* dest = launcher_model_native_save_path(m);
    if (!source || !source[0] || !dest || !dest[0] || std::strcmp(source, dest) == 0) return 0;
    // The save it replaces stays beside it as "<save>.bak".
    return lm_import_file_atomic(source, dest) ? 1 : 0;
}

void launcher_model_clear_sram(LauncherModel* m) {
    const char* save = launcher_model_native_save_path(m);
    if (!save || !save[0] || std::strlen(save) + 4 >= 600) return;
    std::FILE* in = lm_open_for_reading(save);
    if (!in) return;
    // The save goes only once its copy stands whole as the backup.
    if (lm_copy_to_backup(in, (std::string(save) + ".bak").c_str())) std::remove(save);
}

// ---- MSU-1 ----

void launcher_model_toggle_msu1(LauncherModel* m) {
    if (host(m) && host(m)->msu1_offered) m->settings.msu1_enabled = m->settings.msu1_enabled ? 0 : 1;
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder) {
    if (m) copy_text(m->settings.msu1_folder, folder);
}

int launcher_model_msu1_patch_offered(const LauncherModel* m) {
    return m && m->msu1_offer ? 1 : 0;
}

void launcher_model_apply_msu1_patch(LauncherModel* m) {
    if (!launcher_model_msu1_patch_offered(m) || !m->rom_chosen || !m->rom_path[0]) return;
    const char* patch_path = m->host->msu1_patch;
    std::string rom, patch;
    uint8_t* image = nullptr;
    size_t size = 0;
    if (!read_file(m->rom_path, &rom) || !read_file(patch_path, &patch) ||
        !ips_apply(reinterpret_cast<const uint8_t*>(rom.data()), rom.size(),
                   reinterpret_cast<const uint8_t*>(patch.data()), patch.size(), &image, &size)) {
        std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", patch_path);
        return;
    }
    const std::string_view path(m->rom_path);
    const size_t sep = path.find_last_of("/\\");
    const size_t base = sep == std::string_view::npos ? 0 : sep + 1;
    const size_t dot = path.find_last_of('.');
    const size_t stem_end = dot != std::string_view::npos && dot >= base ? dot : path.size();
    // Whole: a cut name would be written in another folder.
    const std::string out_path = std::string(path.substr(0, stem_end)) + ".msu1" + std::string(path.substr(stem_end));
    const char* out = out_path.c_str();
    const std::string_view bytes[] = {std::string_view(reinterpret_cast<const char*>(image), size)};
    Tamarind::platform::AtomicWriteError error = Tamarind::platform::AtomicWriteError::none;
    const bool written = Tamarind::platform::atomic_replace_file(out, bytes, &error);
    std::free(image);
    if (!written) {
        // A file that was made but not filled is told apart from one that
        // could not be made at all.
        std::fprintf(stderr,
                     error == Tamarind::platform::AtomicWriteError::temp_write ? "launcher: short write to %s\n"
                                                                               : "launcher: cannot write %s\n",
                     out);
        return;
    }
    std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", out);
    m->msu1_settled = true;
    launcher_model_set_rom(m, out);
}

void launcher_model_skip_msu1_patch(LauncherModel* m) {
    if (!launcher_model_msu1_patch_offered(m)) return;
    m->msu1_offer = false;
    m->msu1_settled = true;
}

// ---- Solar sensor and display extras ----

void launcher_model_set_solar_zip(LauncherModel* m, const char* text) {
    if (host(m) && host(m)->solar_offered) store_trimmed(m->settings.solar_zip, text);
}

void launcher_model_set_solar_country(LauncherModel* m, const char* text) {
    if (host(m) && host(m)->solar_offered) store_trimmed(m->settings.solar_country, text);
}

void launcher_model_set_solar_source(LauncherModel* m, int value) {
    if (host(m) && host(m)->solar_offered) m->settings.solar_source = value ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* m, int level) {
    if (host(m) && host(m)->solar_offered) m->settings.solar_level = std::clamp(level, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* m, int value) {
    if (host(m) && host(m)->solar_offered) m->settings.solar_full_sun = std::clamp(value, 300, 1200);
}

void launcher_model_toggle_integer_scale(LauncherModel* m) {
    if (host(m) && host(m)->integer_scale_offered) m->settings.integer_scale = m->settings.integer_scale ? 0 : 1;
}

void launcher_model_toggle_hdpack(LauncherModel* m) {
    if (host(m) && host(m)->hd_pack_offered) m->settings.hd_pack = m->settings.hd_pack ? 0 : 1;
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* folder) {
    if (m) copy_text(m->settings.hd_pack_folder, folder);
}

// ---- Passwords ----

void launcher_model_password_reload(LauncherModel* m) {
    if (!m) return;
    m->password_text[0] = '\0';
    if (const char* record = password_record(m)) {
        std::FILE* f = lm_open_for_reading(record);
        if (!f) return;
        const int offset = m->host->password_record_offset;
        uint8_t r[kPasswordRecordBytes];
        const bool read = (offset <= 0 || std::fseek(f, offset, SEEK_SET) == 0) &&
                          std::fread(r, 1, sizeof r, f) == sizeof r;
        std::fclose(f);
        if (!read || std::memcmp(r, kPasswordMagic, 8) != 0 || r[8] != 1) return;
        const uint8_t* d = r + 9;
        for (int i = 0; i < 12; ++i) {
            if (d[i] < 1 || d[i] > 8) return;
        }
        if (r[21] != launcher_password_check(d)) return;
        std::snprintf(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2],
                      d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
    } else if (const char* text = password_text_file(m)) {
        std::FILE* f = lm_open_for_reading(text);
        if (!f) return;
        if (std::fgets(m->password_text, sizeof m->password_text, f)) {
            size_t n = std::strlen(m->password_text);
            while (n && (m->password_text[n - 1] == '\n' || m->password_text[n - 1] == '\r')) m->password_text[--n] = '\0';
        } else {
            m->password_text[0] = '\0';
        }
        std::fclose(f);
    }
}

void launcher_model_password_commit(LauncherModel* m, const char* text) {
    if (!m) return;
    const char* record = password_record(m);
    if (!record) {
        const char* file = password_text_file(m);
        if (!file) return;
        if (write_file(file, std::string(text ? text : "") + "\n")) launcher_model_password_reload(m);
        return;
    }
    if (!text || !text[0]) return;
    uint8_t digits[12];
    int count = 0;
    for (const char* c = text; *c; ++c) {
        if (*c >= '1' && *c <= '8') {
            if (count == 12) return;
            digits[count++] = static_cast<uint8_t>(*c - '0');
        } else if (!std::strchr("\t\n\r -", *c)) {
            return;
        }
    }
    if (count != 12) return;
    std::string file;
    if (!Tamarind::platform::read_regular_file(record, file, nullptr, 64u << 20)) {
        std::error_code ec;
        if (std::filesystem::exists(record, ec)) return;  // there but unreadable: leave it alone
        file.clear();
    }
    const size_t offset = static_cast<size_t>(std::max(0, m->host->password_record_offset));
    const int min = m->host->password_record_min_size;
    const size_t size = std::max<size_t>(min > 0 ? static_cast<size_t>(min) : 2048, offset + kPasswordRecordBytes);
    if (file.size() < size) file.resize(size, '\0');
    char r[kPasswordRecordBytes];
    std::memcpy(r, kPasswordMagic, 8);
    r[8] = 1;
    std::memcpy(r + 9, digits, 12);
    r[21] = static_cast<char>(launcher_password_check(digits));
    std::memcpy(file.data() + offset, r, sizeof r);
    if (write_file(record, file)) launcher_model_password_reload(m);
}

// ---- Light gun and stylus ----

void launcher_model_toggle_zapper_mouse(LauncherModel* m) { set_zapper(m, true); }
void launcher_model_toggle_zapper_crosshair(LauncherModel* m) { set_zapper(m, false); }

int launcher_model_virtual_stylus_available(const LauncherModel* m) {
    return host(m) && host(m)->virtual_stylus_offered ? 1 : 0;
}

int launcher_model_virtual_stylus_enabled(const LauncherModel* m) {
    return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m) {
    if (launcher_model_virtual_stylus_available(m)) m->settings.virtual_stylus = m->settings.virtual_stylus < 0 ? 1 : -1;
}

void launcher_model_set_nickname(LauncherModel* m, const char* text) {
    if (!m) return;
    char* out = m->settings.nickname;
    size_t n = 0;
    for (const char* c = text ? text : ""; *c && n + 1 < sizeof m->settings.nickname; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u >= 0x20 && u != 0x7F) out[n++] = *c;
    }
    // A character the limit cut in two goes whole.
    size_t start = n;
    while (start > 0 && (static_cast<unsigned char>(out[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0 && static_cast<unsigned char>(out[start - 1]) >= 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(out[start - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (n - (start - 1) < need) n = start - 1;
    }
    out[n] = '\0';
}

}  // extern "C"
