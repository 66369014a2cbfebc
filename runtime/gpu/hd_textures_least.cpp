// Smallest form of texture replacement: no session ever exists, so no note or
// observation has anything to do.
#include "runtime/gpu/gpu_neighbours.h"

extern "C" {

uint16_t mod_texture_packet_bank(uint32_t, const uint32_t*, int) { return 0; }
int mod_texture_packet_precision(uint32_t, float*, float*) { return 0; }
void gpu_hd_textures_set_vram(uint16_t*) {}
int gpu_hd_textures_active(void) { return 0; }
int gpu_hd_textures_dump_enabled(void) { return 0; }
void gpu_hd_textures_observe_draw(uint16_t, uint16_t, uint16_t, const int32_t*, uint32_t, int) {}
void gpu_hd_textures_invalidate(int, int, int, int) {}
void gpu_hd_textures_begin_upload(int, int, int, int) {}
void gpu_hd_textures_track_upload(int, int, int, int, const uint16_t*) {}
void gpu_hd_textures_begin_copy(int, int, int, int, int, int) {}
void gpu_hd_textures_end_copy(void) {}
void gpu_hd_textures_restage(void) {}

// What the OpenGL renderer asks per draw: no session has an image, so there is
// nothing to hold, let go of or count.
int gpu_hd_textures_acquire_gl_draw(uint16_t, uint16_t, uint16_t, const int*, uint32_t, int, GpuHdTextureImage*) {
    return 0;
}
void gpu_hd_textures_release_image(GpuHdTextureImage*) {}
void gpu_hd_textures_note_applied(void) {}
void gpu_hd_textures_note_gl_cache(int) {}

}  // extern "C"
