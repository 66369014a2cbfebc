// CRC-32 (slicing by eight), SHA-256 and SHA-1, plus the whole-file SHA-256.
#include "runtime/disc/digest.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include <cerrno>
#include <unistd.h>

#include "platform/regular_file.h"

namespace {

constexpr uint32_t kCrcPoly = 0xEDB88320u;

struct CrcTables {
    uint32_t t[8][256];
};

// Built at first use; the contents do not depend on which thread builds them
// and C++ guarantees the initialisation of a function-local static runs once.
const CrcTables& crc_tables() {
    static const CrcTables tables = [] {
        CrcTables ct{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrcPoly : c >> 1;
            ct.t[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                ct.t[k][i] = (ct.t[k - 1][i] >> 8) ^ ct.t[0][ct.t[k - 1][i] & 0xFF];
        return ct;
    }();
    return tables;
}

const uint32_t* crc_bytewise_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrcPoly : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table.data();
}

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t load_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void store_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void sha256_block(uint32_t s[8], const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(p + 4 * i);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256K[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    s[0] += a; s[1] += b; s[2] += c; s[3] += d;
    s[4] += e; s[5] += f; s[6] += g; s[7] += h;
}

void sha1_block(uint32_t s[5], const uint8_t* p) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(p + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
        else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
        else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
        else { f = b ^ c ^ d; k = 0xCA62C1D6; }
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    s[0] += a; s[1] += b; s[2] += c; s[3] += d; s[4] += e;
}

// The two hashes share their buffering and padding (Merkle-Damgard, 64-byte
// blocks, big-endian bit length); only the compression and state size differ.
template <typename Ctx, void (*Block)(uint32_t*, const uint8_t*)>
void md_update(Ctx* ctx, const void* data, uint64_t size) {
    if (!ctx || size == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    ctx->total_bytes += size;
    if (ctx->buffered) {
        uint64_t take = 64 - ctx->buffered;
        if (take > size) take = size;
        std::memcpy(ctx->buffer + ctx->buffered, p, size_t(take));
        ctx->buffered += take;
        p += take;
        size -= take;
        if (ctx->buffered < 64) return;
        Block(ctx->state, ctx->buffer);
        ctx->buffered = 0;
    }
    while (size >= 64) {
        Block(ctx->state, p);
        p += 64;
        size -= 64;
    }
    if (size) {
        std::memcpy(ctx->buffer, p, size_t(size));
        ctx->buffered = size;
    }
}

template <typename Ctx, void (*Block)(uint32_t*, const uint8_t*), int Words>
void md_final(Ctx* ctx, uint8_t* out) {
    uint8_t tail[128] = {};
    uint64_t n = ctx->buffered;
    std::memcpy(tail, ctx->buffer, size_t(n));
    tail[n] = 0x80;
    uint64_t blocks = (n < 56) ? 1 : 2;
    uint64_t bits = ctx->total_bytes * 8;
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
    for (uint64_t b = 0; b < blocks; ++b) Block(ctx->state, tail + 64 * b);
    for (int i = 0; i < Words; ++i) store_be32(out + 4 * i, ctx->state[i]);
    std::memset(ctx, 0, sizeof(*ctx));
}

}  // namespace

extern "C" {

uint32_t crc32_update(uint32_t crc, const void* data, uint64_t size) {
    if (!data || size == 0) return crc;
    const CrcTables& ct = crc_tables();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size >= 8) {
        uint32_t lo = (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)) ^ crc;
        crc = ct.t[7][lo & 0xFF] ^ ct.t[6][(lo >> 8) & 0xFF] ^ ct.t[5][(lo >> 16) & 0xFF] ^ ct.t[4][lo >> 24] ^
              ct.t[3][p[4]] ^ ct.t[2][p[5]] ^ ct.t[1][p[6]] ^ ct.t[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--) crc = (crc >> 8) ^ ct.t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

uint32_t crc32_compute(const void* data, uint64_t size) {
    return ~crc32_update(0xFFFFFFFFu, data, size);
}

uint32_t tamui_crc32_compute(const void* data, uint64_t size) {
    if (!data || size == 0) return 0;
    const uint32_t* t = crc_bytewise_table();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint64_t i = 0; i < size; ++i) crc = (crc >> 8) ^ t[(crc ^ p[i]) & 0xFF];
    return ~crc;
}

void psx_sha256_init(PsxSha256Ctx* ctx) {
    static const uint32_t iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memset(ctx, 0, sizeof(*ctx));
    std::memcpy(ctx->state, iv, sizeof(iv));
}

void psx_sha256_update(PsxSha256Ctx* ctx, const void* data, uint64_t size) {
    md_update<PsxSha256Ctx, sha256_block>(ctx, data, size);
}

void psx_sha256_final(PsxSha256Ctx* ctx, uint8_t out[32]) {
    md_final<PsxSha256Ctx, sha256_block, 8>(ctx, out);
}

void psx_sha256_compute(const void* data, uint64_t size, uint8_t out[32]) {
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    psx_sha256_update(&ctx, data, size);
    psx_sha256_final(&ctx, out);
}

void psx_sha1_init(PsxSha1Ctx* ctx) {
    static const uint32_t iv[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::memset(ctx, 0, sizeof(*ctx));
    std::memcpy(ctx->state, iv, sizeof(iv));
}

void psx_sha1_update(PsxSha1Ctx* ctx, const void* data, uint64_t size) {
    md_update<PsxSha1Ctx, sha1_block>(ctx, data, size);
}

void psx_sha1_final(PsxSha1Ctx* ctx, uint8_t out[20]) {
    md_final<PsxSha1Ctx, sha1_block, 5>(ctx, out);
}

void psx_sha1_compute(const void* data, uint64_t size, uint8_t out[20]) {
    PsxSha1Ctx ctx;
    psx_sha1_init(&ctx);
    psx_sha1_update(&ctx, data, size);
    psx_sha1_final(&ctx, out);
}

void psx_digest_hex(const uint8_t* digest, size_t size, char* out) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    out[2 * size] = '\0';
}

int psx_sha256_file_utf8(const char* path, uint8_t out[32]) {
    if (!path) return int(PsxFileHashResult::open_failed);
    return int(psx_sha256_file(std::filesystem::path(reinterpret_cast<const char8_t*>(path)), out));
}

}  // extern "C"

// This host has no platform hashing service worth a second code path, so the
// file is hashed with our own routine directly.
PsxFileHashResult psx_sha256_file(const std::filesystem::path& path, uint8_t out[32]) {
    constexpr size_t kPiece = 1u << 20;
    // Regular files only, opened without blocking: a pipe has no digest.
    const int fd = Tamarind::platform::open_regular_file(path, nullptr);
    if (fd < 0) return PsxFileHashResult::open_failed;
    std::unique_ptr<char[]> piece(new char[kPiece]);
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    for (;;) {
        const ssize_t got = ::read(fd, piece.get(), kPiece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return PsxFileHashResult::read_failed;
        }
        if (got == 0) break;
        psx_sha256_update(&ctx, piece.get(), uint64_t(got));
    }
    ::close(fd);
    psx_sha256_final(&ctx, out);
    return PsxFileHashResult::ok;
}
