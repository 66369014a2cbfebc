// Smallest form of the lobby client table: see launcher_lobby_client_least.h.
#include "launcher/launcher_lobby_client_least.h"

namespace {
const NpCallbacks* g_test_table = nullptr;
}  // namespace

bool np_available(const LauncherModel* model) { return model && g_test_table; }

const NpCallbacks* np_callbacks(const LauncherModel* model) { return model ? g_test_table : nullptr; }

void np_install_callbacks_for_test(const NpCallbacks* table) { g_test_table = table; }

void np_ingest_last_error(LauncherModel*, const NpCallbacks*) {}

void np_push_blocks(LauncherModel*) {}
