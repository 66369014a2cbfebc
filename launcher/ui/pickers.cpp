// Native dialogs through the desktop's dialog programs. Every text the
// player or a page gives goes into an argument of its own in "--name=value"
// form, so no title or folder can be read as an option or as shell text.
#include "launcher/ui/pickers.h"

#include "platform/process.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Tool { none, zenity, kdialog, yad };
enum class Dialog { open, save, folder };

std::string s_program_folder = "/usr/bin";

constexpr const char* kNotAllowed =
    "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for PlayStation "
    "discs, select the .cue sheet).";

bool executable(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    return !ec && fs::is_regular_file(st) &&
           (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
               fs::perms::none;
}

Tool find_tool(fs::path* program) {
    const struct {
        const char* name;
        Tool tool;
    } tools[] = {{"zenity", Tool::zenity}, {"kdialog", Tool::kdialog}, {"yad", Tool::yad}};
    for (const auto& t : tools) {
        const fs::path p = fs::path(s_program_folder) / t.name;
        if (executable(p)) {
            *program = p;
            return t.tool;
        }
    }
    return Tool::none;
}

// kdialog takes its start folder and filter as plain arguments: one that
// begins with "-" is made relative so it cannot pass for an option.
std::string positional(const std::string& s) { return !s.empty() && s[0] == '-' ? "./" + s : s; }

std::string filter_globs(const std::vector<std::string>& patterns) {
    std::string globs;
    for (const std::string& p : patterns) globs += (globs.empty() ? "" : " ") + p;
    return globs;
}

std::vector<std::string> dialog_argv(Tool tool, const fs::path& program, Dialog kind, const std::string& title,
                                     const std::string& start, const std::vector<LauncherPickFilter>& filters) {
    std::vector<std::string> argv{program.string()};
    if (tool == Tool::kdialog) {
        argv.push_back("--title=" + title);
        argv.push_back(kind == Dialog::open   ? "--getopenfilename"
                       : kind == Dialog::save ? "--getsavefilename"
                                              : "--getexistingdirectory");
        argv.push_back(positional(start.empty() ? "." : start));
        std::string list;  // one "globs|label" a line
        for (const LauncherPickFilter& f : filters) {
            const std::string globs = filter_globs(f.patterns);
            if (globs.empty()) continue;
            list += (list.empty() ? "" : "\n") + globs + "|" + (f.label.empty() ? globs : f.label);
        }
        if (kind != Dialog::folder && !list.empty()) argv.push_back(list);
        return argv;
    }
    argv.push_back(tool == Tool::zenity ? "--file-selection" : "--file");
    argv.push_back("--title=" + title);
    if (kind == Dialog::save) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    }
    if (kind == Dialog::folder) {
        argv.push_back("--directory");
        if (!start.empty()) argv.push_back("--filename=" + (start.back() == '/' ? start : start + "/"));
    } else if (!start.empty()) {
        argv.push_back("--filename=" + start);  // a folder ending in "/", or a suggested file
    }
    for (const LauncherPickFilter& f : filters) {
        const std::string globs = filter_globs(f.patterns);
        if (kind != Dialog::folder && !globs.empty())
            argv.push_back("--file-filter=" + (f.label.empty() ? globs : f.label) + " | " + globs);
    }
    return argv;
}

void warn_box(Tool tool, const fs::path& program, const std::string& title) {
    std::fprintf(stderr, "[launcher] %s\n", kNotAllowed);
    std::vector<std::string> argv{program.string()};
    if (tool == Tool::kdialog) {
        argv.insert(argv.end(), {"--title=" + title, "--sorry", kNotAllowed});
    } else if (tool == Tool::zenity) {
        argv.insert(argv.end(),
                    {"--warning", "--title=" + title, std::string("--text=") + kNotAllowed, "--ok-label=ok"});
    } else {
        argv.insert(argv.end(), {"--title=" + title, std::string("--text=") + kNotAllowed, "--button=ok:0",
                                 "--image=dialog-warning"});
    }
    Tamarind::platform::ProcessOptions o;
    o.stdout_to = Tamarind::platform::ProcessOutput::discard;
    o.stderr_to = Tamarind::platform::ProcessOutput::discard;
    Tamarind::platform::run_process(argv, o);
}

