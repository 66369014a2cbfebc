/* What mods may do with player input: supply or rewrite a port's pad every
 * frame (controller sources, pad transforms), read player input back (local
 * sticks, player 1's digital pad frame by frame), and use the host mouse as
 * an extra input for player 1's right stick (local mouse policy). Every
 * record a mod returns is validated; an invalid one becomes a neutral pad.
 * All entry points run on the emulation thread. */
#ifndef TAMARIND_HOST_MOD_INPUT_H
#define TAMARIND_HOST_MOD_INPUT_H

#include <stdint.h>

#include "host/input/psx_net_pad.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PSXModControllerState {
    uint32_t size; /* 28 */
    uint32_t buttons;
    uint32_t lx, ly, rx, ry;
    uint32_t analog;
} PSXModControllerState;

typedef struct PSXModPadFrame {
    uint32_t size; /* 44 */
    uint32_t port;
    uint32_t buttons;
    uint32_t axis[4];
    uint32_t type;
    uint32_t host_flags; /* 1 gamepad, 2 left trigger, 4 right trigger, 8 sourced */
    uint32_t left_trigger;
    uint32_t right_trigger;
} PSXModPadFrame;

typedef struct PSXModPadOutput {
    uint32_t size; /* 40 */
    uint32_t buttons;
    uint32_t type;
    uint32_t axis[4];
    uint32_t negcon_i, negcon_ii, negcon_l;
} PSXModPadOutput;

typedef int (*PSXModControllerSourceFn)(PSXModControllerState* state);

typedef struct PSXModPadTransform {
    uint32_t size;          /* 24 */
    uint32_t allowed_types; /* bit n allows pad type n */
    uint32_t initial_type;
    uint32_t reserved;
    int (*transform)(const PSXModPadFrame* frame, PSXModPadOutput* inout);
} PSXModPadTransform;

typedef struct PSXModDigitalPadState {
    uint32_t size; /* 152 */
    uint32_t generation;
    uint32_t last_buttons; /* active high */
    uint32_t valid;
    uint64_t frame;
    uint32_t last_counts[16];
    uint32_t pending[16];
} PSXModDigitalPadState;

typedef struct PSXModMouseEvent {
    uint32_t size; /* 32 */
    uint32_t kind; /* 0 neutral, 1 capture began, 2 motion, 3 hold began, 4 hold ended, 5 wheel */
    uint64_t time; /* ns */
    double x, y;
} PSXModMouseEvent;

typedef struct PSXModMouseStick {
    uint32_t size; /* 16 */
    uint32_t active;
    uint32_t x, y;
} PSXModMouseStick;

typedef struct PSXModMousePolicy {
    uint32_t size;      /* 32 */
    uint32_t hold_mode; /* 0 none, 1 right mouse button, 2 left Alt */
    int (*predicate)(uint32_t buttons);
    void (*sink)(const PSXModMouseEvent* event);
    void (*sampler)(uint64_t now_ns, PSXModMouseStick* stick);
} PSXModMousePolicy;

/* Controller sources. */
int psx_mod_set_controller_source(unsigned port, PSXModControllerSourceFn source);
int psx_mod_set_controller_source_connected(unsigned port, unsigned connected);
int mod_controller_source_present(int port);
int mod_controller_source_connected(int port);
void mod_controller_source_begin_frame(void);
void mod_controller_source_reset(void);
int mod_controller_source_sample(int port, PSXModControllerState* state, int* released);
void pad_ext_source_resolve(void* user, int port, const PSXModControllerState* state, int guard, PsxNetPad* out);

/* Pad transforms. */
int psx_mod_set_pad_transform(unsigned port, const PSXModPadTransform* descriptor);
void mod_pad_transform_reset(void);
int mod_pad_transform_initial_type(int port);
int mod_pad_transform_run(int port, const PSXModPadFrame* frame, const PSXModPadOutput* prior, PSXModPadOutput* out);

/* Read-back. */
int psx_mod_read_local_pad_sticks(unsigned player, uint8_t out[4]);
int psx_mod_read_digital_pad(int bypass, PSXModDigitalPadState* state, uint16_t initial, uint32_t* out);

/* Local mouse policy. */
int psx_mod_set_local_mouse_policy(const PSXModMousePolicy* policy);
int psx_mod_set_local_mouse_persistent_capture(unsigned on);
int psx_mod_set_local_mouse_capture_across_transitions(unsigned on);

#ifdef __cplusplus
}

#include <SDL.h>

/* Runtime side of the local mouse policy. */
void psx_local_mouse_begin(SDL_Window* window, bool game_active);
bool psx_local_mouse_event(const SDL_Event& e);
void psx_local_mouse_pad(bool valid, bool analog, uint16_t buttons, uint8_t& right_x, uint8_t& right_y);
void psx_local_mouse_reset();
void psx_local_mouse_clear();
bool psx_local_mouse_installed();
/* Tests: the clock the policy reads (null: SDL's), in nanoseconds. */
void psx_local_mouse_set_clock(uint64_t (*now_ns)());

/* Mod sources, transforms and read-back back to program start (tests). */
void mod_input_reset();
#endif

#endif
