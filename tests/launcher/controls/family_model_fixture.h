// Launcher models of the console families other than the PlayStation, the
// binding stores they reach forgotten between tests, and connected pads.
#pragma once

#include "launcher/controls/binds.h"
#include "launcher/controls/gb_binds.h"
#include "launcher/controls/genesis_binds.h"
#include "launcher/controls/keybinds.h"
#include "launcher/model/model.h"
#include "launcher/controls/n64_binds.h"
#include "launcher/controls/nes_binds.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/ui/platform.h"

#include <cstdio>
#include <memory>

namespace Tamarind::test {

inline void forget_family_stores() {
    rui_pad_binds_forget();
    rui_n64_binds_forget();
    rui_nes_binds_forget();
    rui_genesis_binds_forget();
    rui_gb_binds_forget();
    tamui_keybinds_forget();
}

// A four-player model of the platform named, its bindings loaded from
// config and bindings (null: the family's default file).
inline std::unique_ptr<LauncherModel> family_model(RecompLauncherCGameInfo& g, const RecompLauncherCSettings& s,
                                                   const char* platform, const char* config, const char* bindings) {
    g.platform_name = platform;
    g.player_count = 4;
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), &s, &g, nullptr);
    launcher_binds_load(m.get(), config, bindings);
    return m;
}

inline LauncherPad connected_pad(uint32_t id, const char* name, const char* guid) {
    LauncherPad p{};
    p.instance_id = id;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.guid, sizeof p.guid, "%s", guid);
    return p;
}

}  // namespace Tamarind::test
