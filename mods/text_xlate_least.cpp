// Smallest form of in-game text translation as the GPU sees it: no translated
// VRAM patches exist, so a finished upload needs no touch-up.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" void text_xlate_vram_upload(int, int, int, int) {}
