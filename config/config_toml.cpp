#include "config/config_toml.h"

#include <fmt/format.h>

#include "platform/regular_file.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace TamarindV4 {

uint32_t parse_hex(std::string_view text, std::string_view context) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a digit follows, as strtoul reads it.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit(text[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t v = 0;
    bool any = false, too_big = false;
    for (; i < text.size() && digit(text[i]) >= 0; ++i) {
        any = true;
        v = (v << 4) | uint64_t(digit(text[i]));
        if (v > 0xFFFFFFFFull) too_big = true;  // keeps reading; the text is refused anyway
    }
    // Only blanks may follow the digits: "0xZZZZ" is no address (read up to
    // its first letter it would be 0).
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool trailing = i < text.size();
    if (neg) v = uint64_t(0) - v;
    if (!any || too_big || trailing || v > 0xFFFFFFFFull) {
        config_fail(fmt::format("config field '{}': expected hex string, got '{}' ({})", context, text, "stoul"));
    }
    return uint32_t(v);
}

double toml_number(const toml::value& table, const std::string& key) {
    const toml::value& v = toml::find(table, key);
    if (v.is_integer()) return double(v.as_integer());
    return v.as_floating();
}

void config_fail(const std::string& message) { throw std::runtime_error(message); }

std::string utf8_fault(std::string_view t) {
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < t.size();) {
        const size_t n = cfg::utf8_length(t, i);
        if (n == 0) {
            return fmt::format("line {}: byte 0x{:02X} at column {} is not UTF-8 (a TOML file must be UTF-8 text)",
                               line, static_cast<unsigned char>(t[i]), i - line_start + 1);
        }
        if (t[i] == '\n') line++, line_start = i + 1;
        i += n;
    }
    return {};
}

namespace {

// One pass over a TOML text that knows just enough of the grammar to tell
// keys from values, and strings and comments from the rest.
class TomlShape {
public:
    explicit TomlShape(std::string_view t) : t_(t) {}

    std::string fault() {
        while (i_ < t_.size() && why_.empty()) step();
        if (why_.empty()) line_end();
        return why_.empty() ? std::string() : fmt::format("line {}: {}", line_, why_);
    }

private:
    struct Open {
        char kind;  // '[' array, '{' inline table
        int depth;  // levels down to the container itself
    };

    void newline() {
        line_end();
        if (!why_.empty()) return;
        ++line_;
        line_start_ = i_ + 1;
        if (open_.empty()) line_begins_ = true;
    }

    void line_end() {
        if (why_.empty() && i_ - line_start_ > cfg::kMaxLineBytes) {
            why_ = fmt::format("the line is longer than {} bytes", cfg::kMaxLineBytes);
        }
    }

    void deeper(int depth) {
        if (why_.empty() && depth > cfg::kMaxNesting) {
            why_ = fmt::format("tables, arrays and dotted keys nest deeper than {} levels", cfg::kMaxNesting);
        }
    }

    // Skips the string that starts at i_ and leaves i_ on its last byte;
    // answers its length in bytes, quotes included.
    size_t skip_string() {
        const char q = t_[i_];
        const bool multi = t_.compare(i_, 3, std::string(3, q)) == 0;
        const size_t start = i_;
        i_ += multi ? 3 : 1;
        for (; i_ < t_.size() && why_.empty(); ++i_) {
            const char c = t_[i_];
            if (c == '\\' && q == '"' && i_ + 1 < t_.size()) {
                ++i_;
                if (t_[i_] == '\n') newline();
            } else if (c == '\n') {
                if (!multi) {
                    --i_;  // an unclosed string, which the library refuses
                    break;
                }
                newline();
            } else if (c == q && (!multi || t_.compare(i_, 3, std::string(3, q)) == 0)) {
                if (multi) {
                    // Up to two quotes just before the closing three are content.
                    size_t run = 3;
                    while (run < 5 && i_ + run < t_.size() && t_[i_ + run] == q) ++run;
                    i_ += run - 1;
                }
                break;
            }
        }
        return i_ - start + 1;
    }

    // A key or a table name, up to (not over) the byte that ends it: counts
    // its parts and measures each.
    int key() {
        int parts = 1;
        size_t part = 0;
        for (; i_ < t_.size() && why_.empty(); ++i_) {
            const char c = t_[i_];
            if (c == '=' || c == '\n' || c == '#' || c == '[' || c == '{' || c == ']' || c == '}' || c == ',') break;
            if (c == '.') {
                ++parts;
                part = 0;
                continue;
            }
            if (c == '"' || c == '\'') {
                part += skip_string();
            } else if (c != ' ' && c != '\t') {
                ++part;
            }
            if (part > cfg::kMaxKeyBytes) why_ = fmt::format("a key is longer than {} bytes", cfg::kMaxKeyBytes);
        }
        return parts;
    }

