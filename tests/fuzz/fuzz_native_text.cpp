// The native text catalog: whatever loads holds only well-formed entries
// found again by their ids, and every translation lays out into a bounded
// glyph sequence or is refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mods/mod_text_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace TamarindV4;
    static const NativeGlyphMap glyphs = [] {
        NativeGlyphMap map;
        for (uint32_t c = 0x21; c < 0x7F; ++c) map[c] = static_cast<uint16_t>(c);
        for (uint32_t c = 0xC0; c < 0x180; ++c) map[c] = static_cast<uint16_t>(c);
        return map;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    NativeTextCatalog catalog;
    std::string error;
    if (!catalog.load(text, "", error)) {
        if (error.empty() || !catalog.entries().empty()) std::abort();
        return 0;
    }
    NativeTextLayout layout;
    layout.line_width = 1 + static_cast<uint32_t>(size % 40);
    layout.lines_per_page = 1 + static_cast<uint32_t>(size % 5);
    layout.space_glyph = 0x20;
    layout.line_break_bits = 0x1000;
    layout.page_break_bits = 0x2000;
    layout.end_bits = 0x4000;
    for (const auto& [id, entry] : catalog.entries()) {
        if (id.empty() || id.size() > 160 || entry.original.empty() || entry.source_sha256.size() != 64) std::abort();
        if (catalog.find(id) != &entry) std::abort();
        std::vector<uint16_t> out;
        if (native_text_encode(entry.translation, glyphs, layout, out, error)) {
            if (out.empty() || out.size() > 32768 || !error.empty() || !(out.back() & 0x6000)) std::abort();
        } else if (error.empty() || !out.empty()) {
            std::abort();
        }
    }
    return 0;
}
