// settings.toml: the reader, and for a file it accepts, the writer: a saved
// file must read back to the same settings (a save never turns a working file
// into a broken one or changes a setting).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    return 0;
}