    void begin_key(int base) {
        expect_key_ = false;
        const int parts = key();
        deeper(base + parts - 1);
        value_depth_ = base + parts;
        if (i_ < t_.size() && t_[i_] == '=') ++i_;
    }

    void step() {
        const char c = t_[i_];
        if (c == '\n') {
            newline();
            ++i_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i_;
        } else if (c == '#') {
            while (i_ < t_.size() && t_[i_] != '\n') ++i_;
        } else if (line_begins_) {
            line_begins_ = false;
            if (c == '[') {
                // A table name; its closing brackets are read as plain bytes.
                const bool array = i_ + 1 < t_.size() && t_[i_ + 1] == '[';
                i_ += array ? 2 : 1;
                table_depth_ = key() + (array ? 1 : 0);
                deeper(table_depth_);
            } else {
                begin_key(table_depth_);
            }
        } else if (expect_key_) {
            begin_key(open_.back().depth);
        } else {
            value(c);
        }
    }

    // A byte of a value: containers open and close, strings are skipped,
    // everything else is passed over.
    void value(char c) {
        if (c == '"' || c == '\'') {
            skip_string();
        } else if (c == '[' || c == '{') {
            const int depth = !open_.empty() && open_.back().kind == '[' ? open_.back().depth + 1 : value_depth_;
            deeper(depth);
            open_.push_back({c, depth});
            expect_key_ = c == '{';
        } else if (c == ']' || c == '}') {
            if (!open_.empty()) open_.pop_back();
        } else if (c == ',') {
            expect_key_ = !open_.empty() && open_.back().kind == '{';
        }
        ++i_;
    }

    std::string_view t_;
    size_t i_ = 0;
    size_t line_ = 1;
    size_t line_start_ = 0;
    bool line_begins_ = true;
    bool expect_key_ = false;
    int table_depth_ = 0;
    int value_depth_ = 0;
    std::vector<Open> open_;
    std::string why_;
};

}  // namespace

std::string toml_fault(std::string_view text) {
    if (std::string fault = utf8_fault(text); !fault.empty()) return fault;
    return TomlShape(text).fault();
}

namespace cfg {

toml::value parse_file(const std::filesystem::path& path, const std::string& shown, std::string_view what) {
    std::string content;
    // Never a blocking open: a pipe or a device named as the file is refused.
    std::string why;
    if (!Tamarind::platform::read_regular_file(path, content, &why)) {
        config_fail(fmt::format("cannot read {}: {}: {}", what, shown, why));
    }
    try {
        return parse_text(std::move(content), shown);
    } catch (const std::runtime_error& e) {
        config_fail(fmt::format("TOML syntax error in {}: {}", shown, e.what()));
    }
}

toml::value parse_text(std::string text, const std::string& shown) {
    if (const std::string fault = toml_fault(text); !fault.empty()) config_fail(fault);
    std::istringstream in(std::move(text));
    try {
        return toml::parse(in, shown);
    } catch (const toml::syntax_error& e) {
        config_fail(e.what());
    }
}

const toml::value* find(const toml::value& table, const std::string& key) {
    const auto& t = table.as_table();
    auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}

const toml::value& need(const toml::value& table, const std::string& key) { return toml::find(table, key); }

bool boolean(const toml::value& v) { return v.as_boolean(); }
int64_t integer(const toml::value& v) { return v.as_integer(); }
const std::string& text(const toml::value& v) { return v.as_string().str; }
const std::vector<toml::value>& array(const toml::value& v) { return v.as_array(); }

uint32_t hex(const toml::value& v, std::string_view context) { return parse_hex(text(v), context); }

std::vector<uint32_t> hex_list(const toml::value& v, std::string_view context) {
    std::vector<uint32_t> out;
    const auto& a = array(v);
    out.reserve(a.size());
    for (const toml::value& e : a) out.push_back(hex(e, context));
    return out;
}

bool read(const toml::value& table, const std::string& key, bool& out) {
    const toml::value* v = find(table, key);
    if (v) out = boolean(*v);
    return v != nullptr;
}

bool read(const toml::value& table, const std::string& key, std::string& out) {
    const toml::value* v = find(table, key);
    if (v) out = text(*v);
    return v != nullptr;
}

bool read(const toml::value& table, const std::string& key, int64_t& out) {
    const toml::value* v = find(table, key);
    if (v) out = integer(*v);
    return v != nullptr;
}

bool read_hex(const toml::value& table, const std::string& key, std::string_view context, uint32_t& out) {
    const toml::value* v = find(table, key);
    if (v) out = hex(*v, context);
    return v != nullptr;
}

bool read_hex_list(const toml::value& table, const std::string& key, std::string_view context,
                   std::vector<uint32_t>& out) {
    const toml::value* v = find(table, key);
    if (v) out = hex_list(*v, context);
    return v != nullptr;
}

}  // namespace cfg

}  // namespace TamarindV4
