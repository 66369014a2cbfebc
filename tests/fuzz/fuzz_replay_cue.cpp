// The cue-sheet reader of the replay identity: any bytes offered as a cue
// sheet beside two track files. The answer is a digest of kind 1 or one of
// the reader's own reasons, never anything else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness.h"
#include "state/replay_services.h"

namespace {

// The two track files, written once into the process's own folder.
const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        Tamarind::fuzz::put("a.bin", std::string("track a"));
        Tamarind::fuzz::put("b b.bin", std::string("track b"));
        return Tamarind::fuzz::scratch();
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)folder();
    const std::filesystem::path cue = Tamarind::fuzz::put("disc.cue", data, size);
    uint32_t kind = 0;
    uint8_t digest[32];
    const char* why = replay_identity_disc_digest(cue.c_str(), &kind, digest);
    static const char* const kReasons[] = {"cannot read the cue sheet", "cue track path too long",
                                           "cue FILE line is not a quoted BINARY track", "cannot read a cue track",
                                           "cue sheet has no tracks", "cannot read the disc image"};
    if (!why) {
        if (kind != 1) std::abort();
        return 0;
    }
    for (const char* r : kReasons) {
        if (std::strcmp(why, r) == 0) return 0;
    }
    std::fprintf(stderr, "unexpected reason: %s\n", why);
    std::abort();
}
