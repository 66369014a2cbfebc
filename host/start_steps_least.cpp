// Smallest forms of the start-up steps whose owners are not built yet: there
// is no regional program set, and standalone mode writes nothing back.
#include "host/start_steps.h"

namespace TamarindV4::regional {
int startup(int, char**) { return -1; }
std::string selected_disc() { return {}; }
bool has_profiles() { return false; }
int handoff() { return 1; }
}  // namespace TamarindV4::regional

// The player's settings are not written back from here yet.
void standalone_persist_display() {}
