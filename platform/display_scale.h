/* How much larger than the 96 dpi baseline the desktop asks programs to draw
 * (its content scale), for the window system in use. */
#ifndef TAMARIND_PLATFORM_DISPLAY_SCALE_H
#define TAMARIND_PLATFORM_DISPLAY_SCALE_H

struct SDL_Window;

namespace Tamarind::platform {

/* The scale an X desktop's "Xft.dpi" resource value stands for: the value
 * (a C-locale decimal number, blanks around it allowed) divided by 96. 1 for
 * a null, empty or unreadable value and for one of 0 or less. */
float xft_dpi_scale(const char* value);

/* The content scale of the desktop the window is shown on: under X11 its
 * "Xft.dpi" resource over 96; 1 when the desktop sets none, under another
 * window system, for a null window, on any failure, or where the program is
 * built without X11. */
float window_content_scale(SDL_Window* window);

}  // namespace Tamarind::platform

#endif
