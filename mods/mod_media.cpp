// Donor media of every format, normalised and verified.
#include "mods/mod_media.h"

#include "mods/mod_packages.h"
#include "runtime/disc/iso_reader.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

constexpr uint64_t kMode2Sector = 2336;
constexpr uint64_t kMode2Limit = 1051200000ull;
constexpr uint64_t kMediaLimit = 536870912ull;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }

bool primary_descriptor(const uint8_t* d) { return d[0] == 1 && std::memcmp(d + 1, "CD001", 5) == 0 && d[6] == 1; }
bool block_size_2048(const uint8_t* d) { return d[128] == 0x00 && d[129] == 0x08 && d[130] == 0x08 && d[131] == 0x00; }

// Sectors of the data track: the whole image with one track, else up to the
// second track's pregap; 0 when track 1 is no data track at LBA 0.
uint32_t data_track_length(PS1::ISOReader& reader) {
    if (reader.TrackIsAudio(1) || reader.TrackStartLBA(1) != 0) return 0;
    return reader.TrackCount() < 2 ? reader.GetSectorCount() : reader.TrackPregapLBA(2);
}

bool load_mode2(const fs::path& path, uint64_t size, std::vector<uint8_t>& bytes) {
    PS1::ISOReader reader;
    if (!reader.Open(path.string())) throw std::runtime_error("cannot open Mode-2 donor disc");
    const uint64_t length = data_track_length(reader);
    if (length < 17 || size != length * kMode2Sector) throw std::runtime_error("Mode-2 donor data-track size does not match");
    bytes.resize(size);
    uint8_t raw[2352];
    for (uint64_t n = 0; n < length; ++n) {
        if (!reader.ReadRawSector(static_cast<uint32_t>(n), raw) || raw[15] != 2 || std::memcmp(raw + 16, raw + 20, 4) != 0) {
            throw std::runtime_error("donor requires raw Mode-2 sectors (BIN/CUE or raw ISO); cooked ISO loses XA media");
        }
        std::memcpy(bytes.data() + n * kMode2Sector, raw + 16, kMode2Sector);
    }
    const uint8_t* d = bytes.data() + 16 * kMode2Sector + 8;
    if (!primary_descriptor(d) || le32(d + 80) != be32(d + 84) || le32(d + 80) < length || !block_size_2048(d)) {
        throw std::runtime_error("Mode-2 donor has an invalid ISO9660 volume");
    }
    return true;
}

bool load_disc(const fs::path& path, uint64_t size, std::vector<uint8_t>& bytes) {
    PS1::ISOReader reader;
    if (!reader.Open(path.string())) throw std::runtime_error("cannot open donor disc");
    uint8_t d[2048];
    read_disc_sector(reader, 16, d);
    if (!primary_descriptor(d) || !block_size_2048(d)) throw std::runtime_error("donor disc is not a 2048-byte ISO9660 volume");
    const uint64_t length = data_track_length(reader);
    if (le32(d + 80) != be32(d + 84) || le32(d + 80) < length || length < 17 || size != length * 2048) {
        throw std::runtime_error("donor data-track size does not match");
    }
    bytes.resize(size);
    for (uint64_t n = 0; n < length; ++n) read_disc_sector(reader, static_cast<uint32_t>(n), bytes.data() + n * 2048);
    return true;
}

void load_file(const fs::path& path, const std::string& format, uint64_t size, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    const uint64_t actual = fs::file_size(path, ec);
    if (ec) throw std::runtime_error(ec.message());
    if (actual != size) throw std::runtime_error("donor file size does not match");
    const bool rom = format == "n64-rom";
    if (rom && (size < 64 || size - 64 > 67108800ull || size % 4 != 0)) throw std::runtime_error("invalid N64 ROM size");
    uint64_t measured = 0;
    if (!Tamarind::platform::read_regular_file(path, bytes, nullptr, size, &measured) || bytes.size() != size) {
        throw std::runtime_error("cannot read complete donor file");
    }
    if (!rom) return;
    const uint8_t* b = bytes.data();
    if (b[0] == 0x80 && b[1] == 0x37 && b[2] == 0x12 && b[3] == 0x40) return;
    if (b[0] == 0x37 && b[1] == 0x80 && b[2] == 0x40 && b[3] == 0x12) {
        for (size_t i = 0; i < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    } else if (b[0] == 0x40 && b[1] == 0x12 && b[2] == 0x37 && b[3] == 0x80) {
        for (size_t i = 0; i < bytes.size(); i += 4) {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
    } else {
        throw std::runtime_error("unrecognized N64 ROM byte order");
    }
}

}  // namespace

void read_disc_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t* out) {
    uint8_t raw[2352];
    if (reader.ReadRawSector(lba, raw)) {
        if (raw[15] != 1 && raw[15] != 2) throw std::runtime_error("donor volume contains a non-data sector");
        std::memcpy(out, raw + (raw[15] == 1 ? 16 : 24), 2048);
        return;
    }
    if (!reader.ReadSector(lba, out)) throw std::runtime_error("cannot read donor volume sector");
}

