// config.ini [KeyMap] as the launcher reads it into hotkey labels and assist
// keys, and the INI key writer over the same text: labels stay terminated,
// assist keys are scancodes, and setting a key twice gives the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/controls/binds.h"
#include "launcher/controls/ini_kv.h"
#include "launcher/model/model.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher keymap: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static std::unique_ptr<LauncherModel> model = [] {
        auto m = std::make_unique<LauncherModel>();
        RecompLauncherCGameInfo g{};
        g.platform_name = "PLAYSTATION";
        g.assist_count = 4;
        RecompLauncherCSettings s{};
        launcher_model_init(m.get(), &s, &g, nullptr);
        return m;
    }();
    launcher_binds_read_keymap(model.get(), text);
    for (const auto& label : model->labels.hotkey) check(std::memchr(label, 0, sizeof label) != nullptr, "an unterminated label");
    for (int i = 0; i < 4; ++i) {
        const int32_t k = model->settings.assist_keys[i];
        check(k >= 0 && k < 512, "an assist key that is no scancode");
    }
    const std::string once = launcher_ini_kv_apply(text, true, "KeyMap", "Turbo", "Tab");
    check(once.find("Turbo = Tab\n") != std::string::npos, "the key line is missing");
    check(launcher_ini_kv_apply(once, true, "KeyMap", "Turbo", "Tab") == once, "a second write differs");
    return 0;
}
