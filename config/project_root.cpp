#include "config/project_root.h"

#include "config/path_rules.h"

#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

fs::path find_project_root_of_folder(const fs::path& folder) {
    const fs::path start = normal_folder(folder);
    // Nothing on disk to anchor a search on: do not let the ancestors of a
    // folder that does not exist decide where configuration paths point.
    std::error_code ec;
    if (!fs::is_directory(start, ec)) return start;
    static const char* const kMarkers[] = {".gitignore", ".git", "CMakeLists.txt"};
    fs::path d = start;
    for (int i = 0; i < 8; ++i) {
        for (const char* marker : kMarkers) {
            if (path_entry_exists(d / marker)) return d;
        }
        fs::path p = d.parent_path();
        if (p.empty() || p == d) break;
        d = p;
    }
    return start;
}

fs::path find_project_root(const fs::path& config_path) {
    fs::path abs = host_path_is_absolute(config_path) ? config_path : fs::absolute(config_path);
    return find_project_root_of_folder(normal_folder(abs).parent_path());
}

fs::path relative_to_folder(const fs::path& path, const fs::path& folder, const fs::path& root) {
    if (path.empty() || folder.empty() || !host_path_is_absolute(path)) return path;
    std::error_code ec;
    const fs::path cf = fs::weakly_canonical(folder, ec);
    if (ec) return path;
    const fs::path cp = fs::weakly_canonical(path, ec);
    if (ec) return path;
    const fs::path rel = cp.lexically_relative(cf);
    if (rel.empty() || host_path_is_absolute(rel)) return path;
    const bool leaves_folder = !rel.empty() && *rel.begin() == "..";
    if (!leaves_folder) return rel;
    if (root.empty()) return path;
    const fs::path cr = fs::weakly_canonical(root, ec);
    if (ec) return path;
    if (normal_folder(cf).parent_path() != normal_folder(cr)) return path;
    const fs::path r2 = cp.lexically_relative(cr);
    if (!r2.empty() && !host_path_is_absolute(r2) && *r2.begin() != "..") return rel;
    return path;
}

std::string derive_out_stem(std::string_view name) {
    if (name.size() > 3) {
        std::string tail(name.substr(name.size() - 4));
        for (char& c : tail) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (tail == ".bin" || tail == ".exe") return std::string(name.substr(0, name.size() - 4));
    }
    return std::string(name);
}

}  // namespace TamarindV4
