// How the in-game menu model reacts: opening and closing, the seven
// navigation inputs, value changes handed to the owner, press-twice
// confirmation, the status line, the toast, text entry and the backdrop.
#include "host/menus/recomp_runtime_ui.h"

#include "host/menus/recomp_runtime_ui_internal.h"

#include <algorithm>
#include <cstring>

using namespace Tamarind::rui;

namespace {

void status_for(RecompRuntimeUi* ui, const char* text, uint32_t frames) {
    copy_text(ui->status, sizeof ui->status, text);
    ui->status_frames = ui->status[0] ? frames : 0;
    ui->status_carry = 0.0f;
    ui->pending_confirm = nullptr;
}

// The press-again prompt of an item of the standard set, or null.
const char* confirm_prompt(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item) {
    if (!ui->confirm_texts || item < ui->items || item >= ui->items + ui->item_count) return nullptr;
    return ui->confirm_texts[item - ui->items];
}

// A press-again prompt keeps its full time even when its text is empty, so
// the confirmation it arms can be given.
void arm_confirm(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, const char* prompt) {
    status_for(ui, prompt, RUI_STATUS_MESSAGE_FRAMES);
    ui->status_frames = RUI_STATUS_MESSAGE_FRAMES;
    ui->pending_confirm = item;
}

bool confirm_pending_for(const RecompRuntimeUi* ui, const RecompRuntimeUiItem* item) {
    return ui->pending_confirm && ui->status_frames > 0 && same_id(ui->pending_confirm, item);
}

void run_action(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item) {
    if (const char* prompt = confirm_prompt(ui, item)) {
        if (!confirm_pending_for(ui, item)) {
            arm_confirm(ui, item, prompt);
            return;
        }
        ui->pending_confirm = nullptr;
    }
    if (ui->action(ui->user, item)) status_for(ui, "Done", RUI_STATUS_ACK_FRAMES);
}

int64_t positive_mod(int64_t a, int64_t n) { return ((a % n) + n) % n; }

// The value a change of direction gives; false when nothing changes.
bool next_value(const RecompRuntimeUiItem* item, int cur, int direction, int repeat, int* out) {
    switch (item->kind) {
    case RUI_ITEM_TOGGLE:
        if (repeat) return false;
        *out = cur == 0 ? 1 : 0;
        return true;
    case RUI_ITEM_CHOICE: {
        const int64_t n = item->choice_count ? static_cast<int64_t>(item->choice_count)
                                             : static_cast<int64_t>(item->max) - item->min + 1;
        if (n < 1) return false;
        const int64_t step = direction >= 0 ? 1 : -1;
        if (item->values && item->choice_count) {
            int64_t i = 0;
            for (size_t k = 0; k < item->choice_count; ++k) {
                if (item->values[k] == cur) {
                    i = static_cast<int64_t>(k);
                    break;
                }
            }
            *out = item->values[positive_mod(i + step, n)];
        } else {
            *out = static_cast<int>(item->min + positive_mod(static_cast<int64_t>(cur) - item->min + step, n));
        }
        return true;
    }
    case RUI_ITEM_RANGE: {
        const int64_t s = item->step < 1 ? 1 : item->step;
        const int64_t v = static_cast<int64_t>(cur) + (direction >= 0 ? s : -s);
        *out = static_cast<int>(std::clamp<int64_t>(v, item->min, std::max<int64_t>(item->min, item->max)));
        return true;
    }
    default: return false;
    }
}

void step_row(RecompRuntimeUi* ui, int delta) {
    if (!section_valid(ui)) return;
    const size_t n = recomp_runtime_ui_page_entry_count(ui);
    if (n == 0) return;
    size_t row = ui->row < n ? ui->row : 0;
    const bool skip = ui->nav_flags & RUI_NAV_SKIP_DISABLED;
    for (size_t tries = 0; tries < n; ++tries) {
        row = delta > 0 ? (row + 1) % n : (row + n - 1) % n;
        if (!skip || entry_selectable(ui, row)) {
            ui->row = row;
            return;
        }
    }
}

void step_section(RecompRuntimeUi* ui, int delta) {
    const size_t n = ui->section_count;
    if (n == 0) {
        ui->section = 0;
        return;
    }
    const size_t s = ui->section < n ? ui->section : 0;
    ui->section = delta > 0 ? (s + 1) % n : (s + n - 1) % n;
}

}  // namespace

