#include "debug/diag_files.h"

#include "debug/debug_switches.h"
#include "platform/atomic_file.h"
#include "runtime/gpu/present/png_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::atomic<unsigned> s_temp_counter{0};
}

const char* diag_file_name_error(const char* name) {
    if (!name || !name[0]) return "missing file name";
    const size_t n = std::strlen(name);
    if (n > 200) return "file name too long";
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return "file name must be a bare name";
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '\\') return "file name must be a bare name without a folder part";
        if (c < 0x20 || c == 0x7F) return "file name holds a control character";
    }
    return nullptr;
}

const char* diag_open_failure(const char* name, const char* otherwise) {
    const char* why = diag_file_name_error(name);
    return why ? why : otherwise;
}

DiagFile::~DiagFile() { discard(); }

void DiagFile::discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (dir_ >= 0) {
        if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
        close(dir_);
        dir_ = -1;
    }
    temp_.clear();
}

bool DiagFile::open(const char* name, std::string* error) { return open_in(nullptr, name, error); }

bool DiagFile::open_in(const char* folder, const char* name, std::string* error) {
    discard();
    folder_.clear();
    if (const char* why = diag_file_name_error(name)) {
        *error = why;
        return false;
    }
    if (folder) {
        if (const char* why = diag_file_name_error(folder)) {
            *error = std::string("folder: ") + why;
            return false;
        }
    }
    const auto& top = debug_switches().debug_dir;
    const char* dir = top && !top->empty() ? top->c_str() : ".";
    dir_ = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        *error = "diagnostics folder cannot be opened";
        return false;
    }
    if (folder) {
        if (mkdirat(dir_, folder, 0755) != 0 && errno != EEXIST) {
            discard();
            *error = "folder cannot be made";
            return false;
        }
        const int sub = openat(dir_, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir_);
        dir_ = sub;
        if (dir_ < 0) {
            *error = "folder cannot be opened";
            return false;
        }
        folder_ = folder;
    }
    name_ = name;
    temp_ = "." + name_ + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(s_temp_counter.fetch_add(1));
    const int fd = openat(dir_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        temp_.clear();
        discard();
        *error = "cannot open file";
        return false;
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        close(fd);
        discard();
        *error = "cannot open file";
        return false;
    }
    return true;
}

std::string DiagFile::writer_path() const {
    const auto& top = debug_switches().debug_dir;
    std::string dir = top && !top->empty() ? *top : ".";
    if (!folder_.empty()) dir += "/" + folder_;
    return temp_.empty() ? std::string() : dir + "/" + temp_;
}

bool DiagFile::commit(std::string* error) {
    if (!stream_) {
        *error = "cannot open file";
        return false;
    }
    errno = 0;
    const bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    int why = errno;
    const bool closed = std::fclose(stream_) == 0;
    if (!why) why = errno;
    stream_ = nullptr;
    if (!written || !closed) {
        discard();
        // The system's reason (a full disk) tells the client what to mend.
        *error = why ? std::string("write failed: ") + std::strerror(why) : std::string("write failed");
        return false;
    }
    struct stat st{};
    if (fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        discard();
        *error = "target exists and is not a regular file";
        return false;
    }
    if (renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
        discard();
        *error = "cannot move file into place";
        return false;
    }
    temp_.clear();
    discard();
    return true;
}

namespace {

// The writing process of a temporary name made by DiagFile::open, or 0 when
// the name is not one.
unsigned long long temp_writer(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return 0;
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at < 2) return 0;
    const size_t under = name.find('_', at + 4);
    if (under == std::string::npos || under == at + 4 || under + 1 == name.size()) return 0;
    unsigned long long pid = 0;
    for (size_t i = at + 4; i < under; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 0xFFFFFFFFull) return 0;
        pid = pid * 10 + static_cast<unsigned>(name[i] - '0');
    }
    for (size_t i = under + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
    }
    return pid;
}

size_t clear_stale_in(int dir, int depth) {
    DIR* d = fdopendir(dir);
    if (!d) {
        close(dir);
        return 0;
    }
    size_t removed = 0;
    std::vector<std::string> folders;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0) folders.push_back(name);
            continue;
        }
        const unsigned long long pid = temp_writer(name);
        if (!S_ISREG(st.st_mode) || pid == 0 || Tamarind::platform::temp_owner_may_be_running(pid)) continue;
        if (unlinkat(dirfd(d), name.c_str(), 0) == 0) ++removed;
    }
    for (const std::string& f : folders) {
        const int sub = openat(dirfd(d), f.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) removed += clear_stale_in(sub, depth - 1);
    }
    closedir(d);
    return removed;
}

}  // namespace

size_t diag_files_clear_stale() {
    const auto& top = debug_switches().debug_dir;
    const char* dir = top && !top->empty() ? top->c_str() : ".";
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? 0 : clear_stale_in(fd, 1);
}

bool diag_write_text(const char* name, const std::string& text, std::string* error) {
    DiagFile f;
    if (!f.open(name, error)) return false;
    if (std::fwrite(text.data(), 1, text.size(), f.stream()) != text.size()) {
        if (error) *error = std::string("write failed: ") + std::strerror(errno ? errno : EIO);
        return false;
    }
    return f.commit(error);
}

std::string diag_png_failure(FILE* stream, int errno_after) {
    if (stream && std::ferror(stream)) {
        return std::string("write failed: ") + std::strerror(errno_after ? errno_after : EIO);
    }
    return "png encode failed";
}

bool diag_write_png(const char* name, const uint8_t* rgb, int w, int h, std::string* error) {
    if (!rgb || w <= 0 || h <= 0) {
        if (error) *error = "empty image";
        return false;
    }
    DiagFile f;
    if (!f.open(name, error)) return false;
    if (!png_write_channels(f.stream(), rgb, static_cast<uint32_t>(w), static_cast<uint32_t>(h))) {
        if (error) *error = diag_png_failure(f.stream(), errno);
        return false;
    }
    return f.commit(error);
}
