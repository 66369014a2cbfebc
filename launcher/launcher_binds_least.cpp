// No binding file is kept yet, and no host of this build offers the light
// gun: the flags live only in the model until the binding files exist.
#include "launcher/launcher_binds_least.h"

void launcher_binds_set_zapper(bool, bool) {}
