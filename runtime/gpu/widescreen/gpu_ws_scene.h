/* Whether the current frame is presented at native 4:3 or wide. A 3D scene
 * whose polygons reach past the 4:3 edges is wide; menus, still screens and
 * movies are 4:3. A latch carries the answer over short gaps in 3D
 * activity, and a mod's retained-scene predicate can hold a 4:3 answer for
 * as long as the display area stays where it is. Emulation thread only. */
#ifndef TAMARIND_GPU_WS_SCENE_H
#define TAMARIND_GPU_WS_SCENE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WsSceneLatch {
    uint32_t last_seen, last_wide;
    int32_t initialised, active;
} WsSceneLatch;

/* Only used with a retained-scene predicate: the answer held while the
 * display area is latched at key (display y << 10 | display x). */
typedef struct WsSceneHold {
    int32_t valid, held, latched;
    uint32_t key;
} WsSceneHold;

void ws_scene_latch(WsSceneLatch* out);
void ws_scene_hold(WsSceneHold* out);
/* The hold back to {not valid, native}, the latch cleared; the movie cache
 * too unless keep_movie. */
void ws_scene_reset(int keep_movie);
/* Installing a retained-scene predicate starts the hold again. */
void ws_scene_hold_restart(void);

#ifdef __cplusplus
}
#endif

#endif