bool load_mod_media(const fs::path& path, const std::string& format, uint64_t size, const std::string& sha256,
                    std::shared_ptr<const std::vector<uint8_t>>& out, std::string* error) {
    out.reset();
    if (error) error->clear();
    try {
        const uint64_t limit = format == "psx-mode2" ? kMode2Limit : kMediaLimit;
        if (size == 0 || size > limit || !valid_sha256(sha256)) throw std::runtime_error("invalid donor size or SHA-256");
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        if (format == "psx-mode2") load_mode2(path, size, *bytes);
        else if (format == "psx-disc") load_disc(path, size, *bytes);
        else if (format == "file" || format == "n64-rom") load_file(path, format, size, *bytes);
        else throw std::runtime_error("unsupported donor media format");
        if (fingerprint_bytes(bytes->data(), bytes->size()) != sha256) throw std::runtime_error("donor SHA-256 does not match");
        out = std::move(bytes);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// ---- Files inside a Mode-2 donor ------------------------------------------------

bool ModMode2Disc::find(const std::string& path, uint32_t& lba, uint32_t& file_size) const {
    lba = file_size = 0;
    if (!data || size % kMode2Sector != 0 || size < 17 * kMode2Sector) return false;
    const uint64_t sectors = size / kMode2Sector;
    auto user = [&](uint64_t sector) { return data + sector * kMode2Sector + 8; };
    const uint8_t* d = user(16);
    if (!primary_descriptor(d)) return false;
    uint64_t dir_lba = le32(d + 156 + 2), dir_size = le32(d + 156 + 10);
    bool is_dir = true;

    std::vector<std::string> parts;
    std::string part;
    for (const char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.empty()) return false;
    for (std::string name : parts) {
        if (name == "." || name == ".." || !is_dir) return false;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (dir_size == 0 || dir_size > 16777216 || dir_lba >= sectors || (dir_size + 2047) / 2048 > sectors - dir_lba) return false;
        bool found = false;
        uint64_t remaining = dir_size;
        for (uint64_t s = dir_lba; remaining > 0 && !found; ++s) {
            if (data[s * kMode2Sector + 2] & 0x20) return false;  // Form 2
            const uint64_t limit = std::min<uint64_t>(remaining, 2048);
            const uint8_t* sector = user(s);
            for (uint64_t at = 0; at < limit && !found;) {
                const uint8_t length = sector[at];
                if (length == 0) break;
                if (length <= 33 || at + length > limit || length < 33u + sector[at + 32]) return false;
                std::string entry(reinterpret_cast<const char*>(sector + at + 33), sector[at + 32]);
                entry = entry.substr(0, entry.find(';'));
                std::transform(entry.begin(), entry.end(), entry.begin(),
                               [](unsigned char c) { return char(std::toupper(c)); });
                if (entry == name) {
                    const uint8_t* r = sector + at;
                    if (le32(r + 2) != be32(r + 6) || le32(r + 10) != be32(r + 14)) return false;
                    dir_lba = le32(r + 2);
                    dir_size = le32(r + 10);
                    is_dir = (r[25] & 2) != 0;
                    found = true;
                }
                at += length;
            }
            remaining -= limit;
        }
        if (!found) return false;
    }
    if (is_dir || dir_size == 0 || dir_lba >= sectors || (dir_size + 2047) / 2048 > sectors - dir_lba) return false;
    lba = static_cast<uint32_t>(dir_lba);
    file_size = static_cast<uint32_t>(dir_size);
    return true;
}

bool ModMode2Disc::read(const std::string& path, std::vector<uint8_t>& out) const {
    out.clear();
    uint32_t lba = 0, length = 0;
    if (!find(path, lba, length) || length > 16777216) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    for (uint64_t s = lba; bytes.size() < length; ++s) {
        if (data[s * kMode2Sector + 2] & 0x20) return false;
        const size_t take = std::min<size_t>(2048, length - bytes.size());
        const uint8_t* user = data + s * kMode2Sector + 8;
        bytes.insert(bytes.end(), user, user + take);
    }
    out = std::move(bytes);
    return true;
}

}  // namespace TamarindV4
