// Smallest form of the movie decoder's activity query: the idle decoder
// never decodes, so no movie is ever playing.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" int mdec_recently_active(int) { return 0; }
