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

// Records both check values. A stored expected value may be either: the
// track's (the same in every container) or the whole image's (the data file
// of a cue sheet or bare image, every raw sector of a CHD).
void set_crc(DiscIdentity& id, uint32_t track_crc, uint32_t whole_crc, uint32_t expected_crc) {
    id.image_crc32 = track_crc;
    id.whole_image_crc32 = whole_crc;
    id.crc_computed = true;
    if (id.crc_check) id.crc_matches = track_crc == expected_crc || whole_crc == expected_crc;
}

struct Crc32 {
    uint32_t reg = 0xFFFFFFFFu;
    void add(const void* data, uint64_t size) { reg = crc32_update(reg, data, size); }
    void add_zeros(uint64_t size) {
        static const uint8_t zeros[4096] = {};
        for (; size; size -= std::min<uint64_t>(size, sizeof zeros)) add(zeros, std::min<uint64_t>(size, sizeof zeros));
    }
    uint32_t value() const { return ~reg; }
};

// The sectors the check value covers: the first data track (the first track
// when none is data), from its pregap to the next track's pregap.
struct CheckedTrack {
    uint32_t first = 0, end = 0;
    bool raw = true;
    uint32_t sector_bytes() const { return raw ? 2352 : 2048; }
    bool holds(uint32_t lba) const { return lba >= first && lba < end; }
};

CheckedTrack checked_track(const PS1::ISOReader& reader) {
    const std::vector<PS1::CDTrack>& tracks = reader.Tracks();
    size_t chosen = 0;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!tracks[i].audio) {
            chosen = i;
            break;
        }
    CheckedTrack t;
    t.first = tracks.empty() ? 0 : tracks[chosen].pregap_lba;
    t.end = reader.GetSectorCount();
    if (chosen + 1 < tracks.size()) t.end = std::max(t.first, std::min(t.end, tracks[chosen + 1].pregap_lba));
    t.raw = tracks.empty() || tracks[chosen].raw;
    return t;
}

// Where the track's bytes lie in one image file: in order, each piece is a
// run of unstored (zero) sectors followed by a byte range of the file.
struct TrackPiece {
    uint64_t zeros = 0;
    uint64_t begin = 0, end = 0;
};

// The track as pieces of file `segment` of the reader's layout; false when
// it does not lie in that file in file order.
bool track_pieces(const PS1::ISOReader& reader, const CheckedTrack& t, int32_t segment, std::vector<TrackPiece>* out,
                  uint64_t* trailing_zeros) {
    const uint64_t size = t.sector_bytes();
    uint64_t zeros = 0, last_end = 0;
    for (uint32_t lba = t.first; lba < t.end;) {
        const PS1::BinSpan* span = reader.SpanForLBA(lba);
        if (!span) return false;
        const uint32_t n = std::min(t.end - lba, span->count - (lba - span->lba));
        if (span->segment < 0) {
            zeros += n * size;
        } else {
            const uint64_t begin = (uint64_t(span->file_sector) + (lba - span->lba)) * size;
            if (span->segment != segment || begin < last_end) return false;
            out->push_back(TrackPiece{zeros, begin, begin + n * size});
            zeros = 0;
            last_end = begin + n * size;
        }
        lba += n;
    }
    *trailing_zeros = zeros;
    return true;
}

// The whole data file's CRC and, when `pieces` is given, the track's from
// the same bytes as they stream past.
bool file_crcs(std::ifstream& in, const std::vector<TrackPiece>* pieces, uint64_t trailing_zeros, uint32_t* whole,
               uint32_t* track) {
    in.clear();
    in.seekg(0);
    if (!in) return false;
    std::vector<char> buffer(kPiece);
    Crc32 w, t;
    size_t next = 0;
    bool zeros_fed = false;
    uint64_t pos = 0;
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        w.add(buffer.data(), uint64_t(got));
        const uint64_t stop = pos + uint64_t(got);
        while (pieces && next < pieces->size() && (*pieces)[next].begin < stop) {
            const TrackPiece& p = (*pieces)[next];
            if (!zeros_fed) t.add_zeros(p.zeros);
            zeros_fed = true;
            const uint64_t from = std::max(p.begin, pos), to = std::min(p.end, stop);
            t.add(buffer.data() + (from - pos), to - from);
            if (p.end > stop) break;
            ++next;
            zeros_fed = false;
        }
        pos = stop;
    }
    if (in.bad()) return false;
    if (pieces) {
        if (next < pieces->size()) return false;  // the file ended inside the track
        t.add_zeros(trailing_zeros);
        *track = t.value();
    }
    *whole = w.value();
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

bool disc_content_crc32(PS1::ISOReader& reader, uint32_t* crc, std::string* error) {
    if (!reader.IsOpen() || !crc) return false;
    const CheckedTrack t = checked_track(reader);
    uint8_t sector[2352];
    Crc32 c;
    for (uint32_t lba = t.first; lba < t.end; ++lba) {
        if (!(t.raw ? reader.ReadRawSector(lba, sector) : reader.ReadSector(lba, sector))) {
            if (error) *error = reader.LastError();
            return false;
        }
        c.add(sector, t.sector_bytes());
    }
    *crc = c.value();
    return true;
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
            // One walk over every sector, each in the form its track stores
            // (whole 2352-byte sectors, or 2048 bytes for a CHD made from
            // such an image), gives both values.
            const CheckedTrack t = checked_track(reader);
            const std::vector<PS1::CDTrack>& tracks = reader.Tracks();
            Crc32 whole, track;
            uint8_t sector[2352];
            bool ok = true;
            size_t k = 0;
            for (uint32_t lba = 0, n = reader.GetSectorCount(); lba < n && ok; ++lba) {
                while (k + 1 < tracks.size() && lba >= tracks[k + 1].pregap_lba) ++k;
                const bool raw = tracks.empty() || tracks[k].raw;
                ok = raw ? reader.ReadRawSector(lba, sector) : reader.ReadSector(lba, sector);
                if (!ok) break;
                whole.add(sector, raw ? 2352 : 2048);
                if (t.holds(lba)) track.add(sector, t.sector_bytes());
            }
            if (ok) set_crc(id, track.value(), whole.value(), expected_crc);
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
    if (compute_crc) {
        // The whole data file streams once; the track's value, the same for
        // every container of the disc, is taken from those bytes when the
        // image mounts. A track laid out against file order (never seen in
        // a real sheet) is read again through the reader.
        PS1::ISOReader reader;
        const bool mounted = reader.Open(mount);
        std::vector<TrackPiece> pieces;
        uint64_t trailing = 0;
        bool in_file = false;
        if (mounted) {
            const int32_t segment = id.is_cue && !id.fell_back ? int32_t(parse_cue_sheet(res.mount_path).data_file_index()) : 0;
            in_file = track_pieces(reader, checked_track(reader), segment, &pieces, &trailing);
        }
        uint32_t whole = 0, track = 0;
        bool ok = file_crcs(in, in_file ? &pieces : nullptr, trailing, &whole, &track);
        if (ok && mounted && !in_file) ok = disc_content_crc32(reader, &track, nullptr);
        if (ok) set_crc(id, mounted ? track : whole, whole, expected_crc);
    }
    return done(true);
}

}  // namespace TamarindV4
