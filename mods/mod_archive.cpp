// Package archives: the ZIP directory check, unpacking with the program's
// own DEFLATE decoder, publishing an installed version, and removing one.
#include "mods/mod_archive.h"
#include "platform/file_lock.h"

#include "mods/mod_package_files.h"
#include "mods/mod_packages.h"
#include "runtime/disc/digest.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

bool set_error(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// ---- DEFLATE (RFC 1951) ------------------------------------------------------

struct DeflateBits {
    const uint8_t* next;
    const uint8_t* end;
    uint64_t bit_buffer = 0;
    int32_t bit_count = 0;

    bool read(int count, uint32_t& value) {
        while (bit_count < count) {
            if (next == end) return false;
            bit_buffer |= uint64_t(*next++) << bit_count;
            bit_count += 8;
        }
        value = count == 32 ? uint32_t(bit_buffer) : uint32_t(bit_buffer & ((uint64_t(1) << count) - 1));
        bit_buffer >>= count;
        bit_count -= count;
        return true;
    }
};

struct DeflateHuffman {
    std::array<uint16_t, 16> counts{};
    std::vector<uint16_t> symbols;
};

bool build_huffman(const std::vector<uint8_t>& lengths, DeflateHuffman& table) {
    table.counts.fill(0);
    for (const uint8_t l : lengths) {
        if (l > 15) return false;
        ++table.counts[l];
    }
    if (table.counts[0] == lengths.size()) return false;
    int64_t left = 1;
    for (int len = 1; len <= 15; ++len) {
        left = left * 2 - table.counts[len];
        if (left < 0) return false;
    }
    std::array<uint16_t, 16> offsets{};
    for (int len = 1; len < 15; ++len) offsets[len + 1] = uint16_t(offsets[len] + table.counts[len]);
    table.symbols.assign(lengths.size() - table.counts[0], 0);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol]) table.symbols[offsets[lengths[symbol]]++] = uint16_t(symbol);
    }
    return true;
}

bool decode_symbol(DeflateBits& bits, const DeflateHuffman& table, uint32_t& symbol) {
    int32_t code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
        uint32_t bit = 0;
        if (!bits.read(1, bit)) return false;
        code |= int32_t(bit);
        const int32_t count = table.counts[len];
        if (code - first < count) {
            const size_t at = size_t(index + code - first);
            if (at >= table.symbols.size()) return false;
            symbol = table.symbols[at];
            return true;
        }
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return false;
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

bool inflate_codes(DeflateBits& bits, const DeflateHuffman& literals, const DeflateHuffman& distances,
                   std::vector<uint8_t>& out, uint64_t expected) {
    while (true) {
        uint32_t symbol = 0;
        if (!decode_symbol(bits, literals, symbol)) return false;
        if (symbol < 256) {
            if (out.size() >= expected) return false;
            out.push_back(uint8_t(symbol));
            continue;
        }
        if (symbol == 256) return true;
        if (symbol > 285) return false;
        uint32_t extra = 0;
        if (!bits.read(kLengthExtra[symbol - 257], extra)) return false;
        const uint64_t length = kLengthBase[symbol - 257] + extra;
        if (!decode_symbol(bits, distances, symbol) || symbol > 29) return false;
        if (!bits.read(kDistanceExtra[symbol], extra)) return false;
        const uint64_t distance = kDistanceBase[symbol] + extra;
        if (distance > out.size() || length > expected - out.size()) return false;
        const size_t from = out.size() - size_t(distance);
        for (uint64_t i = 0; i < length; ++i) out.push_back(out[from + size_t(i)]);
    }
}

const std::pair<DeflateHuffman, DeflateHuffman>& fixed_codes() {
    static const std::pair<DeflateHuffman, DeflateHuffman> codes = [] {
        std::vector<uint8_t> lengths(288);
        for (size_t i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        std::pair<DeflateHuffman, DeflateHuffman> c;
        build_huffman(lengths, c.first);
        build_huffman(std::vector<uint8_t>(32, 5), c.second);
        return c;
    }();
    return codes;
}

bool dynamic_codes(DeflateBits& bits, DeflateHuffman& literals, DeflateHuffman& distances) {
    uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!bits.read(5, hlit) || !bits.read(5, hdist) || !bits.read(4, hclen)) return false;
    std::vector<uint8_t> code_lengths(19, 0);
    for (uint32_t i = 0; i < hclen + 4; ++i) {
        uint32_t l = 0;
        if (!bits.read(3, l)) return false;
        code_lengths[kOrder[i]] = uint8_t(l);
    }
    DeflateHuffman lengths_code;
    if (!build_huffman(code_lengths, lengths_code)) return false;
    const size_t total = hlit + 257 + hdist + 1;
    std::vector<uint8_t> lengths;
    lengths.reserve(total);
    while (lengths.size() < total) {
        uint32_t symbol = 0, extra = 0;
        if (!decode_symbol(bits, lengths_code, symbol)) return false;
        if (symbol < 16) {
            lengths.push_back(uint8_t(symbol));
            continue;
        }
        uint8_t value = 0;
        size_t repeat = 0;
        if (symbol == 16) {
            if (lengths.empty() || !bits.read(2, extra)) return false;
            value = lengths.back();
            repeat = 3 + extra;
        } else if (symbol == 17) {
            if (!bits.read(3, extra)) return false;
            repeat = 3 + extra;
        } else if (symbol == 18) {
            if (!bits.read(7, extra)) return false;
            repeat = 11 + extra;
        } else {
            return false;
        }
        if (lengths.size() + repeat > total) return false;
        lengths.insert(lengths.end(), repeat, value);
    }
    const std::vector<uint8_t> lit(lengths.begin(), lengths.begin() + hlit + 257);
    const std::vector<uint8_t> dist(lengths.begin() + hlit + 257, lengths.end());
    return build_huffman(lit, literals) && build_huffman(dist, distances);
}

}  // namespace

bool inflate_deflate(const uint8_t* data, size_t size, uint64_t expected, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(size_t(expected));
    DeflateBits bits{data, data + size};
    while (true) {
        uint32_t final_block = 0, type = 0;
        if (!bits.read(1, final_block) || !bits.read(2, type)) return false;
        if (type == 3) return false;
        if (type == 0) {
            uint32_t skip = 0, length = 0, complement = 0;
            if (!bits.read(bits.bit_count % 8, skip) || !bits.read(16, length) || !bits.read(16, complement)) return false;
            if (complement != (~length & 0xFFFFu) || length > expected - out.size()) return false;
            for (uint32_t i = 0; i < length; ++i) {
                uint32_t byte = 0;
                if (bits.bit_count > 0) {
                    bits.read(8, byte);
                } else {
                    if (bits.next == bits.end) return false;
                    const size_t run = std::min<size_t>(length - i, size_t(bits.end - bits.next));
                    out.insert(out.end(), bits.next, bits.next + run);
                    bits.next += run;
                    i += uint32_t(run) - 1;
                    continue;
                }
                out.push_back(uint8_t(byte));
            }
        } else if (type == 1) {
            if (!inflate_codes(bits, fixed_codes().first, fixed_codes().second, out, expected)) return false;
        } else {
            DeflateHuffman literals, distances;
            if (!dynamic_codes(bits, literals, distances) || !inflate_codes(bits, literals, distances, out, expected)) {
                return false;
            }
        }
        if (final_block) return out.size() == expected;
    }
}

