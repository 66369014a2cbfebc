#include "runtime/disc/cd_ecc.h"

#include <array>
#include <cstring>

namespace PS1 {
namespace {

struct EccTables {
    uint8_t f[256];  // multiply by alpha in GF(2^8), polynomial 0x11D
    uint8_t b[256];  // inverse of (x ^ f(x))
};

const EccTables& ecc_tables() {
    static const EccTables t = [] {
        EccTables e{};
        for (int i = 0; i < 256; ++i) {
            int j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            e.f[i] = uint8_t(j);
            e.b[i ^ j] = uint8_t(i);
        }
        return e;
    }();
    return t;
}

// One parity set: `major` codewords of `minor` symbols each, walking the
// 16-bit words of the sector as the CD-ROM layout interleaves them.
void compute_block(const uint8_t* src, uint32_t major_count, uint32_t minor_count, uint32_t major_mult,
                   uint32_t minor_inc, uint8_t* dest) {
    const EccTables& t = ecc_tables();
    const uint32_t size = major_count * minor_count;
    for (uint32_t major = 0; major < major_count; ++major) {
        uint32_t index = (major >> 1) * major_mult + (major & 1);
        uint8_t a = 0, b = 0;
        for (uint32_t minor = 0; minor < minor_count; ++minor) {
            uint8_t v = src[index];
            index += minor_inc;
            if (index >= size) index -= size;
            a ^= v;
            b ^= v;
            a = t.f[a];
        }
        a = t.b[t.f[a] ^ b];
        dest[major] = a;
        dest[major + major_count] = a ^ b;
    }
}

}  // namespace

void cd_ecc_generate(uint8_t* sector) {
    // Mode 2 Form 1 parity treats the header as zero (the sub-header is
    // protected instead); Mode 1 parity covers the header.
    uint8_t header[4] = {};
    const bool mode2 = sector[15] == 2;
    if (mode2) {
        std::memcpy(header, sector + 12, 4);
        std::memset(sector + 12, 0, 4);
    }
    compute_block(sector + 0xC, 86, 24, 2, 86, sector + kCdEccPOffset);
    compute_block(sector + 0xC, 52, 43, 86, 88, sector + kCdEccQOffset);
    if (mode2) std::memcpy(sector + 12, header, 4);
}

bool cd_ecc_verify(const uint8_t* sector) {
    uint8_t copy[2352];
    std::memcpy(copy, sector, sizeof(copy));
    cd_ecc_generate(copy);
    return std::memcmp(copy + kCdEccPOffset, sector + kCdEccPOffset, 172 + 104) == 0;
}

void cd_ecc_clear(uint8_t* sector) {
    std::memset(sector + kCdEccPOffset, 0, 172);
    std::memset(sector + kCdEccQOffset, 0, 104);
}

}  // namespace PS1
