// Smallest form of the machine event ring: events are not kept until the
// diagnostics subsystem provides the ring.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" void event_ring_record_aux(int, int, uint32_t) {}
