// What netplay asks of mod plans: whether every resource of a plan is
// verified (netplay and isolated savestates need it).
#pragma once

#include "mods/mod_packages.h"

#include <string>

namespace TamarindV4 {

// True when every plan resource has its content and a 64-character SHA-256;
// else false with "<package>/<feature>: netplay requires a verified size and
// SHA-256 for resource <id>" for the first that has not.
bool netplay_resources_verified(const ModResolution& plan, std::string* error);

}  // namespace TamarindV4
