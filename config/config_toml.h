// Shared rules of the configuration readers: hexadecimal values, numbers,
// and small typed look-ups over a parsed TOML document. Type and missing-key
// errors are the TOML library's own; every other refusal is a
// std::runtime_error with the reader's exact message.
#pragma once

#include "platform/utf8_text.h"
#include <toml.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TamarindV4 {

// Base-16 text like strtoul: leading blanks, an optional sign and "0x", then
// digits up to the first non-digit; the rest is ignored. The value is read in
// 64 bits; no digit, or a value above 0xFFFFFFFF, throws "config field '{}':
// expected hex string, got '{}' (stoul)".
uint32_t parse_hex(std::string_view text, std::string_view context);

// The key's value as a double, from an integer or a float; another type is
// the library's type error, a missing key its key-not-found error.
double toml_number(const toml::value& table, const std::string& key);

// text as a TOML basic string: quotes and backslashes escaped, every control
// character in its escape form, and bytes that are not UTF-8 replaced by
// U+FFFD, so a writer can never produce a file that fails to parse.
std::string toml_quoted(std::string_view text);

// Why text cannot be a TOML document's bytes: empty when it is UTF-8, else
// "line N: byte 0xXX at column C is not UTF-8 ..." for the first bad byte.
std::string utf8_fault(std::string_view text);

// Why text must not reach the TOML library, or empty when it may: "line N: "
// and the reason. The library reads past its buffer on bytes that are not
// UTF-8, recurses once per level of nested arrays, inline tables and dotted
// key parts (a deep file overflows the stack), and spends time on every token
// in proportion to its column (a long line of short values takes minutes).
// The bounds lie far beyond any real file. Every TOML reader runs this first.
std::string toml_fault(std::string_view text);

// Throws std::runtime_error(message).
[[noreturn]] void config_fail(const std::string& message);

namespace cfg {

// Bounds of toml_fault: levels of tables and arrays (each part of a dotted
// key or table name below the first counts as one), bytes of one key part,
// bytes of one line.
inline constexpr int kMaxNesting = 64;
inline constexpr size_t kMaxKeyBytes = 1024;
inline constexpr size_t kMaxLineBytes = 16384;

// The document of a TOML text; shown names it in the library's messages.
// Throws std::runtime_error with toml_fault's reason or the library's syntax
// error text.
toml::value parse_text(std::string text, const std::string& shown);

// Length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes
// there are not one.
using Tamarind::platform::utf8_length;

// The whole TOML document of a configuration file, or the refusal naming it:
// "cannot read {what}: {shown}" when it is not a readable regular file,
// "TOML syntax error in {shown}: ..." for a text parse_text refuses.
toml::value parse_file(const std::filesystem::path& path, const std::string& shown, std::string_view what);

// The key's value, or null when absent. table must be a table (else the
// library's type error).
const toml::value* find(const toml::value& table, const std::string& key);
// The key's value; absent is the library's key-not-found error.
const toml::value& need(const toml::value& table, const std::string& key);

bool boolean(const toml::value& v);
int64_t integer(const toml::value& v);
const std::string& text(const toml::value& v);
const std::vector<toml::value>& array(const toml::value& v);
uint32_t hex(const toml::value& v, std::string_view context);
std::vector<uint32_t> hex_list(const toml::value& v, std::string_view context);

// Optional keys: overwrite out and return true only when the key is there.
bool read(const toml::value& table, const std::string& key, bool& out);
bool read(const toml::value& table, const std::string& key, std::string& out);
bool read(const toml::value& table, const std::string& key, int64_t& out);
bool read_hex(const toml::value& table, const std::string& key, std::string_view context, uint32_t& out);
bool read_hex_list(const toml::value& table, const std::string& key, std::string_view context,
                   std::vector<uint32_t>& out);

// Instruction fields of a MIPS word.
inline uint32_t op(uint32_t w) { return w >> 26; }
inline uint32_t rs(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd(uint32_t w) { return (w >> 11) & 31; }
inline uint32_t shamt(uint32_t w) { return (w >> 6) & 31; }
inline uint32_t funct(uint32_t w) { return w & 63; }
inline uint32_t imm(uint32_t w) { return w & 0xFFFF; }
// A guest site: KUSEG, KSEG0 and KSEG1 forms of one word are one site.
inline uint32_t site(uint32_t address) { return address & 0x1FFFFFFF; }

}  // namespace cfg

}  // namespace TamarindV4
