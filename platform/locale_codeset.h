/* The codeset of the locale the environment names: what this host has in
 * place of a process code page. File names in another codeset than UTF-8 do
 * not read as the UTF-8 text the program takes them for. */
#ifndef TAMARIND_PLATFORM_LOCALE_CODESET_H
#define TAMARIND_PLATFORM_LOCALE_CODESET_H

#include <string>

namespace Tamarind::platform {

/* "UTF-8", another codeset's name, or "unknown" when the environment names
 * no locale the system has. Leaves the process's own locale as it is. */
std::string environment_codeset();

}  // namespace Tamarind::platform

#endif
