#include "runtime/disc/chd_file.h"

#include <cstdio>
#include <cstring>

#include "runtime/disc/chd_codecs.h"

namespace PS1 {
namespace {

constexpr uint32_t kHeaderBytes = 124;
constexpr uint32_t kMaxHunkBytes = 16u << 20;
// Beyond any CD even at one frame per hunk (the longest disc has 450,000
// frames; chdman puts 8 in a hunk), and small enough that a lying header
// cannot make the map large or its decoding long.
constexpr uint64_t kMaxHunks = 1u << 19;
// A CD has at most 99 track entries and a few others; a longer chain is a
// loop in a damaged file.
constexpr uint32_t kMaxMetadataEntries = 4096;
constexpr uint32_t kMaxMetadataBytes = 65536;
constexpr int kMaxSelfDepth = 16;

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t be24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | be24(p + 1); }
uint64_t be48(const uint8_t* p) { return (uint64_t(be16(p)) << 32) | be32(p + 2); }
uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }

bool codec_supported(uint32_t tag) {
    return tag == kChdCodecCdZlib || tag == kChdCodecCdLzma || tag == kChdCodecCdFlac || tag == kChdCodecCdZstd;
}

// MSB-first bit reader over the encoded map. Reading past the end yields
// zero bits and marks the read as overrun.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), bits_(uint64_t(size) * 8) {}
    uint32_t Peek(int count) const {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            uint64_t bit = pos_ + uint64_t(i);
            uint32_t b = bit < bits_ ? (data_[bit >> 3] >> (7 - (bit & 7))) & 1 : 0;
            v = (v << 1) | b;
        }
        return v;
    }
    void Skip(int count) { pos_ += uint64_t(count); }
    uint32_t Read(int count) {
        uint32_t v = Peek(count);
        Skip(count);
        return v;
    }
    bool Overrun() const { return pos_ > bits_; }

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t pos_ = 0;
};

// The 16-symbol Huffman code of the map's entry kinds (code lengths up to 8),
// sent as run-length coded lengths; longer codes take the lower code values.
class MapHuffman {
public:
    bool Import(BitReader& br) {
        int cur = 0;
        while (cur < 16) {
            uint32_t nb = br.Read(4);
            if (nb != 1) {
                lengths_[cur++] = uint8_t(nb);
                continue;
            }
            nb = br.Read(4);
            if (nb == 1) {
                lengths_[cur++] = 1;
                continue;
            }
            uint32_t rep = br.Read(4) + 3;
            if (cur + int(rep) > 16) return false;
            while (rep--) lengths_[cur++] = uint8_t(nb);
        }
        return !br.Overrun() && Build();
    }
    // Next symbol, or -1 for a bit pattern that is no code.
    int Decode(BitReader& br) const {
        uint16_t e = lookup_[br.Peek(8)];
        if (e == 0xFFFF) return -1;
        br.Skip(e & 0xF);
        return e >> 4;
    }

private:
    bool Build() {
        uint32_t histo[33] = {};
        for (int i = 0; i < 16; ++i) {
            if (lengths_[i] > 8) return false;
            histo[lengths_[i]]++;
        }
        uint32_t start = 0;
        for (int len = 32; len > 0; --len) {
            uint32_t next = (start + histo[len]) >> 1;
            if (len != 1 && next * 2 != start + histo[len]) return false;
            histo[len] = start;
            start = next;
        }
        std::memset(lookup_, 0xFF, sizeof(lookup_));
        for (int i = 0; i < 16; ++i) {
            int len = lengths_[i];
            if (len == 0) continue;
            uint32_t code = histo[len]++;
            if (code >= (1u << len)) return false;
            uint32_t shift = uint32_t(8 - len);
            for (uint32_t v = code << shift; v < ((code + 1) << shift); ++v) lookup_[v] = uint16_t((i << 4) | len);
        }
        return true;
    }
    uint8_t lengths_[16] = {};
    uint16_t lookup_[256];
};

}  // namespace

