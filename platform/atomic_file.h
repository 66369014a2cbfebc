/* Replacing a file so that readers see either its old or its new content,
 * never a half-written one: the one write path of every user and
 * configuration file (config/atomic_file.h and the memory-card images build
 * on it). */
#ifndef TAMARIND_PLATFORM_ATOMIC_FILE_H
#define TAMARIND_PLATFORM_ATOMIC_FILE_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <span>
#include <string_view>

namespace Tamarind::platform {

enum class AtomicWriteError {
    none,
    no_filename, /* dest is empty or names a folder */
    temp_create, /* no fresh temporary file could be created beside dest */
    temp_write,  /* writing, syncing or closing the temporary file failed */
    replace,     /* the rename over dest failed */
    dest_exists, /* a commit that may not replace found dest taken */
};

/* Writes the parts, in order, to a new temporary file beside dest
 * ("<dest>.tmp.<pid>.<n>", created exclusively with the given permission
 * bits, trying up to 32 names), forces it to disk and renames it over dest.
 * Returns true when dest now holds the new content. On failure dest is left
 * as it was, the temporary file is removed and *error (when given) says
 * which step failed. */
bool atomic_replace_file(const std::filesystem::path& dest, std::span<const std::string_view> parts,
                         AtomicWriteError* error, unsigned mode = 0666);

class PathLock;

/* atomic_replace_file for a file that running programs lock (PathLock) to
 * keep it to one writer: the new file is locked before it replaces dest and
 * that lock is handed to lock, which lets the old file's go, so that no
 * moment shows dest unlocked to another program. With replace false, dest
 * must not exist yet (the commit fails with dest_exists otherwise). */
bool atomic_replace_file_locked(const std::filesystem::path& dest, std::span<const std::string_view> parts,
                                AtomicWriteError* error, unsigned mode, PathLock& lock, bool replace = true);

/* The same replacement for content that is written as it comes (a stream
 * whose end is not known up front): open() creates the temporary file beside
 * dest as above, the caller writes it through fd() or stream(), and commit()
 * forces it to disk and renames it over dest. Until the commit dest keeps its
 * old content; a writer destroyed (or abandoned) before it removes its
 * temporary file. A link at dest is replaced, never written through. */
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    /* False when no temporary file could be created (or one is open already). */
    bool open(const std::filesystem::path& dest, unsigned mode = 0666);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    /* A buffered stream over fd(), made on first use; null when it cannot be. */
    FILE* stream();
    /* Flushes, syncs and closes the temporary file and renames it over dest;
     * on failure removes it and says which step failed. Without sync the
     * rename still shows readers the old or the new content, but a power cut
     * may lose the new one: for outputs that are cheap to make again. */
    bool commit(AtomicWriteError* error = nullptr, bool sync = true);
    /* The same commit for a file that must be new: it fails with
     * dest_exists (and removes the temporary file) when something already
     * has dest's name, which is never replaced. */
    bool commit_new(AtomicWriteError* error = nullptr);
    /* Removes the temporary file; dest stays as it was. */
    void abandon();
    /* The temporary file's name while open (for reading the content back
     * before the commit); empty otherwise. */
    const std::string& temp_path() const { return temp_; }

private:
    bool finish(AtomicWriteError* error, bool sync, bool replace);

    std::filesystem::path dest_;
    std::string temp_;
    int fd_ = -1;
    FILE* stream_ = nullptr;
};

/* Removes the temporary files that writes of dest left behind when their
 * process ended before the rename (a kill, a crash, a power cut): entries of
 * dest's folder named exactly "<dest's name>.tmp.<pid>.<n>" that are
 * regular files (never a link or a folder) and that no live process owns,
 * that is whose pid is not a running process, or is this process's own and
 * not a write in progress. A temporary of another running process is kept
 * (it may be writing it). Answers how many were removed. */
size_t atomic_file_clear_stale(const std::filesystem::path& dest);

/* The same sweep for every file of dir whose name ends in suffix (the
 * writes of files whose names are chosen as they are made, such as
 * recordings): entries "<name><suffix>.tmp.<pid>.<n>" under the same rules. */
size_t atomic_file_clear_stale_in(const std::filesystem::path& dir, std::string_view suffix);

/* Whether the owner of a temporary file, by its pid, may still be writing
 * it: this process, a running process, or one this process may not signal.
 * For sweeps of temporaries named by other writers than the one above. */
bool temp_owner_may_be_running(unsigned long long pid);

/* Forces an open file's written content to disk, for writers that move a
 * temporary file of their own naming over a target; false when the system
 * could not (or the sync test seam below is set). */
bool sync_file(int fd);

/* Forces to disk the folder entry of a file just moved into place (a rename
 * is durable only once its folder is); best effort: a folder that cannot be
 * opened or synced leaves the moved file as it is. */
void sync_folder_of(const std::filesystem::path& moved);

/* Test seam: called with the finished, closed temporary file just before it
 * is renamed over dest, so a test can stop the process there and check that
 * dest is still whole. Null removes it. */
using AtomicBeforeRenameHook = void (*)(const std::filesystem::path& temp, const std::filesystem::path& dest);
void atomic_file_set_before_rename_hook(AtomicBeforeRenameHook hook);

/* Test seam: while set, every commit finds the sync of its temporary file
 * failed (as a full or failing disk answers), so a test can see how a writer
 * reports it. */
void atomic_file_fail_sync_for_test(bool fail);

}  // namespace Tamarind::platform

#endif
