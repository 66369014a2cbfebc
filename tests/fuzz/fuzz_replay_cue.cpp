// The cue-sheet reader of the replay identity: any bytes offered as a cue
// sheet beside two track files. The answer is a digest of kind 1 or one of
// the reader's own reasons, never anything else.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "state/replay_services.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("replay_cue_fuzz_" + std::to_string(getpid()));
        fs::create_directories(d);
        std::ofstream(d / "a.bin", std::ios::binary) << "track a";
        std::ofstream(d / "b b.bin", std::ios::binary) << "track b";
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path cue = folder() / "disc.cue";
    {
        std::ofstream out(cue, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
