// What is painted behind every launcher screen, once per frame before the
// windows: the theme's CRT gradient (with optional scanlines) or an animated
// scene of lit pillars and floating cubes, all with ImGui draw-list shapes.
#pragma once

#include <imgui.h>

// Into the background list (scanlines into the foreground list), by g_th.
void draw_crt_background(const ImVec2& pos, const ImVec2& size);
// The animated scene; nothing for a null list or an empty rectangle.
void draw_ps2_startup_background(ImDrawList* dl, const ImVec2& pos, const ImVec2& size, float time);
// The scene camera's distance at a time: it eases from 31 to 30 over six seconds.
float ps2_camera_distance(float time);