uint16_t chd_crc16(const uint8_t* data, size_t size) {
    // Eight bytes per step: table k gives the effect of a byte followed by k
    // more bytes (every hunk is checked, so this is on the read path).
    struct Tables {
        uint16_t t[8][256];
    };
    static const Tables tables = [] {
        Tables tb{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i << 8);
            for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
            tb.t[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                tb.t[k][i] = uint16_t((tb.t[k - 1][i] << 8) ^ tb.t[0][tb.t[k - 1][i] >> 8]);
        return tb;
    }();
    const auto& t = tables.t;
    uint16_t crc = 0xFFFF;
    while (size >= 8) {
        const uint16_t x = uint16_t(crc ^ ((data[0] << 8) | data[1]));
        crc = uint16_t(t[7][x >> 8] ^ t[6][x & 0xFF] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^
                       t[1][data[6]] ^ t[0][data[7]]);
        data += 8;
        size -= 8;
    }
    while (size--) crc = uint16_t((crc << 8) ^ t[0][((crc >> 8) ^ *data++) & 0xFF]);
    return crc;
}

std::string chd_tag_text(uint32_t tag) {
    char text[16];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(tag >> (24 - 8 * i));
        if (c < 0x20 || c > 0x7E) printable = false;
        text[i] = char(c);
    }
    if (!printable) {
        std::snprintf(text, sizeof(text), "0x%08X", tag);
        return text;
    }
    return std::string(text, 4);
}

ChdFile::ChdFile() = default;
ChdFile::~ChdFile() = default;

void ChdFile::Close() {
    file_.Close();
    std::memset(compressors_, 0, sizeof(compressors_));
    logical_bytes_ = meta_offset_ = 0;
    hunk_bytes_ = unit_bytes_ = hunk_count_ = 0;
    compressed_ = false;
    map_.clear();
    map_.shrink_to_fit();
    meta_.clear();
    compressed_buffer_.clear();
    codecs_.reset();
}

bool ChdFile::Open(const std::string& path, std::string* error) {
    Close();
    std::string why;
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        Close();
        return false;
    };
    if (!file_.Open(path, &why)) return fail(why);
    const std::string name = "CHD \"" + path + "\"";
    uint8_t h[kHeaderBytes];
    if (!file_.ReadAt(0, h, sizeof(h))) return fail(name + ": file is too short for a CHD header");
    if (std::memcmp(h, "MComprHD", 8) != 0) return fail(name + ": not a CHD file (bad signature)");
    uint32_t version = be32(h + 12);
    if (version != 5) return fail(name + ": CHD version " + std::to_string(version) + " is not supported (only version 5)");
    if (be32(h + 8) < kHeaderBytes) return fail(name + ": header length is damaged");
    for (int i = 0; i < 4; ++i) compressors_[i] = be32(h + 16 + 4 * i);
    logical_bytes_ = be64(h + 32);
    uint64_t map_offset = be64(h + 40);
    meta_offset_ = be64(h + 48);
    hunk_bytes_ = be32(h + 56);
    unit_bytes_ = be32(h + 60);
    bool has_parent = false;
    for (int i = 104; i < 124; ++i) has_parent |= h[i] != 0;
    if (has_parent) return fail(name + ": needs a parent image, which is not supported");
    if (hunk_bytes_ == 0 || hunk_bytes_ > kMaxHunkBytes) return fail(name + ": hunk size in the header is damaged");
    if (unit_bytes_ == 0 || hunk_bytes_ % unit_bytes_ != 0) return fail(name + ": unit size in the header is damaged");
    uint64_t hunks = (logical_bytes_ + hunk_bytes_ - 1) / hunk_bytes_;
    if (hunks == 0 || hunks > kMaxHunks) return fail(name + ": logical size in the header is damaged");
    hunk_count_ = uint32_t(hunks);
    for (int i = 0; i < 4; ++i) {
        if (compressors_[i] != 0 && !codec_supported(compressors_[i]))
            return fail(name + ": uses the codec \"" + chd_tag_text(compressors_[i]) + "\", which is not supported");
    }
    compressed_ = compressors_[0] != 0;
    if (compressed_) {
        if (hunk_bytes_ % kChdFrameBytes != 0) return fail(name + ": CD codecs need whole 2448-byte frames per hunk");
        codecs_ = std::make_unique<CdCodecSet>();
        if (!DecodeCompressedMap(map_offset, &why)) return fail(name + ": " + why);
    } else if (!ReadUncompressedMap(map_offset, &why)) {
        return fail(name + ": " + why);
    }
    if (!ReadMetadataChain(&why)) return fail(name + ": " + why);
    return true;
}

bool ChdFile::ReadUncompressedMap(uint64_t map_offset, std::string* error) {
    if (!FitsInFile(map_offset, uint64_t(hunk_count_) * 4)) {
        *error = "hunk map is truncated";
        return false;
    }
    std::vector<uint8_t> raw(size_t(hunk_count_) * 4);
    if (!file_.ReadAt(map_offset, raw.data(), raw.size())) {
        *error = "hunk map is truncated";
        return false;
    }
    map_.resize(hunk_count_);
    for (uint32_t i = 0; i < hunk_count_; ++i) {
        uint64_t block = be32(&raw[size_t(i) * 4]);
        // Block 0 is the header, so 0 marks a hunk that was never written.
        map_[i] = MapEntry{uint8_t(ChdHunkKind::Uncompressed), hunk_bytes_, block * hunk_bytes_, 0};
    }
    return true;
}

