// A disc tray for menu tests: a roster of `count` discs with one mounted,
// whose changes answer `result` and are recorded. Install it with
// menu_host_set_discs_for_test(&kFakeTray) after pointing g_tray at one.
#pragma once

#include <vector>

#include "host/menus/overlay_menu.h"

namespace Tamarind::test {

struct FakeTray {
    int count = 2, mounted = 1, result = 0;
    std::vector<int> cycled;
};
inline FakeTray* g_tray = nullptr;

inline const MenuDiscOps kFakeTray = {
    [] { return g_tray->count; },
    [] { return g_tray->mounted; },
    [](int n) -> const char* { return n == 2 ? "/discs/disc two.cue" : (n == 1 ? "/discs/disc one.cue" : nullptr); },
    [](int disc, int) {
        g_tray->cycled.push_back(disc);
        if (g_tray->result == 0 && disc > 0) g_tray->mounted = disc;
        return g_tray->result;
    },
};

}  // namespace Tamarind::test
