#include "disc_fixture.h"

#include <zstd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/chd_file.h"
#include "support/cd_image.h"

namespace Tamarind::disc_test {

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::vector<uint8_t> mode2_form1_sector(uint32_t lba, const uint8_t* user) {
    return test::mode2_form1_sector(lba, user);
}

std::vector<uint8_t> mode2_form1_track(const std::vector<uint8_t>& user) {
    std::vector<uint8_t> bin;
    for (uint32_t lba = 0; size_t(lba) * 2048 < user.size(); ++lba) {
        const std::vector<uint8_t> s = mode2_form1_sector(lba, &user[size_t(lba) * 2048]);
        bin.insert(bin.end(), s.begin(), s.end());
    }
    return bin;
}

std::vector<uint8_t> mode1_sector(uint32_t lba, const uint8_t* user) {
    std::vector<uint8_t> s(2352, 0);
    test::put_sector_header(s.data(), lba, 1);
    std::memcpy(&s[16], user, 2048);
    PS1::cd_ecc_generate(s.data());
    return s;
}

std::vector<uint8_t> audio_sectors(uint32_t count, uint32_t seed) {
    std::vector<uint8_t> out(size_t(count) * 2352);
    const size_t samples = out.size() / 4;
    uint32_t noise = seed * 2654435761u + 1;
    for (size_t i = 0; i < samples; ++i) {
        noise = noise * 1664525u + 1013904223u;
        int l = int(9000 * std::sin(double(i) * 0.031 * (1 + seed))) + int((noise >> 24) & 7);
        int r = int(7000 * std::sin(double(i) * 0.017 + seed));
        out[4 * i + 0] = uint8_t(l);
        out[4 * i + 1] = uint8_t(l >> 8);
        out[4 * i + 2] = uint8_t(r);
        out[4 * i + 3] = uint8_t(r >> 8);
    }
    return out;
}

void write_game_tree(const fs::path& root) {
    fs::create_directories(root / "DATA");
    Tamarind::test::write_file(root / "SYSTEM.CNF", "BOOT = cdrom:\\SLUS_999.99;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n");
    std::string exe(6000, '\0');
    std::memcpy(exe.data(), "PS-X EXE", 8);
    for (size_t i = 8; i < exe.size(); ++i) exe[i] = char((i * 7) ^ (i >> 5));
    Tamarind::test::write_file(root / "SLUS_999.99", exe);
    std::string sound(5000, '\0');
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = char(i * 13 + 1);
    Tamarind::test::write_file(root / "DATA" / "SOUND.BIN", sound);
    fs::create_directories(root / "DATA" / "SUB");
    Tamarind::test::write_file(root / "DATA" / "SUB" / "X.BIN", "deep");
}

GameDisc make_game_disc(const fs::path& dir) {
    GameDisc d;
    d.dir = dir;
    write_game_tree(dir / "tree");
    d.iso = dir / "game.iso";
    const auto made =
        run_process({"xorriso", "-as", "mkisofs", "-V", "RUCKUS DISC", "-o", d.iso.string(), (dir / "tree").string()});
    if (!made.succeeded()) throw std::runtime_error("xorriso failed: " + describe(made) + "\n" + made.err);
    std::vector<uint8_t> iso = read_bytes(d.iso);
    // Pad the data track with some incompressible sectors so hunks of every
    // kind turn up.
    const uint32_t iso_sectors = uint32_t(iso.size() / 2048);
    d.data_sectors = iso_sectors + 24;
    uint32_t noise = 12345;
    iso.resize(size_t(d.data_sectors) * 2048);
    for (size_t i = size_t(iso_sectors) * 2048; i < iso.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        iso[i] = uint8_t(noise >> 16);
    }
    const std::vector<uint8_t> bin = mode2_form1_track(iso);
    d.data_bin = dir / "track01.bin";
    write_bytes(d.data_bin, bin);
    d.audio2_sectors = 60;
    d.audio3_sectors = 45;
    write_bytes(dir / "track02.bin", audio_sectors(d.audio2_sectors, 1));
    write_bytes(dir / "track03.bin", audio_sectors(d.audio3_sectors, 2));
    d.cue = dir / "game.cue";
    Tamarind::test::write_file(d.cue,
                               "FILE \"track01.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                               "FILE \"track02.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:00:10\r\n"
                               "FILE \"track03.bin\" BINARY\r\n  TRACK 03 AUDIO\r\n    PREGAP 00:00:05\r\n    INDEX 01 00:00:00\r\n");
    return d;
}

std::vector<uint8_t> chd_frames_of_cooked(const std::vector<uint8_t>& cooked) {
    std::vector<uint8_t> framed;
    for (size_t at = 0; at + 2048 <= cooked.size(); at += 2048) {
        framed.insert(framed.end(), cooked.begin() + std::ptrdiff_t(at), cooked.begin() + std::ptrdiff_t(at + 2048));
        framed.resize(framed.size() + 304);
    }
    return framed;
}

fs::path make_chd(const fs::path& input, const fs::path& out, const std::string& codec) {
    if (!run_process({"chdman", "createcd", "-i", input.string(), "-o", out.string(), "-c", codec, "-f"}).succeeded())
        return {};
    return out;
}

namespace {

void put_be(std::vector<uint8_t>& v, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) v[at + size_t(i)] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

std::vector<uint8_t> zstd_pack(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(ZSTD_compressBound(size));
    size_t n = ZSTD_compress(out.data(), out.size(), data, size, 19);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd failed");
    out.resize(n);
    return out;
}

}  // namespace

bool write_zstd_chd(const fs::path& source_chd, const fs::path& out, bool map_first, bool self_refs) {
    PS1::ChdFile src;
    std::string err;
    if (!src.Open(source_chd.string(), &err)) return false;
    const uint32_t hunk_bytes = src.HunkBytes();
    const uint32_t frames = hunk_bytes / PS1::kChdFrameBytes;
    const uint32_t hunks = src.HunkCount();

    // Metadata: every CHT2 entry of the source, chained.
    std::vector<std::string> meta;
    for (uint32_t i = 0;; ++i) {
        std::string text;
        if (src.FindMetadata(PS1::kChdMetaCdTrack2, i, &text, &err) != PS1::ChdFile::MetaResult::found) break;
        meta.push_back(text);
    }

    struct Hunk {
        uint8_t kind;
        std::vector<uint8_t> payload;
        uint16_t crc;
        uint32_t self;
    };
    std::vector<Hunk> packed;
    std::map<std::vector<uint8_t>, uint32_t> seen;
    std::vector<uint8_t> raw(hunk_bytes);
    for (uint32_t h = 0; h < hunks; ++h) {
        if (!src.ReadHunk(h, raw.data(), &err)) return false;
        Hunk hk{};
        hk.crc = PS1::chd_crc16(raw.data(), raw.size());
        auto it = seen.find(raw);
        if (self_refs && it != seen.end()) {
            hk.kind = uint8_t(PS1::ChdHunkKind::Self);
            hk.self = it->second;
            packed.push_back(std::move(hk));
            continue;
        }
        seen.emplace(raw, h);
        std::vector<uint8_t> base, sub;
        std::vector<uint8_t> header((frames + 7) / 8 + 2, 0);
        for (uint32_t f = 0; f < frames; ++f) {
            std::vector<uint8_t> sector(raw.begin() + f * 2448, raw.begin() + f * 2448 + 2352);
            if (std::memcmp(sector.data(), PS1::kCdSync, 12) == 0 && PS1::cd_ecc_verify(sector.data())) {
                header[f / 8] |= uint8_t(1u << (f % 8));
                std::memset(sector.data(), 0, 12);
                PS1::cd_ecc_clear(sector.data());
            }
            base.insert(base.end(), sector.begin(), sector.end());
            sub.insert(sub.end(), raw.begin() + f * 2448 + 2352, raw.begin() + f * 2448 + 2448);
        }
        std::vector<uint8_t> zb = zstd_pack(base.data(), base.size());
        std::vector<uint8_t> zs = zstd_pack(sub.data(), sub.size());
        put_be(header, (frames + 7) / 8, zb.size(), 2);
        hk.payload = header;
        hk.payload.insert(hk.payload.end(), zb.begin(), zb.end());
        hk.payload.insert(hk.payload.end(), zs.begin(), zs.end());
        if (hk.payload.size() >= hunk_bytes) {
            hk.kind = uint8_t(PS1::ChdHunkKind::Uncompressed);
            hk.payload = raw;
        } else {
            hk.kind = uint8_t(PS1::ChdHunkKind::Codec0);
        }
        packed.push_back(std::move(hk));
    }

    // Map: 16 codes of 4 bits each (code = kind), 24-bit lengths, 32-bit self refs.
    BitWriter bw;
    for (int i = 0; i < 16; ++i) bw.Put(4, 4);
    for (const Hunk& hk : packed) bw.Put(hk.kind, 4);
    for (const Hunk& hk : packed) {
        if (hk.kind == uint8_t(PS1::ChdHunkKind::Codec0)) {
            bw.Put(uint32_t(hk.payload.size()), 24);
            bw.Put(hk.crc, 16);
        } else if (hk.kind == uint8_t(PS1::ChdHunkKind::Uncompressed)) {
            bw.Put(hk.crc, 16);
        } else {
            bw.Put(hk.self, 32);
        }
    }
    const std::vector<uint8_t>& map_bits = bw.Bytes();

    std::vector<uint8_t> file(124, 0);
    std::memcpy(file.data(), "MComprHD", 8);
    put_be(file, 8, 124, 4);
    put_be(file, 12, 5, 4);
    put_be(file, 16, PS1::kChdCodecCdZstd, 4);
    put_be(file, 32, src.LogicalBytes(), 8);
    put_be(file, 56, hunk_bytes, 4);
    put_be(file, 60, PS1::kChdFrameBytes, 4);
    put_be(file, 48, file.size(), 8);
    for (size_t i = 0; i < meta.size(); ++i) {
        size_t at = file.size();
        file.resize(at + 16 + meta[i].size() + 1, 0);
        put_be(file, at, PS1::kChdMetaCdTrack2, 4);
        put_be(file, at + 4, 0x01000000u | uint32_t(meta[i].size() + 1), 4);
        put_be(file, at + 8, i + 1 < meta.size() ? file.size() : 0, 8);
        std::memcpy(&file[at + 16], meta[i].data(), meta[i].size());
    }
    const size_t map_size = 16 + map_bits.size();
    const size_t map_at = map_first ? file.size() : 0;
    const size_t data_at = map_first ? file.size() + map_size : file.size();
    if (map_first) file.resize(data_at, 0);

    // Raw map entries for the CRC, as the reader rebuilds them.
    std::vector<uint8_t> raw_map(size_t(hunks) * 12, 0);
    uint64_t offset = data_at;
    for (uint32_t h = 0; h < hunks; ++h) {
        const Hunk& hk = packed[h];
        uint8_t* e = &raw_map[size_t(h) * 12];
        e[0] = hk.kind;
        uint64_t off = offset;
        uint32_t len = 0;
        if (hk.kind == uint8_t(PS1::ChdHunkKind::Self)) {
            off = hk.self;
        } else {
            len = uint32_t(hk.payload.size());
            offset += len;
            file.insert(file.end(), hk.payload.begin(), hk.payload.end());
        }
        e[1] = uint8_t(len >> 16); e[2] = uint8_t(len >> 8); e[3] = uint8_t(len);
        for (int b = 0; b < 6; ++b) e[4 + b] = uint8_t(off >> (40 - 8 * b));
        if (hk.kind != uint8_t(PS1::ChdHunkKind::Self)) {
            e[10] = uint8_t(hk.crc >> 8);
            e[11] = uint8_t(hk.crc);
        }
    }
    std::vector<uint8_t> map(map_size, 0);
    put_be(map, 0, map_bits.size(), 4);
    put_be(map, 4, data_at, 6);
    put_be(map, 10, PS1::chd_crc16(raw_map.data(), raw_map.size()), 2);
    map[12] = 24;
    map[13] = 32;
    map[14] = 0;
    std::memcpy(&map[16], map_bits.data(), map_bits.size());
    const size_t final_map_at = map_first ? map_at : file.size();
    if (map_first) std::memcpy(&file[map_at], map.data(), map.size());
    else file.insert(file.end(), map.begin(), map.end());
    put_be(file, 40, final_map_at, 8);
    write_bytes(out, file);
    return true;
}

}  // namespace Tamarind::disc_test
