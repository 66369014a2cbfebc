#include "runtime/disc/disc_identity.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/digest.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"

namespace TamarindV4 {
namespace fs = std::filesystem;

namespace {

constexpr size_t kScanBytes = 16u << 20;
constexpr uint32_t kScanSectors = 8192;
constexpr size_t kPiece = 1u << 20;

bool is_descriptor(const uint8_t* d) { return d[0] == 1 && std::memcmp(d + 1, "CD001", 5) == 0 && d[6] == 1; }

std::string descriptor_volume_id(const uint8_t* d) {
    std::string v(reinterpret_cast<const char*>(d + 40), 32);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
}

std::string upper_copy(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string region_from_serial(const std::string& s) {
    if (s.size() < 4) return {};
    const std::string p = upper_copy(s.substr(0, 4));
    if (p == "SCUS" || p == "SLUS" || p == "LSP9") return "NTSC-U";
    if (p == "SCES" || p == "SLES" || p == "SCED" || p == "SLED") return "PAL";
    if (p == "SCPS" || p == "SLPS" || p == "SLPM" || p == "SCPM" || p == "ESPM") return "NTSC-J";
    return {};
}

std::string scan_boot_serial(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 6) return {};
    static const char kMarker[] = "cdrom:";
    for (size_t i = 0; i + 6 < bytes.size(); ++i) {
        bool hit = true;
        for (int k = 0; k < 6 && hit; ++k) hit = std::tolower(bytes[i + size_t(k)]) == kMarker[k];
        if (!hit) continue;
        size_t p = i + 6;
        while (p < bytes.size() && (bytes[p] == '\\' || bytes[p] == '/')) ++p;
        std::string name;
        while (p < bytes.size() && name.size() <= 32) {
            char c = char(bytes[p]);
            if (c == ';' || c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == '\0') break;
            name.push_back(c);
            ++p;
        }
        size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        std::string s;
        for (char c : name)
            if (is_alpha(c) || is_digit(c)) s.push_back(char(std::toupper(static_cast<unsigned char>(c))));
        if (s.size() == 10 && is_alpha(s[4]) && !region_from_serial(s.substr(0, 4)).empty()) s.erase(4, 1);
        if (s.size() >= 9 && is_alpha(s[0]) && is_alpha(s[1]) && is_alpha(s[2]) && is_alpha(s[3]) && is_digit(s[4]) &&
            is_digit(s[5]) && is_digit(s[6]) && is_digit(s[7]) && is_digit(s[8]))
            return s.substr(0, 4) + "-" + s.substr(4, 5);
    }
    return {};
}

// The CHD reader's reason for the player: the message around it already
// names the image, so the path the reader leads with is left out.
std::string chd_reason(const std::string& why, const std::string& mount) {
    for (const std::string& lead : {"CHD \"" + mount + "\": ", "\"" + mount + "\": "}) {
        if (why.compare(0, lead.size(), lead) == 0) return why.substr(lead.size());
    }
    return why.empty() ? "no reason given" : why;
}

bool contains(const std::vector<uint8_t>& hay, const std::string& needle) {
    if (needle.empty() || needle.size() > hay.size()) return false;
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

void match_serial(DiscIdentity& id, const std::string& expected, const std::vector<uint8_t>& scan) {
    const std::string u = upper_copy(expected);
    std::string alt = u;
    if (u.size() == 10 && u[4] == '-') alt = u.substr(0, 4) + "_" + u.substr(5, 3) + "." + u.substr(8, 2);
    id.serial_matches = contains(scan, u) || contains(scan, alt) || (!id.serial.empty() && id.serial == u);
}

// Scan results shared by both roads once the descriptor was found.
void finish_scan(DiscIdentity& id, const std::string& expected, const std::vector<uint8_t>* scan) {
    if (scan) {
        if (id.serial.empty()) id.serial = scan_boot_serial(*scan);
        if (id.expected_serial_given) match_serial(id, expected, *scan);
    }
    id.region = region_from_serial(!id.serial.empty() ? id.serial : expected);
}

void set_crc(DiscIdentity& id, uint32_t crc, uint32_t expected_crc) {
    id.image_crc32 = crc;
    id.crc_computed = true;
    if (id.crc_check) id.crc_matches = crc == expected_crc;
}

// The whole data file, streamed in 1 MiB pieces.
bool file_crc32(std::ifstream& in, uint32_t* crc) {
    in.clear();
    in.seekg(0);
    if (!in) return false;
    std::vector<char> buffer(kPiece);
    uint32_t reg = 0xFFFFFFFFu;
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        reg = crc32_update(reg, buffer.data(), uint64_t(got));
    }
    if (in.bad()) return false;
    *crc = ~reg;
    return true;
}

}  // namespace

std::string disc_toc_text(const PS1::ISOReader& reader) {
    int n = reader.TrackCount();
    if (n <= 0) n = 1;
    std::string text = "tamarind-toc-v1\ntracks=" + std::to_string(n) + "\nleadout=" + std::to_string(reader.GetSectorCount()) + "\n";
    for (int i = 1; i <= n; ++i) {
        char line[96];
        std::snprintf(line, sizeof(line), "t=%d,a=%d,start=%u,pregap=%u\n", i, reader.TrackIsAudio(i) ? 1 : 0,
                      reader.TrackStartLBA(i), reader.TrackPregapLBA(i));
        text += line;
    }
    return text;
}

std::string disc_toc_fingerprint(const PS1::ISOReader& reader) {
    const std::string text = disc_toc_text(reader);
    uint8_t digest[32];
    psx_sha256_compute(text.data(), text.size(), digest);
    char hex[65];
    psx_digest_hex(digest, sizeof(digest), hex);
    return hex;
}

namespace {

// The boot file SYSTEM.CNF names ("BOOT = cdrom:\\DIR\\MAIN.EXE;1" reads as
// "DIR/MAIN.EXE"); PSX.EXE when it names none.
std::string boot_file_name(const std::vector<uint8_t>& cnf) {
    const std::string text(cnf.begin(), cnf.end());
    const std::string upper = upper_copy(text);
    for (size_t at = upper.find("BOOT"); at != std::string::npos; at = upper.find("BOOT", at + 4)) {
        if (at > 0 && upper[at - 1] != '\n' && upper[at - 1] != '\r' && upper[at - 1] != ' ' && upper[at - 1] != '\t')
            continue;
        size_t p = at + 4;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= text.size() || text[p] != '=') continue;
        ++p;
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (upper.compare(p, 6, "CDROM:") == 0) p += 6;
        while (p < text.size() && (text[p] == '\\' || text[p] == '/')) ++p;
        std::string name;
        for (; p < text.size() && name.size() < 64; ++p) {
            const char c = text[p];
            if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') break;
            name.push_back(c == '\\' ? '/' : c);
        }
        if (!name.empty()) return name;
    }
    return "PSX.EXE";
}

}  // namespace

