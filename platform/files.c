/* File-system services on a POSIX system. */
#define _GNU_SOURCE
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int psx_folder_list(const char* folder, const char* pattern, PsxFolderEntryFn fn, void* user) {
    if (!folder || !pattern) return -1;
    DIR* d = opendir(folder);
    if (!d) return -1;
    int fd = dirfd(d), n = 0;
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (fnmatch(pattern, e->d_name, FNM_PERIOD) != 0) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        uint64_t mtime = (uint64_t)st.st_mtim.tv_sec * 1000000000ull + (uint64_t)st.st_mtim.tv_nsec;
        n++;
        if (fn && fn(user, e->d_name, mtime, S_ISDIR(st.st_mode) ? 1 : 0)) break;
    }
    closedir(d);
    return n;
}

int psx_path_volume(const char* path, uint64_t* volume) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return 0;
    if (volume) *volume = (uint64_t)st.st_dev;
    return 1;
}

int psx_path_exists(const char* path) {
    struct stat st;
    return path && lstat(path, &st) == 0;
}

int psx_file_create_empty(const char* path) {
    if (!path) return 0;
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

int psx_folder_create_all(const char* path) {
    if (!path || !*path) return 0;
    char buf[4096];
    size_t n = strlen(path);
    if (n >= sizeof buf) return 0;
    memcpy(buf, path, n + 1);
    for (size_t i = 1; i <= n; i++) {
        if (buf[i] != '/' && buf[i] != '\0') continue;
        char keep = buf[i];
        buf[i] = '\0';
        if (mkdir(buf, 0755) != 0 && errno != EEXIST) {
            buf[i] = keep;
            return 0;
        }
        buf[i] = keep;
    }
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static int copy_out(const char* s, char* out, size_t size) {
    size_t n = strlen(s);
    if (!out || n == 0 || n + 1 > size) return 0;
    memcpy(out, s, n + 1);
    return 1;
}

int psx_path_canonical(const char* path, char* out, size_t size) {
    if (!path || !*path) return 0;
    char* r = realpath(path, NULL);
    if (!r) return 0;
    int ok = copy_out(r, out, size);
    free(r);
    return ok;
}

int psx_fd_canonical(int fd, char* out, size_t size) {
    if (fd < 0) return 0;
    char link[64], target[PATH_MAX + 1];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0 || (size_t)n >= sizeof target - 1) return 0;
    target[n] = '\0';
    if (target[0] != '/') return 0; /* a pipe, a socket, a deleted file... */
    return copy_out(target, out, size);
}
