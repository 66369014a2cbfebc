// Seam between the GP0 upload path and the display scan-out, whose 24-bit
// streaming state follows finished uploads. Smallest form in gpu_least.cpp.
#pragma once

extern "C" void gpu_display_note_upload(int x, int y, int w, int h);
