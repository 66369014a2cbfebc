// The identity of the current run a replay is tied to: the build, the boot
// serial, the BIOS name, the boot mode and the disc image's digest. Only the
// part the replay host hook asks for; the replay subsystem replaces this
// file with the whole identity service (checks between recordings and
// runs, the configuration digests).
#include "state/replay_services.h"

#include "config/build_identity.h"
#include "runtime/disc/digest.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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
    std::ifstream in(cue, std::ios::binary);
    if (!in) return "cannot read the cue sheet";
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > (1 << 20)) return "cannot read the cue sheet";
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), size)) return "cannot read the cue sheet";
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
