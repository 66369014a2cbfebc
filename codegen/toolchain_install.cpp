// Toolchain pack installation; see toolchain_install.h.
#include "codegen/toolchain_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "codegen/toolchain_health.h"
#include "codegen/toolchain_paths.h"

namespace fs = std::filesystem;

void toolchain_progress(ToolchainProgress progress, void* user, float fraction, const char* text) {
    if (progress) progress(user, fraction, text);
}

std::string toolchain_install_tag(const std::string& text, bool file_present) {
    std::string v = file_present ? toolchain_version_from_text(text, 63) : std::string();
    std::string tag;
    for (char c : v) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
        tag += keep ? c : '_';
        if (tag.size() == 79) break;
    }
    // "." and ".." would name the cache itself or its parent.
    if (tag.empty() || tag == "latest" || tag == "." || tag == "..") return "offline";
    return tag;
}

namespace {

// The reader and the descriptor it reads (the library leaves it open).
struct ArchiveFile {
    archive* a = nullptr;
    int fd = -1;
    ~ArchiveFile() {
        if (a) archive_read_free(a);
        if (fd >= 0) ::close(fd);
    }
    archive* get() const { return a; }
    explicit operator bool() const { return a != nullptr; }
};
using ArchiveReader = std::unique_ptr<ArchiveFile>;

// Opened without blocking and read only when it is a regular file: a named
// pipe or a device in the archive's place would hold the install for good.
ArchiveReader open_archive(const std::string& path) {
    auto r = std::make_unique<ArchiveFile>();
    r->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (r->fd < 0 || ::fstat(r->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    r->a = archive_read_new();
    if (!r->a) return nullptr;
    archive_read_support_format_zip(r->a);
    archive_read_support_format_tar(r->a);
    archive_read_support_filter_all(r->a);
    if (archive_read_open_fd(r->a, r->fd, 64 * 1024) != ARCHIVE_OK) return nullptr;
    return r;
}

bool is_regular_file(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string entry_refusal(archive_entry* e) {
    const char* raw = archive_entry_pathname(e);
    const std::string name = raw ? raw : "";
    if (name.empty()) return "an entry without a name";
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return "an absolute entry name: " + name;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return "an entry outside the pack: " + name;
        start = end + 1;
    }
    const auto type = archive_entry_filetype(e);
    if (archive_entry_hardlink(e) || archive_entry_symlink(e) || type == AE_IFLNK)
        return "a link entry: " + name;
    if (type != AE_IFREG && type != AE_IFDIR) return "an entry that is neither a file nor a folder: " + name;
    return {};
}

}  // namespace

std::string toolchain_archive_refusal(const std::string& path) {
    ArchiveReader a = open_archive(path);
    if (!a) return "the archive cannot be read";
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a->get(), &e)) == ARCHIVE_OK) {
        if (std::string why = entry_refusal(e); !why.empty()) return why;
    }
    if (r != ARCHIVE_EOF) {
        const char* err = archive_error_string(a->get());
        return std::string("the archive is damaged: ") + (err ? err : "unreadable entry");
    }
    return {};
}

std::string toolchain_archive_extract(const std::string& path, const std::string& dest) {
    ArchiveReader a = open_archive(path);
    if (!a) return "the archive cannot be read";
    std::unique_ptr<archive, int (*)(archive*)> out(archive_write_disk_new(), archive_write_free);
    // Entry names were checked to be relative; they are placed under the
    // staging folder here (never through the process's current folder), so
    // the absolute-path guard would refuse every entry. The other guards stay.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    std::error_code ec;
    const std::string root = fs::absolute(dest, ec).lexically_normal().string();
    if (ec) return "the staging folder cannot be named";
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a->get(), &e)) == ARCHIVE_OK) {
        // Checked again here: the archive may have changed since the scan.
        if (std::string why = entry_refusal(e); !why.empty()) return why;
        const std::string full = join_path(root, archive_entry_pathname(e), 4096);
        if (full.empty()) return "an entry name too long";
        archive_entry_set_pathname(e, full.c_str());
        // Files come out owner-writable and never set-id.
        archive_entry_set_perm(e, (archive_entry_perm(e) & 0755) | 0600 |
                                      (archive_entry_filetype(e) == AE_IFDIR ? 0700 : 0));
        if (archive_write_header(out.get(), e) != ARCHIVE_OK) return archive_error_string(out.get());
        const void* buf;
        size_t size;
        la_int64_t offset;
        int d;
        while ((d = archive_read_data_block(a->get(), &buf, &size, &offset)) == ARCHIVE_OK)
            if (archive_write_data_block(out.get(), buf, size, offset) != ARCHIVE_OK)
                return archive_error_string(out.get());
        if (d != ARCHIVE_EOF) return archive_error_string(a->get());
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) return archive_error_string(out.get());
    }
    if (r != ARCHIVE_EOF) return archive_error_string(a->get()) ? archive_error_string(a->get()) : "unreadable entry";
    return {};
}

