/* The comparison of a loaded boot executable with the per-page CRC-32 table
 * of the executable the native code was generated from. */
#ifndef TAMARIND_VALIDITY_TEXT_SOURCE_H
#define TAMARIND_VALIDITY_TEXT_SOURCE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks in bitmap (bit page & 31 of word page >> 5, words below
 * bitmap_words) every page whose loaded bytes differ from the table, or that
 * reaches past the loaded length; returns how many pages it newly marked and
 * the first one's address through first_out. */
uint32_t psx_text_source_mismatch(const uint8_t* bytes, uint32_t address, uint32_t length, const uint32_t* crcs,
                                  uint32_t crc_count, uint32_t crc_base, uint32_t crc_span, uint32_t* bitmap,
                                  uint32_t bitmap_words, uint32_t* first_out);

#ifdef __cplusplus
}
#endif

#endif
