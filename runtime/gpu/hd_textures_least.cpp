// Smallest form of the mod runtime's texture-packet queries: no mod selects
// a texture bank or a precision packet.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

uint16_t mod_texture_packet_bank(uint32_t, const uint32_t*, int) { return 0; }
int mod_texture_packet_precision(uint32_t, float*, float*) { return 0; }

// What the OpenGL renderer asks per draw: no session has an image, so there is
// nothing to hold, let go of or count.
int gpu_hd_textures_acquire_gl_draw(uint16_t, uint16_t, uint16_t, const int*, uint32_t, int, GpuHdTextureImage*) {
    return 0;
}
void gpu_hd_textures_release_image(GpuHdTextureImage*) {}
void gpu_hd_textures_note_applied(void) {}
void gpu_hd_textures_note_gl_cache(int) {}

}  // extern "C"
