// What the start-up and teardown use of the debug server.
#pragma once

// Stops the server and its I/O thread; nothing happens when none runs.
void debug_server_shutdown();
