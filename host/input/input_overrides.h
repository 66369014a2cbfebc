/* Input that no human gives: a pad word forced on player 1 (debug server or
 * the determinism self-check), words for port 2 and the multitap seats,
 * a hold from PSX_HOLD_PADS, and synthetic host events (keys, gamepad
 * buttons, mouse) that travel the normal event drain. C-callable, for the
 * debug server. Emulation thread only. */
#ifndef TAMARIND_HOST_INPUT_OVERRIDES_H
#define TAMARIND_HOST_INPUT_OVERRIDES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Player 1's forced word, in place of normal sampling. */
void apply_input_override_to_sio(int word);
/* Once per host frame after sampling: port 2's word (-1 none), the seats'
 * words (read from the debug server), then the environment hold. */
void apply_input_override_port2(int word);
void apply_input_override_seats(void);
void env_pad_hold_apply(void);

/* Synthetic host events; 1 when SDL accepted the (last) event. Key names
 * are SDL scancode names, button names SDL gamepad button names
 * ("a", "start", ...); the mouse event goes to (x, y) in the game window,
 * then a left click (wheel 0) or a wheel step. */
int psx_debug_push_host_key(const char* key_name, int down, int modifiers);
int psx_debug_push_host_button(const char* button_name, int down);
int psx_debug_push_host_mouse(float x, float y, int wheel);

/* Driven flags and the parsed hold back to program start (tests). */
void input_overrides_reset(void);

#ifdef __cplusplus
}
#endif

#endif