namespace {

// Whether path, its links resolved as far as it exists, lies inside base.
bool inside(const fs::path& base, const fs::path& path) {
    std::error_code ec;
    const fs::path b = fs::weakly_canonical(base, ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path rel = p.lexically_relative(b);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

bool extract_zip(const std::vector<uint8_t>& archive, const std::vector<ZipEntry>& entries, const fs::path& destination,
                 std::string* error) {
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) return set_error(error, "cannot create staging directory: " + ec.message());
    std::vector<uint8_t> inflated;
    for (const ZipEntry& e : entries) {
        const fs::path out = destination / mod_path_from_text(e.name);
        if (!inside(destination, out)) return set_error(error, "unsafe ZIP path: " + e.name);
        if (e.is_directory) {
            fs::create_directories(out, ec);
            if (ec) return set_error(error, "cannot create archive directory: " + ec.message());
            continue;
        }
        const uint64_t header = e.local_header_offset;
        if (header + 30 > archive.size() || le32(archive.data() + header) != 0x04034B50u) {
            return set_error(error, "ZIP local entry is invalid");
        }
        const uint64_t start = header + 30 + le16(archive.data() + header + 26) + le16(archive.data() + header + 28);
        if (start + e.compressed_size > archive.size()) return set_error(error, "ZIP entry payload is invalid");
        const uint8_t* data = archive.data() + start;
        const uint8_t* content = data;
        if (e.method == 0) {
            if (e.compressed_size != e.uncompressed_size) return set_error(error, "stored ZIP entry has inconsistent size");
        } else {
            if (!inflate_deflate(data, e.compressed_size, e.uncompressed_size, inflated)) {
                return set_error(error, "cannot inflate ZIP entry: " + e.name);
            }
            content = inflated.data();
        }
        if (crc32_compute(content, e.uncompressed_size) != e.crc32) {
            return set_error(error, "ZIP entry checksum failed: " + e.name);
        }
        fs::create_directories(out.parent_path(), ec);
        if (ec) return set_error(error, "cannot create archive parent directory: " + ec.message());
        // An earlier entry may have made a folder of this name; never write
        // through anything that leads outside the staging folder.
        if (!inside(destination, out.parent_path() / ".") || fs::is_symlink(out, ec)) {
            return set_error(error, "unsafe ZIP path: " + e.name);
        }
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        if (file && e.uncompressed_size) file.write(reinterpret_cast<const char*>(content), std::streamsize(e.uncompressed_size));
        file.close();
        if (!file) return set_error(error, "cannot extract archive entry: " + e.name);
    }
    return true;
}

bool read_zip_directory(const std::vector<uint8_t>& archive, std::vector<ZipEntry>& entries, std::string* error) {
    entries.clear();
    const uint64_t size = archive.size();
    if (size < 22) return set_error(error, "not a ZIP archive");
    int64_t end = -1;
    const int64_t lowest = std::max<int64_t>(0, int64_t(size) - 65557);
    for (int64_t at = int64_t(size) - 22; at >= lowest; --at) {
        if (le32(archive.data() + at) == 0x06054B50u) {
            end = at;
            break;
        }
    }
    if (end < 0) return set_error(error, "ZIP end record is missing");
    const uint8_t* record = archive.data() + end;
    const uint16_t total = le16(record + 10);
    const uint64_t dir_size = le32(record + 12), dir_offset = le32(record + 16);
    if (total > 4096 || dir_offset + dir_size > size) return set_error(error, "ZIP central directory is invalid");
    if (total == 0) return set_error(error, "archive root does not contain manifest.toml");
    uint64_t at = dir_offset, expanded = 0;
    for (uint16_t i = 0; i < total; ++i) {
        if (size - at < 46 || le32(archive.data() + at) != 0x02014B50u) return set_error(error, "ZIP entry record is invalid");
        const uint8_t* h = archive.data() + at;
        if (le16(h + 8) & 1) return set_error(error, "encrypted ZIP entries are not supported");
        const uint16_t method = le16(h + 10);
        if (method != 0 && method != 8) return set_error(error, "ZIP compression method is not supported");
        const uint64_t n = le16(h + 28), extra = le16(h + 30), comment = le16(h + 32);
        if (at + 46 + n + extra + comment > size) return set_error(error, "ZIP entry name is truncated");
        ZipEntry e;
        e.name.assign(reinterpret_cast<const char*>(h + 46), size_t(n));
        std::replace(e.name.begin(), e.name.end(), '\\', '/');
        e.is_directory = !e.name.empty() && e.name.back() == '/';
        const std::string tested = e.is_directory ? e.name.substr(0, e.name.size() - 1) : e.name;
        if (!safe_archive_name(tested)) return set_error(error, "unsafe ZIP path: " + e.name);
        e.method = method;
        e.crc32 = le32(h + 16);
        e.compressed_size = le32(h + 20);
        e.uncompressed_size = le32(h + 24);
        e.local_header_offset = le32(h + 42);
        expanded += e.uncompressed_size;
        if (expanded > kModFileLimit) return set_error(error, "expanded archive exceeds the size limit");
        entries.push_back(std::move(e));
        at += 46 + n + extra + comment;
    }
    const bool manifest = std::any_of(entries.begin(), entries.end(), [](const ZipEntry& e) {
        return !e.is_directory && e.name == "manifest.toml";
    });
    if (!manifest) return set_error(error, "archive root does not contain manifest.toml");
    return true;
}

bool safe_package_version(const std::string& version) {
    const SemVer v = parse_semver(version);
    if (!v.valid) return false;
    return std::all_of(v.prerelease.begin(), v.prerelease.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
               c == '-';
    });
}

bool ModPackageManager::install_archive(const fs::path& path, std::string* id, std::string* version, std::string* error) {
    std::vector<uint8_t> archive;
    if (!mod_read_file(path, archive, error)) return false;
    std::vector<ZipEntry> entries;
    if (!read_zip_directory(archive, entries, error)) return false;

    std::error_code ec;
    const fs::path staging_root = root / ".staging";
    fs::create_directories(staging_root, ec);
    if (ec) return set_error(error, "cannot create install staging root: " + ec.message());
    const fs::path staging = staging_root / ("install-" + std::to_string(crc32_compute(archive.data(), archive.size())));
    // A staging folder that leads elsewhere (a link) would unpack outside mods/.
    if (!inside(root, staging)) return set_error(error, "cannot create install staging root: it leads outside " + mod_path_text(root));
    // The staging folder is locked for as long as it is in use, so that the
    // start-up sweep of another running program never takes it; it is made
    // and locked under a shared lock of the staging root, which the sweep
    // takes exclusively.
    Tamarind::platform::PathLock root_lock, staging_lock;
    root_lock.lock(staging_root, Tamarind::platform::LockMode::shared, true);
    const std::string in_use = "install staging path already exists; remove " + mod_path_text(staging);
    if (fs::exists(fs::symlink_status(staging, ec))) return set_error(error, in_use);
    if (!fs::create_directory(staging, ec)) {
        return set_error(error, ec ? "cannot create staging directory: " + ec.message() : in_use);
    }
    if (!staging_lock.lock(staging, Tamarind::platform::LockMode::exclusive, false)) {
        fs::remove(staging, ec);
        return set_error(error, "cannot create staging directory: it cannot be locked");
    }
    root_lock.unlock();
    // The staging folder is gone by the time a refusal is read: messages name
    // the player's archive instead.
    const std::string staging_text = mod_path_text(staging), archive_text = mod_path_text(path);
    auto discard = [&](std::string message) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        for (size_t at = 0; (at = message.find(staging_text, at)) != std::string::npos; at += archive_text.size()) {
            message.replace(at, staging_text.size(), archive_text);
        }
        return set_error(error, message);
    };
    std::string message;
    if (!extract_zip(archive, entries, staging, &message)) return discard(message);
    ModPackage package;
    if (!read_manifest(staging / "manifest.toml", package, &message)) return discard(message);
    if (!developer_features && !strip_developer_features(package)) {
        return discard("this package contains only developer-channel features, which are not available in this build");
    }
    // The version becomes a folder name: one plain component only.
    if (!safe_package_version(package.version)) return discard("unsafe package version");
    const fs::path destination = installed_root() / package.id / package.version;
    if (fs::exists(fs::symlink_status(destination, ec))) return discard("package version is already installed");
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return discard("cannot create package directory: " + ec.message());
    if (!inside(root, destination)) return discard("unsafe package version");
    fs::rename(staging, destination, ec);
    if (ec) return discard("cannot publish installed package: " + ec.message());
    package.directory = destination;
    package.origin = kModOriginInstalled;
    if (id) *id = package.id;
    if (version) *version = package.version;
    const std::string key_id = package.id, key_version = package.version;
    packages[key_id][key_version] = std::move(package);
    return true;
}

