#include "launcher/saves/card_manager.h"

#include "launcher/model/assets.h"
#include "launcher/model/cards.h"
#include "launcher/ui/draw.h"
#include "launcher/ui/file_picker.h"
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/pickers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace card_manager_ui {

bool open = false;
bool exit_ready = false;
bool details = false;
int32_t details_slot = 0;
std::string notice;
std::array<cardview::View, 2> cards;
void* service = nullptr;
const RecompCardService* api = nullptr;
Guard guard;
SavePrompt save_prompt;
DeletePrompt delete_prompt;
Picker picker;
const char* (*text_lookup)(const char* text) = launcher_i18n_text;

const char* tr(const char* text) { return text_lookup ? text_lookup(text) : text; }

namespace {

constexpr const char* kWindow = "Memory Card Manager";
constexpr const char* kBuiltinPicker = "##card_picker";

// The backup folder chooser waiting for the end of the frame: -1 none.
int s_backup_pick = -1;
// The built-in browser is showing one of the manager's requests.
bool s_builtin_ours = false;

const char* text_or_empty(const char* s) { return s ? s : ""; }

bool valid_card(int card) { return card == 0 || card == 1; }

// The service's report on one card into its View.
void refresh(int card, const RecompCardSnapshot& s) {
    cardview::View& v = cards[card];
    v.path = fs::u8path(text_or_empty(s.path));
    v.set_writable(s.writable != 0);
    v.card.saves.clear();
    const uint64_t count = s.saves ? s.save_count : 0;
    for (uint64_t i = 0; i < count; ++i) {
        const RecompCardSaveInfo& in = s.saves[i];
        cardview::Save out;
        out.file = text_or_empty(in.file);
        out.title = text_or_empty(in.title);
        out.region = text_or_empty(in.region);
        out.game_id = text_or_empty(in.game_id);
        out.raw_title = text_or_empty(in.raw_title);
        out.size = in.size;
        out.blocks.assign(std::min<uint32_t>(in.block_count, 15), 0);
        for (uint32_t f = 0; f < std::min<uint32_t>(in.frame_count, 3); ++f) {
            std::array<uint32_t, 256> frame;
            std::copy(std::begin(in.frames[f]), std::end(in.frames[f]), frame.begin());
            out.icon_frames.push_back(frame);
        }
        v.card.saves.push_back(std::move(out));
    }
    v.card.problems.clear();
    if (s.problem && s.problem[0]) v.card.problems.emplace_back(s.problem);
    v.card.notes.clear();
    for (int k = 0; k < 15; ++k) v.block_used[k] = (s.used_blocks >> k) & 1;
    v.free_blocks = std::clamp(s.free_blocks, 0, 15);
    v.valid = s.valid != 0;
    v.structure_valid = s.structure_valid != 0;
    v.unavailable = text_or_empty(s.unavailable);
    v.revision = s.revision;
    v.open = s.loaded != 0;
    v.dirty = s.dirty != 0;
    v.keep_selection_in_range();
}

void refresh_both() {
    if (!api || !api->card_info) return;
    for (int c = 0; c < 2; ++c)
        if (const RecompCardSnapshot* s = api->card_info(service, c)) refresh(c, *s);
}

// A failed open into a pane that holds no card shows why, with the path.
void open_failed(int card, const fs::path& path, const char* why) {
    notice = why;
    if (!cards[card].open) {
        cards[card].unavailable = why;
        cards[card].path = path;
    }
}

void deliver(const std::function<void(const fs::path&)>& done, const fs::path& path) {
    try {
        if (!done) throw std::runtime_error(tr("The file choice has nowhere to go"));
        done(path);
    } catch (const std::exception& e) {
        notice = e.what();
    }
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::string card_file_text(int card) {
    const fs::path& p = cards[card].path;
    if (p.empty()) return tr("No card selected");
    try {
        return cardview::utf8_bytes(p);
    } catch (const std::exception&) {
        return p.string();
    }
}

// Without a desktop dialog the launcher's own browser shows the request,
// inside this window (a popup opened beside it would close it).
void pick_builtin(LauncherModel* model, PickRequest request) {
    request.in_wizard = true;  // the shell's own picker popup leaves it to us
    open_builtin_picker(model, std::move(request));
    s_builtin_ours = g_picker.open;
}

void pick_builtin_card(LauncherModel* model, cardpicker::Kind kind, const fs::path& start,
                       std::function<void(const fs::path&)> done) {
    const cardpicker::Dialog d = cardpicker::dialog_for({kind, start});
    PickRequest req;
    req.kind = d.save ? kPickSave : kPickOpen;
    req.title = d.title;
    req.patterns = cardpicker::kind_patterns(kind);
    req.description = d.filters.empty() ? "" : d.filters.front().label;
    req.initial_path = !d.file_name.empty() ? d.file_name.string() : d.initial_folder.string();
    req.on_done = [model, kind, done = std::move(done), ext = d.default_extension, save = d.save](const char* path) {
        if (!path || !path[0]) return;
        fs::path chosen(path);
        if (save && !chosen.has_extension()) {
            chosen += "." + ext;
            // The picker asked only about the name as typed: an existing file
            // the extension makes goes back to it, to be asked about.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(chosen, ec))) {
                pick_builtin_card(model, kind, chosen, done);
                // Shown again only for this: its question comes at once.
                if (g_picker.open && fs::path(g_picker.selected) == chosen) builtin_picker_ask_overwrite();
                return;
            }
        }
        deliver(done, chosen);
    };
    pick_builtin(model, std::move(req));
}

void run_chooser(LauncherModel* model) {
    Picker p = std::move(picker);
    picker = Picker();
    if (launcher_native_file_picker_available()) {
        const cardpicker::Result r =
            cardpicker::choose({p.kind, p.start}, {}, [] { return launcher_picker_last_error(); });
        if (!r.error.empty()) notice = r.error;
        else if (!r.path.empty()) deliver(p.done, r.path);
        return;
    }
    pick_builtin_card(model, p.kind, p.start, std::move(p.done));
}

void run_backup_pick(LauncherModel* model, int which) {
    PickRequest req;
    req.kind = kPickFolder;
    req.title = tr("Memory card backup folder");
    req.on_done = [which](const char* path) {
        if (!path || !path[0]) return;  // cancelled: nothing is sent
        attempt([&] {
            command(which == 0 ? RECOMP_CARD_SET_PRIMARY_BACKUP : RECOMP_CARD_SET_SECONDARY_BACKUP, 0, 0, 0,
                    fs::u8path(path), false, kCurrentRevision);
        });
    };
    if (launcher_native_file_picker_available()) ui_pick(model, std::move(req));
    else pick_builtin(model, std::move(req));
}

// The window closed between frames (a quit that went ahead, a chooser's
// answer): its popup must not stay open unseen.
void close_stale_window() {
    ImGuiContext& g = *GImGui;
    const ImGuiID id = ImGui::GetID(tr(kWindow));
    for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
        if (g.OpenPopupStack[level].PopupId != id) continue;
        ImGui::ClosePopupToLevel(level, true);
        return;
    }
}

float display_w() { return ImGui::GetIO().DisplaySize.x; }
float display_h() { return ImGui::GetIO().DisplaySize.y; }

void details_popup() {
    const char* id = tr("Save details");
    if (details && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    ImGui::SetNextWindowSize(ImVec2(std::min(display_w() - 40, 700.0f), std::min(display_h() - 40, 570.0f)),
                             ImGuiCond_Appearing);
    bool keep = true;
    if (ImGui::BeginPopupModal(id, &keep)) {
        const int c = valid_card(details_slot) ? details_slot : 0;
        if (selection_valid(c)) {
            const cardview::Save& s = cards[c].card.saves[cards[c].selected];
            ImGui::TextWrapped("%s", s.title.c_str());
            ImGui::Separator();
            ImGui::Text(tr("Memory Card: %d"), c + 1);
            ImGui::Text(tr("Path: %s"), card_file_text(c).c_str());
            ImGui::Text(tr("PS1 file: %s"), s.file.c_str());
            ImGui::Text(tr("Game ID: %s"), s.game_id.c_str());
            ImGui::Text(tr("Region: %s"), s.region.c_str());
            ImGui::TextUnformatted(cardview::size_line(s, tr).c_str());
            ImGui::Text(tr("Structure: %s"), cards[c].structure_valid ? tr("Valid chain and directory")
                                                                      : tr("Card has errors / unsupported features"));
            ImGui::TextDisabled("%s", tr("PS1 cards do not store per-save modification dates."));
            if (ImGui::CollapsingHeader(tr("Raw Shift-JIS title (unchanged)")))
                ImGui::TextWrapped("%s", s.raw_title.c_str());
        }
        if (ImGui::Button(tr("Close"))) details = false;
        if (!details) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        launcher_text_dump_resume();
    }
    if (!keep) details = false;
}

// A confirmation popup that grows to its content, at a fixed width when one
// is given (0: as wide as its content too).
bool begin_prompt(const char* id, float width) {
    if (width > 0) ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
    return ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

// A confirmation opened once per prompt: its texts, then Cancel and the
// action; it closes once the prompt is no longer active.
void confirmation(const char* id, bool& active, bool& shown, float width, const std::function<void()>& texts,
                  const char* action, void (*act)()) {
    if (active && !shown) {
        ImGui::OpenPopup(id);
        shown = true;
    }
    if (!begin_prompt(id, width)) return;
    texts();
    if (ImGui::Button(tr("Cancel"))) active = false;
    ImGui::SameLine();
    if (ImGui::Button(action)) act();
    if (!active) {
        shown = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    launcher_text_dump_resume();
}

void save_popup() {
    confirmation(tr("Save Card confirmation"), save_prompt.active, save_prompt.shown, std::min(display_w() - 32, 600.0f),
                 [] {
                     const int c = valid_card(save_prompt.card) ? save_prompt.card : 0;
                     ImGui::Text(tr("Save Memory Card %d?"), c + 1);
                     const std::string dest = save_prompt.path.empty() ? card_file_text(c)
                                                                       : cardview::utf8_bytes(save_prompt.path);
                     ImGui::TextWrapped("%s", dest.c_str());
                     ImGui::TextWrapped("%s", tr("Write this complete card draft after validation and verified "
                                                 "backups? Existing Save As targets are never overwritten."));
                 },
                 tr("Save"), confirm_save);
}

void delete_popup() {
    confirmation(tr("Delete save from draft"), delete_prompt.active, delete_prompt.shown, 0.0f,
                 [] {
                     const int c = valid_card(delete_prompt.card) ? delete_prompt.card : 0;
                     ImGui::Text(tr("Delete from Memory Card %d draft?"), c + 1);
                     ImGui::TextWrapped("%s\n%s", delete_prompt.file.c_str(), delete_prompt.title.c_str());
                     ImGui::TextWrapped("%s", tr("The disk file stays unchanged until Save Card."));
                 },
                 tr("Delete"), confirm_delete);
}

void unsaved_popup() {
    const char* id = tr("Unsaved card changes");
    if (guard.state != kGuardNone && !guard.shown) {
        ImGui::OpenPopup(id);
        guard.shown = true;
    }
    if (!begin_prompt(id, std::min(display_w() - 32, 650.0f))) {
        if (guard.state == kGuardNone) guard.shown = false;
        return;
    }
    const int c = valid_card(guard.card) ? guard.card : 0;
    if (guard.state != kGuardNone) {
        ImGui::Text(tr("Memory Card %d has unsaved changes."), c + 1);
        ImGui::TextWrapped("%s", card_file_text(c).c_str());
        ImGui::TextUnformatted(tr("Save the draft before closing or opening another card?"));
        if (ImGui::Button(tr("Keep Editing"))) keep_editing();
        ImGui::SameLine();
        if (ImGui::Button(tr("Discard Changes"))) discard_and_continue();
        ImGui::SameLine();
        ImGui::BeginDisabled(!(editable(c) && cards[c].writable));
        if (ImGui::Button(tr("Save and Continue"))) save_and_continue();
        ImGui::EndDisabled();
        if (ImGui::Button(tr("Save As and Continue"))) save_as_and_continue();
    }
    if (guard.state == kGuardNone) {
        guard.shown = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    launcher_text_dump_resume();
}

void builtin_picker_popup(LauncherModel* model, const LauncherTheme& theme) {
    if (!s_builtin_ours) return;
    if (!g_picker.open) {
        s_builtin_ours = false;
        return;
    }
    if (!ImGui::IsPopupOpen(kBuiltinPicker)) ImGui::OpenPopup(kBuiltinPicker);
    ImGui::SetNextWindowSize(ImVec2(720.0f, 0.0f));
    if (ImGui::BeginPopupModal(kBuiltinPicker, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        draw_builtin_rom_picker_contents(model, theme, true);
        ImGui::EndPopup();
        launcher_text_dump_resume();
    }
}

void backups_section() {
    if (!ImGui::CollapsingHeader(tr("Backup locations (required before Save)"))) return;
    ImGui::TextWrapped("%s", tr("Choose two folders on distinct local NTFS volumes. Opening cards creates no backups. "
                                "Existing backup versions are verified and reused."));
    for (int which = 0; which < 2; ++which) {
        const char* folder = api && api->backup_folder && service ? api->backup_folder(service, which) : nullptr;
        ImGui::TextWrapped(tr("%s: %s"), which == 0 ? tr("Primary") : tr("Secondary"),
                           folder && folder[0] ? folder : tr("Not configured"));
        ImGui::PushID(which);
        if (ImGui::Button(tr("Choose backup folder"))) s_backup_pick = which;
        ImGui::PopID();
    }
}

}  // namespace

void attempt(const std::function<void()>& act) {
    try {
        act();
    } catch (const std::exception& e) {
        notice = e.what();
    }
}

bool editable(int card) { return valid_card(card) && cards[card].open && cards[card].structure_valid; }

bool selection_valid(int card) {
    return valid_card(card) && cards[card].selected >= 0 &&
           static_cast<size_t>(cards[card].selected) < cards[card].card.saves.size();
}

void command(RecompCardOp op, int card, uint64_t index, int target, const fs::path& path, bool confirmed,
             uint64_t expected_revision) {
    if (!service || !api || !api->run) throw std::runtime_error(tr("No card service"));
    if (!valid_card(card) || !valid_card(target)) throw std::runtime_error(tr("No such memory card"));
    const std::string utf8 = cardview::utf8_bytes(path);
    char error[1024] = {};
    RecompCardRequest r{};
    r.op = op;
    r.card = card;
    r.target = target;
    r.confirmed = confirmed ? 1 : 0;
    r.index = index;
    r.expected_revision = expected_revision == kCurrentRevision ? cards[card].revision : expected_revision;
    r.path = utf8.c_str();
    if (api->run(service, &r, error, sizeof error) == 0) {
        error[sizeof error - 1] = '\0';
        // A refusal without a reason still reads as one.
        throw std::runtime_error(error[0] ? error : tr("The card service refused the request."));
    }
    refresh_both();
}

bool save_now(int card, const fs::path& path) {
    try {
        command(path.empty() ? RECOMP_CARD_SAVE : RECOMP_CARD_SAVE_AS, card, 0, 0, path, true, kCurrentRevision);
    } catch (const std::exception& e) {
        notice = e.what();
        return false;
    }
    char saved[256];
    std::snprintf(saved, sizeof saved, tr("Memory Card %d saved. Backups verified."), card + 1);
    notice = saved;
    return true;
}

void continue_guard() {
    switch (guard.state) {
    case kGuardClose:
    case kGuardQuit: {
        if (cards[0].dirty) {
            guard.card = 0;
            return;
        }
        if (cards[1].dirty) {
            guard.card = 1;
            return;
        }
        const bool quitting = guard.state == kGuardQuit;
        guard = Guard();
        open = false;
        details = false;
        exit_ready = quitting;
        return;
    }
    case kGuardOpen:
    case kGuardReload: {
        const int card = valid_card(guard.card) ? guard.card : 0;
        const fs::path path = guard.path;
        const std::function<void()> then = guard.then;
        try {
            command(RECOMP_CARD_OPEN, card, 0, 0, path, false, kCurrentRevision);
        } catch (const std::exception& e) {
            open_failed(card, path, e.what());
            return;  // the guard keeps its action: the popup offers it again
        }
        guard = Guard();
        cards[card].selected = -1;
        if (then) then();
        return;
    }
    default: return;
    }
}

void pick(cardpicker::Kind kind, const fs::path& start, std::function<void(const fs::path&)> done) {
    if (picker.pending) throw std::runtime_error(tr("A file selection is already pending"));
    picker.pending = true;
    picker.kind = kind;
    picker.start = start;
    picker.done = std::move(done);
}

void request_open(int card, std::function<void()> then) {
    if (!valid_card(card)) return;
    pick(cardpicker::OpenCard, cards[card].path, [card, then = std::move(then)](const fs::path& chosen) {
        guard = Guard();
        guard.state = kGuardOpen;
        guard.card = card;
        guard.path = chosen;
        guard.then = then;
        if (!cards[card].dirty) continue_guard();
    });
}

void request_save(int card) {
    if (!valid_card(card)) return;
    pick(cardpicker::SaveCardAs, cards[card].path, [card](const fs::path& dest) {
        save_prompt = SavePrompt();
        save_prompt.active = true;
        save_prompt.card = card;
        save_prompt.revision = cards[card].revision;
        save_prompt.path = dest;
    });
}

void request_import(int card) {
    if (!valid_card(card)) return;
    pick(cardpicker::ImportSave, cards[card].path.parent_path(), [card](const fs::path& file) {
        command(RECOMP_CARD_IMPORT, card, 0, 0, file, false, kCurrentRevision);
        notice = tr("Save imported into the draft. Use Save Card to write changes.");
    });
}

void request_export(int card) {
    if (!selection_valid(card)) return;
    // The card as it was asked about: the export names that revision.
    const cardview::View kept = cards[card];
    const int index = kept.selected;
    const fs::path suggested = kept.path.parent_path() / fs::u8path(kept.card.saves[index].file + ".mcs");
    pick(cardpicker::ExportSave, suggested, [card, index, revision = kept.revision](const fs::path& dest) {
        command(RECOMP_CARD_EXPORT, card, static_cast<uint64_t>(index), 0, dest, false, revision);
        notice = tr("MCS exported. No card changed and no backup created.");
    });
}

void copy_selected(int card) {
    if (!selection_valid(card)) return;
    const int other = 1 - card;
    const uint64_t index = static_cast<uint64_t>(cards[card].selected);
    const uint64_t revision = cards[card].revision;
    auto send = [card, other, index, revision] {
        attempt([&] {
            command(RECOMP_CARD_COPY, card, index, other, {}, false, revision);
            notice = tr("Save copied to the other card draft. Use Save Card to write it.");
        });
    };
    if (cards[other].open) send();
    else attempt([&] { request_open(other, send); });  // a card for the other pane first, then the copy
}

std::string fit(const std::string& text, float width, const std::function<float(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    for (size_t n = text.size(); n > 0; --n) {
        if (n < text.size() && is_continuation(static_cast<unsigned char>(text[n]))) continue;
        std::string cut = text.substr(0, n) + "...";
        if (measure(cut) <= width) return cut;
    }
    return "...";
}

std::string fit(const std::string& text, float width) {
    return fit(text, width, [](const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; });
}

void open_manager(LauncherModel* model) {
    notice.clear();
    exit_ready = false;
    details = false;
    shutdown();
    if (!model || !model->card_service || model->card_service->version != 1 || !model->card_service->create) return;
    api = model->card_service;
    service = api->create();
    if (!service) {
        api = nullptr;
        notice = tr("Cannot create card service");
        return;
    }
    for (int c = 0; c < 2; ++c) {
        const fs::path path = fs::u8path(launcher_model_slot_card_file(model, c));
        try {
            command(RECOMP_CARD_OPEN, c, 0, 0, path, false, kCurrentRevision);
        } catch (const std::exception& e) {
            open_failed(c, path, e.what());
        }
        cards[c].selected = -1;
    }
    open = true;
}

void draw(LauncherModel* model, const LauncherTheme& theme) {
    if (!open) {
        close_stale_window();
        return;
    }
    const float s = ImGui::GetFontSize() / 16.0f;
    const float dw = display_w(), dh = display_h();
    const char* title = tr(kWindow);
    if (!ImGui::IsPopupOpen(title)) {
        ImGui::OpenPopup(title);
        ImGui::SetNextWindowSize(ImVec2(std::min(dw - 24, 1280 * s), std::min(dh - 24, 840 * s)));
        ImGui::SetNextWindowPos(ImVec2(dw * 0.5f, dh * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    }
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(dw - 24, 620 * s), std::min(dh - 24, 330 * s)),
                                        ImVec2(dw - 24, dh - 24));
    bool keep = true;
    if (!ImGui::BeginPopupModal(title, &keep, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar)) {
        if (!keep) close_window();  // closes only without unsaved drafts
        return;
    }
    launcher_text_dump_resume();  // the window's texts belong to the frame's dump too
    ImGui::TextWrapped("%s", tr("Drag or copy saves between card drafts. Disk files change only when you choose Save Card."));
    backups_section();

    const ImGuiStyle& st = ImGui::GetStyle();
    const float canvas_h =
        std::max(70.0f, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing() - st.ItemSpacing.y);
    if (begin_nav_child("cards_canvas", ImVec2(0, canvas_h), false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
        const float gap = st.ItemSpacing.x;
        float inner = ImGui::GetContentRegionAvail().x;
        float height = ImGui::GetContentRegionAvail().y;
        if (inner < 560 * s + gap) {
            inner = 560 * s + gap;
            height -= st.ScrollbarSize;
        }
        const ImVec2 size((inner - gap) / 2, std::max(height, 60.0f));
        pane(model, 0, size);
        ImGui::SameLine(0, gap);
        pane(model, 1, size);
    }
    ImGui::EndChild();
    if (!notice.empty()) {
        ImGui::TextUnformatted(fit(notice, ImGui::GetContentRegionAvail().x).c_str());
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", notice.c_str());
    }
    details_popup();
    save_popup();
    delete_popup();
    unsaved_popup();
    builtin_picker_popup(model, theme);
    if (!open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    launcher_text_dump_resume();
}

void close_window() {
    guard = Guard();
    guard.state = kGuardClose;
    open = true;
    continue_guard();
}

void confirm_save() {
    const int c = valid_card(save_prompt.card) ? save_prompt.card : 0;
    if (save_prompt.active && save_prompt.revision == cards[c].revision) save_now(c, save_prompt.path);
    else if (save_prompt.active) notice = tr("Draft changed after confirmation was opened; review and save again.");
    save_prompt.active = false;
}

void confirm_delete() {
    const int c = valid_card(delete_prompt.card) ? delete_prompt.card : 0;
    if (!delete_prompt.active) return;
    if (delete_prompt.revision != cards[c].revision) {
        notice = tr("Save selection changed; select it again");
    } else {
        attempt([&] {
            command(RECOMP_CARD_DELETE, c, static_cast<uint64_t>(delete_prompt.index), 0, {}, true,
                    delete_prompt.revision);
            notice = tr("Save removed from the draft. Use Save Card to write changes.");
        });
    }
    delete_prompt.active = false;
}

void keep_editing() { guard = Guard(); }

void discard_and_continue() {
    const int c = valid_card(guard.card) ? guard.card : 0;
    attempt([&] {
        command(RECOMP_CARD_DISCARD, c, 0, 0, {}, true, kCurrentRevision);
        cards[c].selected = -1;
        continue_guard();
    });
}

void save_and_continue() {
    const int c = valid_card(guard.card) ? guard.card : 0;
    if (editable(c) && cards[c].writable && save_now(c, {})) continue_guard();
}

void save_as_and_continue() {
    const int c = valid_card(guard.card) ? guard.card : 0;
    attempt([&] {
        pick(cardpicker::SaveCardAs, cards[c].path, [c](const fs::path& dest) {
            if (save_now(c, dest)) continue_guard();
        });
    });
}

bool hold_close(LauncherModel*) {
    if (!cards[0].dirty && !cards[1].dirty) return false;
    guard = Guard();
    guard.state = kGuardQuit;
    open = true;
    continue_guard();
    return true;
}

bool after_present(LauncherModel* model) {
    if (picker.pending) run_chooser(model);
    if (s_backup_pick >= 0) {
        const int which = s_backup_pick;
        s_backup_pick = -1;
        run_backup_pick(model, which);
    }
    if (!open && s_builtin_ours && g_picker.open) {  // its window is gone
        g_picker = BuiltinPicker();
        s_builtin_ours = false;
    }
    return exit_ready;
}

void shutdown() {
    if (service && api && api->destroy) api->destroy(service);
    service = nullptr;
    api = nullptr;
    for (cardview::View& v : cards) v = cardview::View();
    notice.clear();
    details = false;
    open = false;
    exit_ready = false;
    picker = Picker();
    guard = Guard();
    save_prompt = SavePrompt();
    // A delete asked of the last instance must not reach the next one.
    delete_prompt = DeletePrompt();
    s_backup_pick = -1;
    if (s_builtin_ours && g_picker.open) g_picker = BuiltinPicker();
    s_builtin_ours = false;
}

void install_hooks() {
    LauncherCardManagerHooks h;
    h.hold_close = hold_close;
    h.draw = draw;
    h.after_present = after_present;
    h.shutdown = shutdown;
    launcher_set_card_manager_hooks(h);
}

}  // namespace card_manager_ui
