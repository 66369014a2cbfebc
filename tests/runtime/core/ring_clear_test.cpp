// Clearing a buffer page by page: every byte inside it ends zero wherever
// the buffer starts and ends relative to the pages, and nothing outside it
// is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/ring_clear.h"

namespace {

TEST(PageClear, ClearsExactlyTheBufferWhateverItsPlaceOnThePages) {
    struct Case {
        size_t start, bytes;  // start: bytes past a page boundary
    };
    const Case cases[] = {
        {0, 3 * 4096},     // whole pages
        {100, 2 * 4096},   // starts and ends inside a page
        {4000, 200},       // straddles one boundary
        {10, 50},          // inside one page
        {0, 1},            // one byte
        {4095, 4097 + 5},  // from a page's last byte past the next page
        {0, 0},            // nothing
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block(6 * 4096 + 64, 0xCC);
        uint8_t* page = block.data() + (4096 - reinterpret_cast<uintptr_t>(block.data()) % 4096) % 4096;
        uint8_t* buf = page + c.start;
        // Zero pages and pages with a byte left at an end or at a boundary.
        for (size_t i = 0; i < c.bytes; ++i) buf[i] = 0;
        for (size_t i = 0; i < c.bytes; ++i) {
            const uintptr_t a = reinterpret_cast<uintptr_t>(buf + i);
            if (i == 0 || i + 1 == c.bytes || a % 4096 == 0 || a % 4096 == 4095) buf[i] = 0x5A;
        }
        psx_clear_pages(buf, c.bytes);
        for (size_t i = 0; i < block.size(); ++i) {
            const bool inside = block.data() + i >= buf && block.data() + i < buf + c.bytes;
            ASSERT_EQ(block[i], inside ? 0 : 0xCC) << "start " << c.start << " bytes " << c.bytes << " at " << i;
        }
    }
}

}  // namespace
