// settings.toml: the reader, and for a file it accepts, the writer: a saved
// file must read back to the same settings (a save never turns a working file
// into a broken one or changes a setting). A save of one changed value into
// the file as it stands reads back with that value and every other as before,
// and a save that changes nothing writes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "config/user_settings.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto path = Tamarind::fuzz::put("settings.toml", data, size);
    std::string why;
    const TamarindV4::UserSettings first = TamarindV4::load_user_settings(path, &why);
    if (first.load_failed) {
        if (why.empty()) {
            std::fprintf(stderr, "a refused settings file without a reason\n");
            std::abort();
        }
        return 0;
    }
    // The writer normalises (the format line, defaults it spells out); after
    // one save the file is settled: read back and saved again, it is the
    // same text, with the same values.
    const std::string text = TamarindV4::user_settings_text(path, first);
    const auto saved = Tamarind::fuzz::put("saved.toml", text);
    const TamarindV4::UserSettings second = TamarindV4::load_user_settings(saved, &why);
    const std::string again = second.load_failed ? std::string() : TamarindV4::user_settings_text(path, second);
    if (second.load_failed || again != text) {
        // The first line that differs, for the report.
        size_t at = 0;
        while (at < text.size() && at < again.size() && text[at] == again[at]) ++at;
        const size_t line = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        std::fprintf(stderr, "a saved settings file does not read back the same%s%s\nsaved:   %.120s\nresaved: %.120s\n",
                     why.empty() ? "" : ": ", why.c_str(), text.c_str() + line,
                     line < again.size() ? again.c_str() + line : "");
        std::abort();
    }

    if (TamarindV4::user_settings_changed_text(path, first, first)) {
        std::fprintf(stderr, "a save that changes nothing writes the file\n");
        std::abort();
    }
    TamarindV4::UserSettings louder = first;
    louder.has_volume = true;
    louder.volume = first.volume == 37 ? 38 : 37;
    louder.has_disc_path = true;
    louder.disc_path = "discs/the game.cue";
    const std::optional<std::string> edited = TamarindV4::user_settings_changed_text(path, louder, first);
    TamarindV4::UserSettings back =
        edited ? TamarindV4::user_settings_from_text(*edited) : TamarindV4::UserSettings{};
    if (!edited || back.load_failed || back.volume != louder.volume || back.disc_path != louder.disc_path) {
        std::fprintf(stderr, "a save of two changed values does not read back with them\n");
        std::abort();
    }
    // Everything else reads as before (the announced stale lines aside).
    back.has_volume = first.has_volume, back.volume = first.volume;
    back.has_disc_path = first.has_disc_path, back.disc_path = first.disc_path;
    back.settings_format = first.settings_format;
    back.legacy_boot_lines_ignored = first.legacy_boot_lines_ignored;
    back.has_turbo_loads = first.has_turbo_loads, back.turbo_loads = first.turbo_loads;
    if (!first.legacy_boot_lines_ignored && !(back == first)) {
        std::fprintf(stderr, "a save of two changed values moved another one\n");
        std::abort();
    }
    return 0;
}
