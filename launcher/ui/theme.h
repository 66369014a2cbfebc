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

/* The sixteen colours, in record order; bit n of a mask stands for colour n. */
enum { LAUNCHER_THEME_COLOR_COUNT = 16 };

/* A game's colour overrides: the mask of the colours it sets and their
 * values (a slot whose bit is clear means nothing). */
typedef struct LauncherThemeOverrides {
    uint32_t mask;
    DudColor colors[LAUNCHER_THEME_COLOR_COUNT];
} LauncherThemeOverrides;

/* Fills out for the platform key (null: the default palette), then lays the
 * game's overrides over it; returns out. */
LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* platform_key);

/* Reads "theme_game.ini" text (null counts as empty) into out, cleared
 * first; answers how many colour lines were accepted. Bad lines are named on
 * standard error and skipped. */
int launcher_theme_overrides_parse(const char* text, LauncherThemeOverrides* out);
/* Copies every overridden colour into theme; answers the mask. */
uint32_t launcher_theme_overrides_apply(const LauncherThemeOverrides* overrides, LauncherTheme* theme);
/* Reads the file (at most 64 KiB; null or unreadable: no overrides) into the
 * process's game overrides and marks them loaded; answers the count. */
int launcher_theme_load_game_overrides(const char* path);
const LauncherThemeOverrides* launcher_theme_game_overrides(void);
int launcher_theme_game_overrides_loaded(void);
uint32_t launcher_theme_apply_game_overrides(LauncherTheme* theme);

#ifdef __cplusplus
}
#endif

#endif
