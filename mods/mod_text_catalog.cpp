#include "mods/mod_text_catalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <utility>

namespace TamarindV4 {

namespace {

using Json = nlohmann::json;

bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// What a missing or mistyped key reads as.
std::string text_of(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Truncated towards zero, as an integer reading of a JSON number; 0 for
// anything else.
bool schema_is_one(const Json& root) {
    const auto it = root.find("schema");
    if (it == root.end() || !it->is_number()) return false;
    const double value = it->get<double>();
    return value >= 1.0 && value < 2.0;
}

bool lower_hex_digest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The JSON grammar of the reader above, but a string's bytes are taken as
// they stand and an escaped surrogate without its partner becomes its own
// three bytes: a text that is not UTF-8 then reaches the catalog's decoder,
// which names the entry. Used only on a text the reader refused, so what
// it refuses keeps the reader's message.
class RawTextReader {
public:
    explicit RawTextReader(const std::string& text)
        : at_(reinterpret_cast<const unsigned char*>(text.data())), end_(at_ + text.size()) {}

    bool read(Json& out) {
        if (!value(out, 0)) return false;
        blanks();
        return at_ == end_;
    }

private:
    static constexpr int kDepthLimit = 512;

    void blanks() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }
    bool take(char c) {
        blanks();
        if (at_ == end_ || *at_ != static_cast<unsigned char>(c)) return false;
        ++at_;
        return true;
    }
    bool word(const char* w) {
        for (; *w; ++w, ++at_) {
            if (at_ == end_ || *at_ != static_cast<unsigned char>(*w)) return false;
        }
        return true;
    }
    static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

    bool value(Json& out, int depth) {
        blanks();
        if (at_ == end_ || depth > kDepthLimit) return false;
        switch (*at_) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': {
            std::string text;
            if (!string(text)) return false;
            out = std::move(text);
            return true;
        }
        case 't': out = true; return word("true");
        case 'f': out = false; return word("false");
        case 'n': out = nullptr; return word("null");
        default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        ++at_;
        out = Json::object();
        if (take('}')) return true;
        do {
            std::string key;
            blanks();
            if (at_ == end_ || *at_ != '"' || !string(key) || !take(':')) return false;
            Json item;
            if (!value(item, depth + 1)) return false;
            out[key] = std::move(item);
        } while (take(','));
        return take('}');
    }

    bool array(Json& out, int depth) {
        ++at_;
        out = Json::array();
        if (take(']')) return true;
        do {
            Json item;
            if (!value(item, depth + 1)) return false;
            out.push_back(std::move(item));
        } while (take(','));
        return take(']');
    }

    bool number(Json& out) {
        const unsigned char* start = at_;
        if (at_ < end_ && *at_ == '-') ++at_;
        if (at_ == end_ || !digit(*at_)) return false;
        if (*at_ == '0') ++at_;
        else while (at_ < end_ && digit(*at_)) ++at_;
        if (at_ < end_ && *at_ == '.') {
            ++at_;
            if (at_ == end_ || !digit(*at_)) return false;
            while (at_ < end_ && digit(*at_)) ++at_;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !digit(*at_)) return false;
            while (at_ < end_ && digit(*at_)) ++at_;
        }
        double v = 0.0;
        // A value past a double's range is no schema number either way.
        std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(at_), v);
        out = v;
        return true;
    }

    bool hex4(uint32_t& unit) {
        if (end_ - at_ < 4) return false;
        unit = 0;
        for (int k = 0; k < 4; ++k, ++at_) {
            const unsigned char c = *at_;
            const uint32_t d = digit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10u : c >= 'A' && c <= 'F' ? c - 'A' + 10u : 16u;
            if (d > 15) return false;
            unit = unit << 4 | d;
        }
        return true;
    }

    static void put(std::string& text, uint32_t cp) {
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | cp >> 6);
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | cp >> 12);
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | cp >> 18);
            text += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool string(std::string& text) {
        ++at_;
        for (;;) {
            if (at_ == end_) return false;
            const unsigned char c = *at_++;
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                text += static_cast<char>(c);
                continue;
            }
            if (at_ == end_) return false;
            const unsigned char e = *at_++;
            switch (e) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!hex4(unit)) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF && end_ - at_ >= 6 && at_[0] == '\\' && at_[1] == 'u') {
                    const unsigned char* back = at_;
                    at_ += 2;
                    uint32_t low = 0;
                    if (!hex4(low)) return false;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        put(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        break;
                    }
                    at_ = back;  // the next escape stands on its own
                }
                put(text, unit);
                break;
            }
            default: return false;
            }
        }
    }

    const unsigned char* at_;
    const unsigned char* end_;
};

}  // namespace