// Why the last dialog gave no path when it was not the player's cancel:
// the dialog program's exit status (128 + the signal when it was killed, the
// start error when it could not run); 0 for a choice or a cancel.
uint32_t s_last_error = 0;

uint32_t failure_code(Tool tool, const Tamarind::platform::ProcessResult& r) {
    using Tamarind::platform::ProcessEnd;
    if (r.end == ProcessEnd::exited) {
        // 1 is every program's cancel; yad answers 252 when its window is closed.
        if (r.exit_code == 1 || (tool == Tool::yad && r.exit_code == 252)) return 0;
        return static_cast<uint32_t>(r.exit_code);
    }
    if (r.end == ProcessEnd::failed) return r.error > 0 ? static_cast<uint32_t>(r.error) : 1u;
    return 128u + static_cast<uint32_t>(r.signal);
}

std::vector<std::string> pattern_list(const char* const* patterns, int count) {
    std::vector<std::string> out;
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i] && patterns[i][0]) out.emplace_back(patterns[i]);
    return out;
}

// Runs the dialog; 1 with the path in buffer, 0 for a cancel, a missing
// program, a path with a line break or one that does not fit.
// Whether the file matches one of the filters (none: every file does).
bool filters_allow(const std::string& path, const std::vector<LauncherPickFilter>& filters) {
    bool any = false;
    for (const LauncherPickFilter& f : filters) {
        if (f.patterns.empty()) continue;
        any = true;
        std::vector<const char*> list;
        for (const std::string& p : f.patterns) list.push_back(p.c_str());
        if (launcher_picker_file_allowed(path.c_str(), list.data(), static_cast<int>(list.size()))) return true;
    }
    return !any;
}

int run_filtered(Dialog kind, const char* title, const char* default_title, const char* start,
                 const std::vector<LauncherPickFilter>& filters, bool check_filter, char* buffer, size_t size) {
    fs::path program;
    s_last_error = 0;
    const Tool tool = find_tool(&program);
    if (tool == Tool::none) return 0;
    const std::string t = title && title[0] ? title : default_title;
    Tamarind::platform::ProcessOptions o;
    o.stderr_to = Tamarind::platform::ProcessOutput::discard;
    o.output_limit = 65536;
    const auto r = Tamarind::platform::run_process(dialog_argv(tool, program, kind, t, start ? start : "", filters), o);
    if (!r.succeeded()) {
        s_last_error = failure_code(tool, r);
        return 0;
    }
    if (r.output_truncated) return 0;
    std::string path = r.out;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty() || path.find('\n') != std::string::npos || path.find('\0') != std::string::npos) return 0;
    if (path.size() + 1 > size) return 0;
    if (check_filter && !filters_allow(path, filters)) {
        warn_box(tool, program, title && title[0] ? title : "Select file");
        return 0;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

int run_dialog(Dialog kind, const char* title, const char* default_title, const char* start,
               const char* const* patterns, int pattern_count, const char* description, bool check_filter, char* buffer,
               size_t size) {
    std::vector<LauncherPickFilter> filters;
    if (pattern_count > 0) filters.push_back({description ? description : "", pattern_list(patterns, pattern_count)});
    return run_filtered(kind, title, default_title, start, filters, check_filter, buffer, size);
}

bool bad_buffer(char* buffer, size_t size) {
    if (!buffer || size == 0) return true;
    buffer[0] = '\0';
    return false;
}

bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

int launcher_native_file_picker_available(void) {
    fs::path program;
    return find_tool(&program) != Tool::none ? 1 : 0;
}

int launcher_picker_file_allowed(const char* path, const char* const* patterns, int pattern_count) {
    if (!path) return 0;
    const std::string_view p(path);
    const size_t slash = p.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
    for (int i = 0; patterns && i < pattern_count; ++i) {
        if (!patterns[i] || !patterns[i][0]) continue;
        const std::string_view pat(patterns[i]);
        if (pat == "*" || pat == "*.*") return 1;
        if (pat.size() >= 3 && pat[0] == '*' && pat[1] == '.' && !ext.empty() && ieq(ext, pat.substr(1))) return 1;
    }
    return 0;
}

int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count,
                           const char* filter_description, char* buffer, size_t size) {
    return launcher_try_pick_file_at(title, nullptr, patterns, pattern_count, filter_description, buffer, size);
}

