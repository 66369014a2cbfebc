/* The thin layer under the launcher's screens: its window with an OpenGL 3.3
 * core context, the window's size and scale metrics, image files as GL
 * textures, and up to eight polled gamepads. Main thread only. */
#ifndef TAMARIND_LAUNCHER_PLATFORM_H
#define TAMARIND_LAUNCHER_PLATFORM_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct SDL_Window;

typedef struct LauncherPlatform {
    struct SDL_Window* window; /* null when closed */
    void* gl_context;
    int32_t logical_width, logical_height; /* the UI's size in logical units */
    int32_t pixel_width, pixel_height;     /* drawable size in pixels */
    float display_scale;                   /* desktop content scale (1 when unknown), or forced */
    float logical_to_window;               /* window units per logical unit */
    uint8_t close_requested;               /* set by the UI's event handling */
} LauncherPlatform;

typedef struct LauncherTexture {
    uint32_t id; /* GL texture name, 0 = none */
    int32_t width, height;
} LauncherTexture;

enum { LAUNCHER_MAX_PADS = 8, LAUNCHER_PAD_BUTTONS = 26, LAUNCHER_PAD_AXES = 6 };

typedef struct LauncherPad {
    uint32_t instance_id;
    char name[64]; /* "Gamepad" when SDL has none */
    char guid[40];
    int32_t gyro_valid;
    float gyro_rate; /* the third axis of the gyro reading */
} LauncherPad;

void launcher_platform_set_hidden_window(bool hidden);
/* Off keeps SDL running after the window closes (only the launcher's
 * subsystems are quit). */
void launcher_platform_set_quit_sdl(bool quit);

/* Opens the window (title null: "Launcher") at the requested logical size,
 * fitted to the display's usable area; false with the reason on standard
 * error. DUD_FORCE_USABLE_BOUNDS ("WxH") and DUD_FORCE_SCALE (above 1, at
 * most 4) stand in for the display's own figures. */
bool launcher_platform_open(LauncherPlatform* platform, const char* title, int logical_width, int logical_height);
void launcher_platform_refresh_metrics(LauncherPlatform* platform);
/* True when DUD_FORCE_SCALE sets the scale for this start: the sizes it
 * gives are this start's alone. */
bool launcher_platform_scale_forced(void);
void launcher_platform_set_icon(LauncherPlatform* platform, const char* path);
void launcher_platform_present(LauncherPlatform* platform);
void launcher_platform_close(LauncherPlatform* platform);

/* The first size of the window for a request on a usable area (0 x 0 when
 * unknown), before the window exists. */
void launcher_platform_first_size(int requested_w, int requested_h, int usable_w, int usable_h, int* out_w,
                                  int* out_h);

/* Any image the decoder reads, as 8-bit RGBA; null for an empty path, a
 * failed decode, a zero size or more than 16,777,216 pixels. */
uint8_t* launcher_image_load_rgba(const char* path, int* out_width, int* out_height);
void launcher_image_free(uint8_t* pixels);

/* Image files to textures (the zero texture on any failure). A colour key
 * clears every pixel within tolerance of the top-left pixel's colour. */
void launcher_texture_load(LauncherTexture* out, const char* path);
void launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int tolerance);
void launcher_texture_from_rgba(LauncherTexture* out, const uint8_t* pixels, int width, int height);
void launcher_texture_free(LauncherTexture* texture);
/* The colour key on RGBA pixels in place. */
void launcher_image_apply_colorkey(uint8_t* rgba, int width, int height, int tolerance);

int launcher_input_poll(LauncherPad* pads, int capacity, bool want_gyro);
bool launcher_input_gamepad_at_rest(uint32_t instance_id);
uint32_t launcher_input_gamepad_button_mask(uint32_t instance_id);
int16_t launcher_input_gamepad_axis(uint32_t instance_id, int axis);
/* 1 PlayStation button names, 2 Nintendo's, 0 the rest. */
int launcher_input_gamepad_label_style(uint32_t instance_id);
void launcher_input_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif
