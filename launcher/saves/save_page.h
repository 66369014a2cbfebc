// The dashboard's save panel: for consoles whose saves live on memory cards,
// one card per slot with its picture, its switch, its file name, its used
// blocks and the Browse and New buttons, as tabs or side by side. The slot
// data is the model's; this panel shows it and calls the model's setters.
// UI thread only.
#pragma once

#include "launcher/ui/draw.h"
#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <cstddef>
#include <cstdint>

void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int slot);
void memcard_block_strip(const LauncherTheme& theme, uint16_t used_mask);
void memcard_browse_new(LauncherModel* model, const LauncherTheme& theme, int slot, float button_width);
// Tab rows; answers the tab clicked this frame, else the (stepped) selection.
int rui_tab_rows(const char* id, int count, int current, const char* const* labels, const bool* dots, float width,
                 const RuiPlayerTabsLook& look, int per_row, int step);

// Blocks in use among the card's 15.
int memcard_used_count(uint16_t used_mask);
// The name a slot shows: its file's name, else "Memory Card <n>".
void memcard_card_name(const LauncherModel* model, int slot, char* out, size_t size);
// The "<used> / 15" text of a slot.
void memcard_used_text(uint16_t used_mask, char* out, size_t size);
// The selection rui_tab_rows starts from: clamped into 0..count-1, then
// stepped with wrap-around.
int rui_tab_selection(int count, int current, int step);
