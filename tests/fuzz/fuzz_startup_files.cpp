// What the start reads before a session, picked by the first byte: a
// remembered-path file ("disc.cfg"), and a disc image checked for launch (its
// content digest, the required-dump check by layout then content, the path
// the drive mounts and the launch check with its warnings) given as a cue
// sheet beside two small track files, as a raw track, as an ISO or as a CHD.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "host/media/disc_resolve.h"
#include "host/media/disc_roster.h"
#include "host/startup/remembered_paths.h"
#include "host/startup/start_flags.h"

namespace fs = std::filesystem;

namespace {


void remembered(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fs::path p = remembered_path_from_text(text);
    if (p.native().find('\0') != std::string::npos || p.native().find('\n') != std::string::npos) {
        std::fprintf(stderr, "a remembered path holds a NUL or a line feed\n");
        std::abort();
    }
    // The program's folder is its executable's: the file is named by its
    // absolute path, which joining keeps as it is.
    const std::string file = Tamarind::fuzz::put("disc.cfg", data, size).string();
    const fs::path read = read_cached_path("program", file.c_str());
    if (read.empty() != (p.empty() || size > kRememberedPathMaxBytes)) {
        std::fprintf(stderr, "the remembered-path file and its text disagree\n");
        std::abort();
    }
}

void disc(const fs::path& path) {
    std::string digest, error;
    if (TamarindV4::disc_content_sha256(path, digest, &error) && digest.size() != 64) {
        std::fprintf(stderr, "a content digest of %zu characters\n", digest.size());
        std::abort();
    }
    std::string dump;
    if (TamarindV4::disc_dump_sha256(path, dump, &error) && dump.size() != 64) {
        std::fprintf(stderr, "a dump digest of %zu characters\n", dump.size());
        std::abort();
    }
    std::string reason;
    const std::vector<std::string> none(1, std::string(64, '0'));
    (void)TamarindV4::required_disc_content_matches(path, none, &reason, {});
    (void)TamarindV4::required_disc_content_matches(path, {}, &reason, none);
    if (!dump.empty() && !TamarindV4::required_disc_content_matches(path, {dump}, &reason, {})) {
        std::fprintf(stderr, "an image does not match its own digest: %s\n", reason.c_str());
        std::abort();
    }
    const fs::path mounted = normalize_disc_path_for_launch(path);
    (void)validate_disc_for_launch(mounted, "SLUS-99999");
    (void)disc_image_problem(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_headless = 1;  // the launch check's dialogs become messages
    Tamarind::fuzz::Pick in;
    if (!Tamarind::fuzz::pick(data, size, 5, in)) return 0;
    switch (in.choice) {
    case 0: remembered(in.data, in.size); break;
    case 1:
        Tamarind::fuzz::put_track_files();
        disc(Tamarind::fuzz::put("sheet.cue", in.data, in.size));
        break;
    case 2: disc(Tamarind::fuzz::put("track.bin", in.data, in.size)); break;
    case 3: disc(Tamarind::fuzz::put("image.iso", in.data, in.size)); break;
    default: disc(Tamarind::fuzz::put("image.chd", in.data, in.size)); break;
    }
    return 0;
}
