#include "launcher/model/discs.h"

#include "launcher/model/bios.h"
#include "launcher/model/model.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/system_profiles.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A fixed identity of the console's serial form, for content nothing can check.
constexpr const char* kPlaceholderSerial = "UNKN-00000";

bool disc_platform(const LauncherModel& m) { return m.system_profile && m.system_profile->disc_platform; }

const char* slot_path(const LauncherModel& m, int slot) {
    if (m.disc_user_path[slot][0]) return m.disc_user_path[slot];
    const char* d = m.discs ? m.discs[slot].default_path : nullptr;
    return d ? d : "";
}

int slot_number(const LauncherModel& m, int slot) {
    if (!m.discs || slot < 0 || slot >= m.disc_count) return 0;
    return m.discs[slot].number > 0 ? m.discs[slot].number : slot + 1;
}

// Where the last component's extension starts (its end without one).
size_t extension_at(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > start ? dot : path.size();
}

// The explanation under the verdict, and its short copy for the report.
void verdict_text(LauncherModel& m, const char* text) {
    safe_copy(m.rom_verdict_text, sizeof m.rom_verdict_text, text);
    safe_copy(m.rom_note, sizeof m.rom_note, text);
}

void size_text(LauncherModel& m, long size) {
    if (size > 0) {
        std::snprintf(m.rom_size_text, sizeof m.rom_size_text, "%.2f MB (%ld Mbit)",
                      static_cast<double>(size) / 1048576.0, size / 131072);
    }
}

// Cartridge platforms: the bytes through the host's loader or the file. The
// loader counts only with its release, which gives back what it handed out.
void identify_content(LauncherModel& m) {
    const RecompLauncherCGameInfo* g = m.host;
    if (g && g->load_rom && g->free_rom) {
        void* data = nullptr;
        size_t size = 0;
        char message[1024] = "";
        const int ok = g->load_rom(g->load_rom_user, m.rom_path, &data, &size, message, sizeof message);
        message[sizeof message - 1] = '\0';
        if (ok && data && size) {
            std::snprintf(m.rom_size_text, sizeof m.rom_size_text, "%.2f MB (%zu Mbit)",
                          static_cast<double>(size) / 1048576.0, size / 131072);
            lm_identify_rom(&m, static_cast<const uint8_t*>(data), size);
        } else {
            m.rom_verdict = 6;
            verdict_text(m, message[0] ? message : "This file could not be read.");
        }
        if (data) g->free_rom(g->load_rom_user, data);
        return;
    }
    FILE* f = lm_open_for_reading(m.rom_path);
    if (!f) {
        m.rom_verdict = 6;
        verdict_text(m, "This file could not be opened. It may have been moved or deleted.");
        return;
    }
    std::fclose(f);
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!lm_read_whole_file(m.rom_path, &data, &size)) {
        m.rom_verdict = 6;
        verdict_text(m, "This file could not be read.");
    } else if (size == 0) {
        m.rom_verdict = 6;
        verdict_text(m, "This file is empty.");
    } else {
        size_text(m, static_cast<long>(size));
        lm_identify_rom(&m, data, size);
    }
    std::free(data);
}

void reset_identity(LauncherModel& m) {
    m.rom_size_text[0] = '\0';
    m.rom_crc_matched = m.rom_sha256_matched = m.rom_sha1_matched = false;
    m.rom_verdict = 0;
    m.rom_sha256[0] = m.rom_sha1[0] = m.rom_crc32[0] = '\0';
    m.rom_identity[0] = '\0';
    m.rom_note[0] = '\0';
    m.rom_verdict_text[0] = '\0';
}

