/* Opening a file that the program only reads, named by the player or by a
 * configuration: without ever blocking (a named pipe or a device would stall
 * an ordinary open or the first read) and only when it is a regular file, so
 * that a folder, a pipe or /dev/zero is refused with a reason instead of
 * being read as data. */
#ifndef TAMARIND_PLATFORM_REGULAR_FILE_H
#define TAMARIND_PLATFORM_REGULAR_FILE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace Tamarind::platform {

/* What the entry at a path is, as far as reading it as a file goes. */
enum class FileKind { regular, missing, folder, pipe, device, socket, other, unreadable };

/* Opens path for reading without blocking and checks that the opened object
 * is a regular file; the descriptor then blocks again as usual. Returns the
 * descriptor (close it with close()), or -1 with *kind (when given) saying
 * what is there and *why (when given) one sentence for the player ("is a
 * folder, not a file", "is a named pipe, not a file", "could not be opened:
 * No such file or directory", ...). *size (when given) receives the file's
 * size on success. */
int open_regular_file(const std::filesystem::path& path, std::string* why, FileKind* kind = nullptr,
                      uint64_t* size = nullptr);

/* The file opened as above as a stdio stream for reading in binary ("rb"),
 * or null with *why, *kind and *size as there. Close it with fclose(). */
std::FILE* open_regular_stream(const std::filesystem::path& path, std::string* why, FileKind* kind = nullptr,
                               uint64_t* size = nullptr);

/* The whole content of a regular file opened as above, at most max_bytes
 * (a larger file is refused: "is larger than N bytes"). False with *why set
 * on any failure, a short read included. *size (when given) receives the
 * file's size whenever it could be opened, also when it was too large, and
 * *kind (when given) what is at the path, as for open_regular_file. */
bool read_regular_file(const std::filesystem::path& path, std::string& out, std::string* why,
                       uint64_t max_bytes = UINT64_MAX, uint64_t* size = nullptr, FileKind* kind = nullptr);
bool read_regular_file(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string* why,
                       uint64_t max_bytes = UINT64_MAX, uint64_t* size = nullptr, FileKind* kind = nullptr);

/* The largest text file (settings, bindings, lists, scripts) the program
 * reads whole: past it a file is refused as too large. */
inline constexpr uint64_t kTextFileLimit = 64ull << 20;

/* True when path can be opened as above (the descriptor is closed again). */
bool is_openable_regular_file(const std::filesystem::path& path, std::string* why = nullptr);

}  // namespace Tamarind::platform

#endif