bool NativeTextCatalog::load(const std::string& json_text, const std::string& language, std::string& error) {
    entries_.clear();
    error.clear();
    if (json_text.size() > kNativeTextCatalogLimit) return fail(error, "Translation catalog exceeds 8 MiB");
    // The catalog's grammar (json11's) has no byte-order mark; the reader
    // below would skip one, so it is refused here.
    if (json_text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        return fail(error, "Translation catalog begins with a byte-order mark");
    }
    Json root;
    try {
        root = Json::parse(json_text);
    } catch (const Json::exception& e) {
        if (!RawTextReader(json_text).read(root)) return fail(error, e.what());
    }
    const std::string own_language = root.is_object() ? text_of(root, "language") : std::string();
    if (!root.is_object() || !schema_is_one(root) || own_language.empty() ||
        (!language.empty() && language != own_language) || !root.contains("entries") || !root["entries"].is_array()) {
        return fail(error, "Expected native-text schema 1 and the selected language");
    }
    std::map<std::string, NativeTextEntry> recorded;
    std::vector<uint32_t> scratch;
    for (const Json& item : root["entries"]) {
        NativeTextEntry entry;
        if (item.is_object()) {
            entry.id = text_of(item, "id");
            entry.original = text_of(item, "original");
            entry.translation = text_of(item, "translation");
            entry.source_sha256 = text_of(item, "source_sha256");
        }
        const auto translation = item.is_object() ? item.find("translation") : item.end();
        if (!item.is_object() || entry.id.empty() || entry.id.size() > 160 || entry.original.empty() ||
            translation == item.end() || !translation->is_string() || recorded.count(entry.id)) {
            return fail(error, "Invalid or duplicate translation ID: " + entry.id);
        }
        const std::string id = entry.id;
        if (!lower_hex_digest(entry.source_sha256)) return fail(error, "Missing source SHA-256: " + id);
        std::string why;
        if (!native_text_utf8(entry.original, scratch, why) || !native_text_utf8(entry.translation, scratch, why)) {
            return fail(error, id + ": " + why);
        }
        recorded.emplace(id, std::move(entry));
    }
    entries_ = std::move(recorded);
    return true;
}

