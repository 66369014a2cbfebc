// Files that debug commands write at a client's request. A request names a
// bare file name; the file goes into the one diagnostics folder (PSX_DEBUG_DIR,
// else the current folder). A name with a folder part, a name that is "." or
// "..", and a target that exists but is not a regular file (a folder, a link,
// a device) are refused. The file is written under a temporary name and moved
// over the target, so a link planted at the name is replaced, never followed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Null when name is an acceptable bare file name, else the reason.
const char* diag_file_name_error(const char* name);

// What a writer replies when its file could not be opened: the reason a
// refused name was refused, else the writer's own failure text.
const char* diag_open_failure(const char* name, const char* otherwise);

class DiagFile {
public:
    DiagFile() = default;
    ~DiagFile();
    DiagFile(const DiagFile&) = delete;
    DiagFile& operator=(const DiagFile&) = delete;
    // False with *error set when the name or the folder is refused.
    bool open(const char* name, std::string* error);
    // The same inside the subfolder `folder` (a bare name) of the
    // diagnostics folder, made when missing; a link there is not followed.
    bool open_in(const char* folder, const char* name, std::string* error);
    FILE* stream() const { return stream_; }
    // The open temporary file by path, for a writer that takes a path and
    // writes the whole content itself (write nothing through stream() then);
    // commit() moves what it wrote into place.
    std::string writer_path() const;
    // Finishes the file and moves it into place; false with *error set when
    // writing failed (the target then stays as it was).
    bool commit(std::string* error);

private:
    void discard();
    int dir_ = -1;
    std::string folder_;
    FILE* stream_ = nullptr;
    std::string name_;
    std::string temp_;
};

// Removes from the diagnostics folder (and its subfolders one level down)
// the temporaries of writes whose process ended before the move (a kill): a
// regular file "." + name + ".tmp" + pid + "_" + n of no running process.
// Answers how many were removed.
size_t diag_files_clear_stale();

// Writes a whole text file that way; false with *error set.
bool diag_write_text(const char* name, const std::string& text, std::string* error);

// Why writing a picture into stream failed: the system's reason when the
// stream could not be written (a full disk), else that the encoding failed.
// errno_after is errno as the failed write left it.
std::string diag_png_failure(FILE* stream, int errno_after);

// Writes an RGB image (top row first) as PNG that way; false with *error set.
bool diag_write_png(const char* name, const uint8_t* rgb, int w, int h, std::string* error);
