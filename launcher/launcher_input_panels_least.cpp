// Smallest form of the INPUT switches: see launcher_input_panels_least.h.
#include "launcher/launcher_input_panels_least.h"

void draw_input_controls(LauncherModel*, const LauncherTheme&) {}
