#include "runtime/validity/text_source.h"

#include "runtime/disc/digest.h"

namespace {

int mark_page(uint32_t* bitmap, uint32_t words, uint32_t page) {
    if ((page >> 5) >= words) return 0;
    const uint32_t bit = 1u << (page & 31);
    if (bitmap[page >> 5] & bit) return 0;
    bitmap[page >> 5] |= bit;
    return 1;
}

}  // namespace

extern "C" uint32_t psx_text_source_mismatch(const uint8_t* bytes, uint32_t address, uint32_t length,
                                             const uint32_t* crcs, uint32_t crc_count, uint32_t crc_base,
                                             uint32_t crc_span, uint32_t* bitmap, uint32_t bitmap_words,
                                             uint32_t* first_out) {
    uint32_t marked = 0;
    uint32_t first = 0;
    auto note = [&](uint32_t page_address) {
        if (mark_page(bitmap, bitmap_words, page_address >> 12) && marked++ == 0) first = page_address & ~0xFFFu;
    };
    if (first_out) *first_out = 0;
    if (!bitmap || bitmap_words == 0) return 0;
    if (address != crc_base) {
        // Loaded elsewhere: none of it is the code the build was made from.
        const uint64_t end = static_cast<uint64_t>(address) + length;
        for (uint64_t a = address & ~0xFFFull; a < end; a += 0x1000) note(static_cast<uint32_t>(a));
    } else if (crcs) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < crc_count && offset < crc_span; ++i) {
            const uint32_t page_address = address + offset;
            uint32_t step = 0x1000u - (page_address & 0xFFFu);
            if (step > crc_span - offset) step = crc_span - offset;
            bool foreign = !bytes || static_cast<uint64_t>(offset) + step > length;
            if (!foreign) foreign = crc32_compute(bytes + offset, step) != crcs[i];
            if (foreign) note(page_address);
            offset += step;
        }
    }
    if (first_out) *first_out = marked ? first : 0;
    return marked;
}
