/* Smallest working form of the widescreen module, as the GPU, the
 * coprocessor and the translated guest code meet it. The widescreen module
 * replaces this file. */
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

/* Widescreen is off: turning the display off clears no wide margins, and
 * there is no per-frame classification state to reset. */
void ws_reset_classification_keep_fmv(void) {}
void ws_pass_scene_transfer(void) {}

/* ---- What the coprocessor reports ---- */

/* The count of projected points, no screen-point tracking, and the two
 * answers a widescreen configuration gives, held in plain words until the
 * widescreen module owns them. */
int psx_ws_least_native_43;      /* frame presented at native 4:3 */

int gpu_ws_present_native_43(void) { return psx_ws_least_native_43 != 0; }

/* ---- Guest-code sites ---- */

/* The guest-code transforms with widening off: every value stays as it is. */
uint32_t psx_ws_sprite_tag(uint32_t value) { return value; }

/* No site is configured, no automatic rule or backdrop handling is on and no
 * clamp exists: every question answers "not here" and every transform is
 * the instruction's own result. */
uint32_t g_ws_backdrop_lo, g_ws_backdrop_hi;
