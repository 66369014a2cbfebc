#include "config/path_rules.h"

namespace fs = std::filesystem;

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

}  // namespace

namespace TamarindV4 {

bool host_path_is_absolute(const fs::path& p) {
    const std::string& s = p.native();
    if (s.size() >= 3 && is_sep(s[0]) && is_sep(s[1]) && !is_sep(s[2])) return true;  // \\server\share
    if (s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
        is_sep(s[2])) {
        return true;  // C:\dir
    }
    return p.is_absolute();
}

fs::path host_absolute(const fs::path& p, std::error_code& ec) {
    if (host_path_is_absolute(p)) {
        ec.clear();
        return p;
    }
    return fs::absolute(p, ec);
}

bool path_entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path normal_folder(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

fs::path host_resolve(const fs::path& base, const fs::path& p) {
    fs::path r = host_path_is_absolute(p) ? p : base / p;
    if (host_path_is_absolute(r)) return r;
    return fs::absolute(r);
}

}  // namespace TamarindV4
