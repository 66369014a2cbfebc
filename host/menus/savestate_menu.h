// The save-state menu, the rewind strip loop and the savestate layer's
// feedback to the player (the host side; slot files, snapshots and overlay
// images are the savestate layer's). Emulation thread only.
#pragma once

#include <cstdint>

// Submits the selected slot; a queued request closes an open menu.
int savestate_menu_submit(int save);
// Reads the rewind navigation inputs and hands them to the rewind strip.
void rewind_poll_nav(uint32_t now_ms);
// A host-pad stick byte as a rewind step: -1 at most 65, +1 from 191, else 0.
int rewind_stick_from_host_byte(uint8_t value);

extern "C" {
// Results of the savestate layer: a save or load done or failed, a refusal,
// any machine-state restore, and a rewind restore.
void psx_frontend_on_savestate_notify(int is_load, int slot, int ok);
void psx_frontend_on_savestate_refused(int a, int b, const char* message);
void psx_frontend_on_savestate_loaded(void);
void psx_frontend_on_rb_snap_loaded(void);
}

// The diagnostic probe PSX_POST_LOAD_PROBE=1 arms at a state load.
struct PsxPostLoadProbe {
    int armed_vblanks;
    uint64_t guest_cycles;
    uint64_t host_counter;
};
const PsxPostLoadProbe& psx_post_load_probe();
// Advanced at every state load and rewind restore.
uint32_t psx_movie_timeline_epoch();

// Tests: called once per pass of the save-state menu loop.
void savestate_menu_set_pass_observer(void (*observer)(int pass));
// The loop's own clock reading at the last step of a held direction.
uint32_t savestate_menu_last_step_ms();
void savestate_menu_reset();
