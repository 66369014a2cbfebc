/* Shared libraries on a POSIX system with ELF objects. */
#define _GNU_SOURCE
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static _Thread_local char s_error[512];
static _Thread_local unsigned long s_error_code;

static void set_error(const char* text, unsigned long code) {
    snprintf(s_error, sizeof s_error, "%s", text ? text : "");
    s_error_code = code;
}

int psx_dynlib_open_file(const char* path, PsxDynlibFileCheck* why) {
    PsxDynlibFileCheck dummy;
    if (!why) why = &dummy;
    *why = PSX_DYNLIB_FILE_MISSING;
    if (!path || !*path) return -1;
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) *why = PSX_DYNLIB_FILE_LINK;
        return -1;
    }
    struct stat st;
    PsxDynlibFileCheck r = PSX_DYNLIB_FILE_OK;
    if (fstat(fd, &st) != 0) {
        r = PSX_DYNLIB_FILE_MISSING;
    } else if (!S_ISREG(st.st_mode)) {
        r = PSX_DYNLIB_FILE_NOT_REGULAR;
    } else if (st.st_uid != geteuid()) {
        r = PSX_DYNLIB_FILE_NOT_OWNED;
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        r = PSX_DYNLIB_FILE_WRITABLE;
    }
    *why = r;
    if (r != PSX_DYNLIB_FILE_OK) {
        close(fd);
        return -1;
    }
    /* Reads block from here on. */
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

const char* psx_dynlib_file_check_text(PsxDynlibFileCheck why) {
    switch (why) {
    case PSX_DYNLIB_FILE_OK: return "is safe to load";
    case PSX_DYNLIB_FILE_MISSING: return "cannot be opened";
    case PSX_DYNLIB_FILE_LINK: return "is a symbolic link";
    case PSX_DYNLIB_FILE_NOT_REGULAR: return "is not a regular file";
    case PSX_DYNLIB_FILE_NOT_OWNED: return "is owned by another user";
    case PSX_DYNLIB_FILE_WRITABLE: return "is writable by its group or other users";
    }
    return "cannot be opened";
}

void psx_dynlib_file_close(int fd) {
    if (fd >= 0) close(fd);
}

/* ------------------------------------------------------------ ELF exports */

enum {
    EHDR_SIZE = 64,
    SHDR_SIZE = 64,
    SYM_SIZE = 24,
    SHT_STRTAB_ = 3,
    SHT_DYNSYM_ = 11,
    ET_DYN_ = 3,
    MAX_SECTIONS = 4096,
    MAX_TABLE = 64 << 20
};

#if defined(__x86_64__)
#define HOST_ELF_MACHINE 62
#elif defined(__aarch64__)
#define HOST_ELF_MACHINE 183
#else
#define HOST_ELF_MACHINE 0
#endif

static uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
static uint32_t rd32(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
static uint64_t rd64(const uint8_t* p) { return rd32(p) | (uint64_t)rd32(p + 4) << 32; }

/* Reads exactly n bytes at off; 0 when the file ends first. */
static int read_at(int fd, void* buf, size_t n, uint64_t off) {
    uint8_t* b = buf;
    while (n) {
        ssize_t got = pread(fd, b, n, (off_t)off);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        b += got;
        n -= (size_t)got;
        off += (uint64_t)got;
    }
    return 1;
}

/* A table inside the file, read whole; null when it does not fit. */
static uint8_t* read_table(int fd, uint64_t file_size, uint64_t off, uint64_t size) {
    if (size == 0 || size > MAX_TABLE || off > file_size || size > file_size - off) return NULL;
    uint8_t* t = malloc((size_t)size);
    if (t && !read_at(fd, t, (size_t)size, off)) {
        free(t);
        t = NULL;
    }
    return t;
}

int psx_dynlib_read_exports(int fd, PsxDynlibExportFn fn, void* user) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < EHDR_SIZE) return -1;
    const uint64_t file_size = (uint64_t)st.st_size;
    uint8_t eh[EHDR_SIZE];
    if (!read_at(fd, eh, sizeof eh, 0)) return -1;
    if (memcmp(eh, "\x7f" "ELF", 4) != 0 || eh[4] != 2 /* 64-bit */ || eh[5] != 1 /* little-endian */) return -1;
    if (rd16(eh + 16) != ET_DYN_ || rd16(eh + 18) != HOST_ELF_MACHINE) return -1;
    const uint64_t shoff = rd64(eh + 40);
    const uint32_t shentsize = rd16(eh + 58), shnum = rd16(eh + 60);
    if (shentsize != SHDR_SIZE || shnum == 0 || shnum > MAX_SECTIONS) return -1;
    uint8_t* sh = read_table(fd, file_size, shoff, (uint64_t)shnum * SHDR_SIZE);
    if (!sh) return -1;

    int count = -1;
    uint8_t *syms = NULL, *strs = NULL;
    for (uint32_t i = 0; i < shnum; i++) {
        const uint8_t* s = sh + (size_t)i * SHDR_SIZE;
        if (rd32(s + 4) != SHT_DYNSYM_) continue;
        const uint64_t sym_off = rd64(s + 24), sym_size = rd64(s + 32), entsize = rd64(s + 56);
        const uint32_t link = rd32(s + 40);
        if (entsize != SYM_SIZE || sym_size % SYM_SIZE != 0 || link >= shnum) break;
        const uint8_t* ls = sh + (size_t)link * SHDR_SIZE;
        if (rd32(ls + 4) != SHT_STRTAB_) break;
        const uint64_t str_off = rd64(ls + 24), str_size = rd64(ls + 32);
        syms = read_table(fd, file_size, sym_off, sym_size);
        strs = read_table(fd, file_size, str_off, str_size);
        if (!syms || !strs) break;
        count = 0;
        for (uint64_t k = 1; k < sym_size / SYM_SIZE; k++) {
            const uint8_t* y = syms + k * SYM_SIZE;
            const uint32_t name = rd32(y);
            const uint8_t info = y[4], other = y[5];
            const uint16_t shndx = rd16(y + 6);
            const uint8_t bind = info >> 4, type = info & 0xF, vis = other & 3;
            if (shndx == 0 || (bind != 1 && bind != 2) || (type != 1 && type != 2) || (vis != 0 && vis != 3))
                continue;
            /* An empty name exports nothing a caller could look up. */
            if (name == 0 || name >= str_size || strs[name] == 0 || !memchr(strs + name, 0, (size_t)(str_size - name)))
                continue;
            count++;
            if (fn) fn(user, (const char*)strs + name);
        }
        break;
    }
    free(syms);
    free(strs);
    free(sh);
    return count;
}

/* ------------------------------------------------------------- loading */

/* A loaded library keeps a descriptor of its own open: the dynamic loader
 * knows a library by the names it was loaded under, "/proc/self/fd/N", and a
 * later library opened on a reused N would be answered with the old one. The
 * descriptor is given back only once no loaded library answers to its name,
 * so every such name stays unique. */
struct PsxDynlib {
    void* handle;
    int fd;
};

PsxDynlib* psx_dynlib_load_fd(int fd) {
    set_error("", 0);
    if (fd < 0) {
        set_error("no open file", EBADF);
        return NULL;
    }
    PsxDynlib* lib = (PsxDynlib*)calloc(1, sizeof *lib);
    if (!lib) {
        set_error("out of memory", ENOMEM);
        return NULL;
    }
    lib->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lib->fd < 0) {
        set_error("cannot keep the library file open", (unsigned long)errno);
        free(lib);
        return NULL;
    }
    /* The descriptor's own name in /proc reaches the open file itself, so
     * the library loaded is the one that was checked. */
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", lib->fd);
    lib->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle) {
        const char* e = dlerror();
        set_error(e ? e : "dlopen failed", errno ? (unsigned long)errno : 1ul);
        close(lib->fd);
        free(lib);
        return NULL;
    }
    return lib;
}

void* psx_dynlib_symbol(PsxDynlib* lib, const char* name) {
    if (!lib || !name) return NULL;
    return dlsym(lib->handle, name);
}

void psx_dynlib_close(PsxDynlib* lib) {
    if (!lib) return;
    dlclose(lib->handle);
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", lib->fd);
    /* Only give the name back when the library is really gone. */
    void* still = dlopen(path, RTLD_NOLOAD | RTLD_LAZY);
    if (still) {
        dlclose(still);
    } else {
        close(lib->fd);
    }
    free(lib);
}

const char* psx_dynlib_last_error(void) { return s_error; }
unsigned long psx_dynlib_last_error_code(void) { return s_error_code; }

int psx_dynlib_prefetch(const char* path) {
    if (!path) return 0;
    /* Without blocking: a named pipe in the cache folder must not hold the
     * thread; only a regular file is worth reading ahead. */
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st;
    int r = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED) == 0;
    close(fd);
    return r;
}
