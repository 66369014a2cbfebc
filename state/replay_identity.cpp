// The identity of the current run a replay is tied to (the build, the boot
// serial, the BIOS name, the boot mode and the disc image's digest), the
// check of a recorded identity against it, and the digests that tell
// whether a state is resumed under the same conditions (files, the running
// program, the PSX_ configuration).
#include "state/replay_identity.h"

#include "state/replay_services.h"

#include <algorithm>
#include <vector>

#include "config/build_identity.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "platform/regular_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string s_serial, s_disc, s_bios_name;
bool s_digest_cached = false;
uint32_t s_kind = 0;
uint8_t s_digest[32];

std::string cut(const char* text, size_t max) {
    std::string s = text ? text : "";
    if (s.size() > max) s.resize(max);
    return s;
}

std::string hex(const uint8_t d[32]) {
    char out[65];
    psx_digest_hex(d, 32, out);
    return out;
}

// Only regular files: a cue line naming a device or a pipe would otherwise
// be read for ever.
bool sha256_of(const std::string& path, uint8_t out[32]) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    return psx_sha256_file(std::filesystem::path(path), out) == PsxFileHashResult::ok;
}

bool ieq_prefix(const std::string& s, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i) {
        if (at + i >= s.size() || std::toupper(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    }
    return true;
}

bool ends_with_cue(const std::string& p) { return p.size() >= 4 && ieq_prefix(p, p.size() - 4, ".CUE"); }

// The cue sheet's own digest, then each track's in the order of its FILE
// lines, hashed together: moving the files elsewhere keeps the identity.
const char* cue_digest(const std::string& cue, const uint8_t cue_sha[32], uint8_t out[32]) {
    std::string text;
    if (!Tamarind::platform::read_regular_file(cue, text, nullptr, 1 << 20)) return "cannot read the cue sheet";
    const size_t slash = cue.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : cue.substr(0, slash + 1);
    if (folder.size() > 4095) return "cue track path too long";
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

    std::string hashed = hex(cue_sha);
    int tracks = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t i = 0;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (!ieq_prefix(line, i, "FILE")) continue;
        i += 4;
        if (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) continue;
        const char* bad = "cue FILE line is not a quoted BINARY track";
        if (i >= line.size() || !std::isspace(static_cast<unsigned char>(line[i]))) return bad;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] != '"') return bad;
        const size_t close = line.find('"', i + 1);
        if (close == std::string::npos || close == i + 1) return bad;
        const std::string name = line.substr(i + 1, close - i - 1);
        i = close + 1;
        if (i >= line.size() || !std::isspace(static_cast<unsigned char>(line[i]))) return bad;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (!ieq_prefix(line, i, "BINARY")) return bad;
        for (i += 6; i < line.size(); ++i) {
            if (!std::isspace(static_cast<unsigned char>(line[i]))) return bad;
        }
        const std::string track = folder + name;
        if (track.size() > 4095) return "cue track path too long";
        uint8_t d[32];
        if (!sha256_of(track, d)) return "cannot read a cue track";
        hashed += "\n" + hex(d);
        ++tracks;
    }
    if (tracks == 0) return "cue sheet has no tracks";
    psx_sha256_compute(hashed.data(), hashed.size(), out);
    return nullptr;
}