const NativeTextEntry* NativeTextCatalog::find(const std::string& id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

bool native_text_utf8(const std::string& text, std::vector<uint32_t>& code_points, std::string& error) {
    code_points.clear();
    error.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const uint8_t lead = bytes[i];
        size_t length = 0;
        uint32_t value = 0;
        if (lead >= 0x01 && lead <= 0x7F) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            code_points.clear();
            return fail(error, "Invalid UTF-8 text");
        }
        if (size - i < length) {
            code_points.clear();
            return fail(error, "Truncated UTF-8 text");
        }
        for (size_t k = 1; k < length; ++k) {
            const uint8_t next = bytes[i + k];
            if (next < 0x80 || next > 0xBF) {
                code_points.clear();
                return fail(error, "Invalid UTF-8 continuation");
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
            (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
            code_points.clear();
            return fail(error, "Invalid Unicode scalar");
        }
        code_points.push_back(value);
        i += length;
    }
    return true;
}

bool native_text_encode(const std::string& text, const NativeGlyphMap& glyph_map, const NativeTextLayout& layout,
                        std::vector<uint16_t>& glyphs, std::string& error) {
    glyphs.clear();
    error.clear();
    if (layout.line_width == 0 || layout.line_width > 1024 || layout.lines_per_page == 0 ||
        layout.lines_per_page > 128) {
        return fail(error, "Invalid native text layout");
    }
    std::vector<uint32_t> points;
    if (!native_text_utf8(text, points, error)) return false;
    if (points.empty()) return fail(error, "Empty translated message");

    constexpr uint32_t kSpace = 0x20, kLineFeed = 0x0A, kFormFeed = 0x0C;
    constexpr size_t kMaxGlyphs = 65536 / sizeof(uint16_t);
    const uint16_t every = static_cast<uint16_t>(layout.glyph_bits_a | layout.glyph_bits_b);
    std::vector<uint16_t> out;
    uint32_t count = 0;  // glyphs on the current line
    uint32_t lines = 0;  // lines finished on the current page
    auto mark = [&out](uint16_t bits) { out.back() = static_cast<uint16_t>(out.back() | bits); };
    auto emit = [&](uint16_t glyph) {
        out.push_back(static_cast<uint16_t>(glyph | every));
        ++count;
        return out.size() <= kMaxGlyphs;
    };
    // A finished line: a page break instead once the page is full.
    auto end_line = [&] {
        if (++lines < layout.lines_per_page) {
            mark(layout.line_break_bits);
        } else {
            lines = 0;
            mark(layout.page_break_bits);
        }
        count = 0;
    };
    const char* const kTooWide = "A translated word exceeds the native line width";
    const char* const kTooLong = "Translated message exceeds native buffer limit";
    for (size_t i = 0; i < points.size(); ++i) {
        const uint32_t cp = points[i];
        if (cp == kSpace) {
            size_t word = 0;
            for (size_t k = i + 1; k < points.size(); ++k, ++word) {
                if (points[k] == kSpace || points[k] == kLineFeed || points[k] == kFormFeed) break;
            }
            if (word > layout.line_width) return fail(error, kTooWide);
            if (count == 0) continue;
            if (count + 1 + word <= layout.line_width) {
                if (!emit(layout.space_glyph)) return fail(error, kTooLong);
            } else {
                end_line();
            }
        } else if (cp == kLineFeed || cp == kFormFeed) {
            if (out.empty() || count == 0) return fail(error, "Empty translated line/page");
            if (cp == kLineFeed) {
                end_line();
            } else {
                lines = 0;
                mark(layout.page_break_bits);
                count = 0;
            }
        } else {
            if (count >= layout.line_width) return fail(error, kTooWide);
            const auto glyph = glyph_map.find(cp);
            if (glyph == glyph_map.end()) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
                return fail(error, std::string("Unsupported native glyph ") + code);
            }
            if (!emit(glyph->second)) return fail(error, kTooLong);
        }
    }
    if (out.empty() || count == 0) return fail(error, "Translation ends with an empty line/page");
    mark(static_cast<uint16_t>(layout.end_bits | layout.page_break_bits));
    glyphs = std::move(out);
    return true;
}

namespace {

bool atlas_valid(const NativeFontAtlas& a) {
    if (a.width == 0 || a.height == 0 || a.cell_width == 0 || a.cell_height == 0) return false;
    if (a.width % 2 != 0 || a.width % a.cell_width != 0 || a.height % a.cell_height != 0) return false;
    if (a.cell_width > 64 || a.cell_height > 64) return false;
    return uint64_t{a.width} * a.height == uint64_t{a.pixels.size()} * 2;
}

uint8_t pixel_at(const NativeFontAtlas& a, uint64_t x, uint64_t y) {
    const uint64_t p = y * a.width + x;
    const uint8_t byte = a.pixels[p / 2];
    return p % 2 == 0 ? (byte & 0x0F) : (byte >> 4);
}

void set_pixel(NativeFontAtlas& a, uint64_t x, uint64_t y, uint8_t colour) {
    const uint64_t p = y * a.width + x;
    uint8_t& byte = a.pixels[p / 2];
    byte = p % 2 == 0 ? static_cast<uint8_t>((byte & 0xF0) | colour) : static_cast<uint8_t>((byte & 0x0F) | (colour << 4));
}

}  // namespace

