/* Numbers in files, switches and presets are read in the C locale, whatever
 * locale the host process runs under. */
#ifndef TAMARIND_PLATFORM_C_LOCALE_NUMBER_H
#define TAMARIND_PLATFORM_C_LOCALE_NUMBER_H

namespace Tamarind::platform {

/* strtod under the C locale: leading blanks, sign, decimal, exponent, hex,
 * "inf" and "nan" forms; errno set to ERANGE on overflow or underflow. */
double c_locale_strtod(const char* text, char** end);

}  // namespace Tamarind::platform

#endif
