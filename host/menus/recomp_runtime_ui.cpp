// The in-game menu model: sections from the items' section paths, the
// entries of a page (items and folders), entering and leaving sections and
// folders, and the read-only queries the renderers use. No page index is
// kept: every query walks the item array (menus hold a few dozen items), and
// nothing but section names is allocated.
#include "host/menus/recomp_runtime_ui.h"

#include "host/menus/recomp_runtime_ui_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Tamarind::rui {

const char* section_path(const RecompRuntimeUiItem& item) {
    return item.section && item.section[0] ? item.section : "Settings";
}

bool path_valid(const char* path) {
    if (!path[0] || path[0] == '/') return false;
    if (std::strstr(path, "//")) return false;
    return path[std::strlen(path) - 1] != '/';
}

size_t first_segment_length(const char* path) {
    const char* slash = std::strchr(path, '/');
    return slash ? static_cast<size_t>(slash - path) : std::strlen(path);
}

void copy_text(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    if (!text) text = "";
    const size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

bool section_valid(const RecompRuntimeUi* ui) { return ui && ui->section < ui->section_count; }

// The page path: the section name, and "/" with the folder path below it.
void page_path(const RecompRuntimeUi* ui, char (&out)[256]) {
    if (ui->folder_path[0]) std::snprintf(out, sizeof out, "%s/%s", ui->sections[ui->section], ui->folder_path);
    else std::snprintf(out, sizeof out, "%s", ui->sections[ui->section]);
}

// Walks the current page's entries in order; visit(index, item or null,
// folder name, its length) returns false to stop. Answers the entry count
// walked.
template <typename Visit>
size_t walk_page(const RecompRuntimeUi* ui, Visit visit) {
    if (!section_valid(ui)) return 0;
    char page[256];
    page_path(ui, page);
    const size_t plen = std::strlen(page);
    size_t index = 0;
    for (size_t i = 0; i < ui->item_count; ++i) {
        const RecompRuntimeUiItem& item = ui->items[i];
        const char* path = section_path(item);
        if (!path_valid(path) || std::strncmp(path, page, plen) != 0) continue;
        if (path[plen] == '\0') {
            if (!visit(index++, &item, static_cast<const char*>(nullptr), size_t{0})) return index;
            continue;
        }
        if (path[plen] != '/' || path[plen + 1] == '\0') continue;
        const char* rest = path + plen + 1;
        const size_t n = first_segment_length(rest);
        // A folder appears once, at the position of its first item.
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j) {
            const char* other = section_path(ui->items[j]);
            if (!path_valid(other) || std::strncmp(other, page, plen) != 0 || other[plen] != '/') continue;
            const char* orest = other + plen + 1;
            seen = first_segment_length(orest) == n && std::strncmp(orest, rest, n) == 0;
        }
        if (seen) continue;
        if (!visit(index++, static_cast<const RecompRuntimeUiItem*>(nullptr), rest, n)) return index;
    }
    return index;
}

// The entry at index: true when it exists; item null for a folder.
bool entry_at(const RecompRuntimeUi* ui, size_t index, const RecompRuntimeUiItem** item, const char** name,
              size_t* name_len) {
    bool found = false;
    walk_page(ui, [&](size_t i, const RecompRuntimeUiItem* it, const char* n, size_t len) {
        if (i != index) return true;
        found = true;
        *item = it;
        *name = n;
        *name_len = len;
        return false;
    });
    return found;
}

bool entry_selectable(const RecompRuntimeUi* ui, size_t index) {
    const RecompRuntimeUiItem* item = nullptr;
    const char* name = nullptr;
    size_t len = 0;
    if (!entry_at(ui, index, &item, &name, &len)) return false;
    return !item || recomp_runtime_ui_item_enabled(ui, item);
}

void choose_first_row(RecompRuntimeUi* ui) {
    ui->row = 0;
    if (!(ui->nav_flags & RUI_NAV_SKIP_DISABLED) || !section_valid(ui)) return;
    const size_t n = recomp_runtime_ui_page_entry_count(ui);
    for (size_t i = 0; i < n; ++i) {
        if (entry_selectable(ui, i)) {
            ui->row = i;
            return;
        }
    }
}

