// Numbers in settings files are read and written in the C locale, whatever
// locale the host process runs under.
#pragma once

#include <string>
#include <string_view>

namespace TamarindV4 {

// strtod under the C locale: leading blanks, sign, decimal, exponent, hex,
// "inf" and "nan" forms; errno set to ERANGE on overflow or underflow.
double c_strtod(const char* text, char** end);

// The whole text as a number: true only when strtod consumed all of it and
// reported no range error.
bool c_whole_number(std::string_view text, double& out);

// A whole decimal integer in the C locale within [min, max]: an optional
// "-" and digits, nothing before or after them. Answers an empty text when
// it is one, else why not ("not a whole number", "out of range: 0 to 9").
std::string c_integer_in_range(std::string_view text, long long min, long long max, long long& out);

// printf's "%.<digits>g" in the C locale (digits 1..17).
std::string format_general(double value, int digits);

// The shortest of "%.6g" (the default stream form) and "%.17g" that reads
// back as the same double.
std::string format_double_exact(double value);

}  // namespace TamarindV4
