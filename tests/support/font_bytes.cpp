#include "support/font_bytes.h"

#include <cstring>

namespace Tamarind::test {

namespace {

void be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

// The font's tables at `base` in the file (a collection puts them after
// its own header; their offsets count from the file's start).
std::vector<uint8_t> tables_at(size_t base) {
    struct Table {
        const char* tag;
        uint32_t length;
    };
    // cmap: its header, one encoding record, and that record's subtable
    // header at offset 12.
    const Table tables[] = {{"cmap", 20}, {"glyf", 16}, {"head", 54}, {"hhea", 36}, {"hmtx", 8}, {"loca", 8}};
    const size_t n = sizeof tables / sizeof tables[0];
    std::vector<uint8_t> b(12 + 16 * n, 0);
    be32(b, 0, 0x00010000u);
    b[5] = static_cast<uint8_t>(n);
    size_t at = base + b.size();
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(&b[12 + 16 * i], tables[i].tag, 4);
        be32(b, 12 + 16 * i + 8, static_cast<uint32_t>(at));
        be32(b, 12 + 16 * i + 12, tables[i].length);
        at += tables[i].length;
    }
    const size_t cmap = b.size();
    for (const Table& t : tables) b.insert(b.end(), t.length, 0);
    b[cmap + 3] = 1;            // one encoding record
    be32(b, cmap + 8, 12);      // its subtable
    b[cmap + 12 + 1] = 4;       // of format 4
    return b;
}

}  // namespace

std::vector<uint8_t> minimal_font_tables() { return tables_at(0); }

std::vector<uint8_t> minimal_font_collection() {
    std::vector<uint8_t> head(16, 0);
    std::memcpy(head.data(), "ttcf", 4);
    be32(head, 4, 0x00010000u);
    be32(head, 8, 1);
    be32(head, 12, 16);
    const std::vector<uint8_t> font = tables_at(16);
    head.insert(head.end(), font.begin(), font.end());
    return head;
}

}  // namespace Tamarind::test
