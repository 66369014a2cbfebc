// The self relaunch. On Windows the argument list is joined into one command
// line with the quoting rules by which programs split theirs again; here the
// argument vector goes to the new process as it is, so no argument is ever
// re-parsed and no shell is involved.
#include "host/startup/self_relaunch.h"

#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

extern char** environ;

namespace {

std::string s_program_for_test;
std::optional<std::vector<std::string>> s_args_for_test;
std::vector<std::string> s_emptied;

bool needs_quotes(const char* arg) {
    if (!arg[0]) return true;
    return std::strpbrk(arg, " \t\n\v\"") != nullptr;
}

// The child's environment: this one with the emptied names set to "".
std::vector<std::string> child_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string name = eq ? std::string(*e, static_cast<size_t>(eq - *e)) : std::string(*e);
        bool emptied = false;
        for (const std::string& n : s_emptied) emptied = emptied || n == name;
        if (!emptied) env.emplace_back(*e);
    }
    for (const std::string& n : s_emptied) env.push_back(n + "=");
    return env;
}

std::filesystem::path own_program() {
    if (!s_program_for_test.empty()) return s_program_for_test;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

}  // namespace

size_t psx_win_cmdline_quote(const char* arg, char* buf, size_t len) {
    if (!arg) arg = "";
    size_t n = 0;  // length of the whole quoted form
    auto put = [&](char c) {
        if (buf && len > 0 && n < len - 1) buf[n] = c;
        ++n;
    };
    if (!needs_quotes(arg)) {
        for (const char* p = arg; *p; ++p) put(*p);
    } else {
        put('"');
        for (const char* p = arg;; ++p) {
            size_t backslashes = 0;
            while (*p == '\\') {
                ++backslashes;
                ++p;
            }
            if (*p == '\0') {
                // Doubled, so the closing quote is not escaped.
                for (size_t i = 0; i < backslashes * 2; ++i) put('\\');
                break;
            }
            if (*p == '"') {
                for (size_t i = 0; i < backslashes * 2 + 1; ++i) put('\\');
            } else {
                for (size_t i = 0; i < backslashes; ++i) put('\\');
            }
            put(*p);
        }
        put('"');
    }
    if (buf && len > 0) buf[n < len ? n : len - 1] = '\0';
    return n;
}

char* psx_win_cmdline_join(int argc, const char* const* argv) {
    size_t total = 1;
    for (int i = 0; i < argc; ++i) total += psx_win_cmdline_quote(argv ? argv[i] : nullptr, nullptr, 0) + 1;
    char* out = static_cast<char*>(std::malloc(total));
    if (!out) return nullptr;
    size_t at = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) out[at++] = ' ';
        at += psx_win_cmdline_quote(argv ? argv[i] : nullptr, out + at, total - at);
    }
    out[at] = '\0';
    return out;
}

std::vector<std::string> psx_relaunch_own_arguments(int argc, char** argv) {
    if (s_args_for_test) return *s_args_for_test;
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        const size_t stop = end == std::string::npos ? all.size() : end;
        args.emplace_back(all, at, stop - at);
        at = stop + 1;
    }
    if (!args.empty()) return args;
    for (int i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

int psx_relaunch_self_with(int argc, char** argv, const char* const* extra, int n_extra) {
    std::vector<std::string> args = psx_relaunch_own_arguments(argc, argv);
    if (args.empty()) args.emplace_back("Ruckus_Zovirarodu");
    if (extra && n_extra > 0) {
        for (int i = 0; i < n_extra; ++i) args.emplace_back(extra[i] ? extra[i] : "");
    }
    const std::filesystem::path program = own_program();
    if (program.empty()) {
        errno = ENOENT;
        return 0;
    }
    std::fflush(nullptr);
    const int error = Tamarind::platform::start_program(program, args, child_environment());
    if (error != 0) {
        errno = error;
        return 0;
    }
    _exit(0);
}

int psx_relaunch_self(int argc, char** argv) { return psx_relaunch_self_with(argc, argv, nullptr, 0); }

void psx_relaunch_empty_env_for_child(const char* name) {
    if (!name || !name[0]) return;
    for (const std::string& n : s_emptied) {
        if (n == name) return;
    }
    s_emptied.emplace_back(name);
}

void psx_relaunch_set_program_for_test(const char* path) { s_program_for_test = path ? path : ""; }

void psx_relaunch_set_arguments_for_test(const std::vector<std::string>* args) {
    if (args) s_args_for_test = *args;
    else s_args_for_test.reset();
}

void self_relaunch_reset() {
    s_program_for_test.clear();
    s_args_for_test.reset();
    s_emptied.clear();
}
