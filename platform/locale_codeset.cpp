#include "platform/locale_codeset.h"

#include <langinfo.h>
#include <locale.h>

namespace Tamarind::platform {

std::string environment_codeset() {
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return "unknown";
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
}

}  // namespace Tamarind::platform