bool ChdFile::DecodeCompressedMap(uint64_t map_offset, std::string* error) {
    uint8_t mh[16];
    if (!file_.ReadAt(map_offset, mh, sizeof(mh))) {
        *error = "hunk map header is truncated";
        return false;
    }
    uint32_t map_bytes = be32(mh);
    uint64_t first_offset = be48(mh + 4);
    uint16_t map_crc = be16(mh + 10);
    int length_bits = mh[12], self_bits = mh[13], parent_bits = mh[14];
    if (length_bits > 24 || self_bits > 32 || parent_bits > 32) {
        *error = "hunk map header is damaged";
        return false;
    }
    // The size comes from the file: it must lie inside it before it sizes
    // anything.
    if (!FitsInFile(map_offset + 16, map_bytes)) {
        *error = "hunk map is truncated";
        return false;
    }
    std::vector<uint8_t> encoded(map_bytes);
    if (!file_.ReadAt(map_offset + 16, encoded.data(), encoded.size())) {
        *error = "hunk map is truncated";
        return false;
    }
    BitReader br(encoded.data(), encoded.size());
    MapHuffman huff;
    if (!huff.Import(br)) {
        *error = "hunk map code table is damaged";
        return false;
    }

    // First pass: the entry kind of every hunk, with runs of repeats.
    std::vector<uint8_t> kinds(hunk_count_);
    uint8_t last = uint8_t(ChdHunkKind::Codec0);
    uint32_t repeat = 0;
    for (uint32_t i = 0; i < hunk_count_; ++i) {
        if (repeat > 0) {
            kinds[i] = last;
            --repeat;
            continue;
        }
        int v = huff.Decode(br);
        if (v < 0) {
            *error = "hunk map is damaged";
            return false;
        }
        if (v == int(ChdHunkKind::RleSmall)) {
            kinds[i] = last;
            int n = huff.Decode(br);
            repeat = n < 0 ? 0xFFFFFFFF : 2 + uint32_t(n);
        } else if (v == int(ChdHunkKind::RleLarge)) {
            kinds[i] = last;
            int hi = huff.Decode(br);
            int lo = huff.Decode(br);
            repeat = (hi < 0 || lo < 0) ? 0xFFFFFFFF : 2 + 16 + (uint32_t(hi) << 4) + uint32_t(lo);
        } else {
            kinds[i] = last = uint8_t(v);
        }
        if (repeat > hunk_count_) {
            *error = "hunk map is damaged";
            return false;
        }
    }

    // Second pass: lengths, offsets and CRCs, laid out as the 12-byte raw
    // entries that the map CRC covers.
    std::vector<uint8_t> raw(size_t(hunk_count_) * 12);
    map_.resize(hunk_count_);
    uint64_t cur_offset = first_offset;
    uint64_t last_self = 0, last_parent = 0;
    for (uint32_t i = 0; i < hunk_count_; ++i) {
        uint8_t kind = kinds[i];
        uint64_t offset = cur_offset;
        uint32_t length = 0;
        uint16_t crc = 0;
        switch (ChdHunkKind(kind)) {
        case ChdHunkKind::Codec0:
        case ChdHunkKind::Codec1:
        case ChdHunkKind::Codec2:
        case ChdHunkKind::Codec3:
            length = br.Read(length_bits);
            cur_offset += length;
            crc = uint16_t(br.Read(16));
            break;
        case ChdHunkKind::Uncompressed:
            length = hunk_bytes_;
            cur_offset += length;
            crc = uint16_t(br.Read(16));
            break;
        case ChdHunkKind::Self:
            last_self = offset = br.Read(self_bits);
            break;
        case ChdHunkKind::Parent:
            offset = br.Read(parent_bits);
            last_parent = offset;
            break;
        case ChdHunkKind::Self1:
            ++last_self;
            [[fallthrough]];
        case ChdHunkKind::Self0:
            kind = uint8_t(ChdHunkKind::Self);
            offset = last_self;
            break;
        case ChdHunkKind::ParentSelf:
            kind = uint8_t(ChdHunkKind::Parent);
            offset = last_parent = uint64_t(i) * hunk_bytes_ / unit_bytes_;
            break;
        case ChdHunkKind::Parent1:
            last_parent += hunk_bytes_ / unit_bytes_;
            [[fallthrough]];
        case ChdHunkKind::Parent0:
            kind = uint8_t(ChdHunkKind::Parent);
            offset = last_parent;
            break;
        default:
            *error = "hunk map is damaged";
            return false;
        }
        uint8_t* e = &raw[size_t(i) * 12];
        e[0] = kind;
        e[1] = uint8_t(length >> 16);
        e[2] = uint8_t(length >> 8);
        e[3] = uint8_t(length);
        for (int b = 0; b < 6; ++b) e[4 + b] = uint8_t(offset >> (40 - 8 * b));
        e[10] = uint8_t(crc >> 8);
        e[11] = uint8_t(crc);
        map_[i] = MapEntry{kind, length, offset & 0xFFFFFFFFFFFFull, crc};
    }
    if (br.Overrun()) {
        *error = "hunk map is truncated";
        return false;
    }
    if (chd_crc16(raw.data(), raw.size()) != map_crc) {
        *error = "hunk map CRC mismatch";
        return false;
    }
    return true;
}

