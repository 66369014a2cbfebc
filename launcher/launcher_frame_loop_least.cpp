// Stand-in: the frame loop's shared artwork that the dashboard draws, until
// the frame loop that loads and frees it is merged; here it stays empty.
#include "launcher/launcher_dashboard.h"

LauncherTexture g_boxart{0, 0, 0};
LauncherTexture g_verdict_ok{0, 0, 0}, g_verdict_warn{0, 0, 0}, g_verdict_bad{0, 0, 0}, g_verdict_none{0, 0, 0};
