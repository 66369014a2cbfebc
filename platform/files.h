/* The file-system services the runtime's C code needs beyond reading and
 * writing one file: listing a folder by name pattern, testing for and
 * creating files and folders, and the canonical path of a file. Paths use
 * "/" separators. */
#ifndef TAMARIND_PLATFORM_FILES_H
#define TAMARIND_PLATFORM_FILES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One folder entry: its name, its last-write time (nanoseconds since the
 * epoch) and whether it is a folder itself. A non-zero result stops the
 * listing. */
typedef int (*PsxFolderEntryFn)(void* user, const char* name, uint64_t mtime_ns, int is_folder);

/* Calls fn for every entry of folder whose name matches pattern ("*" any run
 * of characters, "?" one character; a leading "." must be matched by a
 * literal "."). Returns the number of entries reported, or -1 when the
 * folder cannot be listed. */
int psx_folder_list(const char* folder, const char* pattern, PsxFolderEntryFn fn, void* user);

/* A file opened for reading ("rb") without ever blocking and only when it is
 * a regular file: a folder, a named pipe or a device is refused as it is
 * refused everywhere else. Null with the reason ("is a named pipe, not a
 * file", "could not be opened: No such file or directory") in why (when
 * given; cut to why_cap) on failure. */
FILE* psx_file_open_read(const char* path, char* why, size_t why_cap);

/* 1 when something of that name exists (a link counts as itself). */
int psx_path_exists(const char* path);
/* Creates an empty file (kept as it is when it exists); 1 on success. */
int psx_file_create_empty(const char* path);
/* Creates every missing folder on the path; 1 when the folder exists after. */
int psx_folder_create_all(const char* path);

/* Writes size bytes to a new temporary file beside path and renames it over
 * path: readers see the old file or the new one, and a link at path is
 * replaced, never written through. Not forced to disk (for files cheap to
 * make again, written while the game runs). 1 when path holds the bytes. */
int psx_file_replace(const char* path, const void* data, size_t size);

/* Removes from folder the temporaries "<name><suffix>.tmp.<pid>.<n>" that
 * writes of psx_file_replace left when their process ended before the
 * rename: regular files only (never a link or a folder), and never one a
 * running process may still be writing. Answers how many were removed. */
size_t psx_file_clear_stale(const char* folder, const char* suffix);

/* The file system (volume) an existing path lies on, as a number equal for
 * two paths on one volume; 1 when it could be read. */
int psx_path_volume(const char* path, uint64_t* volume);

/* The canonical absolute path of an existing file or folder (links and "."
 * and ".." resolved) into out; 1 when it fit, else 0. */
int psx_path_canonical(const char* path, char* out, size_t size);
/* The same for a file open on fd. */
int psx_fd_canonical(int fd, char* out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
