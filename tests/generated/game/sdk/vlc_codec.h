// A small movie-frame codec of the tests' own: a prefix code set for the
// run-level codes (with an escape, an end-of-block code and codes that need
// the long table), its look-up tables in the layout the frame expanders read
// (one entry per 13-bit window with up to three codes; windows starting with
// eight zero bits sent to the long table), DC size codes for version 3, an
// encoder of frames of versions 2 and 3, and the run-level words each frame
// must expand to, computed from the frame's description alone.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace Tamarind::test::vlc {

inline constexpr uint16_t kEob = 0xFE00u, kEscape = 0x7C1Fu;

// Guest addresses of the tables in the game's data.
inline constexpr uint32_t kAcTable = 0x80085520u, kAcLongTable = 0x80095520u;
inline constexpr uint32_t kDcLumaTable = 0x80084520u, kDcChromaTable = 0x80084D20u;

struct Code {
    const char* bits;
    uint16_t value;
};

// Complete prefix code: the '1' and '01' subtrees hold short codes, '00...'
// codes up to eight bits, and eight zero bits lead into the long codes.
inline const std::vector<Code>& ac_codes() {
    static const std::vector<Code> codes = {
        {"10", kEob},           {"110", 0x0001},        {"1110", 0x0002},       {"11110", 0x0401},
        {"111110", 0x0802},     {"1111110", 0x7C20},    {"1111111", 0xFC01},    {"011", 0x0003},
        {"0100", 0x0C01},       {"0101", 0x03FF},       {"001", 0x1001},        {"0001", 0x1402},
        {"00001", 0x1803},      {"000001", kEscape},    {"0000001", 0x2001},    {"00000001", 0x2402},
        {"000000001", 0x2801},  {"0000000001", 0x2C01}, {"00000000001", 0x3001}, {"000000000001", 0x3401},
    };
    return codes;
}

// DC size codes of version 3 (size = index).
inline const std::vector<std::string>& dc_luma_codes() {
    static const std::vector<std::string> c = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
    return c;
}
inline const std::vector<std::string>& dc_chroma_codes() {
    static const std::vector<std::string> c = {"00", "01", "10", "110", "1110", "11110", "111110", "1111110",
                                               "11111110"};
    return c;
}

inline std::string window(uint32_t value, int bits) {
    std::string s;
    for (int i = bits - 1; i >= 0; --i) s += (value >> i) & 1 ? '1' : '0';
    return s;
}

inline const Code* match(const std::string& bits, size_t pos) {
    for (const Code& c : ac_codes()) {
        const std::string cb = c.bits;
        if (bits.compare(pos, cb.size(), cb) == 0 && pos + cb.size() <= bits.size()) return &c;
    }
    return nullptr;
}

struct Entry {
    uint16_t bits, c1, c2, c3;
};

// The run-level table: 8192 entries; the long table: 512.
inline std::vector<Entry> ac_table() {
    std::vector<Entry> t(8192);
    for (uint32_t i = 0; i < 8192; ++i) {
        const std::string w = window(i, 13);
        if (w.compare(0, 8, "00000000") == 0) {
            t[i] = {0, 0, 0, 0};
            continue;
        }
        uint16_t codes[3] = {0, 0, 0};
        size_t pos = 0;
        int n = 0;
        while (n < 3) {
            if (w.compare(pos, 8, "00000000") == 0 && pos + 8 <= 13) break;
            const Code* c = match(w, pos);
            if (!c) break;
            codes[n++] = c->value;
            pos += std::string(c->bits).size();
            if (c->value == kEob || c->value == kEscape) break;
        }
        t[i] = {static_cast<uint16_t>(pos), codes[0], codes[1], codes[2]};
    }
    return t;
}

inline std::vector<Entry> ac_long_table() {
    std::vector<Entry> t(512);
    for (uint32_t i = 0; i < 512; ++i) {
        const std::string w = "00000000" + window(i, 9);
        const Code* c = match(w, 0);
        t[i] = c ? Entry{static_cast<uint16_t>(std::string(c->bits).size() - 8), c->value, 0, 0}
                 : Entry{9, 0x3FFF, 0, 0};  // never encoded
    }
    return t;
}