std::string disc_content_digest(const fs::path& disc) {
    // The first sectors hold the volume descriptors, the path tables and the
    // root folder; the boot file is the program the state would resume.
    constexpr uint32_t kFirstSectors = 64;
    constexpr uint64_t kBootFileMax = 16u << 20;
    PS1::ISOReader reader;
    if (!reader.Open(path_to_utf8(resolve_disc_path(disc).mount_path))) return {};
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    uint8_t sector[2048];
    for (uint32_t lba = 0, n = std::min(reader.GetSectorCount(), kFirstSectors); lba < n; ++lba) {
        if (!reader.ReadSector(lba, sector)) std::memset(sector, 0, sizeof sector);
        psx_sha256_update(&ctx, sector, sizeof sector);
    }
    std::vector<uint8_t> cnf(4096);
    cnf.resize(size_t(reader.ReadFile("SYSTEM.CNF", cnf.data(), cnf.size())));
    const std::string boot = boot_file_name(cnf);
    const uint64_t size = std::min<uint64_t>(reader.GetFileSize(boot), kBootFileMax);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    bytes.resize(size_t(size ? reader.ReadFile(boot, bytes.data(), size) : 0));
    psx_sha256_update(&ctx, boot.data(), boot.size());
    psx_sha256_update(&ctx, bytes.data(), bytes.size());
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    char hex[65];
    psx_digest_hex(digest, sizeof(digest), hex);
    return hex;
}

void apply_netplay_disc_expect(DiscIdentity& id, const NetplayDiscExpect& expect) {
    id.netplay_ok = true;
    id.netplay_message.clear();
    char text[160];
    if (!id.toc_opened) {
        id.netplay_ok = false;
        id.netplay_message = "Disc TOC could not be opened for netplay.";
    } else if (expect.require_cue && !id.is_chd && (id.fell_back || !id.is_cue)) {
        id.netplay_ok = false;
        id.netplay_message = "Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.";
    } else if (expect.required_tracks > 0 && uint32_t(expect.required_tracks) != id.track_count) {
        std::snprintf(text, sizeof(text), "Disc has %d track(s); netplay requires %d (use the supported multi-track .cue dump).",
                      int(id.track_count), int(expect.required_tracks));
        id.netplay_ok = false;
        id.netplay_message = text;
    } else if (expect.check_leadout && id.leadout_lba != expect.required_leadout_lba) {
        std::snprintf(text, sizeof(text), "Disc lead-out LBA %u != required %u.", id.leadout_lba, expect.required_leadout_lba);
        id.netplay_ok = false;
        id.netplay_message = text;
    } else if (!expect.fingerprint.empty() && expect.fingerprint != id.toc_fingerprint) {
        id.netplay_ok = false;
        id.netplay_message = "Disc TOC fingerprint does not match this build's required dump.";
    }
}

