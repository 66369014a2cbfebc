// Smallest form of the debug server's shutdown: no server is ever started.
#include "debug/debug_server.h"

void debug_server_shutdown() {}
