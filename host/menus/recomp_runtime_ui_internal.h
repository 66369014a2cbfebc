// What the in-game menu model's own files share: page walking, the view
// resets and text copies.
#pragma once

#include "host/menus/recomp_runtime_ui.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Tamarind::rui {

// The item's section path ("Settings" when it has none).
const char* section_path(const RecompRuntimeUiItem& item);
bool path_valid(const char* path);
// Copies at most size - 1 bytes and terminates (null text as empty).
void copy_text(char* out, size_t size, const char* text);
// The current section index names a section.
bool section_valid(const RecompRuntimeUi* ui);
// The current page's entry at index: item null for a folder, whose name (not
// terminated) and length are given.
bool entry_at(const RecompRuntimeUi* ui, size_t index, const RecompRuntimeUiItem** item, const char** name,
              size_t* name_len);
// A folder, or an item that is enabled.
bool entry_selectable(const RecompRuntimeUi* ui, size_t index);
// Row 0, or with the skip flag the first folder or enabled item.
void choose_first_row(RecompRuntimeUi* ui);
// Ids equal by text (null as empty).
bool same_id(const RecompRuntimeUiItem* a, const RecompRuntimeUiItem* b);
// The section list at row 0 with no folder.
void reset_view(RecompRuntimeUi* ui);
// Opens a closed menu and tells the owner.
void mark_open(RecompRuntimeUi* ui);

// The value of an item row as the Dear ImGui renderer words it.
void imgui_value_text(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, char* out, size_t size);
// A hint text as at most max_lines lines of at most columns characters of
// the software renderer's font, broken between words (a word longer than a
// line keeps a line of its own); what does not fit is left out.
std::vector<std::string> hint_lines(const char* text, int columns, int max_lines);

}  // namespace Tamarind::rui
