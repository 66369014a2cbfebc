// Setting one key line of an INI file that people, the runtime and other
// programs also edit: every other line keeps its place and its text
// (comments, blank lines, other keys). The binding files of the controls
// pages and the host's config.ini [KeyMap] are written through it.
// Launcher thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class LauncherFileRead { ok, missing, unreadable };

// The whole file, bytes as stored (no newline translation). A path that
// does not exist is missing; one that exists but cannot be read (a folder,
// no permission, larger than the program reads whole) is unreadable, so
// writers can leave it alone.
LauncherFileRead launcher_ini_read_whole(const char* path, std::string* out);

// Writes bytes to path through a temporary file beside it, synced and
// renamed over the target; false when any step failed (path unchanged).
bool launcher_ini_replace_file(const char* path, std::string_view bytes);

// Drops CR, LF and every other control byte (below 0x20 and 0x7F), so a
// text taken from a device or typed by the player stays on one INI line.
std::string launcher_ini_clean(std::string_view text);

// The text with "key = value" set in the first section of that name
// (compared ignoring case); exists false means there was no file. Lines end
// with a single LF afterwards.
std::string launcher_ini_kv_apply(std::string_view text, bool exists, const char* section, const char* key,
                                  const char* value);

// The text's lines, split at LF only and without their trailing CRs: a
// writer keeps the lines it does not own whole, whatever their length.
std::vector<std::string_view> launcher_ini_lines(std::string_view text);

// The binding files' readers take lines as a fixed line reader does: a
// line longer than width bytes has its rest come as a line of its own.
// Calls f with each piece.
template <typename F>
void launcher_ini_for_each_piece(std::string_view text, size_t width, F&& f) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        do {
            f(line.substr(0, width));
            line.remove_prefix(line.size() < width ? line.size() : width);
        } while (!line.empty());
    }
}

// The same with the 256-byte line reader most of them use.
template <typename F>
void launcher_ini_for_each_piece(std::string_view text, F&& f) {
    launcher_ini_for_each_piece(text, 255, static_cast<F&&>(f));
}

// White space (blank, tab, CR, LF, VT, FF) off both ends, and ASCII lower
// case.
std::string_view launcher_ini_trim(std::string_view text);
std::string launcher_ini_lower(std::string_view text);

// What the line-by-line binding files take for a line's parts: blanks and
// tabs skipped at the start; blanks, tabs, CR and LF off both ends; leading
// decimal digits as strtol reads them, kept inside int32; and whether a line
// sets key exactly (the key after leading blanks, then optional blanks and
// "=").
std::string_view launcher_ini_skip_blanks(std::string_view text);
std::string_view launcher_ini_trim_line(std::string_view text);
int32_t launcher_ini_decimal(std::string_view text);
bool launcher_ini_sets_key(std::string_view line, std::string_view key);

extern "C" {

// Sets the key in the section and rewrites the file. A file that exists but
// cannot be read is left untouched; a failed write changes nothing.
void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value);

}  // extern "C"
