#include "config/project_root.h"

#include "config/path_rules.h"

#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

fs::path s_program_folder;

// How the root was found: the program's folder, a marker (its name), or
// neither (the start folder itself).
struct RootSearch {
    fs::path folder;
    bool program_folder = false;
    const char* marker = nullptr;
};

RootSearch search_root(const fs::path& folder) {
    const fs::path start = normal_folder(folder);
    // Nothing on disk to anchor a search on: do not let the ancestors of a
    // folder that does not exist decide where configuration paths point.
    std::error_code ec;
    if (!fs::is_directory(start, ec)) return {start};
    static const char* const kMarkers[] = {".gitignore", ".git", "CMakeLists.txt"};
    fs::path d = start;
    for (int i = 0; i < 8; ++i) {
        for (const char* marker : kMarkers) {
            // A marker is there when what it names is: a link to nothing
            // marks no tree.
            if (fs::exists(d / marker, ec)) return {d, false, marker};
        }
        fs::path p = d.parent_path();
        if (p.empty() || p == d) break;
        d = p;
    }
    return {start};
}

bool is_program_folder(const fs::path& folder) {
    if (s_program_folder.empty()) return false;
    std::error_code ec;
    return fs::equivalent(folder, s_program_folder, ec) && !ec;
}

RootSearch search_config_root(const fs::path& config_path) {
    fs::path abs = host_path_is_absolute(config_path) ? config_path : fs::absolute(config_path);
    const fs::path start = normal_folder(abs).parent_path();
    // A file beside the program belongs to the installed build even when
    // the install was copied into (or built inside) a tree kept in git.
    if (is_program_folder(start)) return {normal_folder(start), true};
    return search_root(start);
}

}  // namespace

fs::path find_project_root_of_folder(const fs::path& folder) { return search_root(folder).folder; }

fs::path find_project_root(const fs::path& config_path) { return search_config_root(config_path).folder; }

ProjectRoot explain_project_root(const fs::path& config_path) {
    const RootSearch r = search_config_root(config_path);
    std::string why;
    if (r.program_folder) {
        why = "That is the program's folder: paths in a file beside the program are taken from there.";
    } else if (r.marker) {
        why = std::string("That is the nearest folder, from the file's own upward, holding ") + r.marker +
              " (the root of a source tree or of a folder kept in git): paths in a file that is not beside the "
              "program are taken from there.";
    } else {
        why = "That is the file's own folder: no folder above it holds .gitignore, .git or CMakeLists.txt.";
    }
    return {r.folder, why};
}

void set_program_folder(const fs::path& folder) { s_program_folder = folder; }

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
