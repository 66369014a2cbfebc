// The text rules of in-game translation, for the hooks and their tests: the
// guest RAM test, the Shift-JIS record reader, the capture heuristic, the
// record hash, the hexadecimal decoders and the character conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TamarindV4::xlate {

enum class Term : int { none = 0, nul = 1, ffff = 2 };

constexpr size_t kRecordMax = 512;

inline bool is_ram(uint32_t a) { return (a & 0x1F800000u) == 0; }

std::vector<uint8_t> hex_to_bytes(const std::string& text);
std::vector<uint16_t> hex_to_halfwords(const std::string& text);

uint64_t record_hash(const uint8_t* bytes, size_t length);
bool sj_first_byte_textish(uint8_t byte);
// out holds kRecordMax bytes; ram is the guest RAM window.
bool sj_read_record(const uint8_t* ram, uint32_t addr, uint8_t* out, size_t* len, Term* term);
bool sj_capture_worthy(const uint8_t* bytes, size_t len);
// The game's two-byte character code of one code point.
uint16_t sj_code(uint32_t code_point);
// Record encoding (lead byte first, unless PSX_XLATE_LE says otherwise);
// line feed, form feed and carriage return stay single bytes.
void sj_transcode(const std::string& utf8, std::vector<uint8_t>& out);
// Pair encoding of one code point's code, trail byte first.
void sj_pair(uint32_t code_point, std::vector<uint8_t>& out);
// Lenient UTF-8 reading: each code point, 0x3000 for what does not decode.
std::vector<uint32_t> utf8_code_points(const std::string& utf8);

}  // namespace TamarindV4::xlate

extern "C" {
// Tests: forget the tables, the captures, the counters and the language,
// and read the switches again.
void text_xlate_reset_for_tests(void);
}
