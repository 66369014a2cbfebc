// Cue sheets: which BIN files make up a disc dump, where each track's indexes
// lie and which gaps are not stored. The parser is lenient (unknown lines are
// skipped); callers judge the result through the queries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

struct CueFileRef {
    std::string name;            // as written in the sheet
    std::filesystem::path path;  // resolved against the sheet's folder
    bool binary = false;         // type word BINARY (any case)
    bool exists = false;         // something that is not a directory is there
};

struct CueTrackRef {
    int32_t number = 0;
    bool audio = false;
    uint64_t file_index = 0;
    uint32_t index1 = 0;  // sectors into the file
    uint32_t index0 = 0;
    bool has_index0 = false;
    uint32_t pregap = 0;   // PREGAP: not stored in the file
    uint32_t postgap = 0;  // POSTGAP: not stored in the file
    uint32_t sector_size = 0;  // 2352, 2336, 2048 or 0 (unknown)
};

struct CueSheet {
    bool ok = false;
    std::string error;  // why the sheet could not be read when not ok ("is larger than 1048576 bytes")
    std::vector<CueFileRef> files;
    std::vector<CueTrackRef> tracks;

    bool usable() const;
    bool has_non_binary_file() const;
    uint64_t data_file_index() const;
};

CueSheet parse_cue_sheet(const std::filesystem::path& cue);

// What a sheet says that no disc can hold, one sentence each, in sheet
// order (empty when nothing, or when the sheet cannot be read): a track
// number outside 01-99 or out of sequence, an index time or number out of
// range, indexes out of order, a track without INDEX 01, an index at or
// past the end of its file. The parser takes such a sheet as it stands;
// this is what the player is told about it.
std::vector<std::string> cue_sheet_doubts(const std::filesystem::path& cue);
// Drops the UTF-8 byte-order mark some editors put at the start of a sheet's
// text: it is no part of the first line (often its FILE line). Every reader
// of a sheet's text drops it so that they all read the same lines.
void drop_cue_byte_order_mark(std::string& text);
std::filesystem::path resolve_cue_relative_file(const std::filesystem::path& folder, const std::string& name);
bool path_has_extension_ci(const std::filesystem::path& path, const char* extension);

// The path's text as UTF-8 and back (paths at the reader's interface are UTF-8).
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(const std::string& text);

}  // namespace TamarindV4
