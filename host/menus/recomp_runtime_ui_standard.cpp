// The standard item set: front ends pass a bit mask and get the common
// settings with fixed ids, sections, labels, help texts, kinds and ranges,
// followed by their own items. The ids are the contract with the owner's
// callbacks.
#include "host/menus/recomp_runtime_ui.h"

#include <bit>
#include <cstdlib>

namespace {

const char* const kFullscreenChoices[] = {"Windowed", "Borderless", "Exclusive"};
const int32_t kFullscreenValues[] = {0, 1, 2};
const char* const kTextureFilterChoices[] = {"Nearest", "Linear"};
const char* const kFmvFilterChoices[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// Placeholders the builder fills per model.
enum Fill { kNone, kWindowScaleMax, kResolutionScaleMax, kStateSlots, kViewMode };

struct StandardItem {
    int bit;
    RecompRuntimeUiItem item;
    Fill fill;
    const char* prompt;
};

constexpr RecompRuntimeUiItem row(const char* id, const char* section, const char* label, const char* help,
                                  uint32_t kind, int32_t min, int32_t max, int32_t step,
                                  const char* const* choices = nullptr, size_t count = 0,
                                  const int32_t* values = nullptr) {
    return RecompRuntimeUiItem{id, section, label, help, kind, min, max, step, choices, count, values};
}

// In the order the items are placed.
const StandardItem kStandard[] = {
    {RUI_STD_FULLSCREEN,
     row("display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", RUI_ITEM_CHOICE, 0, 2,
         1, kFullscreenChoices, 3, kFullscreenValues),
     kNone, nullptr},
    {RUI_STD_WINDOW_SCALE,
     row("display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.",
         RUI_ITEM_RANGE, 1, 8, 1),
     kWindowScaleMax, nullptr},
    {RUI_STD_VIEW_MODE,
     row("display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.",
         RUI_ITEM_CHOICE, 0, 2, 1),
     kViewMode, nullptr},
    {RUI_STD_WIDESCREEN_HUD,
     row("display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.",
         RUI_ITEM_TOGGLE, 0, 1, 1),
     kNone, nullptr},
    {RUI_STD_MENU_BACKDROP,
     row("display.menu_dim", "Display", "Game dimming", "How dark the game gets behind a menu.", RUI_ITEM_RANGE, 0,
         100, 10),
     kNone, nullptr},
    {RUI_STD_MENU_BACKDROP,
     row("display.menu_opacity", "Display", "Menu opacity", "How solid the menus' backgrounds are.",
         RUI_ITEM_RANGE, 0, 100, 10),
     kNone, nullptr},
    {RUI_STD_INTEGER_SCALE,
     row("graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.",
         RUI_ITEM_TOGGLE, 0, 1, 1),
     kNone, nullptr},
    {RUI_STD_LINEAR_FILTER,
     row("graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.", RUI_ITEM_TOGGLE, 0,
         1, 1),
     kNone, nullptr},
    {RUI_STD_TEXTURE_FILTER,
     row("graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.",
         RUI_ITEM_CHOICE, 0, 1, 1, kTextureFilterChoices, 2),
     kNone, nullptr},
    {RUI_STD_FMV_FILTER,
     row("graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.",
         RUI_ITEM_CHOICE, 0, 3, 1, kFmvFilterChoices, 4),
     kNone, nullptr},
    {RUI_STD_RESOLUTION_SCALE,
     row("graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.",
         RUI_ITEM_RANGE, 1, 8, 1),
     kResolutionScaleMax, nullptr},
    {RUI_STD_COLOR_CORRECTION,
     row("graphics.color_correction", "Graphics", "Color correction", "Use display-aware handheld color correction.",
         RUI_ITEM_TOGGLE, 0, 1, 1),
     kNone, nullptr},
    {RUI_STD_LCD_GHOSTING,
     row("graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.", RUI_ITEM_TOGGLE,
         0, 1, 1),
     kNone, nullptr},
    {RUI_STD_AUDIO_ENABLED,
     row("audio.enabled", "Audio", "Audio", "Enable or mute game audio output.", RUI_ITEM_TOGGLE, 0, 1, 1), kNone,
     nullptr},
    {RUI_STD_VOLUME, row("audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", RUI_ITEM_RANGE, 0, 100, 5),
     kNone, nullptr},
    {RUI_STD_RESUME,
     row("system.resume", "System", "Resume game", "Close settings and return to the game.", RUI_ITEM_ACTION, 0, 0,
         0),
     kNone, nullptr},
    {RUI_STD_STATE_SLOT,
     row("system.state_slot", "System", "State slot", "The slot Save state and Load state use.", RUI_ITEM_RANGE, 1,
         10, 1),
     kStateSlots, nullptr},
    {RUI_STD_SAVE_STATE,
     row("system.save_state", "System", "Save state", "Save the current state.", RUI_ITEM_ACTION, 0, 0, 0), kNone,
     nullptr},
    {RUI_STD_LOAD_STATE,
     row("system.load_state", "System", "Load state", "Load the current state slot.", RUI_ITEM_ACTION, 0, 0, 0),
     kNone, nullptr},
    {RUI_STD_PAUSE_IN_MENU,
     row("system.pause_in_menu", "System", "Pause in menu", "Hold the game while a menu is open.", RUI_ITEM_TOGGLE, 0,
         1, 1),
     kNone, nullptr},
    {RUI_STD_RESET, row("system.reset", "System", "Reset game", "Reset the emulated machine.", RUI_ITEM_ACTION, 0, 0, 0),
     kNone, nullptr},
    {RUI_STD_RETURN_TO_LAUNCHER,
     row("system.return_to_launcher", "System", "Return to launcher", "Close the game, open the launcher. Press twice.",
         RUI_ITEM_ACTION, 0, 0, 0),
     kNone, "Press again for the launcher"},
    {RUI_STD_QUIT,
     row("system.quit", "System", "Quit game", "Close the game. Press twice.", RUI_ITEM_ACTION, 0, 0, 0), kNone,
     "Press again to quit"},
};

}  // namespace

extern "C" RecompRuntimeUi* recomp_runtime_ui_create_standard(const RecompRuntimeUiStandardDesc* desc) {
    if (!desc) return nullptr;
    const uint64_t mask = desc->item_mask;
    const bool backdrop = (mask >> RUI_STD_MENU_BACKDROP) & 1;
    const size_t capacity = static_cast<size_t>(std::popcount(mask)) + (backdrop ? 1 : 0) +
                            (desc->extra_items ? desc->extra_count : 0);
    if (capacity == 0) return nullptr;
    auto* items = static_cast<RecompRuntimeUiItem*>(std::calloc(capacity, sizeof(RecompRuntimeUiItem)));
    const bool prompts = ((mask >> RUI_STD_RETURN_TO_LAUNCHER) & 1) || ((mask >> RUI_STD_QUIT) & 1);
    const char** confirm = prompts ? static_cast<const char**>(std::calloc(capacity, sizeof(const char*))) : nullptr;
    const char** labels = nullptr;
    int32_t* values = nullptr;
    auto fail = [&]() -> RecompRuntimeUi* {
        std::free(items);
        std::free(confirm);
        std::free(labels);
        std::free(values);
        return nullptr;
    };
    if (!items || (prompts && !confirm)) return fail();
    size_t view_count = 0;
    if ((mask >> RUI_STD_VIEW_MODE) & 1) {
        labels = static_cast<const char**>(std::calloc(3, sizeof(const char*)));
        values = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
        if (!labels || !values) return fail();
        labels[view_count] = desc->native_label ? desc->native_label : "Native";
        values[view_count++] = 0;
        if (desc->view_mode_options & 2u) {
            labels[view_count] = desc->fixed_label ? desc->fixed_label : "16:9 fixed";
            values[view_count++] = 1;
        }
        if (desc->view_mode_options & 4u) {
            labels[view_count] = desc->adaptive_label ? desc->adaptive_label : "Adaptive";
            values[view_count++] = 2;
        }
    }
    size_t n = 0;
    for (const StandardItem& s : kStandard) {
        if (!((mask >> s.bit) & 1)) continue;
        RecompRuntimeUiItem item = s.item;
        switch (s.fill) {
        case kWindowScaleMax: item.max = desc->window_scale_max > 0 ? desc->window_scale_max : 8; break;
        case kResolutionScaleMax: item.max = desc->resolution_scale_max > 0 ? desc->resolution_scale_max : 8; break;
        case kStateSlots: item.max = desc->state_slots > 0 ? desc->state_slots : 10; break;
        case kViewMode:
            item.choices = labels;
            item.choice_count = view_count;
            item.values = values;
            break;
        case kNone: break;
        }
        if (confirm) confirm[n] = s.prompt;
        items[n++] = item;
    }
    for (size_t i = 0; desc->extra_items && i < desc->extra_count; ++i) items[n++] = desc->extra_items[i];
    RecompRuntimeUiDesc head = desc->head;
    head.items = items;
    head.item_count = n;
    RecompRuntimeUi* ui = recomp_runtime_ui_create(&head);
    if (!ui) return fail();
    ui->owned_items = items;
    ui->owned_labels = labels;
    ui->owned_values = values;
    ui->confirm_texts = confirm;
    return ui;
}
