// The memory card manager's file choices: open a card, save a card under a
// new name, export or import one save. The dialogs block, so the manager only
// queues a request and the frame loop shows it between frames.
// UI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cardpicker {

enum Kind : int32_t { OpenCard = 0, SaveCardAs = 1, ExportSave = 2, ImportSave = 3 };

struct Request {
    Kind kind = OpenCard;
    std::filesystem::path start;  // a file to suggest, a folder to start in, or empty
};

struct Result {
    std::filesystem::path path;  // empty: nothing chosen
    std::string error;           // empty on success and on cancel
};

struct Filter {
    const char* label;
    const char* patterns;  // "*.mcd;*.mcr"
};

// What a dialog is asked to show: the desktop's counterpart of the common
// dialog's file-name record.
struct Dialog {
    static constexpr uint32_t kPathMustExist = 0x800, kFileMustExist = 0x1000, kOverwritePrompt = 0x2,
                              kNoChangeDir = 0x8, kExplorer = 0x80000;
    static constexpr size_t kBufferChars = 32768;

    bool save = false;
    std::string title;
    std::vector<Filter> filters;  // the first one is selected
    std::string default_extension;
    std::filesystem::path initial_folder;  // empty: none
    std::filesystem::path file_name;       // the suggested file; empty: none
    uint32_t flags = 0;
    std::filesystem::path chosen;  // the dialog's answer
};

// Nonzero when the player chose a file (in dialog.chosen).
using DialogFunction = std::function<int(Dialog&)>;
// The dialog's failure code after it answered 0; 0 is a cancel.
using ErrorFunction = std::function<uint32_t()>;

// How a kind's dialog is set up for a start path.
Dialog dialog_for(const Request& request);
// Runs the dialog (the desktop's when none is given) and reads its answer.
Result choose(const Request& request, const DialogFunction& dialog = {}, const ErrorFunction& error = {});
// The desktop's dialog through the launcher's picker layer; a save name
// without an extension takes the default one.
int desktop_dialog(Dialog& dialog);

// The built-in picker's patterns of a kind ("*.mcd", ...), for the fallback
// without a desktop dialog.
std::vector<std::string> kind_patterns(Kind kind);

}  // namespace cardpicker