void match_slot(LauncherModel& m) {
    if (m.disc_count < 1) {
        m.disc_selected = -1;
        m.disc_number = 0;
        return;
    }
    if (m.disc_selected < 0 || m.disc_selected >= m.disc_count) m.disc_selected = 0;
    if (m.rom_path[0]) {
        char key[RECOMP_LAUNCHER_PATH_BYTES], want_key[RECOMP_LAUNCHER_PATH_BYTES], stem[128], want_stem[128];
        const size_t key_n = lm_path_key(m.rom_path, want_key);
        lm_path_stem(m.rom_path, want_stem);
        int found = -1;
        for (int i = 0; i < m.disc_count && found < 0 && key_n; ++i) {
            if (lm_path_key(slot_path(m, i), key) && std::strcmp(key, want_key) == 0) found = i;
        }
        if (found < 0 && want_stem[0]) {
            int hits = 0, hit = -1;
            for (int i = 0; i < m.disc_count; ++i) {
                if (lm_path_stem(slot_path(m, i), stem) && std::strcmp(stem, want_stem) == 0) ++hits, hit = i;
            }
            if (hits == 1) found = hit;
        }
        if (found >= 0) m.disc_selected = found;
        else safe_copy(m.disc_user_path[m.disc_selected], sizeof m.disc_user_path[0], m.rom_path);
    }
    m.disc_number = slot_number(m, m.disc_selected);
}

// Evaluates the image of a slot as the content.
void evaluate_slot(LauncherModel& m, int slot) { launcher_model_set_rom(&m, m.discs ? slot_path(m, slot) : ""); }

// The source path with "word sep n" turned into "word sep m" everywhere; ""
// when no occurrence was found.
std::string swap_disc_number(const std::string& source, const char* word, const char* sep, int from, int to) {
    const std::string digits = std::to_string(from);
    const size_t wn = std::strlen(word), sn = std::strlen(sep);
    std::string out;
    bool replaced = false;
    size_t i = 0;
    while (i < source.size()) {
        bool hit = i + wn + sn + digits.size() <= source.size();
        for (size_t k = 0; hit && k < wn; ++k) {
            hit = std::tolower(static_cast<unsigned char>(source[i + k])) == word[k];
        }
        hit = hit && source.compare(i + wn, sn, sep) == 0 && source.compare(i + wn + sn, digits.size(), digits) == 0;
        const size_t end = i + wn + sn + digits.size();
        hit = hit && (end >= source.size() || !std::isdigit(static_cast<unsigned char>(source[end])));
        if (hit) {
            out.append(source, i, wn + sn);
            out += std::to_string(to);
            i = end;
            replaced = true;
        } else {
            out += source[i++];
        }
    }
    return replaced ? out : std::string();
}

}  // namespace

