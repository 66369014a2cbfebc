// Smallest form of the savestate, rewind, capture and self-check services the
// host frame calls: no state load is pending, rewind and the save-state menu
// stay closed and draw nothing, no capture runs and the self-check is off.
#include "state/host_frame_state.h"

extern "C" {

int savestate_take_load_failed(void) { return 0; }
int savestate_take_load_completed(void) { return 0; }
int savestate_title_blocked(void) { return 0; }
int psx_mod_netplay_savestates_supported(void) { return 1; }
void psx_savestate_menu_set_unavailable(const char*) {}
void psx_savestate_menu_set_state(int, int) {}
int psx_savestate_menu_needs_present(void) { return 0; }

int psx_rewind_is_open(void) { return 0; }
int psx_rewind_title_blocked(void) { return 0; }
void psx_rewind_note_frame(void) {}
void psx_rewind_present_tick(uint32_t) {}
int psx_rewind_needs_present(void) { return 0; }
int psx_rewind_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
float psx_rewind_slide(void) { return 0.0f; }

void psx_capture_begin(void) {}
int psx_capture_vblank(void) { return 0; }
void psx_capture_input(int* port1, int* port2) {
    if (port1) *port1 = 0xFFFF;
    if (port2) *port2 = 0xFFFF;
}

void psx_selfcheck_flush_load(void) {}
int psx_selfcheck_input_locked(void) { return 0; }
int psx_selfcheck_resim_active(void) { return 0; }
void psx_selfcheck_finish_frame(int) {}

}  // extern "C"
