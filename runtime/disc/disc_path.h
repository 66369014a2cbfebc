// Which file to mount for the file the player chose: a track file named by a
// usable cue sheet beside it is replaced by that sheet (so its CD audio
// tracks are available); an unusable sheet falls back to its data file or a
// same-named image. Never fails; problems are worded in `message`.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

struct DiscPathResolution {
    std::filesystem::path requested;
    std::filesystem::path mount_path;
    std::filesystem::path data_path;
    bool is_cue = false;
    bool substituted = false;
    bool fell_back = false;
    std::string message;
};

DiscPathResolution resolve_disc_path(const std::filesystem::path& input);

}  // namespace TamarindV4