bool ChdFile::FitsInFile(uint64_t offset, uint64_t length) const {
    const uint64_t size = file_.Size();
    return offset <= size && length <= size - offset;
}

bool ChdFile::ReadMetadataChain(std::string* error) {
    for (uint64_t offset = meta_offset_; offset != 0;) {
        uint8_t mh[16];
        if (meta_.size() >= kMaxMetadataEntries || !file_.ReadAt(offset, mh, sizeof(mh))) {
            *error = "metadata chain is damaged";
            return false;
        }
        meta_.push_back(MetaEntry{be32(mh), be24(mh + 5), offset + 16});
        offset = be64(mh + 8);
    }
    return true;
}

ChdFile::MetaResult ChdFile::FindMetadata(uint32_t tag, uint32_t index, std::string* out, std::string* error) const {
    uint32_t seen = 0;
    for (const MetaEntry& m : meta_) {
        if (m.tag != tag || seen++ != index) continue;
        std::string text;
        if (m.length <= kMaxMetadataBytes) text.resize(m.length);
        if (m.length > kMaxMetadataBytes || !file_.ReadAt(m.offset, text.data(), m.length)) {
            if (error) *error = "metadata entry is damaged";
            return MetaResult::error;
        }
        // Stored with a terminating NUL; keep the text only.
        size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
        if (out) *out = std::move(text);
        return MetaResult::found;
    }
    return MetaResult::not_found;
}

bool ChdFile::ReadHunk(uint32_t hunk, uint8_t* out, std::string* error) {
    if (!IsOpen() || !out) {
        if (error) *error = "CHD is not open";
        return false;
    }
    return ReadHunkAt(hunk, out, 0, error);
}

bool ChdFile::ReadHunkAt(uint32_t hunk, uint8_t* out, int depth, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "hunk " + std::to_string(hunk) + ": " + why;
        return false;
    };
    if (hunk >= hunk_count_) return fail("beyond the end of the image");
    const MapEntry& e = map_[hunk];
    if (!compressed_) {
        if (e.offset == 0) {
            std::memset(out, 0, hunk_bytes_);
            return true;
        }
        return file_.ReadAt(e.offset, out, hunk_bytes_) ? true : fail("data is truncated");
    }
    switch (ChdHunkKind(e.kind)) {
    case ChdHunkKind::Codec0:
    case ChdHunkKind::Codec1:
    case ChdHunkKind::Codec2:
    case ChdHunkKind::Codec3: {
        uint32_t codec = compressors_[e.kind];
        if (codec == 0) return fail("names a codec slot the header leaves empty");
        if (compressed_buffer_.size() < e.length) compressed_buffer_.resize(e.length);
        if (!file_.ReadAt(e.offset, compressed_buffer_.data(), e.length)) return fail("compressed data is truncated");
        std::string why;
        if (!codecs_->Decompress(codec, compressed_buffer_.data(), e.length, out, hunk_bytes_, &why))
            return fail(chd_tag_text(codec) + " decode failed: " + why);
        break;
    }
    case ChdHunkKind::Uncompressed:
        if (!file_.ReadAt(e.offset, out, hunk_bytes_)) return fail("data is truncated");
        break;
    case ChdHunkKind::Self:
        if (e.offset >= hunk_count_ || e.offset == hunk || depth >= kMaxSelfDepth)
            return fail("refers to a hunk that cannot be read");
        return ReadHunkAt(uint32_t(e.offset), out, depth + 1, error);
    case ChdHunkKind::Parent:
        return fail("needs a parent image, which is not supported");
    default:
        return fail("unknown map entry");
    }
    if (chd_crc16(out, hunk_bytes_) != e.crc) return fail("CRC mismatch");
    return true;
}

}  // namespace PS1
