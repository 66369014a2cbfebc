/* The UI pre-pass over GP0 linked lists and the HUD transforms of x-scale
 * widescreen. Before a list executes, its 2D items on the top drawing layer
 * are collected and grouped, and each group gets an anchor (a screen edge,
 * the centre, or its own centre); while the list executes, the transforms
 * narrow each HUD item about its anchor so that it keeps its shape after the
 * picture is stretched. Emulation thread only. */
#ifndef TAMARIND_GPU_WS_PREPASS_H
#define TAMARIND_GPU_WS_PREPASS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WS_UI_MAX_ITEMS 2048
#define WS_UI_MAX_NODES 8192

typedef struct WsUiItem {
    uint32_t group_key;
    int32_t x, w, y, h;
    int32_t anchor;
    int32_t root;
    uint32_t key;
    uint16_t rank;
    int32_t list_y, list_h;
    int32_t offset_delta;
    uint8_t opcode;
    uint8_t full_width;
    uint8_t shared;
    uint8_t not_axis;
    int32_t edge_y;
    uint32_t count;
    uint64_t digest;
} WsUiItem;

typedef struct WsUiNode {
    uint32_t key, header, count;
    uint64_t digest;
} WsUiNode;

/* The grouping step's view of an item. */
typedef struct WsUiBox {
    uint32_t group_key;
    int32_t x, w, y, h;
    int32_t anchor;
    int32_t root;
} WsUiBox;

/* Counters of the latest pre-pass, in the debug listing's order. */
enum {
    WS_UI_REJECT_OPCODE,
    WS_UI_REJECT_NOT_AXIS,
    WS_UI_REJECT_DEGENERATE,
    WS_UI_REJECT_TOO_BIG,
    WS_UI_REJECT_CAP,
    WS_UI_REJECT_RANK,
    WS_UI_REJECT_STALE,
    WS_UI_BACKING_PANELS,
    WS_UI_ENCLOSED_PARTS,
    WS_UI_REJECT_KINDS
};

extern WsUiItem ws_ui_prepass[WS_UI_MAX_ITEMS];
extern uint32_t ws_ui_prepass_count;
extern uint32_t ws_ui_prepass_node_count;
extern uint32_t ws_ui_prepass_gen;
extern uint16_t ws_ui_prepass_rank;
extern int ws_auto_ui_dense;
extern uint32_t ws_ui_reject[WS_UI_REJECT_KINDS];
extern uint32_t ws_ui_stale_why[6];
extern uint32_t ws_ui_stale_addr;
extern uint64_t ws_auto_ui_candidate_count, ws_auto_ui_transform_count;
extern int32_t ws_shared_ui_copy;

void gpu_ws_set_auto_ui_squash(int on);
void gpu_ws_set_auto_ui_in_place(int on);
void gpu_ws_auto_ui_settings(int* squash, int* in_place);
void gpu_ws_set_auto_ui_proportional(int on);
int gpu_ws_auto_ui_proportional(void);
void gpu_ws_set_full_2d(int on);
void gpu_ws_set_clear_reveal(int on);
extern int ws_full_2d;

const WsUiItem* ws_auto_ui_item(void);
const WsUiNode* ws_ui_prepass_find_node(uint32_t key);
void ws_ui_group_assign(WsUiBox* items, uint32_t n, int32_t display_w, int dense, int in_place);
int32_t ws_ui_anchor_for_bounds(int32_t x, int32_t w, int32_t display_w);

/* HUD transforms (x-scale mode). */
int32_t ws_scale_x(int32_t v);
int ws_auto_ui_transform_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
int ws_auto_ui_transform_quad(int32_t x[4], int32_t y[4]);
int ws_auto_ui_transform_part(int32_t x[3], int32_t y[3]);
/* A rectangle's x-scale anchoring: a tagged anchor scales it, else the
 * automatic transform may move and resize it; 1 when either applied. */
int ws_rect_anchor_transform(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
/* The same for a sprite, which without either is anchored by the HUD sprite
 * rule; answers the drawn width (0: the nominal size); y and the height
 * follow a resize. */
int32_t ws_sprt_fixed_transform(int32_t* x, int32_t* y, int32_t w, int32_t* h);
void ws_screen_transform_quad(int32_t x[4]);
int ws_projection_hud_anchor_ex(int32_t* anchor, int* projected);
int32_t ws_projected_hud_shift(int32_t anchor);
int ws_axis_aligned_quad(const int32_t x[4], const int32_t y[4]);
int32_t ws_shared_ui_delta(void);
/* The pre-pass item transform for a packet given explicitly: its guest
 * address and words, and 3 or 4 vertices moved in place. With keep_width
 * (and no proportional sizing) the vertices land on the transformed box's
 * two edges. 1 when transformed. */
int gpu_ws_copy_presented_ui(uint32_t address, const uint32_t* words, uint32_t count, int32_t* x, int32_t* y, int n,
                              int keep_width);
/* The pre-pass as JSON members for the debug server; returns the length
 * written (lists stop short of the buffer's end). */
int psx_ws_ui_groups_json(char* buf, int size);

#ifdef __cplusplus
}
#endif

#endif