bool native_font_compose(NativeFontAtlas& atlas, uint16_t source_glyph, uint16_t target_glyph, NativeGlyphMark mark,
                         std::string& error, uint32_t clear_rows) {
    error.clear();
    if (!atlas_valid(atlas)) return fail(error, "Invalid native font atlas");
    const uint32_t cw = atlas.cell_width, ch = atlas.cell_height;
    const uint32_t columns = atlas.width / cw;
    const uint64_t cells = uint64_t{columns} * (atlas.height / ch);
    if (source_glyph >= cells || target_glyph >= cells || source_glyph == target_glyph || clear_rows >= ch) {
        return fail(error, "Glyph cell outside native atlas");
    }
    const uint64_t sx = uint64_t{source_glyph % columns} * cw, sy = uint64_t{source_glyph / columns} * ch;
    const uint64_t tx = uint64_t{target_glyph % columns} * cw, ty = uint64_t{target_glyph / columns} * ch;

    std::vector<uint8_t> work(size_t{cw} * ch);
    uint32_t uses[16] = {};
    for (uint32_t y = 0; y < ch; ++y) {
        for (uint32_t x = 0; x < cw; ++x) {
            if (pixel_at(atlas, tx + x, ty + y) != 0) return fail(error, "Destination glyph cell is occupied");
            const uint8_t c = pixel_at(atlas, sx + x, sy + y);
            work[size_t{y} * cw + x] = c;
            ++uses[c];
        }
    }
    uint8_t ink = 1;
    for (uint8_t c = 2; c < 16; ++c) {
        if (uses[c] > uses[ink]) ink = c;
    }
    std::fill(work.begin(), work.begin() + size_t{clear_rows} * cw, uint8_t{0});
    auto row_inked = [&](uint32_t y) {
        return std::any_of(work.begin() + size_t{y} * cw, work.begin() + size_t{y + 1} * cw,
                           [](uint8_t c) { return c != 0; });
    };
    int64_t top = -1, bottom = -1;
    for (uint32_t y = 0; y < ch; ++y) {
        if (!row_inked(y)) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return fail(error, "Source font glyph is blank");

    const int64_t cx = cw / 2;
    std::vector<std::pair<int64_t, int64_t>> dots;
    if (mark == kNativeMarkInverted) {
        std::reverse(work.begin(), work.end());
    } else if (mark == kNativeMarkCedilla) {
        if (cw < 8 || ch < 12 || bottom + 3 >= ch) return fail(error, "No native-font room for cedilla");
        dots = {{cx, bottom + 1}, {cx + 1, bottom + 2}, {cx, bottom + 3}, {cx - 1, bottom + 3}};
    } else {
        if (cw < 8 || ch < 12) return fail(error, "Native cell too small for an accent");
        if (top < 3) {
            const int64_t shift = 3 - top;
            if (bottom + shift >= ch) return fail(error, "No native-font headroom for accent");
            std::rotate(work.rbegin(), work.rbegin() + shift * cw, work.rend());
            std::fill(work.begin(), work.begin() + shift * cw, uint8_t{0});
            top = 3;
        }
        const int64_t a = top - 3, b = top - 2;
        switch (mark) {
        case kNativeMarkAcute: dots = {{cx, a}, {cx + 1, a}, {cx - 1, b}, {cx, b}}; break;
        case kNativeMarkGrave: dots = {{cx - 2, a}, {cx - 1, a}, {cx - 1, b}, {cx, b}}; break;
        case kNativeMarkCircumflex: dots = {{cx, a}, {cx + 1, a}, {cx - 1, b}, {cx + 2, b}}; break;
        case kNativeMarkTilde: dots = {{cx - 1, a}, {cx, a}, {cx + 3, a}, {cx - 2, b}, {cx + 1, b}, {cx + 2, b}}; break;
        default: dots = {{cx - 2, a}, {cx - 1, a}, {cx + 2, a}, {cx + 3, a}}; break;
        }
    }
    for (const auto& [x, y] : dots) work[static_cast<size_t>(y) * cw + static_cast<size_t>(x)] = ink;
    for (uint32_t y = 0; y < ch; ++y) {
        for (uint32_t x = 0; x < cw; ++x) set_pixel(atlas, tx + x, ty + y, work[size_t{y} * cw + x]);
    }
    return true;
}

}  // namespace TamarindV4
