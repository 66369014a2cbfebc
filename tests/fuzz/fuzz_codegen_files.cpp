// What the code-generation host reads from outside, picked by the first
// byte: a pack's version file, the release service's answer, a sidecar
// ("disc.cfg", "bios.cfg"), one line of the generator's progress output and
// the disc list of a game configuration.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codegen/codegen_setup.h"
#include "codegen/toolchain_download.h"
#include "codegen/toolchain_generate.h"
#include "codegen/toolchain_health.h"
#include "codegen/toolchain_install.h"
#include "harness.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void count(void* user, float, const char* text) {
    if (text && std::string(text).size() > 239) fail("a progress text longer than its limit");
    ++*static_cast<int*>(user);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        const std::string version = toolchain_version_from_text(text);
        if (version.size() > 63) fail("a version longer than 63 characters");
        const std::string tag = toolchain_install_tag(text, true);
        if (tag.empty() || tag.size() > 79 || tag == "." || tag == ".." || tag == "latest" ||
            tag.find('/') != std::string::npos)
            fail("an install tag that does not name a folder inside the cache");
        (void)version_cmp(version.c_str(), text.c_str());
        break;
    }
    case 1: {
        const std::string tag = toolchain_release_tag_from_answer(text);
        if (tag.size() > 127 || tag.find('\0') != std::string::npos) fail("a release tag past its limit");
        break;
    }
    case 2: {
        const std::string line = read_line_file(Tamarind::fuzz::put("disc.cfg", text).string());
        if (line.find('\n') != std::string::npos || line.find('\0') != std::string::npos)
            fail("a sidecar line holds a line feed or a NUL");
        if (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            fail("a sidecar line keeps trailing blanks");
        break;
    }
    case 4: {
        const auto discs = parse_game_toml_disc_roster(text, "/root");
        if (discs.size() > kCodegenRosterMax) fail("more discs than the roster holds");
        for (const auto& d : discs)
            if (d.empty() || d.size() > kCodegenRosterPathMax) fail("a roster path that is empty or too long");
        break;
    }
    default: {
        int calls = 0;
        handle_progress_line(text, count, &calls);
        GeneratorTailNote note;
        cli_tail_note(note, text);
        if (note.last.size() > 479 || note.last_error.size() > 479) fail("a tail note past its limit");
        (void)generator_failure_message(3, note);
        break;
    }
    }
    return 0;
}