void copy_field(char (&field)[128], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

bool ieq(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

void hex_out(const uint8_t d[32], char out[65]) { psx_digest_hex(d, 32, out); }

// Variables that name the state being resumed, not the run's conditions.
const char* const kConfigExcluded[] = {"PSX_INPUT_ROUTE_FILE",     "PSX_TAS_SAVE_STATE_AT",
                                       "PSX_TAS_SAVE_STATE_PATH",  "PSX_TAS_RESUME_STATE",
                                       "PSX_TAS_RESUME_MANIFEST",  "PSX_TAS_RESUME_COMPATIBLE_BUILD",
                                       "PSX_TAS_PERTURB_RESTORE",  "PSX_LOAD_SLOT"};

}  // namespace

extern "C" {

void replay_identity_set_product(const char* serial, const char* disc_path, const char* bios_path) {
    s_serial = cut(serial, 127);
    s_disc = cut(disc_path, 4095);
    std::string name = bios_path ? bios_path : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    s_bios_name = cut(name.c_str(), 127);
    s_digest_cached = false;
}

const char* replay_identity_boot_mode(int calls_native, int boot_skipped) {
    if (calls_native) return boot_skipped ? "hle" : "hle-calls";
    return boot_skipped ? "hle-boot" : "lle";
}

const char* replay_identity_disc_digest(const char* disc, uint32_t* kind, uint8_t digest[32]) {
    if (!disc || !*disc) return "no disc is mounted";
    uint8_t own[32];
    if (!sha256_of(disc, own)) return "cannot read the disc image";
    if (!ends_with_cue(disc)) {
        *kind = 2;
        std::memcpy(digest, own, 32);
        return nullptr;
    }
    const char* why = cue_digest(disc, own, digest);
    if (!why) *kind = 1;
    return why;
}

int replay_identity_current(ReplayIdentity* out, int calls_native, int boot_skipped, char* err, size_t err_size) {
    const auto refuse = [&](const char* why) {
        if (err && err_size > 0) std::snprintf(err, err_size, "%s", why);
        return 0;
    };
    if (s_serial.empty() || s_bios_name.empty()) return refuse("a disc with a boot serial and a BIOS file are required");
    if (!s_digest_cached) {
        if (const char* why = replay_identity_disc_digest(s_disc.c_str(), &s_kind, s_digest)) return refuse(why);
        s_digest_cached = true;
    }
    if (!out) return 1;
    std::memset(out, 0, sizeof *out);
    // The replay file keeps a 40-digit build identifier: the first 40 digits
    // of this build's identity.
    std::string build = cut(build_identity(), 40);
    bool hex_ok = build.size() == 40;
    for (char c : build) hex_ok = hex_ok && (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
    copy_field(out->build, hex_ok ? build : std::string(40, '0'));
    copy_field(out->serial, s_serial);
    copy_field(out->bios, s_bios_name);
    copy_field(out->boot_mode, replay_identity_boot_mode(calls_native, boot_skipped));
    out->disc_kind = s_kind;
    std::memcpy(out->disc_digest, s_digest, 32);
    return 1;
}

}  // extern "C"

extern "C" {

void replay_identity_line_value(const char* text, const char* key, char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    out[0] = '\0';
    if (!text || !key) return;
    const size_t klen = std::strlen(key);
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        if (static_cast<size_t>(end - line) > klen && std::strncmp(line, key, klen) == 0 && line[klen] == '=') {
            std::snprintf(out, out_size, "%.*s", static_cast<int>(end - line - klen - 1), line + klen + 1);
            return;
        }
        line = *end ? end + 1 : end;
    }
}

int replay_identity_check(const ReplayIdentity* recorded, const char* recorded_product, const ReplayIdentity* current,
                          const char* current_product, char* err, size_t err_size) {
    const auto refuse = [&](const char* why) {
        if (err && err_size > 0) std::snprintf(err, err_size, "%s", why);
        return 0;
    };
    if (!recorded || !current) return refuse("it was recorded on a different game or disc image");
    char rec_bios[64], cur_bios[64], rec_exe[80], cur_exe[80];
    replay_identity_line_value(recorded_product, "bios_crc32", rec_bios, sizeof rec_bios);
    replay_identity_line_value(current_product, "bios_crc32", cur_bios, sizeof cur_bios);
    replay_identity_line_value(recorded_product, "exe_sha256", rec_exe, sizeof rec_exe);
    replay_identity_line_value(current_product, "exe_sha256", cur_exe, sizeof cur_exe);
    if (std::strcmp(recorded->serial, current->serial) != 0 || recorded->disc_kind != current->disc_kind ||
        std::memcmp(recorded->disc_digest, current->disc_digest, 32) != 0) {
        return refuse("it was recorded on a different game or disc image");
    }
    const bool same_bios = rec_bios[0] && cur_bios[0] ? ieq(rec_bios, cur_bios) : ieq(recorded->bios, current->bios);
    if (!same_bios) return refuse("it was recorded with a different BIOS");
    if (std::strcmp(recorded->boot_mode, current->boot_mode) != 0) {
        return refuse("it was recorded with a different boot mode");
    }
    if (err && err_size > 0) err[0] = '\0';
    const bool other_exe = rec_exe[0] && cur_exe[0] && std::strcmp(rec_exe, cur_exe) != 0;
    return std::strcmp(recorded->build, current->build) != 0 || other_exe ? 2 : 1;
}

int source_stateio_file_sha256(const char* path, char out[65]) {
    if (!out) return 0;
    out[0] = '\0';
    if (!path || !*path) return 0;
    FILE* f = Tamarind::platform::open_regular_stream(path, nullptr);
    if (!f) return 0;
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    std::vector<uint8_t> chunk(65536);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) psx_sha256_update(&ctx, chunk.data(), n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return 0;
    uint8_t d[32];
    psx_sha256_final(&ctx, d);
    hex_out(d, out);
    return 1;
}

int source_stateio_exe_sha256(char out[65]) {
    static char cached[65];
    if (!out) return 0;
    if (!cached[0]) {
        char path[1024];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof path)) {
            out[0] = '\0';
            return 0;
        }
        path[n] = '\0';
        if (!source_stateio_file_sha256(path, cached)) {
            out[0] = '\0';
            return 0;
        }
    }
    std::memcpy(out, cached, 65);
    return 1;
}

namespace {
char s_route_digest[65];
}  // namespace

void source_stateio_route_reset_for_test(void) { s_route_digest[0] = '\0'; }

int source_stateio_route_sha256(char out[65]) {
    char* const cached = s_route_digest;
    if (!out) return 0;
    if (!cached[0]) {
        const char* path = psx_switch(PSX_SW_INPUT_ROUTE_FILE);
        if (!path || !*path || !source_stateio_file_sha256(path, cached)) {
            cached[0] = '\0';
            out[0] = '\0';
            return 0;
        }
    }
    std::memcpy(out, cached, 65);
    return 1;
}

int source_stateio_config_digest_of(const char* const* env, char out[65]) {
    if (!out) return 0;
    out[0] = '\0';
    std::vector<std::string> taken;
    for (const char* const* e = env; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || std::strncmp(*e, "PSX_", 4) != 0) continue;
        const std::string name(*e, eq);
        if (std::any_of(std::begin(kConfigExcluded), std::end(kConfigExcluded),
                        [&](const char* x) { return name == x; })) {
            continue;
        }
        if (taken.size() == 512) return 0;
        taken.emplace_back(*e);
    }
    std::sort(taken.begin(), taken.end());
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    for (const std::string& t : taken) {
        psx_sha256_update(&ctx, t.data(), t.size());
        psx_sha256_update(&ctx, "\n", 1);
    }
    uint8_t d[32];
    psx_sha256_final(&ctx, d);
    hex_out(d, out);
    return 1;
}

int source_stateio_config_digest_hex(char out[65]) { return source_stateio_config_digest_of(environ, out); }

int source_stateio_config_digest_accepts(const char* hex) {
    char now[65];
    return hex && source_stateio_config_digest_hex(now) && std::strcmp(hex, now) == 0;
}

// Scripted state checkpoints do not exist in this build.
int tas_checkpoint_start(void) { return 0; }
void tas_checkpoint_on_frame(void) {}

}  // extern "C"
