// The runtime settings record at program start.
#include "config/runtime_settings.h"

RuntimeSettings g_runtime_settings;

void runtime_settings_reset() { g_runtime_settings = RuntimeSettings{}; }
