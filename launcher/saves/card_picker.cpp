#include "launcher/saves/card_picker.h"

#include "launcher/saves/card_manager.h"
#include "launcher/ui/pickers.h"

#include <cstdio>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace cardpicker {
namespace {

const std::vector<Filter>& cards_filters() {
    static const std::vector<Filter> f{{"PS1 memory cards", "*.mcd;*.mcr;*.mc;*.srm"}, {"All files", "*.*"}};
    return f;
}
const std::vector<Filter>& saves_filters() {
    static const std::vector<Filter> f{{"PS1 single saves", "*.mcs"}, {"All files", "*.*"}};
    return f;
}

struct KindInfo {
    bool save;
    const char* title;
    bool single_saves;
    const char* extension;
};

KindInfo info(Kind kind) {
    switch (kind) {
    case SaveCardAs: return {true, "Save Card As", false, "mcd"};
    case ExportSave: return {true, "Export PS1 save", true, "mcs"};
    case ImportSave: return {false, "Import PS1 save", true, "mcs"};
    case OpenCard: break;
    }
    return {false, "Open Card", false, "mcd"};  // any other value opens a card
}

std::vector<std::string> split_patterns(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const size_t semi = list.find(';');
        if (semi != 0) out.emplace_back(list.substr(0, semi));
        if (semi == std::string_view::npos) break;
        list.remove_prefix(semi + 1);
    }
    return out;
}

}  // namespace

Dialog dialog_for(const Request& request) {
    const KindInfo k = info(request.kind);
    Dialog d;
    d.save = k.save;
    // The title and the filters' names are shown, by the desktop's dialog or
    // the launcher's own browser: through the launcher's text lookup.
    d.title = card_manager_ui::tr(k.title);
    d.filters = k.single_saves ? saves_filters() : cards_filters();
    for (Filter& f : d.filters) f.label = card_manager_ui::tr(f.label);
    d.default_extension = k.extension;
    const std::string start = request.start.string();
    if (!start.empty() && start.size() < Dialog::kBufferChars) d.file_name = request.start;
    d.initial_folder = request.start.parent_path();
    std::error_code ec;
    if (!request.start.empty() && fs::is_directory(request.start, ec)) {
        d.initial_folder = request.start;
        d.file_name.clear();
    }
    d.flags = k.save ? Dialog::kExplorer | Dialog::kPathMustExist | Dialog::kOverwritePrompt | Dialog::kNoChangeDir
                     : Dialog::kExplorer | Dialog::kFileMustExist | Dialog::kPathMustExist | Dialog::kNoChangeDir;
    return d;
}

Result choose(const Request& request, const DialogFunction& dialog, const ErrorFunction& error) {
    Dialog d = dialog_for(request);
    const int chosen = dialog ? dialog(d) : desktop_dialog(d);
    Result r;
    if (chosen != 0) {
        r.path = d.chosen;
        return r;
    }
    const uint32_t code = error ? error() : 0;
    if (code != 0) {
        char text[256];
        std::snprintf(text, sizeof text, card_manager_ui::tr("The Windows file dialog failed (code %u). No card was changed."),
                      static_cast<unsigned>(code));
        r.error = text;
    }
    return r;
}

int desktop_dialog(Dialog& dialog) {
    // Every filter of the kind, the first one selected; "*.*" is every file,
    // which the desktop's dialogs write "*".
    std::vector<LauncherPickFilter> filters;
    for (const Filter& f : dialog.filters) {
        LauncherPickFilter out{f.label ? f.label : "", split_patterns(f.patterns ? f.patterns : "")};
        for (std::string& p : out.patterns)
            if (p == "*.*") p = "*";
        filters.push_back(std::move(out));
    }
    // A suggested file names itself; else the folder, marked as one.
    std::string start = dialog.file_name.string();
    if (start.empty() && !dialog.initial_folder.empty()) {
        start = dialog.initial_folder.string();
        if (start.back() != '/') start += '/';
    }
    for (;;) {
        std::string buffer(Dialog::kBufferChars, '\0');
        const int r = launcher_try_pick_filtered_at(dialog.save, dialog.title.c_str(), start.c_str(), filters,
                                                    buffer.data(), buffer.size());
        if (r != 1) return 0;
        fs::path chosen(buffer.c_str());
        if (dialog.save && !dialog.default_extension.empty() && !chosen.has_extension()) {
            chosen += "." + dialog.default_extension;
            // The dialog asked about the name as typed; the file the extension
            // makes was never asked about. Show it again with that name, so
            // its own question comes before an existing file is replaced.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(chosen, ec))) {
                start = chosen.string();
                continue;
            }
        }
        dialog.chosen = chosen;
        return 1;
    }
}

std::vector<std::string> kind_patterns(Kind kind) {
    return split_patterns(info(kind).single_saves ? saves_filters().front().patterns
                                                  : cards_filters().front().patterns);
}

}  // namespace cardpicker