int launcher_try_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                                const char* filter_description, char* buffer, size_t size) {
    return launcher_try_pick_save_file_at(title, nullptr, patterns, pattern_count, filter_description, buffer, size);
}

int launcher_try_pick_file_at(const char* title, const char* start, const char* const* patterns, int pattern_count,
                              const char* filter_description, char* buffer, size_t size) {
    if (bad_buffer(buffer, size)) return -1;
    return run_dialog(Dialog::open, title, "Select file", start, patterns, pattern_count, filter_description, true,
                      buffer, size);
}

int launcher_try_pick_save_file_at(const char* title, const char* start, const char* const* patterns,
                                   int pattern_count, const char* filter_description, char* buffer, size_t size) {
    if (bad_buffer(buffer, size)) return -1;
    return run_dialog(Dialog::save, title, "Save file", start, patterns, pattern_count, filter_description, false,
                      buffer, size);
}

int launcher_try_pick_filtered_at(bool save, const char* title, const char* start,
                                  const std::vector<LauncherPickFilter>& filters, char* buffer, size_t size) {
    if (bad_buffer(buffer, size)) return -1;
    return save ? run_filtered(Dialog::save, title, "Save file", start, filters, false, buffer, size)
                : run_filtered(Dialog::open, title, "Select file", start, filters, true, buffer, size);
}

int launcher_try_pick_folder_in(const char* title, const char* start_folder, char* buffer, size_t size) {
    if (bad_buffer(buffer, size)) return -1;
    return run_dialog(Dialog::folder, title, "Select folder", start_folder, nullptr, 0, nullptr, false, buffer, size);
}

int launcher_try_pick_folder(const char* title, char* buffer, size_t size) {
    return launcher_try_pick_folder_in(title, nullptr, buffer, size);
}

int launcher_pick_file(const char* title, const char* const* patterns, int pattern_count,
                       const char* filter_description, char* buffer, size_t size) {
    return launcher_try_pick_file(title, patterns, pattern_count, filter_description, buffer, size) == 1 ? 1 : 0;
}

int launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                            const char* filter_description, char* buffer, size_t size) {
    return launcher_try_pick_save_file(title, patterns, pattern_count, filter_description, buffer, size) == 1 ? 1 : 0;
}

int launcher_pick_folder(const char* title, char* buffer, size_t size) {
    return launcher_try_pick_folder(title, buffer, size) == 1 ? 1 : 0;
}

int launcher_pick_rom(char* buffer, size_t size) {
    return launcher_pick_file("Select game file", nullptr, 0, nullptr, buffer, size);
}

int launcher_file_picker_selftest(void) {
    const char* v = std::getenv("VAZEVO_ZE_PICKER_SELFTEST");
    if (!v || !v[0] || std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0) return 0;
    const int available = launcher_native_file_picker_available();
    std::printf("[picker-selftest] native_available=%d\n", available);
    std::vector<char> path(4096);
    const int result = launcher_pick_rom(path.data(), path.size());
    std::printf("[picker-selftest] result=%d path=[%s]\n", result, result ? path.data() : "");
    std::printf("[picker-selftest] builtin_fallback=%s\n", available ? "no" : "yes");
    std::fflush(stdout);
    return 1;
}

uint32_t launcher_picker_last_error(void) { return s_last_error; }

void launcher_pickers_set_program_folder(const char* folder) {
    s_program_folder = folder && folder[0] ? folder : "/usr/bin";
}
