#include "host/startup/standalone.h"

#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string g_standalone_game_data;

extern "C" int psx_standalone_mode(void) { return g_standalone ? 1 : 0; }

fs::path standalone_internal_dir(const fs::path& folder) { return folder / "internal"; }

bool standalone_same_bytes(const fs::path& a, const fs::path& b) {
    // Both opened without blocking and only as regular files.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fa(Tamarind::platform::open_regular_stream(a, nullptr), std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fb(
        fa ? Tamarind::platform::open_regular_stream(b, nullptr) : nullptr, std::fclose);
    if (!fa || !fb) return false;
    std::vector<char> ba(65536), bb(65536);
    for (;;) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
        const size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
        if (na != nb || !std::equal(ba.begin(), ba.begin() + static_cast<std::ptrdiff_t>(na), bb.begin())) return false;
        if (na == 0) return !std::ferror(fa.get()) && !std::ferror(fb.get());
    }
}

bool standalone_same_tree(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_directory(a, ec)) {
        return fs::is_regular_file(a, ec) && fs::is_regular_file(b, ec) && standalone_same_bytes(a, b);
    }
    if (!fs::is_directory(b, ec)) return false;
    fs::directory_iterator it(a, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!standalone_same_tree(it->path(), b / it->path().filename())) return false;
    }
    return !ec;
}

bool standalone_move_internal(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status st = fs::status(from, ec);
    if (ec || !fs::exists(st)) return true;
    if (fs::exists(fs::symlink_status(to, ec))) return true;
    fs::create_directories(to.parent_path(), ec);
    fs::path staging = to;
    staging += ".moving";
    fs::remove_all(staging, ec);
    std::error_code copy_ec;
    fs::copy(from, staging, fs::copy_options::recursive, copy_ec);
    if (!copy_ec && standalone_same_tree(from, staging)) {
        fs::rename(staging, to, ec);
        if (ec) {
            fs::remove_all(staging, ec);
            return false;
        }
        fs::remove_all(from, ec);
        std::printf("tamarind: moved %s to %s\n", from.string().c_str(), to.string().c_str());
        return true;
    }
    std::fprintf(stderr, "tamarind: could not move %s to %s; it stays where it is\n", from.string().c_str(),
                 to.string().c_str());
    fs::remove_all(staging, ec);
    return false;
}

namespace {

fs::path normal_absolute(const fs::path& p) {
    std::error_code ec;
    const fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal();
}

const char* const kInternalNames[] = {"zovirarodu", "scph1001", "replays", ".pst_bios_isolated"};

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A verified move that notes, for the player, what it did move.
bool move_noted(const fs::path& from, const fs::path& to, std::string& moved) {
    const bool will = present(from) && !present(to);
    const bool ok = standalone_move_internal(from, to);
    if (will && ok && present(to) && !present(from)) {
        moved += (moved.empty() ? "" : ", ") + from.filename().string();
        if (from.filename() != to.filename()) moved += " (now " + to.filename().string() + ")";
    }
    return ok;
}

// The player learns where the files went: the folder holding them, what was
// moved, and that nothing was deleted.
void tell_moved(const char* title, const std::string& moved, const char* where, const fs::path& folder,
                const char* after) {
    if (moved.empty()) return;
    const std::string text = "Moved: " + moved + "\n\n" + where + "\n" + normal_absolute(folder).string() +
                             "\n\nNothing was deleted. " + after;
    player_notice(title, text.c_str());
}

}  // namespace

fs::path standalone_internal_layout(const fs::path& folder, const fs::path& card2) {
    const fs::path internal = standalone_internal_dir(folder);
    std::error_code ec;
    fs::create_directories(internal, ec);
    std::string moved;
    for (const char* name : kInternalNames) move_noted(folder / name, internal / name, moved);
    const fs::path legacy = normal_absolute(folder / "card2.mcd");
    const fs::path current = card2.empty() ? legacy : normal_absolute(card2);
    fs::path result = card2;
    if (current == legacy) {
        const fs::path target = internal / "slot2.dat";
        if (move_noted(legacy, target, moved)) result = target;
    }
    tell_moved("Your files were moved", moved, "They are now in the folder \"internal\":", internal,
               "A start without standalone mode moves them back.");
    return result;
}

fs::path standalone_normal_layout(const fs::path& folder, const fs::path& card2) {
    const fs::path internal = standalone_internal_dir(folder);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(internal, ec))) return card2;
    std::string moved;
    for (const char* name : kInternalNames) move_noted(internal / name, folder / name, moved);
    const fs::path legacy = normal_absolute(folder / "card2.mcd");
    const fs::path current = card2.empty() ? legacy : normal_absolute(card2);
    if (current == legacy) move_noted(internal / "slot2.dat", legacy, moved);
    fs::remove(internal, ec);  // only when nothing else is left in it
    tell_moved("Your files were moved back", moved, "They are back in the folder of card1.mcd:", folder,
               "Standalone mode had kept them in the folder \"internal\".");
    return card2;
}


fs::path standalone_game_data_find(const fs::path& exe_dir) {
    if (!g_standalone || g_standalone_game_data.empty()) return {};
    const fs::path rel = fs::u8path(g_standalone_game_data);
    std::vector<fs::path> bases = {exe_dir};
    for (const char* var : {"RECOMP_APPIMAGE_PATH", "APPIMAGE"}) {
        const char* v = std::getenv(var);
        if (v && v[0]) bases.push_back(fs::u8path(v).parent_path());
    }
    for (const fs::path& base : bases) {
        const fs::path c = base / rel;
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) return c.lexically_normal();
        std::vector<fs::path> images;
        fs::directory_iterator it(c.parent_path(), ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string ext = ascii_lower_copy(it->path().extension().string());
            if (ext == ".chd" || ext == ".cue") images.push_back(it->path());
        }
        if (!images.empty()) {
            std::sort(images.begin(), images.end());
            return images.front().lexically_normal();
        }
    }
    return {};
}

void standalone_persist_display() {
    if (!g_standalone || g_overlay_settings_path.empty()) return;
    const fs::path path = g_overlay_settings_path;
    TamarindV4::UserSettings s = TamarindV4::load_user_settings(path);
    if (s.load_failed) return;
    // A hidden window is made windowed whatever was asked for: that mode is
    // not the player's, so the saved mode (or a first run's full-screen
    // default still to come) stays as stored.
    if (!g_hidden_window) {
        s.has_fullscreen = true;
        s.fullscreen = g_fullscreen;
        s.has_plain_defaults = true;
        s.plain_defaults = 1;
    }
    s.has_volume = true;
    s.volume = host_volume_get();
    TamarindV4::save_user_settings(path, s);
}
