// A netplay title profile for a test, as a mod registers one: zeroed, with
// its id and version "1"; the test sets what it needs and registers it. The
// profile lives for the process (registration keeps the pointer).
#pragma once

#include "state/netplay_title_profile.h"

#include <map>
#include <string>

namespace Tamarind::test {

inline PSXModNetplayProfile& test_netplay_profile(const char* id) {
    static std::map<std::string, PSXModNetplayProfile> profiles;
    PSXModNetplayProfile& p = profiles[id];
    p = PSXModNetplayProfile{};
    p.id = profiles.find(id)->first.c_str();
    p.version = "1";
    return p;
}

}  // namespace Tamarind::test
