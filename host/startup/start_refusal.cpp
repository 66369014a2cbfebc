#include "host/startup/start_refusal.h"

#include "debug/crash_trace.h"
#include "debug/freeze_heartbeat.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/startup/host_start.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/video_frontend.h"
#include "host/video/window.h"
#include "launcher/ui/notice.h"
#include "launcher/ui/services.h"
#include "platform/process.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

unsigned s_player_message_seq = 0;

std::string message_box_lines(const std::string& text, size_t columns) {
    std::string out;
    size_t line_start = 0;
    while (line_start <= text.size()) {
        size_t end = text.find('\n', line_start);
        if (end == std::string::npos) end = text.size();
        size_t b = line_start;
        while (end - b > columns) {
            // Break at the last blank that keeps the line within the width; a
            // word longer than the width (a path) stays whole.
            size_t cut = text.rfind(' ', b + columns);
            if (cut == std::string::npos || cut < b) cut = text.find(' ', b + columns);
            if (cut == std::string::npos || cut >= end) break;
            out.append(text, b, cut - b);
            out += '\n';
            b = cut + 1;
        }
        out.append(text, b, end - b);
        if (end == text.size()) break;
        out += '\n';
        line_start = end + 1;
    }
    return out;
}

namespace {

constexpr size_t kKindCap = 48;
constexpr size_t kTitleCap = 96;
constexpr size_t kMessageCap = 1024;
constexpr size_t kNoteCap = 320;
constexpr size_t kDiscWarningCap = 1024;

struct RefusalRecord {
    char kind[kKindCap] = {};
    char title[kTitleCap] = {};
    char message[kMessageCap] = {};
};

RefusalRecord s_refusal;
char s_note_bios[kNoteCap] = {};
char s_note_disc[kNoteCap] = {};
char s_disc_warning[kDiscWarningCap] = {};
std::string s_player_message_title;
std::string s_player_message_text;
int s_program_set_lock_fd = -1;

std::string s_dialog_window_title;

bool dialogs_possible() { return !g_headless && !g_hidden_window; }
// A start of the program with a window to show them in; the launcher's own
// start counts as one too.
bool start_dialogs_shown() { return (s_program_start || s_start_interactive) && dialogs_possible(); }

void (*s_test_presenter)(const char*, const char*) = nullptr;
void (*s_test_desktop_box)(const char*, const char*) = nullptr;

void show_dialog_waiting(Uint32 flags, const std::string& title, const std::string& message) {
    if (s_test_presenter) {
        s_test_presenter(title.c_str(), message.c_str());
        return;
    }
    // Before the game window, the dialog is a window of the launcher's own,
    // titled as the dialog (after PLAY, as the launcher was): the desktop's
    // message box may not be there at all (no dialog helper), and where it is
    // it draws with a core font the X server picks by a wildcard, and the one
    // it picks draws [program.image] and [recompiler] with round brackets.
    // The launcher's window keeps SDL up for the start that goes on after OK.
    // Not while a window of the launcher draws (its callbacks run inside its
    // frame): a second one would take its drawing context.
    // Only where the video system shows windows: one the player cannot see
    // would wait for an OK that never comes.
    if (!sdl_window && !SDL_GL_GetCurrentContext()) {
        const bool was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        if (was_up || host_start_video_init(SDL_INIT_VIDEO) == 0) {
            const std::string& window = s_dialog_window_title.empty() ? title : s_dialog_window_title;
            recomp_launcher_set_preserve_sdl(true);
            const bool shown = host_video_shows_windows() &&
                               recomp_launcher_show_notice(window.c_str(), title.c_str(), message.c_str());
            if (!was_up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (shown) return;
        }
    }
    // The desktop message box does not wrap: a long line runs off both sides
    // of the screen.
    // It draws from a child process of its own, which must not stay on the
    // screen when this program is killed while the box waits for OK.
    // With no display named there is nothing to draw on: the box's helper
    // process would only fail, and it is started by a fork that copies no
    // thread but this one.
    if (!host_start_display_named()) return;
    if (s_test_desktop_box) {
        s_test_desktop_box(title.c_str(), message.c_str());
        return;
    }
    Tamarind::platform::forked_children_end_with_this_process(true);
    SDL_ShowSimpleMessageBox(flags, title.c_str(), message_box_lines(message, kMessageBoxColumns).c_str(), nullptr);
    Tamarind::platform::forked_children_end_with_this_process(false);
}

// The game is held while a message waits for OK: the freeze watchdog does
// not take the wait for a freeze.
void show_dialog(Uint32 flags, const std::string& title, const std::string& message) {
    const int was_paused = freeze_heartbeat_paused();
    freeze_heartbeat_set_paused(1);
    show_dialog_waiting(flags, title, message);
    freeze_heartbeat_set_paused(was_paused);
}

bool is_word_boundary_before_slash(char c) {
    return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '(' || c == '=';
}

// Position of the first path start in line [b, e), or e when none.
size_t find_path_start(const char* s, size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isalpha(c) && i + 2 < e && s[i + 1] == ':' && (s[i + 2] == '/' || s[i + 2] == '\\') &&
            (i == b || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            return i;
        }
        if (c == '\\' && i + 1 < e && s[i + 1] == '\\' && (i == b || s[i - 1] != '\\')) return i;
        if (c == '/' && (i == b || is_word_boundary_before_slash(s[i - 1])) && i + 1 < e && s[i + 1] != ' ' &&
            s[i + 1] != '/' && std::memchr(s + i + 2, '/', e - (i + 2)) != nullptr) {
            return i;
        }
    }
    return e;
}

std::string without_folders(const char* text) {
    std::string out;
    if (!text) return out;
    const size_t n = std::strlen(text);
    size_t b = 0;
    while (b <= n) {
        size_t e = b;
        while (e < n && text[e] != '\n') ++e;
        size_t p = find_path_start(text, b, e);
        out.append(text + b, p - b);
        if (p < e) {
            size_t last = p;
            for (size_t i = p; i < e; ++i) {
                if (text[i] == '/' || text[i] == '\\') last = i;
            }
            out.append(text + last + 1, e - last - 1);
        }
        if (e >= n) break;
        out += '\n';
        b = e + 1;
    }
    return out;
}

template <size_t N>
void store_filtered(char (&field)[N], const char* text) {
    psx_start_refusal_without_folders(field, N, text);
}

// Length of a well-formed UTF-8 sequence of 2 to 4 bytes at s, else 0.
size_t utf8_sequence(const unsigned char* s) {
    unsigned char c = s[0];
    auto cont = [&](int k) { return (s[k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && s[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && s[1] >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && s[1] < 0x90) return 0;   // overlong
        if (c == 0xF4 && s[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Writes json into buffer, or "null" when it does not fit; a buffer too
// small for "null" gets the empty text in its place (a value that fits is
// still written: a one-letter disc warning fits in four).
size_t emit(char* buffer, size_t size, const std::string& json) {
    if (!buffer || size == 0) return 0;
    const std::string& text = json.size() + 1 <= size ? json : std::string("null");
    if (text.size() + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return text.size();
}

struct PlainWording {
    const char* kinds[4];
    const char* title;
    const char* message;
};

const PlainWording kPlainWording[] = {
    {{"wrong_disc", "no_disc", "disc_not_mounted", "netplay_disc"},
     "Game data problem",
     "The game data file is missing or damaged, so the game cannot start.\n\nStart the game again and follow the "
     "message on the start screen."},
    {{"no_bios", "bios_mismatch", "setup_program", "overlay_cache"},
     "The game could not start",
     "A file the game needs is missing or damaged. Installing the game again (or unpacking it again) should fix "
     "this."},
    {{"program_set_lock", "memcard_dir", nullptr, nullptr},
     "Saves folder problem",
     "The folder for your saves could not be used. Check that you are allowed to write in the game's folder, then "
     "start the game again."},
    {{"mods", nullptr, nullptr, nullptr},
     "The game could not start",
     "A game option could not be applied. Open Settings on the start screen, switch the game options off and try "
     "again."},
};

}  // namespace

extern "C" {

void psx_start_refusal_without_folders(char* destination, size_t capacity, const char* text) {
    if (!destination || capacity == 0) return;
    std::string filtered = without_folders(text);
    size_t n = filtered.size() < capacity - 1 ? filtered.size() : capacity - 1;
    std::memcpy(destination, filtered.data(), n);
    destination[n] = '\0';
}

void psx_start_refusal_set(const char* kind, const char* title, const char* message) {
    if (!kind || !kind[0] || s_refusal.kind[0]) return;
    std::strncpy(s_refusal.kind, kind, kKindCap - 1);
    s_refusal.kind[kKindCap - 1] = '\0';
    store_filtered(s_refusal.title, title);
    store_filtered(s_refusal.message, message);
}

const char* psx_start_refusal_kind(void) { return s_refusal.kind[0] ? s_refusal.kind : nullptr; }
const char* psx_start_refusal_title(void) { return s_refusal.title; }
const char* psx_start_refusal_message(void) { return s_refusal.message; }

void psx_start_refusal_reset(void) {
    s_refusal = RefusalRecord{};
    s_note_bios[0] = '\0';
    s_note_disc[0] = '\0';
}

void psx_start_note_launcher(const char* which, const char* text) {
    if (!which) return;
    if (std::strcmp(which, "bios") == 0) store_filtered(s_note_bios, text);
    else if (std::strcmp(which, "disc") == 0) store_filtered(s_note_disc, text);
}

void psx_disc_warning_set(const char* text) { store_filtered(s_disc_warning, text); }

size_t psx_start_refusal_json(char* buffer, size_t size) {
    if (!s_refusal.kind[0]) return emit(buffer, size, "null");
    return emit(buffer, size,
                "{\"kind\": " + start_refusal_json_string(s_refusal.kind) +
                    ", \"title\": " + start_refusal_json_string(s_refusal.title) +
                    ", \"message\": " + start_refusal_json_string(s_refusal.message) + "}");
}

size_t psx_start_launcher_status_json(char* buffer, size_t size) {
    if (!s_note_bios[0] && !s_note_disc[0]) return emit(buffer, size, "null");
    return emit(buffer, size,
                "{\"bios\": " + start_refusal_json_string(s_note_bios) +
                    ", \"disc\": " + start_refusal_json_string(s_note_disc) + "}");
}

size_t psx_disc_warning_json(char* buffer, size_t size) {
    if (!s_disc_warning[0]) return emit(buffer, size, "null");
    return emit(buffer, size, start_refusal_json_string(s_disc_warning));
}

int psx_program_set_lock_acquire(const char* folder) {
    if (!folder || !folder[0]) return -1;
    const size_t len = std::strlen(folder);
    if (len + 20 > 1200) return -1;
    if (s_program_set_lock_fd >= 0) return 1;
    std::string path = folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += ".program-set.lock";
    // An advisory lock held on an open descriptor: the system drops it when
    // the process ends, even after a crash, so a leftover file never blocks.
    // Without blocking, and only a regular file: a named pipe at the name
    // would hold the start in its open for a reader that never comes.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? 0 : -1;
    }
    s_program_set_lock_fd = fd;
    return 1;
}

}  // extern "C"

std::string start_refusal_json_string(const char* text) {
    std::string out = "\"";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*s) {
        unsigned char c = *s;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            // dropped
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c >= 0x80) {
            size_t n = utf8_sequence(s);
            if (n) {
                out.append(reinterpret_cast<const char*>(s), n);
                s += n;
                continue;
            }
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        ++s;
    }
    out += '"';
    return out;
}

bool standalone_plain_message(const char* kind, std::string& title, std::string& message) {
    if (!g_standalone) return false;
    if (kind) {
        for (const PlainWording& row : kPlainWording) {
            for (const char* k : row.kinds) {
                if (k && std::strcmp(k, kind) == 0) {
                    title = row.title;
                    message = row.message;
                    return true;
                }
            }
        }
    }
    if (!host_osd_plain_banned((title + "\n" + message).c_str())) return false;
    title = "The game could not start";
    message = "Something the game needs is missing or damaged. Installing the game again (or unpacking it again) "
              "should fix this.";
    return true;
}

int refuse_start(const char* kind, const char* title, const char* message, unsigned seq) {
    if (seq == s_player_message_seq) {
        psx_start_refusal_set(kind, title, message);
        std::string shown_title = title ? title : "";
        std::string shown_message = message ? message : "";
        if (standalone_plain_message(kind, shown_title, shown_message)) {
            std::fprintf(stderr, "tamarind: %s: %s\n", title ? title : "", message ? message : "");
        }
        // Started from a desktop without the launcher, the terminal is not
        // seen: every windowed start shows its refusal.
        if (start_dialogs_shown()) show_dialog(SDL_MESSAGEBOX_WARNING, shown_title, shown_message);
    } else {
        // The player has already seen a more precise message: record that one.
        psx_start_refusal_set(kind, s_player_message_title.c_str(), s_player_message_text.c_str());
    }
    std::fprintf(stderr, "tamarind: start refused (%s)\n", kind ? kind : "");
    psx_crash_trace_set_exit_origin("start_refused");
    return 1;
}

namespace {

// A warning for the player, counted and shown in any windowed start; logged
// when log is set.
void player_warning(const char* title, const char* message, bool log) {
    std::string t = title ? title : "";
    std::string m = message ? message : "";
    if (g_standalone) std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    standalone_plain_message(nullptr, t, m);
    ++s_player_message_seq;
    s_player_message_title = t;
    s_player_message_text = m;
    if (log) std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    if (dialogs_possible()) show_dialog(SDL_MESSAGEBOX_WARNING, t, m);
}

}  // namespace

void launcher_warning(const char* title, const char* message) { player_warning(title, message, true); }

int refuse_start_logged(const char* kind, const char* title, const char* message) {
    player_warning(title, message, false);
    psx_start_refusal_set(kind, title, message);
    psx_crash_trace_set_exit_origin("start_refused");
    return 1;
}

void disc_check_message(const char* title, const char* message) {
    ++s_player_message_seq;
    s_player_message_title = title ? title : "";
    s_player_message_text = message ? message : "";
    std::fprintf(stderr, "%s: %s\n", s_player_message_title.c_str(), s_player_message_text.c_str());
    // Counted as shown only because it is: a windowed start without the
    // launcher shows it too, and the refusal that follows adds no second one.
    if (start_dialogs_shown()) show_dialog(SDL_MESSAGEBOX_WARNING, s_player_message_title, s_player_message_text);
}

void start_dialogs_present_with_for_test(void (*presenter)(const char*, const char*)) { s_test_presenter = presenter; }

void start_dialogs_desktop_box_for_test(void (*box)(const char*, const char*)) { s_test_desktop_box = box; }

void start_dialogs_in_launcher_window(const std::string& window_title) { s_dialog_window_title = window_title; }

void launcher_info(const char* title, const char* message) {
    std::string t = title ? title : "";
    std::string m = message ? message : "";
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    standalone_plain_message(nullptr, t, m);
    if (dialogs_possible()) show_dialog(SDL_MESSAGEBOX_INFORMATION, t, m);
}

void player_notice(const char* title, const char* message) {
    const std::string t = title ? title : "", m = message ? message : "";
    std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
    if (start_dialogs_shown()) show_dialog(SDL_MESSAGEBOX_INFORMATION, t, m);
}

const std::string& player_message_title() { return s_player_message_title; }
const std::string& player_message_text() { return s_player_message_text; }

void start_refusal_reset_for_test() {
    psx_start_refusal_reset();
    // An in-process start leaves these set, and a later refusal would wait on
    // a dialog nobody answers.
    s_program_start = false;
    s_start_interactive = false;
    s_disc_warning[0] = '\0';
    s_player_message_seq = 0;
    s_player_message_title.clear();
    s_player_message_text.clear();
    s_dialog_window_title.clear();
    if (s_program_set_lock_fd >= 0) {
        ::close(s_program_set_lock_fd);
        s_program_set_lock_fd = -1;
    }
}
