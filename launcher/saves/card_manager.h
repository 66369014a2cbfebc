// The memory card manager: a modal launcher window over the host's card
// service, with the two cards side by side as drafts. Every edit goes to the
// service's draft; a disk file changes only when the player saves the card.
// One manager per process, UI thread only.
#pragma once

#include "launcher/saves/card_picker.h"
#include "launcher/saves/card_service.h"
#include "launcher/saves/card_view.h"
#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace card_manager_ui {

// An action that must not silently throw away an unsaved draft.
enum GuardState : int32_t { kGuardNone = 0, kGuardOpen = 1, kGuardReload = 2, kGuardClose = 3, kGuardQuit = 4 };

struct Guard {
    int32_t state = kGuardNone;
    int32_t card = 0;  // opening: the pane; closing: the card being asked about
    std::filesystem::path path;
    std::function<void()> then;  // after a successful open
    bool shown = false;
};

struct SavePrompt {
    bool active = false;
    bool shown = false;
    int32_t card = 0;
    uint64_t revision = 0;
    std::filesystem::path path;  // empty: the card's own file
};

struct DeletePrompt {
    bool active = false;
    bool shown = false;
    int32_t card = 0;
    int64_t index = 0;
    uint64_t revision = 0;
    std::string file;
    std::string title;
};

// The one queued card chooser request.
struct Picker {
    bool pending = false;
    cardpicker::Kind kind = cardpicker::OpenCard;
    std::filesystem::path start;
    std::function<void(const std::filesystem::path&)> done;
};

// The drag payload "PS1_CARD_SAVE".
struct DragPayload {
    int32_t card;
    uint64_t index;
    uint64_t revision;
};
static_assert(sizeof(DragPayload) == 24, "the drag payload is 24 bytes");

constexpr uint64_t kCurrentRevision = ~uint64_t{0};

extern bool open;
extern bool exit_ready;
extern bool details;
extern int32_t details_slot;
extern std::string notice;
extern std::array<cardview::View, 2> cards;
extern void* service;
extern const RecompCardService* api;
extern Guard guard;
extern SavePrompt save_prompt;
extern DeletePrompt delete_prompt;
extern Picker picker;
// The launcher's text lookup, which every text the window and its panes show
// passes through; a test may put a translation of its own in its place.
extern const char* (*text_lookup)(const char* text);
const char* tr(const char* text);

// Runs act; an error's text becomes the notice.
void attempt(const std::function<void()>& act);

// Conditions on a card.
bool editable(int card);
bool selection_valid(int card);

// One request to the service, then both cards are read again; throws a
// runtime error with the service's text. kCurrentRevision: the card's own.
void command(RecompCardOp op, int card, uint64_t index, int target, const std::filesystem::path& path,
             bool confirmed, uint64_t expected_revision);
// Save or Save As (a non-empty path); the notice tells the outcome.
bool save_now(int card, const std::filesystem::path& path);
void continue_guard();
void request_open(int card, std::function<void()> then);
void request_save(int card);
void request_import(int card);
void request_export(int card);
void copy_selected(int card);
// Queues one chooser request; throws when one is already queued.
void pick(cardpicker::Kind kind, const std::filesystem::path& start,
          std::function<void(const std::filesystem::path&)> done);
// The text, or its longest front part followed by "..." that fits width
// (never cut inside a UTF-8 character). measure: the text's width.
std::string fit(const std::string& text, float width, const std::function<float(const std::string&)>& measure);
std::string fit(const std::string& text, float width);

// The save panel's button: a fresh service instance with the model's two
// card files.
void open_manager(LauncherModel* model);
// The window, while open.
void draw(LauncherModel* model, const LauncherTheme& theme);
// One card pane of the window.
void pane(LauncherModel* model, int card, ImVec2 size);
// What the window's buttons do: its close button, Save and Delete in their
// confirmations, and the four answers to the unsaved-changes question.
void close_window();
void confirm_save();
void confirm_delete();
void keep_editing();
void discard_and_continue();
void save_and_continue();
void save_as_and_continue();

// The frame loop's quit with unsaved drafts: true when the window stays
// open to ask about them.
bool hold_close(LauncherModel* model);
// Between frames: runs the queued chooser (the desktop dialog, else the
// built-in browser); true once a quit that waited may go ahead.
bool after_present(LauncherModel* model);
void shutdown();
// Installs the manager at the frame loop's hook points.
void install_hooks();

}  // namespace card_manager_ui
