#include "launcher/model/links.h"
#include "platform/utf8_text.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMaxPictureBytes = 33554432;

std::string utf8(const fs::path& p) { return Tamarind::platform::path_utf8(p); }

bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    // A backslash is an ordinary file-name byte here, and is escaped.
    return c == '/';
#endif
}

bool plain_byte(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string launcher_directory_path_url(const fs::path& path) {
    std::string s = utf8(path.lexically_normal());
    const std::string o = utf8(path);
#ifdef _WIN32
    std::replace(s.begin(), s.end(), '\\', '/');
#endif
    if (o.size() >= 2 && is_separator(o[0]) && is_separator(o[1]) && s.rfind("//", 0) != 0) {
        s = (s.rfind("/", 0) == 0 ? "/" : "//") + s;
    }
    std::string url = s.rfind("//", 0) == 0 ? "file:" : s.rfind("/", 0) == 0 ? "file://" : "file:///";
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (plain_byte(c) || (c == ':' && i == 1 && s.size() > 2 && s[2] == '/')) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

bool launcher_directory_url(const char* folder, std::string& url, std::string& error) {
    url.clear();
    error.clear();
    if (!folder || !*folder) {
        error = "No folder selected.";
        return false;
    }
    try {
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::u8path(folder), ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        const fs::file_status status = fs::status(absolute, ec);
        if (fs::is_directory(status)) {
            url = launcher_directory_path_url(absolute);
            return true;
        }
        error = ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "The selected folder does not exist.";
        return false;
    } catch (const std::exception& e) {
        url.clear();
        error = std::string("Invalid folder path: ") + e.what();
        return false;
    }
}

bool launcher_open_directory_url(const std::string& url) {
    // Only what launcher_directory_path_url makes: a file URL of escaped bytes.
    if (url.rfind("file:", 0) != 0) return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return SDL_OpenURL(url.c_str()) == 0;
}

namespace launcher_artwork {

int rank(const fs::path& path) {
    const std::string name = lower(utf8(path.filename()));
    if (name.find("front") != std::string::npos) return 0;
    if (name.find("back") != std::string::npos) return 1;
    if (name.find("disc") != std::string::npos) return 2;
    return 3;
}

std::vector<fs::path> scan(const fs::path& root, const std::string& serial) {
    std::vector<fs::path> out;
    if (serial.empty() || serial.size() > 64 || serial[0] == '.') return out;
    for (unsigned char c : serial) {
        if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') return out;
    }
    try {
        std::error_code ec;
        const fs::path folder = fs::absolute(root / serial, ec).lexically_normal();
        if (ec) return out;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec) return out;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;  // a failure while listing keeps what was found
            const fs::directory_entry& entry = *it;
            std::error_code e2;
            if (entry.is_symlink(e2) || e2 || !entry.is_regular_file(e2) || e2) continue;
            const std::string ext = lower(utf8(entry.path().extension()));
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg" && ext != ".tga") continue;
            const uintmax_t size = entry.file_size(e2);
            if (e2 || size > kMaxPictureBytes) continue;
            out.push_back(entry.path());
        }
        std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
            const int ra = rank(a), rb = rank(b);
            return ra != rb ? ra < rb : utf8(a) < utf8(b);
        });
        return out;
    } catch (...) {
        return {};
    }
}

}  // namespace launcher_artwork
