// A launcher model built the way the PlayStation host builds it, over a game
// record the test fills first.
#pragma once

#include "launcher/model/model.h"

#include <memory>

namespace Tamarind::test {

inline std::unique_ptr<LauncherModel> psx_model(RecompLauncherCGameInfo& g, const RecompLauncherCSettings& s = {},
                                                const char* default_path = nullptr) {
    g.platform_name = "PLAYSTATION";
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &s, &g, default_path);
    return m;
}

}  // namespace Tamarind::test
