// A dump of a CD-ROM presented as sectors addressed by LBA (LBA 0 has the
// absolute time 00:02:00), whatever its container: a cue sheet with BIN
// files, a single image file (.bin, .img, .iso, .car or anything else) or a
// CHD. Offers user data and whole sectors, the track table, synthesised
// sub-channel Q and a small ISO9660 reader. One thread at a time per
// instance; instances share nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/disc/chd_file.h"
#include "runtime/disc/disc_file.h"

namespace PS1 {

struct CDTrack {
    int32_t number = 1;
    bool audio = false;
    uint32_t start_lba = 0;   // INDEX 01
    uint32_t pregap_lba = 0;  // where the pregap begins; start_lba without one
    bool raw = true;          // the image stores whole 2352-byte sectors for it
};

struct BinSegment {
    std::string path;
    DiscFile stream;
    uint32_t first_lba = 0;
    uint32_t sector_count = 0;
    bool raw = true;
};

struct BinSpan {
    uint32_t lba = 0;
    uint32_t count = 0;
    int32_t segment = -1;  // -1: a gap that reads as zeros
    uint32_t file_sector = 0;
};

struct ISOFileEntry {
    std::string name;
    uint32_t lba = 0;
    uint32_t size = 0;
    bool is_directory = false;
};

enum class CHDTrackMode : uint32_t {
    Mode1 = 0,
    Mode1Raw = 1,
    Mode2 = 2,
    Mode2Form1 = 3,
    Mode2Form2 = 4,
    Mode2FormMix = 5,
    Mode2Raw = 6,
    Audio = 7,
};

struct CHDSpan {
    uint32_t lba = 0;
    uint32_t count = 0;
    uint64_t first_frame = 0;
    CHDTrackMode mode = CHDTrackMode::Mode1;
    bool has_data = true;
};

struct CHDState {
    ChdFile chd;
    uint32_t hunk_bytes = 0;
    uint32_t frames_per_hunk = 0;
    int64_t cached_hunk = -1;
    uint32_t total_sectors = 0;
    std::vector<uint8_t> hunk;
    std::vector<CHDSpan> spans;
    std::string last_error;
};

// One whole frame's 2352-byte sector part; `mode` (may be null) receives the
// track mode. Audio comes out little-endian, as in a BIN file.
bool read_chd_raw(CHDState& state, uint32_t lba, uint8_t* out, CHDTrackMode* mode);

// Byte offset of the 2048 bytes of user data within a CHD frame, and whether
// the frame holds a whole raw sector. Tracks made from 2048-byte (.iso) or
// 2336-byte images store their data at the start of the frame.
uint32_t chd_user_data_offset(CHDTrackMode mode);
bool chd_mode_is_raw(CHDTrackMode mode);

// Writes a 12-byte sub-channel Q frame: control/ADR, track, index, relative
// time, 0, absolute time of `lba` (+150), all BCD, then the inverted CRC-16.
void write_subq_frame(uint8_t* out, uint8_t control, uint32_t track, uint32_t index, uint32_t relative, uint32_t lba);

class ISOReader {
public:
    ISOReader();
    ~ISOReader();
    ISOReader(const ISOReader&) = delete;
    ISOReader& operator=(const ISOReader&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open; }

    bool ReadSector(uint32_t lba, uint8_t* out);
    bool ReadRawSector(uint32_t lba, uint8_t* out);
    // The 2352 bytes a CHD frame holds for the sector, whatever its track
    // stores (2048-byte tracks keep their data at the start); false for an
    // image that is not a CHD.
    bool ReadChdFrame(uint32_t lba, uint8_t* out);
    bool ReadSubChannelQ(uint32_t lba, uint8_t* out, bool* valid) const;
    const BinSpan* SpanForLBA(uint32_t lba) const;

    uint32_t GetSectorCount() const;
    int TrackCount() const { return int(tracks.size()); }
    const std::vector<CDTrack>& Tracks() const { return tracks; }
    uint32_t TrackStartLBA(int32_t track) const;
    uint32_t TrackPregapLBA(int32_t track) const;
    bool TrackIsAudio(int32_t track) const;
    // The image stores whole 2352-byte sectors for this track (false for
    // 2048-byte images and the CHD tracks made from them).
    bool TrackIsRaw(int32_t track) const;
    std::string GetVolumeID() const { return volume_id; }
    std::string GetBinPath() const { return bin_path; }

    // Why the last Open or read failed, naming the file, track or sector.
    const std::string& LastError() const { return last_error; }

    static bool FirstFileIsRaw(const std::string& path, bool* raw);

    // ISO9660.
    uint64_t GetRootDirectory() const { return root_directory; }
    uint32_t Read733(const uint8_t* field) const;
    bool ParseVolumeDescriptor();
    bool ParseDirectoryRecord(const uint8_t* record, ISOFileEntry& entry) const;
    std::vector<ISOFileEntry> ListFilesByLBA(uint32_t lba, uint32_t size);
    std::vector<ISOFileEntry> ListFiles(const std::string& dir);
    bool FindFile(const std::string& path, ISOFileEntry& entry);
    uint64_t ReadFile(const ISOFileEntry& entry, uint32_t offset, uint8_t* buffer, uint64_t length);
    uint64_t ReadFile(const std::string& path, uint8_t* buffer, uint64_t length);
    uint32_t GetFileSize(const std::string& path);

private:
    bool OpenBin(const std::string& path);
    bool OpenChd(const std::string& path);
    bool ReadBin(uint32_t lba, uint8_t* out, bool raw);
    const CDTrack* FindTrack(int32_t number) const;

    bool open = false;
    std::string volume_id;
    std::string bin_path;
    uint64_t root_directory = 0;
    std::vector<CDTrack> tracks;
    std::vector<BinSegment> segments;
    std::vector<BinSpan> spans;
    uint32_t sector_count = 0;
    std::unique_ptr<CHDState> chd_state;
    std::string last_error;
};

}  // namespace PS1