DiscIdentity identify_disc(const fs::path& disc, const std::string& expected_serial, uint32_t expected_crc,
                           bool compare_crc, bool compute_crc, const NetplayDiscExpect* netplay) {
    DiscIdentity id;
    id.expected_serial_given = !expected_serial.empty();
    id.crc_check = compare_crc;
    const DiscPathResolution res = resolve_disc_path(disc);
    id.is_cue = res.is_cue;
    id.fell_back = res.fell_back;
    id.substituted = res.substituted;
    const std::string mount = path_to_utf8(res.mount_path);
    id.is_chd = path_has_extension_ci(res.mount_path, ".chd");

    // Every road ends here: the netplay verdict covers every container alike.
    auto done = [&](bool opened) {
        if (netplay) apply_netplay_disc_expect(id, *netplay);
        else if (!opened && !id.toc_opened) id.netplay_ok = false;
        return id;
    };

    // TOC phase.
    {
        PS1::ISOReader reader;
        if (!reader.Open(mount)) {
            id.message = "Could not mount the disc image for TOC inspection (missing track FILE or unreadable cue).";
        } else {
            id.toc_opened = true;
            uint8_t pvd[2048];
            if (reader.ReadSector(16, pvd) && is_descriptor(pvd)) {
                std::vector<uint8_t> cnf(4096);
                uint64_t got = reader.ReadFile("SYSTEM.CNF", cnf.data(), cnf.size());
                cnf.resize(size_t(got));
                id.serial = scan_boot_serial(cnf);
            }
            id.track_count = uint32_t(reader.TrackCount() > 0 ? reader.TrackCount() : 1);
            id.leadout_lba = reader.GetSectorCount();
            id.toc_fingerprint = disc_toc_fingerprint(reader);
        }
    }

    if (id.is_chd) {
        PS1::ISOReader reader;
        if (!reader.Open(mount)) {
            id.message = "Could not open or decode the CHD disc image: " + chd_reason(reader.LastError(), mount) + ".";
            return done(false);
        }
        id.image_opened = true;
        uint8_t pvd[2048];
        if (!reader.ReadSector(16, pvd) || !is_descriptor(pvd)) {
            id.message = "No ISO9660 CD001 header was found in the CHD data track.";
            id.region = region_from_serial(expected_serial);
            return done(true);
        }
        id.iso_header_found = true;
        id.volume_id = descriptor_volume_id(pvd);
        const uint32_t n = std::min(reader.GetSectorCount(), kScanSectors);
        std::vector<uint8_t> scan(size_t(n) * 2048);
        bool scanned = true;
        for (uint32_t lba = 0; lba < n && scanned; ++lba) scanned = reader.ReadSector(lba, scan.data() + size_t(lba) * 2048);
        if (!scanned) {
            id.message = "The CHD header is present, but its data track could not be scanned: " +
                         chd_reason(reader.LastError(), mount) + ".";
        }
        finish_scan(id, expected_serial, scanned ? &scan : nullptr);
        if (compute_crc) {
            // Every sector of the disc as its CHD frame stores it, 2352
            // bytes each, also on tracks made from 2048-byte images.
            uint32_t reg = 0xFFFFFFFFu;
            uint8_t sector[2352];
            bool ok = true;
            for (uint32_t lba = 0, count = reader.GetSectorCount(); lba < count && ok; ++lba) {
                ok = reader.ReadChdFrame(lba, sector);
                if (ok) reg = crc32_update(reg, sector, sizeof sector);
            }
            if (ok) set_crc(id, ~reg, expected_crc);
            else {
                id.crc_computed = false;
                id.message = "The CHD opened, but a raw sector could not be decoded.";
            }
        }
        return done(true);
    }

    // Raw road.
    // Only regular files: opening a FIFO would block.
    std::error_code ec;
    std::ifstream in;
    if (fs::is_regular_file(res.data_path, ec)) in.open(res.data_path, std::ios::binary | std::ios::ate);
    if (!in.is_open()) {
        id.message = !res.message.empty() ? res.message : "Could not open the disc image or its CUE-referenced BIN file.";
        return done(false);
    }
    id.image_opened = true;
    const uint64_t size = uint64_t(in.tellg());
    uint8_t pvd[2048];
    auto probe = [&](uint64_t offset) {
        in.clear();
        in.seekg(std::streamoff(offset));
        in.read(reinterpret_cast<char*>(pvd), sizeof(pvd));
        return in.gcount() == std::streamsize(sizeof(pvd)) && is_descriptor(pvd);
    };
    bool found = (size >= 39704 && probe(37656)) || (size >= 34816 && probe(32768));
    if (!found) {
        id.message = "No ISO9660 CD001 header was found at the standard PS1 disc locations.";
        id.region = region_from_serial(expected_serial);
        return done(true);
    }
    id.iso_header_found = true;
    id.volume_id = descriptor_volume_id(pvd);
    std::vector<uint8_t> scan(size_t(std::min<uint64_t>(size, kScanBytes)));
    in.clear();
    in.seekg(0);
    in.read(reinterpret_cast<char*>(scan.data()), std::streamsize(scan.size()));
    const bool scanned = in.gcount() == std::streamsize(scan.size());
    if (!scanned) id.message = "The ISO header is present, but the image could not be scanned.";
    finish_scan(id, expected_serial, scanned ? &scan : nullptr);
    uint32_t crc = 0;
    if (compute_crc && file_crc32(in, &crc)) set_crc(id, crc, expected_crc);
    return done(true);
}

}  // namespace TamarindV4
