/* The page comparison start-up uses to find executable pages that differ
 * from the compiled executable. Kept here until start-up itself is built. */
#include "host/text_source.h"

#include <zlib.h>

static int mark(uint32_t* bitmap, uint32_t words, uint32_t page) {
    if ((page >> 5) >= words) return 0;
    uint32_t bit = 1u << (page & 31);
    if (bitmap[page >> 5] & bit) return 0;
    bitmap[page >> 5] |= bit;
    return 1;
}

uint32_t psx_text_source_mismatch(const uint8_t* bytes, uint32_t address, uint32_t length, const uint32_t* crcs,
                                  uint32_t crc_count, uint32_t crc_base, uint32_t crc_span, uint32_t* bitmap,
                                  uint32_t bitmap_words, uint32_t* first_out) {
    uint32_t marked = 0, first = 0;
    if (first_out) *first_out = 0;
    if (!bytes || !bitmap || !bitmap_words || length == 0) return 0;
    if (address != crc_base) {
        /* A different load address: nothing of it matches the compiled code. */
        for (uint32_t a = address & ~0xFFFu; a < address + length && a >= (address & ~0xFFFu); a += 4096u) {
            if (mark(bitmap, bitmap_words, a >> 12) && marked++ == 0) first = a;
        }
    } else {
        if (!crcs || crc_count == 0) return 0;
        uint32_t off = 0, i = 0;
        while (off < crc_span && i < crc_count) {
            uint32_t page_addr = address + off;
            uint32_t piece = 4096u - (page_addr & 0xFFFu);
            if (piece > crc_span - off) piece = crc_span - off;
            int differs = off + piece > length;
            if (!differs) {
                uint32_t crc = (uint32_t)crc32(0L, bytes + off, piece);
                differs = crc != crcs[i];
            }
            if (differs && mark(bitmap, bitmap_words, page_addr >> 12) && marked++ == 0) first = page_addr & ~0xFFFu;
            off += piece;
            ++i;
        }
    }
    if (first_out) *first_out = marked ? first : 0;
    return marked;
}