extern "C" {

size_t lm_path_key(const char* path, char out[RECOMP_LAUNCHER_PATH_BYTES]) {
    out[0] = '\0';
    if (!path || !path[0] || std::strlen(path) >= RECOMP_LAUNCHER_PATH_BYTES) return 0;
    std::string p(path);
    p.resize(extension_at(p));
    for (char& c : p) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    safe_copy(out, RECOMP_LAUNCHER_PATH_BYTES, p.c_str());
    return p.size();
}

size_t lm_path_stem(const char* path, char out[128]) {
    out[0] = '\0';
    if (!path || !path[0]) return 0;
    std::string p(path);
    p.resize(extension_at(p));
    const size_t sep = p.find_last_of("/\\");
    std::string stem = sep == std::string::npos ? p : p.substr(sep + 1);
    for (char& c : stem) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    safe_copy(out, 128, stem.c_str());
    return std::strlen(out);
}

void launcher_model_set_rom(LauncherModel* model, const char* path) {
    if (!model) return;
    LauncherModel& m = *model;
    if (m.content_locked && (!path || std::strcmp(path, m.rom_path) != 0)) return;
    if (path && std::strlen(path) >= sizeof m.rom_path) {
        safe_copy(m.setup_error, sizeof m.setup_error, kLmPathTooLong);
        return;
    }
    m.setup_error[0] = '\0';
    m.disc_note_last[0] = '\0';
    m.disc_note_countdown = 0;
    const bool keep_refused = m.refused_in_setup && m.rom_chosen && path && std::strcmp(path, m.rom_path) == 0;

    if (path && path[0]) {
        m.rom_chosen = true;
        if (path != m.rom_path) safe_copy(m.rom_path, sizeof m.rom_path, path);
    } else {
        m.rom_chosen = false;
        m.rom_path[0] = '\0';
    }
    // What the ROM-patch step prepared belongs to the old content.
    m.prepared_path[0] = m.prepared_sha1[0] = '\0';
    const char* name = m.rom_path;
    for (const char* c = m.rom_path; *c; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    safe_copy(m.rom_name, sizeof m.rom_name, m.rom_chosen ? name : "(none)");
    reset_identity(m);

    const bool discs = disc_platform(m) || (m.system_profile && std::strcmp(m.system_profile->key, "ps2") == 0);
    if (discs) {
        if (m.rom_chosen) {
            if (FILE* f = lm_open_for_reading(m.rom_path)) {
                std::fseek(f, 0, SEEK_END);
                const long size = std::ftell(f);
                std::fclose(f);
                // The whole size: an image above 2 GiB is still an image.
                size_text(m, size);
            }
        }
    } else if (m.rom_chosen) {
        identify_content(m);
    }
    if (!m.rom_size_text[0]) safe_copy(m.rom_size_text, sizeof m.rom_size_text, "--");

    match_slot(m);
    if (disc_platform(m)) run_verify(&m);
    m.refused_in_setup = keep_refused && m.disc_verdict == 3;

    const RecompLauncherCGameInfo* g = m.host;
    if (g && g->content_changed) {
        if (m.rom_chosen && m.rom_verdict == 1) {
            if (!g->content_changed(m.rom_path)) {
                m.rom_verdict = 6;
                verdict_text(m, "The selected file could not be read again.");
                g->content_changed(nullptr);
            }
        } else {
            g->content_changed(nullptr);
        }
    }
    m.msu1_offer = g && g->msu1_offered && g->msu1_patch && g->msu1_patch[0] && m.rom_chosen &&
                   m.rom_crc_matched && !m.msu1_settled;
    if (m.bios_applies && g && g->bios_verify_ex) launcher_model_refresh_bios_status(&m);
}

void run_verify(LauncherModel* model) {
    if (!model) return;
    LauncherModel& m = *model;
    m.disc_serial[0] = m.disc_region[0] = m.disc_fingerprint[0] = m.disc_note[0] = m.disc_expected[0] = '\0';
    m.disc_iso_ok = false;
    m.disc_verdict = m.disc_track_count = m.disc_tracks_confirmed = m.disc_serial_state = 0;
    const RecompLauncherCGameInfo* g = m.host;
    if (g && g->disc_verify && m.rom_chosen) {
        RecompLauncherCDiscVerify v{};
        if (g->disc_verify(m.rom_path, &v)) {
            if (v.regional_handoff) {
                m.regional_handoff = true;
                m.exit_request = 2;
            }
            safe_copy(m.disc_serial, sizeof m.disc_serial, std::string(v.serial, strnlen(v.serial, 15)).c_str());
            safe_copy(m.disc_region, sizeof m.disc_region, std::string(v.region, strnlen(v.region, 7)).c_str());
            m.disc_iso_ok = v.iso_header_matches != 0;
            // A region is the disc's own only when its file system and serial
            // were read; the check names the expected game's region otherwise.
            if (!m.disc_iso_ok || !m.disc_serial[0]) m.disc_region[0] = '\0';
            m.disc_verdict = v.verdict;
            m.disc_track_count = v.track_count;
            m.disc_tracks_confirmed = v.tracks_as_expected;
            safe_copy(m.disc_fingerprint, sizeof m.disc_fingerprint,
                      std::string(v.fingerprint, strnlen(v.fingerprint, 64)).c_str());
            safe_copy(m.disc_note, sizeof m.disc_note, std::string(v.note, strnlen(v.note, 159)).c_str());
            m.disc_serial_state = v.roster_match;
            safe_copy(m.disc_expected, sizeof m.disc_expected,
                      std::string(v.expected_serials, strnlen(v.expected_serials, 95)).c_str());
            return;
        }
    }
    if (m.system_profile && m.system_profile->verify && m.system_profile->verify(&m, m.rom_path)) return;
    if (m.rom_chosen) {
        safe_copy(m.disc_serial, sizeof m.disc_serial, kPlaceholderSerial);
        safe_copy(m.disc_region, sizeof m.disc_region, m.region && m.region[0] ? m.region : "NTSC-U");
        m.disc_iso_ok = true;
        m.disc_verdict = 1;
    }
}

void launcher_model_select_disc(LauncherModel* model, int slot) {
    if (!model || slot < 0 || slot >= model->disc_count || slot == model->disc_selected) return;
    LauncherModel& m = *model;
    m.disc_selected = slot;
    const LauncherStartEntry* e = launcher_model_start_entry(&m, launcher_model_start_selected(&m));
    if (e && e->kind == LAUNCHER_START_STATE && e->disc > 0 && e->disc != slot_number(m, slot)) m.start_selected = -1;
    evaluate_slot(m, slot);
}

void launcher_model_set_disc_path(LauncherModel* model, int slot, const char* path) {
    if (!model || slot < 0 || slot >= model->disc_count) return;
    LauncherModel& m = *model;
    // Kept whole or refused: a cut path names another file.
    if (path && std::strlen(path) >= sizeof m.disc_user_path[slot]) {
        safe_copy(m.setup_error, sizeof m.setup_error, kLmPathTooLong);
        return;
    }
    safe_copy(m.disc_user_path[slot], sizeof m.disc_user_path[slot], path);
    if (slot == m.disc_selected) evaluate_slot(m, slot);
}

int launcher_model_autofill_sibling_discs(LauncherModel* model) {
    if (!model || !model->discs || model->disc_count < 2) return 0;
    LauncherModel& m = *model;
    int source = -1;
    for (int i = 0; i < m.disc_count && source < 0; ++i) {
        if (lm_file_opens(slot_path(m, i))) source = i;
    }
    if (source < 0) return 0;
    const std::string from = slot_path(m, source);
    const int n = slot_number(m, source);
    static const char* const kWords[] = {"disc", "cd"};
    static const char* const kSeparators[] = {" ", ""};
    int filled = 0;
    for (int i = 0; i < m.disc_count; ++i) {
        if (i == source || lm_file_opens(slot_path(m, i))) continue;
        const int target = slot_number(m, i);
        if (target == n) continue;
        bool done = false;
        for (const char* word : kWords) {
            for (const char* sep : kSeparators) {
                if (done) break;
                const std::string candidate = swap_disc_number(from, word, sep, n, target);
                // As long as a slot keeps: a set in a deep folder is found too.
                if (!candidate.empty() && candidate.size() < sizeof m.disc_user_path[i] &&
                    lm_file_opens(candidate.c_str())) {
                    launcher_model_set_disc_path(&m, i, candidate.c_str());
                    ++filled;
                    done = true;
                }
            }
        }
    }
    return filled;
}

void launcher_model_select_start(LauncherModel* model, int index) {
    if (!model) return;
    LauncherModel& m = *model;
    const LauncherStartEntry* e = launcher_model_start_entry(&m, index);
    if (!e || (e->kind != LAUNCHER_START_STATE && e->kind != LAUNCHER_START_REPLAY)) {
        m.start_selected = -1;
        return;
    }
    if (e->kind == LAUNCHER_START_STATE && e->disc > 0) {
        for (int i = 0; i < m.disc_count; ++i) {
            if (slot_number(m, i) == e->disc) launcher_model_select_disc(&m, i);
        }
    }
    m.settings.record_replay = 0;
    m.start_selected = index;
}

bool launcher_model_disc_refused_by_setup(const LauncherModel* model) {
    return model && model->rom_chosen && model->refused_in_setup && model->disc_verdict == 3;
}

bool launcher_model_netplay_disc_ok(const LauncherModel* model) {
    if (!model || !model->netplay_client) return false;
    if (!disc_platform(*model)) return true;
    return model->rom_chosen && model->disc_verdict == 1 && model->disc_tracks_confirmed && model->disc_fingerprint[0];
}

}  // extern "C"
