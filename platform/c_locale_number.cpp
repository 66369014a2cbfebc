#include "platform/c_locale_number.h"

#include <cstdlib>
#include <locale.h>

namespace Tamarind::platform {

double c_locale_strtod(const char* text, char** end) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c_locale ? strtod_l(text, end, c_locale) : std::strtod(text, end);
}

}  // namespace Tamarind::platform
