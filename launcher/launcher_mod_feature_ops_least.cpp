// Smallest form of the resource picker: see launcher_mod_feature_ops_least.h.
#include "launcher/launcher_mod_feature_ops_least.h"

void pick_mod_feature_resource(LauncherModel*, const char*, const char*, const RecompLauncherCModResource&,
                               std::function<void(const char*, bool)>) {}