// 256 entries by the top byte: +0 size-code length, +2 size.
inline std::vector<Entry> dc_table(const std::vector<std::string>& codes) {
    std::vector<Entry> t(256, Entry{8, 0, 0, 0});
    for (uint32_t i = 0; i < 256; ++i) {
        const std::string w = window(i, 8);
        for (size_t s = 0; s < codes.size(); ++s)
            if (w.compare(0, codes[s].size(), codes[s]) == 0)
                t[i] = {static_cast<uint16_t>(codes[s].size()), static_cast<uint16_t>(s), 0xDEAD, 0xBEEF};
    }
    return t;
}

// A block: its DC value (version 2) or DC difference (version 3), and its
// run-level codes; a code outside the code set goes as an escape.
struct Block {
    int dc;
    std::vector<uint16_t> ac;
};

struct Frame {
    uint16_t head0 = 0x0040, head1 = 0x3800, scale = 8, version = 2;
    std::vector<Block> blocks;
};

class BitWriter {
public:
    void put(const std::string& bits) { bits_ += bits; }
    void put(uint32_t value, int n) { bits_ += window(value, n); }
    // Little-endian half-words, each filled from its top bit; zero padding
    // for the decoder's look-ahead.
    std::vector<uint16_t> halves() const {
        std::string b = bits_;
        b.append(16 * 8 - b.size() % 16, '0');
        std::vector<uint16_t> out;
        for (size_t i = 0; i < b.size(); i += 16) out.push_back(static_cast<uint16_t>(std::stoul(b.substr(i, 16), nullptr, 2)));
        return out;
    }

private:
    std::string bits_;
};

inline void put_ac(BitWriter& w, const std::vector<uint16_t>& ac) {
    for (uint16_t v : ac) {
        const Code* found = nullptr;
        for (const Code& c : ac_codes())
            if (c.value == v && v != kEob && v != kEscape) found = &c;
        if (found) {
            w.put(found->bits);
        } else {
            w.put("000001");
            w.put(v, 16);
        }
    }
    w.put("10");  // end of block
}

inline int dc_size(int d) {
    int s = 0;
    for (int m = std::abs(d); m; m >>= 1) ++s;
    return s;
}

// The frame as bytes: the four header half-words and the stream.
inline std::vector<uint16_t> encode(const Frame& f) {
    BitWriter w;
    int index = 0;
    for (const Block& b : f.blocks) {
        if (f.version == 3) {
            const int s = dc_size(b.dc);
            w.put(index <= 1 ? dc_chroma_codes()[s] : dc_luma_codes()[s]);
            if (s) w.put(static_cast<uint32_t>(b.dc > 0 ? b.dc : b.dc + (1 << s) - 1), s);
            index = (index + 1) % 6;
        } else {
            w.put(static_cast<uint32_t>(b.dc), 10);
        }
        put_ac(w, b.ac);
    }
    w.put(f.version == 3 ? 0x3FFu : 0x1FFu, 10);  // end of frame
    std::vector<uint16_t> out = {f.head0, f.head1, f.scale, f.version};
    for (uint16_t h : w.halves()) out.push_back(h);
    return out;
}

// What the frame expands to: the header pair, per block the DC code, the
// run-level codes and the end code, then 64 more end codes.
inline std::vector<uint16_t> expected(const Frame& f) {
    std::vector<uint16_t> out = {f.head0, f.head1};
    int pred[3] = {0, 0, 0}, index = 0;
    for (const Block& b : f.blocks) {
        uint32_t dc = static_cast<uint32_t>(b.dc);
        if (f.version == 3) {
            int& p = pred[index < 2 ? index : 2];
            p += b.dc;
            const int v = p * 4;
            dc = static_cast<uint32_t>(v >= 0 ? v : v + 0x400);
            index = (index + 1) % 6;
        }
        out.push_back(static_cast<uint16_t>((uint32_t(f.scale) << 10) | dc));
        for (uint16_t v : b.ac) out.push_back(v);
        out.push_back(kEob);
    }
    out.insert(out.end(), 64, kEob);
    return out;
}

}  // namespace Tamarind::test::vlc
