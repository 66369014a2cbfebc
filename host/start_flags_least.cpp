// The window-less mode flags, until the command-line reader owns them.
#include "host/start_flags.h"

int g_headless = 0;
int g_hidden_window = 0;
