// The launcher's automation script text (DUD_SCRIPT): split into commands
// and stepped to its end with a model, without a window, so nothing is
// drawn or written; the events it pushes are dropped.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/ui/script.h"

namespace {

struct Model {
    int exit_request = 0;
    int busy = 3;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0;
    (void)ready;
    LauncherScriptModelOps ops{};
    ops.exit_request = [](LauncherModel* m) { return reinterpret_cast<Model*>(m)->exit_request; };
    ops.set_exit_request = [](LauncherModel* m, int v) { reinterpret_cast<Model*>(m)->exit_request = v; };
    ops.job_running = [](LauncherModel* m) { return reinterpret_cast<Model*>(m)->busy-- > 0 ? 1 : 0; };
    ops.set_view = [](LauncherModel*, int view, int) {
        if (view < 0 || view > 12) std::abort();
    };
    ops.command = [](LauncherModel*, const char* name, const char* argument) {
        if (!name || !argument) std::abort();
    };
    launcher_debug_set_model_ops(&ops);
    const std::string text(reinterpret_cast<const char*>(data), size);
    launcher_debug_init_script(text.c_str());
    if (launcher_debug_command_count() < 0 || launcher_debug_command_count() > LAUNCHER_SCRIPT_MAX_COMMANDS)
        std::abort();
    Model model;
    for (int i = 0; i < 2000 && model.exit_request == 0; ++i) {
        launcher_debug_step_pending(nullptr);
        launcher_debug_step(nullptr, reinterpret_cast<LauncherModel*>(&model));
    }
    launcher_debug_take_dump();
    launcher_debug_take_scroll();
    launcher_debug_shutdown();
    launcher_debug_init_script(nullptr);
    launcher_debug_set_model_ops(nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return 0;
}
