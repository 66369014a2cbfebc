// Files and texts of any content that the launcher model reads: a password
// record file at an offset, a password text file, and automation-script
// commands carried out on a real model. The display text is terminated and,
// from a record, always the "DDDD-DDDD-DDDD" form of digits 1..8; the
// model's seat, tab and capture fields stay in their ranges.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "harness.h"
#include "launcher/model/extras.h"
#include "launcher/model/model.h"
#include "launcher/ui/script.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "launcher extras: %s\n", what);
    std::abort();
}

void check_record_text(const char* t) {
    const size_t n = std::strlen(t);
    if (n == 0) return;
    check(n == 14 && t[4] == '-' && t[9] == '-', "a record gives twelve digits in three groups");
    for (size_t i = 0; i < n; ++i) {
        if (i == 4 || i == 9) continue;
        check(t[i] >= '1' && t[i] <= '8', "a record's digits are 1..8");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    const uint8_t mode = in.u8() % 3;
    const int offset = static_cast<int16_t>(in.u16());
    const std::string rest(reinterpret_cast<const char*>(in.here()), in.left());
    const std::string file = Tamarind::fuzz::put("password.bin", rest).string();
    RecompLauncherCGameInfo g{};
    g.platform_name = "PLAYSTATION";
    g.player_count = 4;
    if (mode == 0) {
        g.password_record_path = file.c_str();
        g.password_record_offset = offset;
    } else if (mode == 1) {
        g.password_text_path = file.c_str();
    }
    auto m = std::make_unique<LauncherModel>();
    launcher_model_init(m.get(), nullptr, &g, nullptr);
    if (mode == 0) {
        launcher_model_password_reload(m.get());
        check_record_text(m->password_text);
    } else if (mode == 1) {
        launcher_model_password_reload(m.get());
        check(std::strlen(m->password_text) < sizeof m->password_text, "an unterminated password");
    } else {
        launcher_debug_init_script(rest.c_str());
        for (int i = 0; i < 600 && m->exit_request == 0; ++i) {
            // Only the model's own commands run: without SDL no event is pushed.
            launcher_debug_step(nullptr, m.get());
        }
        check(m->current_player >= 0 && m->current_player <= 7, "the configuration player is a seat");
        check(m->player_tab >= 0 && m->player_tab <= 7, "the player tab is a seat");
        check(m->card_tab >= 0 && m->card_tab <= 1, "the card tab is a slot");
        check(!m->capture.hotkey_capture_active ||
                  (m->capture.hotkey_capture_index >= 0 && m->capture.hotkey_capture_index <= 20),
              "a hotkey");
        launcher_debug_init_script(nullptr);
    }
    return 0;
}
