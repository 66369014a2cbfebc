// Smallest form of the host volume until host audio output exists.
#include "host/host_volume.h"

#include <atomic>

namespace {
std::atomic<int> s_volume{100};
}

void host_volume_set(int percent) { s_volume = percent < 0 ? 0 : (percent > 100 ? 100 : percent); }
int host_volume_get() { return s_volume; }
