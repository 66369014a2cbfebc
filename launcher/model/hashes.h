/* The launcher's content hashes: SHA-256 and SHA-1 of a buffer in one call,
 * the published algorithms (the program's own digests underneath), and the
 * text form of a SHA-1 digest. */
#ifndef TAMARIND_LAUNCHER_HASHES_H
#define TAMARIND_LAUNCHER_HASHES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 32-byte digest in the standard (big-endian) byte order; size 0 gives
 * the digest of the empty message. Answers `out`. */
uint8_t* tamui_sha256_compute(const void* data, uint64_t size, uint8_t out[32]);
/* The 20-byte digest in the standard byte order. */
void tamui_sha1_compute(const void* data, uint64_t size, uint8_t out[20]);
/* 40 lowercase hexadecimal digits and a terminating zero. */
void tamui_sha1_hex(const uint8_t digest[20], char out[41]);

#ifdef __cplusplus
}
#endif

#endif
