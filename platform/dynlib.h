/* Shared libraries made outside the program (compiled overlay shards, BIOS
 * modules): opening the file only when it is safe to trust, reading the
 * names it exports before any of its code runs, loading it, finding its
 * exports, unloading it. Loading runs the library's initialisers, so callers
 * load only a file that passed every check they can make beforehand. */
#ifndef TAMARIND_PLATFORM_DYNLIB_H
#define TAMARIND_PLATFORM_DYNLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library extension and the architecture tag of this platform. */
#define PSX_DYNLIB_EXTENSION ".so"
#define PSX_DYNLIB_ARCH_TAG "linux-x64"

typedef struct PsxDynlib PsxDynlib;

/* What opening a library file found. */
typedef enum PsxDynlibFileCheck {
    PSX_DYNLIB_FILE_OK = 0,
    PSX_DYNLIB_FILE_MISSING,     /* it cannot be opened for reading */
    PSX_DYNLIB_FILE_LINK,        /* the name is a symbolic link */
    PSX_DYNLIB_FILE_NOT_REGULAR, /* a folder, a device, a pipe... */
    PSX_DYNLIB_FILE_NOT_OWNED,   /* another user owns it */
    PSX_DYNLIB_FILE_WRITABLE     /* its group or other users may write it */
} PsxDynlibFileCheck;

/* Opens path for reading without following a link in its last component,
 * and keeps it open only when it is a regular file owned by the user running
 * the program that neither its group nor other users may write. Returns the
 * open descriptor, or -1 with the reason in *why (which may be null). */
int psx_dynlib_open_file(const char* path, PsxDynlibFileCheck* why);
/* Short English text of a check result ("is a symbolic link", ...). */
const char* psx_dynlib_file_check_text(PsxDynlibFileCheck why);
void psx_dynlib_file_close(int fd);

/* Calls fn once per function or object the shared object open on fd defines
 * and exports, read from its dynamic symbol table without loading it.
 * Returns how many were found, or -1 when the file is no shared object of
 * this machine or its tables do not fit the file. */
typedef void (*PsxDynlibExportFn)(void* user, const char* name);
int psx_dynlib_read_exports(int fd, PsxDynlibExportFn fn, void* user);

/* Loads the library open on fd: the very file the checks looked at, whatever
 * its name points to by now. Null on failure (psx_dynlib_last_error says
 * why). The descriptor stays the caller's. */
PsxDynlib* psx_dynlib_load_fd(int fd);
/* The address of an export, or null. */
void* psx_dynlib_symbol(PsxDynlib* lib, const char* name);
/* Releases one load of the library (null does nothing). */
void psx_dynlib_close(PsxDynlib* lib);
/* The last load failure of this thread as text ("" when none). */
const char* psx_dynlib_last_error(void);
/* A number for the last load failure of this thread (0 when none). */
unsigned long psx_dynlib_last_error_code(void);

/* Asks the system to read the file into memory ahead of a load, without
 * running anything of it. 1 when the request was made (only for a regular
 * file, opened without blocking). */
int psx_dynlib_prefetch(const char* path);

#ifdef __cplusplus
}
#endif

#endif
