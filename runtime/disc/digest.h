/* The program's own digests: CRC-32 (zlib/PNG variant), SHA-256 and SHA-1.
 * Disc identity, BIOS checks, mods, replays and the launcher all compare
 * against values stored in files, so every routine is the published
 * algorithm bit for bit. All functions are safe to call from any thread. */
#ifndef TAMARIND_RUNTIME_DISC_DIGEST_H
#define TAMARIND_RUNTIME_DISC_DIGEST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* CRC-32: reflected polynomial 0xEDB88320. crc32_update applies no inversion;
 * start from 0xFFFFFFFF and complement the last value yourself. */
uint32_t crc32_update(uint32_t crc, const void* data, uint64_t size);
uint32_t crc32_compute(const void* data, uint64_t size);
/* Same value as crc32_compute, byte at a time (the launcher's copy). */
uint32_t tamui_crc32_compute(const void* data, uint64_t size);

typedef struct PsxSha256Ctx {
    uint32_t state[8];
    uint64_t total_bytes;
    uint8_t buffer[64];
    uint64_t buffered;
} PsxSha256Ctx;

void psx_sha256_init(PsxSha256Ctx* ctx);
void psx_sha256_update(PsxSha256Ctx* ctx, const void* data, uint64_t size);
/* Writes 32 bytes; the context must be initialised again before reuse. */
void psx_sha256_final(PsxSha256Ctx* ctx, uint8_t out[32]);
void psx_sha256_compute(const void* data, uint64_t size, uint8_t out[32]);

typedef struct PsxSha1Ctx {
    uint32_t state[5];
    uint64_t total_bytes;
    uint8_t buffer[64];
    uint64_t buffered;
} PsxSha1Ctx;

void psx_sha1_init(PsxSha1Ctx* ctx);
void psx_sha1_update(PsxSha1Ctx* ctx, const void* data, uint64_t size);
void psx_sha1_final(PsxSha1Ctx* ctx, uint8_t out[20]);
void psx_sha1_compute(const void* data, uint64_t size, uint8_t out[20]);

/* Lowercase hexadecimal text of a digest, two digits per byte, NUL-ended:
 * out must hold 2 * size + 1 bytes. */
void psx_digest_hex(const uint8_t* digest, size_t size, char* out);

/* SHA-256 of a whole file (UTF-8 path) in 1 MiB pieces. Answers 0 (digest
 * written), 1 (could not open) or 2 (read failed or ended early); out is left
 * untouched unless the answer is 0. */
int psx_sha256_file_utf8(const char* path, uint8_t out[32]);

#ifdef __cplusplus
}

#include <filesystem>

enum class PsxFileHashResult : int { ok = 0, open_failed = 1, read_failed = 2 };

PsxFileHashResult psx_sha256_file(const std::filesystem::path& path, uint8_t out[32]);
#endif

#endif
