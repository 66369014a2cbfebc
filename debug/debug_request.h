/* The debug server's request and reply text: values are looked up directly
 * in the raw request line (no JSON parser: the first occurrence of a quoted
 * key wins), and reply lines are escaped and appended to the reply being
 * built. These lookups never fail on malformed input; they only find less. */
#ifndef TAMARIND_DEBUG_DEBUG_REQUEST_H
#define TAMARIND_DEBUG_DEBUG_REQUEST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The string value of key: out (capacity cap, at least 1) and out returned
 * when the key occurs, null when it does not. A quoted value has its JSON
 * escapes decoded (\uXXXX and surrogate pairs to UTF-8). A bare decimal
 * token comes back as 0x and upper-case hexadecimal digits, so numbers keep
 * their meaning for readers with automatic base. */
char* json_get_str(const char* line, const char* key, char* out, size_t cap);

/* The error text for the first malformed escape in any string of the line
 * (an unknown escape, a \u without four hexadecimal digits, an unpaired
 * surrogate, \u0000), or null when every escape decodes. */
const char* debug_request_bad_escape(const char* line);

/* The integer value of key (automatic base, saturating at the 32-bit range),
 * or def when the key is missing or its value does not start with a digit or
 * a minus sign. */
int json_get_int(const char* line, const char* key, int def);

/* text escaped for a JSON string into out (capacity cap >= 1; always
 * terminated; an item that does not fit whole ends the output). */
void json_escape_string(char* out, size_t cap, const char* text);

/* Reads a number the way the commands do (automatic base: 0x hexadecimal, a
 * leading 0 octal, otherwise decimal). False when text holds no number, one
 * past 32 bits, or anything before or after the digits (a blank, a sign:
 * "5zz" would otherwise read as 5 and " -5" wrap to a huge number). */
int debug_parse_auto_u32(const char* text, uint32_t* out);
/* The value of one hexadecimal digit, -1 for any other character. */
int debug_hex_digit(char c);
/* An address value: an optional 0x prefix, then hexadecimal digits and
 * nothing after them (false past 32 bits, or when anything follows: a typo
 * such as 0x8001O000 would otherwise name 0x8001). */
int debug_parse_hex_u32(const char* text, uint32_t* out);
/* As debug_parse_hex_u32, but the digits end at the first character that is
 * none (0x8001O000 reads as 0x8001). */
int debug_parse_hex_u32_leading(const char* text, uint32_t* out);

/* The request readers below refuse a value as if the key were missing when
 * it holds more characters than the key reads (31 unless a reader says
 * otherwise: cut there it would name another number) or is not one whole
 * number; *out is then left as it was. */

/* A hexadecimal request value (text of at most 31 characters, optional 0x;
 * a bare decimal arrives as 0x...): false when the key is missing or holds
 * no number, text after it or more than 31 characters. */
int debug_request_hex(const char* line, const char* key, uint32_t* out);
/* The same for a key whose value may hold up to max_chars characters (at
 * most 70). */
int debug_request_hex_within(const char* line, const char* key, size_t max_chars, uint32_t* out);
/* An unsigned 32-bit request value with base prefixes (at most 31
 * characters), read as debug_parse_auto_u32 reads it. */
int debug_request_auto_u32(const char* line, const char* key, uint32_t* out);
/* The same for a key whose value may hold up to max_chars characters (at
 * most 70). */
int debug_request_auto_u32_within(const char* line, const char* key, size_t max_chars, uint32_t* out);
/* An unsigned request value with base prefixes (decimal, 0x, leading-0
 * octal; at most 31 characters): false when the key is missing, holds no
 * number, a sign, a blank, text after the digits, or one past 64 bits. */
int debug_request_u64(const char* line, const char* key, uint64_t* out);
/* A signed request value with base prefixes and an optional minus sign (at
 * most 31 characters): false when the key is missing, holds no number,
 * text after the digits, or one outside the signed 64-bit range. */
int debug_request_i64(const char* line, const char* key, int64_t* out);

/* The command name of a request line (the "cmd" value, or the line itself
 * with trailing blanks removed), at most 63 characters, into out[64]. */
void debug_request_command_name(const char* line, char out[64]);

#ifdef __cplusplus
}

#include <string>
#include <string_view>

/* Why a request line (as cut at its line feed, without it) is not one whole
 * request the server may run, or "" when it is one: an empty line, a NUL
 * byte, more than 8,191 bytes, a line that starts as a JSON object but is not
 * one valid object, an object holding a number no reader can take (past the
 * 64-bit range, a fraction or exponent where a whole number is read, an id
 * outside 0..2147483647), or any other text than a bare command name
 * (letters, digits, '_', '.' and '-', trailing blanks allowed). */
std::string debug_request_line_error(std::string_view line);
#endif

#endif