void set_toolchain_latest_pointer(const std::string& base, const std::string& pack) {
    std::string root;
    if (!unwrap_toolchain_pack_root(pack, root)) return;
    const std::string pointer = join_path(base, "latest");
    if (pointer.empty()) return;
    // Asked to point "latest" at itself: removing it first would lose it.
    if (pack_root_has_cmake_direct(pointer) && pointer == root) return;
    if (toolchain_readonly_skip("move the latest pointer", pointer)) return;
    std::string aside;
    if (path_is_link(pointer)) {
        remove_link(pointer);
    } else if (path_exists_nofollow(pointer)) {
        if (!set_dir_aside(pointer, aside)) return;
    }
    if (junction_dir(pointer, root) || copy_pack_into(root, pointer)) {
        if (!aside.empty()) rmtree_path(aside);
        return;
    }
    if (!aside.empty()) {
        if (path_is_link(pointer)) remove_link(pointer);
        else if (path_is_dir(pointer) && !pack_root_has_cmake_direct(pointer)) rmtree_path(pointer);
        std::error_code ec;
        if (!path_exists_nofollow(pointer)) fs::rename(aside, pointer, ec);
    }
}

namespace {

constexpr const char kStagingPrefix[] = ".staging-host-";

// The owner's process id of a staging folder name (".staging-host-PID-..."),
// or 0 when the name carries none.
unsigned long long staging_owner(const std::string& name) {
    if (name.rfind(kStagingPrefix, 0) != 0) return 0;
    size_t i = sizeof kStagingPrefix - 1;
    unsigned long long id = 0;
    const size_t digits = i;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
        id = id * 10 + unsigned(name[i] - '0');
        if (id > 0x7fffffffULL) return 0;
    }
    if (i == digits || i >= name.size() || name[i] != '-') return 0;
    return id;
}

// Staging folders of installs whose process has ended (a crash, a kill, a
// power cut) would otherwise stay in the cache for good, each the size of a
// pack. A live owner's folder, or one whose owner we may not signal, is kept.
void remove_ended_staging(const std::string& shared) {
    std::error_code ec;
    std::vector<fs::path> ended;
    for (fs::directory_iterator it(shared, ec), end; !ec && it != end; it.increment(ec)) {
        const unsigned long long id = staging_owner(it->path().filename().string());
        if (id == 0 || id == static_cast<unsigned long long>(::getpid())) continue;
        if (::kill(pid_t(id), 0) == 0 || errno != ESRCH) continue;
        ended.push_back(it->path());
    }
    for (const auto& p : ended) {
        if (path_is_link(p.string())) remove_link(p.string());
        else rmtree_path(p.string());
    }
}

std::string make_staging(const std::string& shared) {
    remove_ended_staging(shared);
    std::string templ =
        join_path(shared, std::string(kStagingPrefix) + std::to_string(static_cast<unsigned long>(::getpid())) +
                              "-XXXXXX");
    if (templ.empty() || ::mkdtemp(templ.data()) == nullptr) return {};
    return templ;
}

bool move_folder(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Across file systems: copy what is there (no links exist in a checked
    // pack), then drop the source.
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    fs::remove_all(from, ec);
    return true;
}

bool is_or_holds_pack(const std::string& dir) {
    std::string root;
    return unwrap_toolchain_pack_root(dir, root);
}

std::string check_failed_message(const char* tail) {
    std::string step = g_tc_check_step && *g_tc_check_step ? g_tc_check_step : "";
    if (step.empty()) return "Extracted toolchain but cmake is missing or will not run (bin/cmake --version failed).";
    return "The new toolchain pack did not pass its check: " + step + tail;
}

void prune_older_installs(const std::string& shared, const std::string& pack) {
    toolchain_put_back_set_aside();
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(shared, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    for (const auto& p : entries) {
        const std::string name = p.filename().string(), full = p.string();
        if (name.rfind(".old-", 0) == 0) {
            std::string former;
            if (aside_entry_fate(shared, name, former) == 2) {
                if (path_is_link(full)) remove_link(full);
                else rmtree_path(full);
            }
            continue;
        }
        if (name.empty() || name[0] == '.') continue;
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "latest") continue;
        if (path_is_under_dir(full, pack) || path_is_under_dir(pack, full)) continue;
        if (path_is_link(full)) {
            remove_link(full);
            continue;
        }
        if (!path_is_dir(full)) continue;
        std::string aside;
        if (!set_dir_aside(full, aside)) {
            std::fprintf(stderr, "tamarind-codegen: older toolchain is in use by another program; kept: %s\n",
                         full.c_str());
            continue;
        }
        rmtree_path(aside);
    }
}

}  // namespace