extern "C" {

void recomp_runtime_ui_open(RecompRuntimeUi* ui) {
    if (!ui) return;
    reset_view(ui);
    mark_open(ui);
}

void recomp_runtime_ui_close(RecompRuntimeUi* ui) {
    if (!ui) return;
    ui->text_editing = 0;
    if (ui->pending_confirm) {
        ui->status[0] = '\0';
        ui->status_frames = 0;
        ui->status_carry = 0.0f;
        ui->pending_confirm = nullptr;
    }
    if (!ui->open) return;
    ui->folder_path[0] = '\0';
    ui->pointer_pending = 0;
    ui->open = 0;
    ui->in_page = 0;
    ui->folder_depth = 0;
    if (ui->visibility) ui->visibility(ui->user, 0);
}

int recomp_runtime_ui_handle_input(RecompRuntimeUi* ui, uint32_t kind, int pressed, uint32_t repeat) {
    if (!ui) return 0;
    ui->pointer_pending = 0;
    if (!ui->open) {
        if (kind != RUI_INPUT_MENU || !pressed || repeat) return 0;
        recomp_runtime_ui_open(ui);
        return 1;
    }
    if (!pressed || kind > RUI_INPUT_ACCEPT) return 1;
    switch (kind) {
    case RUI_INPUT_MENU:
        if (!repeat) recomp_runtime_ui_close(ui);
        break;
    case RUI_INPUT_BACK:
        if (repeat) break;
        if (!ui->in_page) recomp_runtime_ui_close(ui);
        else if (ui->folder_path[0]) recomp_runtime_ui_leave_folder(ui);
        else recomp_runtime_ui_leave_section(ui);
        break;
    case RUI_INPUT_UP:
    case RUI_INPUT_DOWN: {
        const int delta = kind == RUI_INPUT_DOWN ? 1 : -1;
        if (ui->in_page) step_row(ui, delta);
        else step_section(ui, delta);
        break;
    }
    case RUI_INPUT_LEFT:
    case RUI_INPUT_RIGHT:
        if (ui->in_page) recomp_runtime_ui_adjust_current(ui, kind == RUI_INPUT_LEFT ? -1 : 1, 0, repeat ? 1 : 0);
        break;
    case RUI_INPUT_ACCEPT:
        if (ui->in_page) recomp_runtime_ui_adjust_current(ui, 1, 1, repeat ? 1 : 0);
        else if (!repeat && section_valid(ui)) recomp_runtime_ui_enter_section(ui, ui->section);
        break;
    default: break;
    }
    return 1;
}

void recomp_runtime_ui_adjust_current(RecompRuntimeUi* ui, int direction, int activate, int repeat) {
    if (!section_valid(ui)) return;
    const RecompRuntimeUiItem* item = nullptr;
    const char* name = nullptr;
    size_t len = 0;
    if (!entry_at(ui, ui->row, &item, &name, &len)) return;
    const bool fresh_activate = activate && !repeat;
    if (!item) {
        if (fresh_activate) recomp_runtime_ui_enter_folder(ui, ui->row);
        return;
    }
    if (!recomp_runtime_ui_item_enabled(ui, item)) return;
    if (item->kind == RUI_ITEM_ACTION) {
        if (fresh_activate && ui->action) run_action(ui, item);
        return;
    }
    if (item->kind == RUI_ITEM_TEXT) {
        if (!fresh_activate) return;
        ui->edit_buffer[0] = '\0';
        if (ui->get_text && !ui->get_text(ui->user, item, ui->edit_buffer, sizeof ui->edit_buffer)) {
            ui->edit_buffer[0] = '\0';
        }
        ui->edit_buffer[sizeof ui->edit_buffer - 1] = '\0';
        ui->text_editing = 1;
        return;
    }
    int cur = 0, want = 0;
    if (!ui->set_value || !ui->get_value || !ui->get_value(ui->user, item, &cur)) return;
    if (!next_value(item, cur, direction, repeat, &want) || want == cur) return;
    if (!ui->set_value(ui->user, item, want)) return;
    status_for(ui, "Saved", RUI_STATUS_ACK_FRAMES);
    if (ui->changed) ui->changed(ui->user);
}

int recomp_runtime_ui_confirm(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, const char* prompt) {
    if (!ui || !item) return 0;
    if (confirm_pending_for(ui, item)) {
        ui->pending_confirm = nullptr;
        return 1;
    }
    arm_confirm(ui, item, prompt ? prompt : "Press again to confirm");
    return 0;
}

void recomp_runtime_ui_set_status(RecompRuntimeUi* ui, const char* text) {
    if (ui) status_for(ui, text, RUI_STATUS_MESSAGE_FRAMES);
}

void recomp_runtime_ui_set_toast(RecompRuntimeUi* ui, const char* title, const char* body) {
    if (!ui) return;
    copy_text(ui->toast_title, sizeof ui->toast_title, title);
    copy_text(ui->toast_body, sizeof ui->toast_body, body);
}

int recomp_runtime_ui_toast_visible(const RecompRuntimeUi* ui) {
    return ui && (ui->toast_title[0] || ui->toast_body[0]) ? 1 : 0;
}

int recomp_runtime_ui_commit_text(RecompRuntimeUi* ui, const RecompRuntimeUiItem* item, const char* text) {
    if (!ui || !item || !text || !ui->set_text || !ui->set_text(ui->user, item, text)) return 0;
    status_for(ui, "Saved", RUI_STATUS_ACK_FRAMES);
    if (ui->changed) ui->changed(ui->user);
    return 1;
}

int recomp_runtime_ui_wants_text_input(const RecompRuntimeUi* ui) {
    return ui && ui->open && ui->text_editing ? 1 : 0;
}

void recomp_runtime_ui_set_backdrop(RecompRuntimeUi* ui, float dim, float opacity) {
    if (!ui) return;
    // Written so that a NaN becomes 0 too.
    ui->dim = dim > 1.0f ? 1.0f : (dim >= 0.0f ? dim : 0.0f);
    ui->opacity = opacity > 1.0f ? 1.0f : (opacity >= 0.0f ? opacity : 0.0f);
}

}  // extern "C"
