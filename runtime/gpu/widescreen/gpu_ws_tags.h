/* Widescreen roles of GP0 packets: tags set by mods and overlay code for the
 * packet at a guest address, looked up while the GPU core executes that
 * packet, and the backdrop decision the renderers ask for every primitive.
 * Emulation thread only. */
#ifndef TAMARIND_GPU_WS_TAGS_H
#define TAMARIND_GPU_WS_TAGS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the drawing side reads of the widescreen configuration: the aspect
 * (width:height), the x-scale ratio, the fixed-sprite rule, the guest word
 * holding the sprite anchor and the GTE game mode. The configuration sets it
 * whenever it changes; 4:3, 1/1 and zeros until then. */
typedef struct WsDrawConfig {
    int32_t cfg_num, cfg_den;
    int32_t xnum, xden;
    int32_t hud_sprt;
    uint32_t anchor_addr;
    int32_t gte_game_mode;
} WsDrawConfig;
extern WsDrawConfig ws_draw_cfg;
void gpu_ws_draw_set_config(const WsDrawConfig* config);

/* Wide aspect (wider than 4:3) and an x-scale in effect. */
int ws_wide_aspect(void);
int ws_xscale_active(void);
/* The frame stamp: low 32 bits of the frame counter. */
uint32_t ws_frame(void);

/* Content digest of a packet's command words. */
uint64_t ws_packet_digest(const uint32_t* words, uint32_t count);
#define WS_EMPTY_DIGEST 0x44BD2BD473CCF799ull
/* One guest word through RAM or the mod GPU-memory window; 0 when neither
 * holds it. */
int ws_guest_word(uint32_t address, uint32_t* out);

typedef struct WsTagStats {
    uint64_t tag_calls, tag_rejected, hit, stale, guard_mismatch;
    uint32_t last_tag_frame, last_hit_frame;
} WsTagStats;

/* Screen tag: the x about which a screen item is scaled, with its repeat
 * strip and stretch span. */
typedef struct WsScreenTag {
    uint32_t key, stamp;
    int32_t anchor, strip_w, tile_w, digest_bound;
    uint32_t count;
    uint64_t digest;
    int32_t x0, x1, left_anchor, right_anchor;
} WsScreenTag;

/* Tagging, by the guest address a of a packet's header word. */
void gpu_ws_tag_hud_prim(uint32_t a, int side);
void gpu_ws_tag_hud_prim_projected(uint32_t a, int side);
void gpu_ws_tag_background_prim(uint32_t a);
void gpu_ws_tag_black_reveal_rect(uint32_t a);
void gpu_ws_tag_repeat_rect(uint32_t a, uint32_t repeat);
void gpu_ws_tag_feedback_rect(uint32_t a);
void gpu_ws_tag_screen_mask_quad(uint32_t a);
void gpu_ws_tag_reveal_edge_quad(uint32_t a, int side_code);
void gpu_ws_tag_radial_screen_mask_quad(uint32_t a, float factor);
void gpu_ws_tag_screen_prim(uint32_t a, int32_t anchor);
void gpu_ws_tag_tiled_strip(uint32_t a, int32_t anchor, int32_t strip_w, int32_t tile_w);
void gpu_ws_tag_stretched_prim(uint32_t a, int32_t x0, int32_t x1, int32_t left_anchor, int32_t right_anchor);
void gpu_ws_tag_hud_primitive(uint32_t packet, int side);
void gpu_ws_tag_world_primitive(uint32_t packet, int flag);
/* The overlay sprite hook's tag: a screen tag for the packet at this
 * address, anchored at the guest half-word the configuration names. */
void ws_sprite_tag_packet(uint32_t packet);

/* Lookups for the packet being executed. */
const WsScreenTag* ws_screen_tag(void);
int ws_tagged_anchor(int32_t* anchor);
int ws_explicit_hud_anchor_ex(int* side, int* projected);
/* The digest-bound families read by the GPU core and the native-wide
 * adjustments: 1 with the tag's side, repeat/feedback value or factor. */
int ws_reveal_clear_tagged(void);
int ws_screen_mask_tagged(void);
int ws_reveal_edge_tag(int* side);
int ws_radial_mask_tag(float* factor);
int ws_repeat_rect_tag(uint32_t* repeat);
int ws_feedback_rect_tag(uint32_t* value);
/* 1 when a world role is set for the executing packet (header key). */
int ws_world_role(void);
/* The executing packet's HUD role side, 0 without one. */
int ws_hud_role(void);
int gpu_ws_background_stretch_active(void);
void gpu_ws_get_tag_stats(WsTagStats* hud, WsTagStats* background);
/* Frame of the most recent widescreen primitive tag. */
uint32_t ws_last_tag_stamp(void);
/* The last frame that drew a Gouraud polygon. */
uint32_t ws_last_3d_stamp(void);
void gpu_ws_get_role_stats(WsTagStats* hud, WsTagStats* world);
void ws_bg_phase_note(uint32_t opcode);
void psx_ws_dbg_gate_frame_snapshot(void);

/* Backdrop settings and the debug gate of the backdrop decision. */
void gpu_ws_set_nw_phase_backdrop(int on);
void gpu_ws_set_nw_flat_backdrop(int on);
void gpu_ws_set_nw_textured_edges(int on, int percent);
void gpu_ws_set_backdrop_debug_gate(int mode, uint32_t lo, uint32_t hi, uint32_t clut);
void gpu_ws_get_backdrop_debug_gate(int* mode, uint32_t* lo, uint32_t* hi, uint32_t* clut);
extern uint32_t g_dbg_match_n, g_dbg_match_tagged;

/* State kept by a render-pass checkpoint, as a list of parts copied in
 * order. */
typedef struct WsStatePart {
    void* data;
    size_t size;
} WsStatePart;
uint32_t ws_state_parts_bytes(const WsStatePart* parts, size_t n);
/* The scene part of that state, kept by the modules that own it: the 2D
 * detector with its results (two parts) and the GTE projection activity. */
size_t ws_bdx_state_parts(WsStatePart out[2]);
WsStatePart gpu_ws_gte_state_part(void);
/* Copies the scene part (latch, hold, movie cache, overhang counters and
 * stamps, detector, projection activity) aside at a render-pass checkpoint;
 * gpu_pass_scene_transfer puts it back. */
void ws_pass_scene_save(void);
void ws_state_parts_save(const WsStatePart* parts, size_t n, uint8_t* out);
void ws_state_parts_restore(const WsStatePart* parts, size_t n, const uint8_t* in);
uint32_t ws_tags_state_bytes(void);
void ws_tags_state_save(uint8_t* out);
void ws_tags_state_restore(const uint8_t* in);

/* Every tag forgotten and every stamp far in the past (GPU reset). */
void ws_tags_reset(void);

#ifdef __cplusplus
}
#endif

#endif