bool host_install_toolchain_from_zip(const std::string& zip, ToolchainProgress progress, void* user,
                                     std::string& message) {
    const std::string shared = shared_toolchain_cache();
    if (shared.empty()) {
        message = "Cannot resolve shared toolchain directory.";
        return false;
    }
    if (toolchain_readonly_skip("install a toolchain pack", shared)) {
        message = "The toolchain is read-only for this start (TAMARIND_TOOLCHAIN_READONLY). Nothing was installed.";
        return false;
    }
    if (join_path(shared, ".staging-host-" + std::to_string(static_cast<unsigned long>(::getpid())) + "-XXXXXX")
            .empty()) {
        message = "Staging path too long.";
        return false;
    }
    toolchain_progress(progress, user, 0.45f, "Extracting portable cmake/clang\u2026");
    if (!is_regular_file(zip)) {
        message = "Toolchain zip not found: " + zip;
        return false;
    }
    // Every entry is checked before anything is written.
    if (std::string why = toolchain_archive_refusal(zip); !why.empty()) {
        message = "The toolchain zip was refused (" + why + "). Nothing was installed.";
        return false;
    }
    if (!mkdir_p(shared)) {
        message = "Cannot resolve shared toolchain directory.";
        return false;
    }
    const std::string staging = make_staging(shared);
    if (staging.empty()) {
        message = "Bad extract destination.";
        return false;
    }
    struct StagingGuard {
        std::string path;
        ~StagingGuard() { rmtree_path(path); }
    } guard{staging};
    if (std::string why = toolchain_archive_extract(zip, staging); !why.empty()) {
        message = "Failed to extract toolchain zip (" + why + ").";
        return false;
    }
    bool present = is_or_holds_pack(staging);
    std::error_code ec;
    if (!present) {
        for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!name.empty() && name[0] != '.' && it->is_directory(ec) && is_or_holds_pack(it->path().string()))
                present = true;
        }
    }
    if (!present) {
        message = "Toolchain zip missing bin/cmake.";
        return false;
    }
    std::string pack;
    if (!unwrap_toolchain_pack_root(staging, pack)) {
        message = "Extracted toolchain but cmake was not found.";
        return false;
    }
    if (!toolchain_bin_is_healthy(join_path(pack, "bin"))) {
        message = std::string("The new toolchain pack did not pass its check: ") + g_tc_check_step +
                  ". The installed toolchain was not changed.";
        return false;
    }
    const std::string version_file = join_path(pack, "nimbrel-toolchain.json");
    std::string version_text;
    {
        std::ifstream in(version_file);
        if (in) {
            version_text.resize(2047);
            in.read(version_text.data(), 2047);
            version_text.resize(size_t(in.gcount()));
        }
    }
    const std::string tag = toolchain_install_tag(version_text, path_is_file(version_file));
    const std::string dest = join_path(shared, tag);
    if (dest.empty()) {
        message = "Install path too long.";
        return false;
    }
    toolchain_progress(progress, user, 0.70f, "Installing into shared toolchain cache\u2026");
    std::string aside;
    if (path_is_link(dest)) {
        remove_link(dest);
    } else if (path_exists_nofollow(dest) && !set_dir_aside(dest, aside)) {
        message = "The installed toolchain folder could not be renamed (system error " +
                  std::to_string(g_tc_aside_error) + "). The toolchain was not changed.";
        return false;
    }
    auto put_back = [&]() {
        if (aside.empty()) return true;
        rmtree_path(dest);
        if (path_exists_nofollow(dest)) return false;
        std::error_code mv;
        fs::rename(aside, dest, mv);
        return !mv;
    };
    if (!move_folder(pack, dest) || !is_or_holds_pack(dest)) {
        put_back();
        message = "Installed toolchain missing bin/cmake.";
        return false;
    }
    g_tc_rejected.clear();
    set_toolchain_latest_pointer(shared, dest);
    toolchain_progress(progress, user, 0.85f, "Activating toolchain\u2026");

    const std::string new_bin = join_path(dest, "bin");
    if (!toolchain_readonly_skip("link the pack into the project", g_project_root)) {
        if (!g_project_root.empty()) {
            const std::string project_tc = join_path(g_project_root, "toolchain");
            // A link of ours follows the new pack (the old one is pruned
            // below); a real folder holding a pack is the player's own.
            if (path_is_link(project_tc) || !is_or_holds_pack(project_tc)) junction_dir(project_tc, dest);
        }
        write_project_toolchain_stamp(new_bin);
    }
    if (!activate_installed_pack_root(dest) && !activate_installed_pack_root(join_path(shared, "latest"))) {
        if (!aside.empty()) {
            const bool back = put_back();
            if (back) set_toolchain_latest_pointer(shared, dest);
            message = check_failed_message(back ? ". The installed toolchain was not changed."
                                                : ". The installed toolchain could not be put back under its name. It "
                                                  "was left in the same place, with .old- at the start of its name. "
                                                  "Download the latest pack to install the toolchain again.");
        } else {
            message = check_failed_message(". The installed toolchain was not changed.");
        }
        return false;
    }
    if (!aside.empty()) rmtree_path(aside);
    toolchain_progress(progress, user, 0.92f, "Removing older toolchain installs\u2026");
    const std::string prune_base = shared_toolchain_cache();
    if (path_is_dir(prune_base) && path_is_under_dir(dest, prune_base)) {
        if (toolchain_readonly_skip("prune older toolchain installs", prune_base)) return true;
        prune_older_installs(prune_base, dest);
    }
    return true;
}