bool same_id(const RecompRuntimeUiItem* a, const RecompRuntimeUiItem* b) {
    const char* x = a && a->id ? a->id : "";
    const char* y = b && b->id ? b->id : "";
    return std::strcmp(x, y) == 0;
}

void reset_view(RecompRuntimeUi* ui) {
    ui->folder_path[0] = '\0';
    ui->in_page = 0;
    ui->row = 0;
    ui->folder_depth = 0;
}

void mark_open(RecompRuntimeUi* ui) {
    if (ui->open) return;
    ui->pointer_pending = 0;
    ui->open = 1;
    if (ui->visibility) ui->visibility(ui->user, 1);
}

}  // namespace Tamarind::rui

using namespace Tamarind::rui;

extern "C" {

RecompRuntimeUi* recomp_runtime_ui_create(const RecompRuntimeUiDesc* desc) {
    if (!desc || !desc->items || desc->item_count == 0) return nullptr;
    auto* ui = static_cast<RecompRuntimeUi*>(std::calloc(1, sizeof(RecompRuntimeUi)));
    if (!ui) return nullptr;
    ui->title = desc->title;
    ui->subtitle = desc->subtitle;
    ui->items = desc->items;
    ui->item_count = desc->item_count;
    ui->user = desc->user;
    ui->get_value = desc->get_value;
    ui->set_value = desc->set_value;
    ui->action = desc->action;
    ui->enabled = desc->enabled;
    ui->changed = desc->changed;
    ui->visibility = desc->visibility;
    ui->get_text = desc->get_text;
    ui->set_text = desc->set_text;
    ui->theme_key = desc->theme_key;
    ui->accept_hint = desc->accept_hint;
    ui->back_hint = desc->back_hint;
    ui->layout_flags = desc->layout_flags;
    ui->nav_flags = desc->nav_flags;
    ui->dim = 150.0f / 255.0f;
    ui->opacity = 1.0f;
    ui->sections = static_cast<char**>(std::calloc(desc->item_count, sizeof(char*)));
    if (!ui->sections) {
        std::free(ui);
        return nullptr;
    }
    for (size_t i = 0; i < desc->item_count; ++i) {
        const char* path = section_path(desc->items[i]);
        if (!path_valid(path)) continue;
        const size_t n = first_segment_length(path);
        bool known = false;
        for (size_t s = 0; s < ui->section_count && !known; ++s) {
            known = std::strlen(ui->sections[s]) == n && std::strncmp(ui->sections[s], path, n) == 0;
        }
        if (known) continue;
        char* name = static_cast<char*>(std::malloc(n + 1));
        if (!name) continue;  // that section is left out
        std::memcpy(name, path, n);
        name[n] = '\0';
        ui->sections[ui->section_count++] = name;
    }
    return ui;
}

void recomp_runtime_ui_destroy(RecompRuntimeUi* ui) {
    if (!ui) return;
    if (ui->open && ui->visibility) ui->visibility(ui->user, 0);
    for (size_t s = 0; s < ui->section_count; ++s) std::free(ui->sections[s]);
    std::free(ui->sections);
    std::free(ui->owned_items);
    std::free(ui->owned_labels);
    std::free(ui->owned_values);
    std::free(ui->confirm_texts);
    std::free(ui);
}

int recomp_runtime_ui_is_open(const RecompRuntimeUi* ui) { return ui && ui->open ? 1 : 0; }

void recomp_runtime_ui_page_title(const RecompRuntimeUi* ui, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!section_valid(ui) || size <= 4) return;
    char path[256];
    page_path(ui, path);
    size_t n = 0;
    for (const char* p = path; *p && n < size - 4; ++p) {
        if (*p == '/') {
            std::memcpy(out + n, " > ", 3);
            n += 3;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
}

size_t recomp_runtime_ui_page_entry_count(const RecompRuntimeUi* ui) {
    return walk_page(ui, [](size_t, const RecompRuntimeUiItem*, const char*, size_t) { return true; });
}

const RecompRuntimeUiItem* recomp_runtime_ui_page_entry(const RecompRuntimeUi* ui, size_t index, char* name,
                                                        size_t size) {
    if (name && size > 0) name[0] = '\0';
    const RecompRuntimeUiItem* item = nullptr;
    const char* folder = nullptr;
    size_t len = 0;
    if (!entry_at(ui, index, &item, &folder, &len)) return nullptr;
    if (!item && name && size > 0) {
        const size_t n = len < size - 1 ? len : size - 1;
        std::memcpy(name, folder, n);
        name[n] = '\0';
    }
    return item;
}

size_t recomp_runtime_ui_section_item_count(const RecompRuntimeUi* ui, size_t section) {
    if (!ui || section >= ui->section_count) return 0;
    size_t n = 0;
    for (size_t i = 0; i < ui->item_count; ++i) {
        if (std::strcmp(section_path(ui->items[i]), ui->sections[section]) == 0) ++n;
    }
    return n;
}

const RecompRuntimeUiItem* recomp_runtime_ui_section_item(const RecompRuntimeUi* ui, size_t section, size_t n) {
    if (!ui || section >= ui->section_count) return nullptr;
    for (size_t i = 0; i < ui->item_count; ++i) {
        if (std::strcmp(section_path(ui->items[i]), ui->sections[section]) != 0) continue;
        if (n-- == 0) return &ui->items[i];
    }
    return nullptr;
}

void recomp_runtime_ui_enter_section(RecompRuntimeUi* ui, size_t section) {
    if (!ui || section >= ui->section_count) return;
    ui->section = section;
    ui->in_page = 1;
    ui->folder_path[0] = '\0';
    ui->folder_depth = 0;
    choose_first_row(ui);
}

int recomp_runtime_ui_open_section(RecompRuntimeUi* ui, const char* name) {
    if (!ui || !name) return 0;
    size_t found = ui->section_count;
    for (size_t s = 0; s < ui->section_count && found == ui->section_count; ++s) {
        if (std::strcmp(ui->sections[s], name) == 0) found = s;
    }
    if (found == ui->section_count) return 0;
    reset_view(ui);
    mark_open(ui);
    recomp_runtime_ui_enter_section(ui, found);
    return 1;
}

void recomp_runtime_ui_leave_section(RecompRuntimeUi* ui) {
    if (!ui) return;
    reset_view(ui);
}

int recomp_runtime_ui_enter_folder(RecompRuntimeUi* ui, size_t row) {
    if (!ui || ui->folder_depth >= RUI_FOLDER_DEPTH_MAX || !section_valid(ui)) return 0;
    const RecompRuntimeUiItem* item = nullptr;
    const char* name = nullptr;
    size_t len = 0;
    if (!entry_at(ui, row, &item, &name, &len) || item || len == 0) return 0;
    const size_t cur = std::strlen(ui->folder_path);
    const size_t sep = cur ? 1 : 0;
    if (cur + sep + len > RUI_FOLDER_PATH_BYTES - 1) return 0;
    // The name points into the item array, never into folder_path.
    if (sep) ui->folder_path[cur] = '/';
    std::memcpy(ui->folder_path + cur + sep, name, len);
    ui->folder_path[cur + sep + len] = '\0';
    ui->folder_rows[ui->folder_depth++] = row;
    choose_first_row(ui);
    return 1;
}

int recomp_runtime_ui_leave_folder(RecompRuntimeUi* ui) {
    if (!ui || !ui->folder_path[0]) return 0;
    char* slash = std::strrchr(ui->folder_path, '/');
    if (slash) *slash = '\0';
    else ui->folder_path[0] = '\0';
    ui->row = ui->folder_depth > 0 ? ui->folder_rows[--ui->folder_depth] : 0;
    return 1;
}

size_t recomp_runtime_ui_view_row_count(const RecompRuntimeUi* ui) {
    if (!ui) return 0;
    return ui->in_page ? recomp_runtime_ui_page_entry_count(ui) : ui->section_count;
}

size_t recomp_runtime_ui_view_selected_row(const RecompRuntimeUi* ui) {
    if (!ui) return 0;
    return ui->in_page ? ui->row : ui->section;
}

int recomp_runtime_ui_view_row(const RecompRuntimeUi* ui, size_t index, RecompRuntimeUiRow* out) {
    if (!ui || !out || index >= recomp_runtime_ui_view_row_count(ui)) return 0;
    out->item = nullptr;
    out->label[0] = out->value[0] = '\0';
    out->enabled = 1;
    if (!ui->in_page) {
        copy_text(out->label, sizeof out->label, ui->sections[index]);
        return 1;
    }
    const RecompRuntimeUiItem* item = nullptr;
    const char* name = nullptr;
    size_t len = 0;
    if (!entry_at(ui, index, &item, &name, &len)) return 0;
    if (!item) {
        const size_t n = len < sizeof out->label - 1 ? len : sizeof out->label - 1;
        std::memcpy(out->label, name, n);
        out->label[n] = '\0';
        return 1;
    }
    out->item = item;
    copy_text(out->label, sizeof out->label, item->label);
    out->enabled = recomp_runtime_ui_item_enabled(ui, item);
    recomp_runtime_ui_value_text(ui, item, out->value, sizeof out->value);
    return 1;
}

int recomp_runtime_ui_item_enabled(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item) {
    if (!ui || !item) return 0;
    // The window size only applies to a window: while the fullscreen item
    // reads a fullscreen mode it cannot be changed.
    if (item->id && std::strcmp(item->id, "display.window_scale") == 0 && ui->get_value) {
        for (size_t i = 0; i < ui->item_count; ++i) {
            const RecompRuntimeUiItem& f = ui->items[i];
            if (!f.id || std::strcmp(f.id, "display.fullscreen") != 0) continue;
            int mode = 0;
            if (ui->get_value(ui->user, &f, &mode) && mode != 0) return 0;
            break;
        }
    }
    return ui->enabled ? (ui->enabled(ui->user, item) ? 1 : 0) : 1;
}

int recomp_runtime_ui_current_value(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, int* out) {
    if (!ui || !ui->get_value || !out) return 0;
    return ui->get_value(ui->user, item, out) ? 1 : 0;
}

void recomp_runtime_ui_current_text(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, char* buf,
                                    size_t size) {
    if (!buf || size == 0) return;
    buf[0] = '\0';
    if (ui && ui->get_text && !ui->get_text(ui->user, item, buf, size)) buf[0] = '\0';
    buf[size - 1] = '\0';
}

void recomp_runtime_ui_value_text(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, char* out,
                                  size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!ui || !item) return;
    char text[RUI_ROW_TEXT_BYTES];
    const size_t cap = size < sizeof text ? size : sizeof text;
    if (item->kind == RUI_ITEM_ACTION) {
        copy_text(out, cap, ">");
        return;
    }
    if (item->kind == RUI_ITEM_TEXT) {
        recomp_runtime_ui_current_text(ui, item, text, sizeof text);
        copy_text(out, cap, text);
        return;
    }
    int v = 0;
    if (!recomp_runtime_ui_current_value(ui, item, &v)) {
        copy_text(out, cap, "?");
        return;
    }
    if (item->kind == RUI_ITEM_TOGGLE) {
        copy_text(out, cap, v ? "On" : "Off");
        return;
    }
    if (item->kind == RUI_ITEM_CHOICE && item->choices && item->choice_count > 0) {
        const char* label = "?";
        if (item->values) {
            for (size_t i = 0; i < item->choice_count; ++i) {
                if (item->values[i] == v) {
                    label = item->choices[i] ? item->choices[i] : "";
                    break;
                }
            }
        } else if (v >= item->min) {
            const size_t index = static_cast<size_t>(static_cast<int64_t>(v) - item->min);
            if (index < item->choice_count) label = item->choices[index] ? item->choices[index] : "";
        }
        copy_text(out, cap, label);
        return;
    }
    std::snprintf(text, sizeof text, "%d", v);
    copy_text(out, cap, text);
}

}  // extern "C"
