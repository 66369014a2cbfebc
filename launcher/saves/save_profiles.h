// Save profiles: each one 128 KiB memory-card image in the saves folder,
// named after the profile. Listing and inspecting them, their naming rules,
// writes that never leave a partial file, imports of foreign card images and
// single saves, exports, the soft delete into "Deleted", the one-time
// migration of an older saves folder and the first-run set-up. No user
// interface: every changing operation answers a Result whose message is a
// sentence for the player. Paths are UTF-8. Launcher thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace rui_saves {

// The game's card describe hook: (card, 131072, zeroed buffer, capacity);
// nonzero with a non-empty buffer names this game's save on the card.
using DescribeFn = int (*)(const uint8_t* card, uint32_t size, char* out, uint32_t out_size);

struct Profile {
    std::string name;  // file name without its last extension
    std::string path;
    int64_t modified = 0;  // seconds since 1970, 0 when unknown
    bool is_card = false;
    int32_t blocks_used = 0;
    bool has_game_save = false;
    std::string summary;
};

struct Result {
    bool ok = false;
    std::string message;
    std::string path;  // the file made, moved, renamed or exported
};

inline constexpr size_t kCardBytes = 131072;
inline constexpr size_t kImportLimit = 135168;  // a card behind a header of up to 4 KiB

std::vector<Profile> list(const std::string& folder, DescribeFn describe);
bool inspect(const std::string& path, DescribeFn describe, Profile& out);
bool inspect_bytes(const uint8_t* bytes, size_t count, DescribeFn describe, Profile& out);
bool exists(const std::string& path);
bool same_file(const std::string& a, const std::string& b);

std::string sanitize_name(const std::string& wanted);
std::string unique_name(const std::string& folder, const std::string& wanted);
void set_extension(const std::string& ext);
std::string extension();

Result rename(const std::string& folder, const std::string& profile_path, const std::string& new_name);
Result remove(const std::string& folder, const std::string& profile_path);
Result copy_in_bytes(const std::string& folder, const uint8_t* bytes, size_t count, const std::string& wanted);
Result copy_in(const std::string& folder, const std::string& card_path, const std::string& wanted);
Result export_to(const std::string& profile_path, const std::string& destination, bool overwrite);
Result create_blank(const std::string& folder, const std::string& wanted);
Result import_file(const std::string& folder, const std::string& file_path);
Result migrate_folder(const std::string& old_folder, const std::string& old_ext, const std::string& new_folder,
                      const std::string& in_use, std::string* out_in_use = nullptr, int* out_count = nullptr);
Result first_run(const std::string& folder, const std::string& existing_card, const std::string& existing_name,
                 const std::string& blank_name);

// Seeds the generator of temporary-file names, so that a test knows the
// next name.
void seed_temp_names_for_test(uint32_t seed);
// The deletion stamp's time from now on; 0 gives the clock back (tests).
void set_deletion_time_for_test(std::time_t when);

}  // namespace rui_saves
