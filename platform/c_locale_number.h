/* Numbers in files, switches and presets are read in the C locale, whatever
 * locale the host process runs under. */
#ifndef TAMARIND_PLATFORM_C_LOCALE_NUMBER_H
#define TAMARIND_PLATFORM_C_LOCALE_NUMBER_H

namespace Tamarind::platform {

/* strtod under the C locale: leading blanks, sign, decimal, exponent, hex,
 * "inf" and "nan" forms; errno set to ERANGE on overflow or underflow. */
double c_locale_strtod(const char* text, char** end);

/* atoi with its overflow defined: leading blanks, an optional sign and the
 * decimal digits up to the first other character; a value past the int range
 * gives INT_MAX or INT_MIN (where the C library's atoi is undefined and this
 * host's wraps); 0 for null or no digits. */
int c_locale_atoi(const char* text);

}  // namespace Tamarind::platform

#endif
