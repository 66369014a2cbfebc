/* The launcher's look, shared by every launcher screen and both in-game menu
 * renderers: sixteen named colours, the scanline colour, the sizes and the
 * two background switches, built from a short platform key ("psx" in this
 * build) with the game's colour overrides laid over it. */
#ifndef TAMARIND_LAUNCHER_THEME_H
#define TAMARIND_LAUNCHER_THEME_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DudColor {
    float r, g, b, a; /* 0..1 */
} DudColor;

typedef struct LauncherTheme {
    DudColor background;
    DudColor background2;
    DudColor panel;
    DudColor panel_hovered;
    DudColor control;
    DudColor control_hovered;
    DudColor border;
    DudColor accent;
    DudColor accent_dim;
    DudColor accent_text;
    DudColor accent2;
    DudColor text;
    DudColor text_muted;
    DudColor good;
    DudColor warn;
    DudColor focus_ring;
    DudColor scanline;
    float space_xs;
    float space_sm;      /* the in-game menus' gap */
    float space_md;      /* their inset */
    float space_lg;      /* their margin */
    float radius;        /* their small rounding */
    float radius_window; /* their large rounding */
    float row_height;
    float font_size;
    float spare_size_a;
    float spare_size_b;
    float focus_ring_width;
    int32_t background_style;
    int32_t background_scanlines;
} LauncherTheme;

/* Fills out for the platform key (null: the default palette); returns out. */
LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* platform_key);

#ifdef __cplusplus
}
#endif

#endif
