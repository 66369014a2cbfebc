// What the mod package tests share: files with their folders, manifests,
// a small ISO9660 volume, and ZIP archives written byte by byte.
#pragma once

#include "support/temp_dir.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mods/mod_debug.h"
#include "runtime/disc/digest.h"

namespace Tamarind::mod_test {

namespace fs = std::filesystem;

// The total of a named statistics counter, 0 while it has none.
inline uint64_t counter_total(const char* name) {
    const char* names[128];
    uint64_t totals[128];
    const int n = psx_mod_counters_snapshot(names, totals, nullptr, 128, nullptr);
    for (int i = 0; i < n && i < 128; ++i) {
        if (std::strcmp(names[i], name) == 0) return totals[i];
    }
    return 0;
}

inline void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    Tamarind::test::write_file(path, bytes);
}

inline void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    write(path, std::string(bytes.begin(), bytes.end()));
}

// The top of a manifest: schema version, identity and one target.
inline std::string manifest_head(const std::string& id, const std::string& version, int format = 11,
                                 const std::string& target = "game_id = \"*\"", const std::string& keys = "") {
    return "format_version = " + std::to_string(format) + "\nid = \"" + id + "\"\nversion = \"" + version +
           "\"\nname = \"" + id + "\"\n" + keys + "[[target]]\n" + target + "\n";
}

inline void put_le16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void put_both32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put_le32(b, at, v);
    for (int i = 0; i < 4; ++i) b[at + 4 + i] = uint8_t(v >> (8 * (3 - i)));
}

inline void directory_record(std::vector<uint8_t>& b, size_t at, uint32_t lba, uint32_t size, bool dir,
                             const std::string& name) {
    const size_t length = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
    b[at] = uint8_t(length);
    put_both32(b, at + 2, lba);
    put_both32(b, at + 10, size);
    b[at + 25] = dir ? 2 : 0;
    b[at + 32] = uint8_t(name.size());
    std::memcpy(&b[at + 33], name.data(), name.size());
}

// An ISO9660 volume of 21 sectors: the root (sector 18) holds HELLO.TXT;1
// (sector 19, the given text) and the folder SUB (sector 20, empty).
inline std::vector<uint8_t> small_iso(const std::string& hello) {
    std::vector<uint8_t> iso(21 * 2048, 0);
    uint8_t* d = &iso[16 * 2048];
    d[0] = 1;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    put_both32(iso, 16 * 2048 + 80, 21);
    iso[16 * 2048 + 128] = 0x00;
    iso[16 * 2048 + 129] = 0x08;
    iso[16 * 2048 + 130] = 0x08;
    iso[16 * 2048 + 131] = 0x00;
    directory_record(iso, 16 * 2048 + 156, 18, 2048, true, std::string(1, '\0'));
    iso[17 * 2048] = 255;
    std::memcpy(&iso[17 * 2048 + 1], "CD001", 5);
    size_t at = 18 * 2048;
    directory_record(iso, at, 18, 2048, true, std::string(1, '\0'));
    at += iso[at];
    directory_record(iso, at, 18, 2048, true, std::string(1, '\1'));
    at += iso[at];
    directory_record(iso, at, 19, uint32_t(hello.size()), false, "HELLO.TXT;1");
    at += iso[at];
    directory_record(iso, at, 20, 2048, true, "SUB");
    std::memcpy(&iso[19 * 2048], hello.data(), std::min<size_t>(hello.size(), 2048));
    return iso;
}

// One entry of a hand-made ZIP archive.
struct ZipItem {
    std::string name;
    std::string data;       // stored as is (method 0 unless overridden)
    uint16_t method = 0;
    uint16_t flags = 0;
    int64_t uncompressed = -1;  // the size field, when not the data's size
};

inline std::vector<uint8_t> zip_archive(const std::vector<ZipItem>& items, size_t trailing = 0) {
    std::vector<uint8_t> out, central;
    for (const ZipItem& item : items) {
        const uint32_t crc = crc32_compute(item.data.data(), item.data.size());
        const uint32_t size = item.uncompressed >= 0 ? uint32_t(item.uncompressed) : uint32_t(item.data.size());
        std::vector<uint8_t> local(30, 0);
        put_le32(local, 0, 0x04034B50u);
        put_le16(local, 6, item.flags);
        put_le16(local, 8, item.method);
        put_le32(local, 14, crc);
        put_le32(local, 18, uint32_t(item.data.size()));
        put_le32(local, 22, size);
        put_le16(local, 26, uint32_t(item.name.size()));
        std::vector<uint8_t> header(46, 0);
        put_le32(header, 0, 0x02014B50u);
        put_le16(header, 8, item.flags);
        put_le16(header, 10, item.method);
        put_le32(header, 16, crc);
        put_le32(header, 20, uint32_t(item.data.size()));
        put_le32(header, 24, size);
        put_le16(header, 28, uint32_t(item.name.size()));
        put_le32(header, 42, uint32_t(out.size()));
        out.insert(out.end(), local.begin(), local.end());
        out.insert(out.end(), item.name.begin(), item.name.end());
        out.insert(out.end(), item.data.begin(), item.data.end());
        central.insert(central.end(), header.begin(), header.end());
        central.insert(central.end(), item.name.begin(), item.name.end());
    }
    std::vector<uint8_t> end(22, 0);
    put_le32(end, 0, 0x06054B50u);
    put_le16(end, 8, uint32_t(items.size()));
    put_le16(end, 10, uint32_t(items.size()));
    put_le32(end, 12, uint32_t(central.size()));
    put_le32(end, 16, uint32_t(out.size()));
    out.insert(out.end(), central.begin(), central.end());
    out.insert(out.end(), end.begin(), end.end());
    out.resize(out.size() + trailing, 0);
    return out;
}

}  // namespace Tamarind::mod_test