std::vector<fs::path> ModPackageManager::clear_stale_staging() {
    std::vector<fs::path> removed;
    const fs::path staging_root = root / ".staging";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(staging_root, ec))) return removed;
    // No installation can make a staging folder meanwhile; one that is
    // unpacking holds its folder's lock.
    Tamarind::platform::PathLock root_lock;
    if (!root_lock.lock(staging_root, Tamarind::platform::LockMode::exclusive, true)) return removed;
    for (fs::directory_iterator it(staging_root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= 8 || name.compare(0, 8, "install-") != 0 ||
            name.find_first_not_of("0123456789", 8) != std::string::npos) {
            continue;
        }
        std::error_code type_ec;
        if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
        Tamarind::platform::PathLock folder_lock;
        if (!folder_lock.lock(it->path(), Tamarind::platform::LockMode::exclusive, false)) continue;
        std::error_code remove_ec;
        fs::remove_all(it->path(), remove_ec);
        if (!remove_ec) removed.push_back(it->path());
    }
    return removed;
}

bool ModPackageManager::remove_version(const std::string& package, const std::string& version, std::string* error) {
    std::vector<ModResolution::ImplicitFeature> implicit;
    const ModSelections effective = effective_selections(&implicit, nullptr, nullptr);
    auto selection_of = [&](const std::string& id) -> const ModSelection& {
        const auto it = effective.find(id);
        return it == effective.end() ? empty_mod_selection() : it->second;
    };
    const ModPackage* chosen = find_selected(packages, package, selection_of(package));
    if (chosen && chosen->version == version && has_enabled_feature(*chosen, selection_of(package))) {
        for (const auto& f : implicit) {
            if (f.package == package) {
                return set_error(error, "cannot remove a version required by " + f.required_by_package + "/" +
                                            f.required_by_feature);
            }
        }
        return set_error(error, "cannot remove an active package version");
    }
    for (const auto& [other, versions] : packages) {
        if (other == package) continue;
        const ModPackage* p = find_selected(packages, other, selection_of(other));
        if (!p || !has_enabled_feature(*p, selection_of(other))) continue;
        for (const ModRequirement& d : p->dependencies) {
            if (d.id == package && version_satisfies(version, d.version)) {
                return set_error(error, "cannot remove a version required by " + other);
            }
        }
    }
    const auto entry = packages.find(package);
    if (entry == packages.end() || !entry->second.count(version)) return set_error(error, "package version is not installed");
    const ModPackage& record = entry->second.at(version);
    if (record.origin == kModOriginBundled) return set_error(error, "cannot remove a bundled package; it ships with the game");
    std::error_code ec;
    fs::remove_all(record.directory, ec);
    if (ec) return set_error(error, "cannot remove package version: " + ec.message());
    entry->second.erase(version);
    if (entry->second.empty()) packages.erase(entry);
    return true;
}

}  // namespace TamarindV4
