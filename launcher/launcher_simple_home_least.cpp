// Stand-in: the choosers open nothing and the folder is not opened.
#include "launcher/launcher_simple_home_least.h"

#include "launcher/launcher_cards.h"
#include "launcher/launcher_model.h"

namespace simple_home {

State g;

void do_import(LauncherModel*) {}
void do_export(LauncherModel*, const std::string&, const std::string&) {}

void mark_save(LauncherModel* model, const std::string& path) {
    if (!model) return;
    launcher_model_set_memcard_path(model, 0, path.c_str());
    if (model->settings.memcard_enabled[0] < 0) model->settings.memcard_enabled[0] = 1;
}

bool open_folder(const std::string&, std::string* reason) {
    if (reason) *reason = "The file manager could not be opened.";
    return false;
}

}  // namespace simple_home
