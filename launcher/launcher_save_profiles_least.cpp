// Stand-in: lists nothing and refuses every change, so the screen shows what
// the record holds.
#include "launcher/launcher_save_profiles_least.h"

#include <filesystem>
#include <system_error>

namespace rui_saves {

namespace {
Result refused() { return Result{false, "Save profiles are not available in this build.", {}}; }
}  // namespace

std::vector<Profile> list(const std::string&, DescribeFn) { return {}; }
bool inspect(const std::string&, DescribeFn, Profile&) { return false; }
bool inspect_bytes(const uint8_t*, size_t, DescribeFn, Profile&) { return false; }
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::u8path(path), ec);
}
bool same_file(const std::string& a, const std::string& b) { return !a.empty() && a == b; }
std::string unique_name(const std::string&, const std::string& wanted) { return wanted; }
void set_extension(const std::string&) {}
Result rename(const std::string&, const std::string&, const std::string&) { return refused(); }
Result remove(const std::string&, const std::string&) { return refused(); }
Result copy_in_bytes(const std::string&, const uint8_t*, size_t, const std::string&) { return refused(); }
Result copy_in(const std::string&, const std::string&, const std::string&) { return refused(); }
Result export_to(const std::string&, const std::string&, bool) { return refused(); }
Result create_blank(const std::string&, const std::string&) { return refused(); }
Result migrate_folder(const std::string&, const std::string&, const std::string&, const std::string&, std::string*,
                      int* out_count) {
    if (out_count) *out_count = 0;
    return Result{true, {}, {}};
}
Result first_run(const std::string&, const std::string&, const std::string&, const std::string&) {
    return Result{true, {}, {}};
}

}  // namespace rui_saves
