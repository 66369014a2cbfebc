#include "runtime/disc/iso_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/disc/cd_ecc.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_image.h"

namespace PS1 {
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRawBytes = 2352;
constexpr uint32_t kUserBytes = 2048;
constexpr uint32_t kMode2UserOffset = 24;

uint8_t bcd(uint32_t v) { return uint8_t((v / 10) * 16 + v % 10); }

uint16_t subq_crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Sector size of image file `k` from the cue tracks stored in it: 1 raw,
// 0 cooked, -1 undecided (detect from the bytes), -2 refuse.
int cue_sector_kind(const TamarindV4::CueSheet* cue, uint64_t k) {
    if (!cue) return -1;
    uint32_t size = 0;
    for (const TamarindV4::CueTrackRef& t : cue->tracks) {
        if (t.file_index != k || t.sector_size == 0) continue;
        if (size != 0 && size != t.sector_size) return -2;
        size = t.sector_size;
    }
    if (size == 2336) return -2;
    if (size == kRawBytes) return 1;
    if (size == kUserBytes) return 0;
    return -1;
}

bool detect_raw(const DiscFile& file) {
    uint8_t head[12];
    size_t got = file.ReadSome(0, head, sizeof(head));
    if (got == sizeof(head)) return std::memcmp(head, kCdSync, sizeof(head)) == 0;
    return file.Size() % kRawBytes == 0;
}

bool exists_at(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::status(TamarindV4::path_from_utf8(path), ec);
    return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

}  // namespace

void write_subq_frame(uint8_t* out, uint8_t control, uint32_t track, uint32_t index, uint32_t relative, uint32_t lba) {
    const uint32_t absolute = lba + 150;
    out[0] = control;
    out[1] = bcd(track);
    out[2] = bcd(index);
    out[3] = bcd(relative / 4500);
    out[4] = bcd(relative / 75 % 60);
    out[5] = bcd(relative % 75);
    out[6] = 0;
    out[7] = bcd(absolute / 4500);
    out[8] = bcd(absolute / 75 % 60);
    out[9] = bcd(absolute % 75);
    uint16_t crc = uint16_t(~subq_crc16(out, 10));
    out[10] = uint8_t(crc >> 8);
    out[11] = uint8_t(crc);
}

ISOReader::ISOReader() = default;
ISOReader::~ISOReader() { Close(); }

void ISOReader::Close() {
    chd_state.reset();
    segments.clear();
    tracks.clear();
    spans.clear();
    sector_count = 0;
    bin_path.clear();
    volume_id.clear();
    root_directory = 0;
    open = false;
}

bool ISOReader::Open(const std::string& path) {
    Close();
    last_error.clear();
    if (!exists_at(path)) {
        last_error = "\"" + path + "\": file not found";
        return false;
    }
    const fs::path p = TamarindV4::path_from_utf8(path);
    bool ok = TamarindV4::path_has_extension_ci(p, ".chd") ? OpenChd(path) : OpenBin(path);
    if (!ok) {
        std::string why = last_error;
        Close();
        last_error = why;
        return false;
    }
    open = true;
    if (!ParseVolumeDescriptor()) {
        // Not an error: audio discs and foreign images have no file system.
        volume_id.clear();
        root_directory = 0;
        last_error.clear();
    }
    return true;
}

bool ISOReader::OpenBin(const std::string& path) {
    const fs::path p = TamarindV4::path_from_utf8(path);
    TamarindV4::CueSheet sheet;
    const TamarindV4::CueSheet* cue = nullptr;
    std::vector<std::string> files;
    if (TamarindV4::path_has_extension_ci(p, ".cue")) {
        sheet = TamarindV4::parse_cue_sheet(p);
        const std::string name = "cue sheet \"" + path + "\"";
        if (!sheet.ok) {
            last_error = name + ": " + (sheet.error.empty() ? std::string("cannot be read") : sheet.error);
            return false;
        }
        if (sheet.files.empty()) {
            last_error = name + ": names no FILE";
            return false;
        }
        for (const TamarindV4::CueFileRef& f : sheet.files) {
            if (!f.binary) {
                last_error = name + ": FILE \"" + f.name + "\" is not BINARY";
                return false;
            }
            files.push_back(TamarindV4::path_to_utf8(f.path));
        }
        cue = &sheet;
    } else {
        files.push_back(path);
    }

    for (size_t k = 0; k < files.size(); ++k) {
        BinSegment seg;
        seg.path = files[k];
        std::string why;
        if (!seg.stream.Open(seg.path, &why)) {
            last_error = cue ? "track file " + why : why;
            return false;
        }
        if (seg.stream.Size() < 1) {
            last_error = "\"" + seg.path + "\": file is empty";
            return false;
        }
        int kind = cue_sector_kind(cue, k);
        if (kind == -2) {
            last_error = "\"" + seg.path + "\": the cue sheet gives it conflicting or 2336-byte sectors";
            return false;
        }
        seg.raw = kind == -1 ? detect_raw(seg.stream) : kind == 1;
        uint64_t count = seg.stream.Size() / (seg.raw ? kRawBytes : kUserBytes);
        seg.sector_count = uint32_t(std::min<uint64_t>(count, 0xFFFFFFFFu));
        segments.push_back(std::move(seg));
    }

    // Lay the files out one after another, inserting the unstored gaps.
    uint64_t L = 0;
    // Past the drive's largest position its signed sector sums overflow.
    const uint64_t kMaxLba = PSX_DISC_MAX_LBA;
    auto push_span = [&](uint64_t count, int32_t segment, uint32_t file_sector) {
        spans.push_back(BinSpan{uint32_t(L), uint32_t(count), segment, file_sector});
        L += count;
        return L <= kMaxLba;
    };
    auto stored_start = [](const TamarindV4::CueTrackRef& t) { return t.has_index0 ? t.index0 : t.index1; };
    for (size_t k = 0; k < segments.size(); ++k) {
        BinSegment& seg = segments[k];
        seg.first_lba = uint32_t(L);
        const uint32_t N = seg.sector_count;
        uint32_t c = 0;
        std::vector<const TamarindV4::CueTrackRef*> in_file;
        if (cue)
            for (const TamarindV4::CueTrackRef& t : cue->tracks)
                if (t.file_index == k) in_file.push_back(&t);
        for (size_t ti = 0; ti < in_file.size(); ++ti) {
            const TamarindV4::CueTrackRef& t = *in_file[ti];
            uint32_t s = stored_start(t);
            uint32_t e;
            bool ok = true;
            if (s >= c) {
                e = std::min(s, N);
                if (c < e) ok = push_span(e - c, int32_t(k), c);
            } else {
                e = std::min(c, N);
            }
            uint64_t P = L;
            if (ok && t.pregap > 0) ok = push_span(t.pregap, -1, 0);
            uint64_t start = t.index1 > e ? L + (t.index1 - e) : L;
            if (!ok || start > kMaxLba) {
                last_error = "cue sheet layout runs past the largest sector address";
                return false;
            }
            tracks.push_back(CDTrack{t.number, t.audio, uint32_t(start), uint32_t(P), seg.raw});
            c = e;
            if (t.postgap > 0) {
                uint32_t n = N;
                if (ti + 1 < in_file.size()) n = std::min(std::max(stored_start(*in_file[ti + 1]), e), N);
                if (e < n) ok = push_span(n - e, int32_t(k), e);
                if (ok) ok = push_span(t.postgap, -1, 0);
                if (!ok) {
                    last_error = "cue sheet layout runs past the largest sector address";
                    return false;
                }
                c = n;
            }
        }
        if (c < N && !push_span(N - c, int32_t(k), c)) {
            last_error = "image layout runs past the largest sector address";
            return false;
        }
    }
    sector_count = uint32_t(L);
    if (tracks.empty()) tracks.push_back(CDTrack{1, false, 0, 0, segments.front().raw});
    bin_path = segments.front().path;
    return true;
}

const BinSpan* ISOReader::SpanForLBA(uint32_t lba) const {
    for (const BinSpan& s : spans)
        if (lba >= s.lba && lba - s.lba < s.count) return &s;
    return nullptr;
}

bool ISOReader::ReadBin(uint32_t lba, uint8_t* out, bool raw) {
    const BinSpan* span = SpanForLBA(lba);
    if (!span) {
        last_error = "sector " + std::to_string(lba) + " is beyond the end of the image";
        return false;
    }
    const uint32_t length = raw ? kRawBytes : kUserBytes;
    if (span->segment < 0) {
        std::memset(out, 0, length);
        return true;
    }
    const BinSegment& seg = segments[size_t(span->segment)];
    if (raw && !seg.raw) {
        last_error = "sector " + std::to_string(lba) + ": \"" + seg.path + "\" stores no whole sectors";
        return false;
    }
    uint64_t index = uint64_t(lba - span->lba) + span->file_sector;
    uint64_t offset = seg.raw ? index * kRawBytes + (raw ? 0 : kMode2UserOffset) : index * kUserBytes;
    if (!seg.stream.ReadAt(offset, out, length)) {
        last_error = "sector " + std::to_string(lba) + ": cannot read \"" + seg.path + "\"";
        return false;
    }
    return true;
}

bool ISOReader::ReadSector(uint32_t lba, uint8_t* out) {
    if (!open || !out) return false;
    if (chd_state) {
        uint8_t frame[kRawBytes];
        CHDTrackMode mode;
        if (!read_chd_raw(*chd_state, lba, frame, &mode)) {
            last_error = chd_state->last_error;
            return false;
        }
        std::memcpy(out, frame + chd_user_data_offset(mode), kUserBytes);
        return true;
    }
    return ReadBin(lba, out, false);
}

bool ISOReader::ReadRawSector(uint32_t lba, uint8_t* out) {
    if (!open || !out) return false;
    if (chd_state) {
        CHDTrackMode mode;
        uint8_t frame[kRawBytes];
        if (!read_chd_raw(*chd_state, lba, frame, &mode)) {
            last_error = chd_state->last_error;
            return false;
        }
        // As with a 2048-byte BIN file, no sync or header is made up.
        if (!chd_mode_is_raw(mode)) {
            last_error = "sector " + std::to_string(lba) + ": the CHD track stores no whole sectors";
            return false;
        }
        std::memcpy(out, frame, kRawBytes);
        return true;
    }
    return ReadBin(lba, out, true);
}

bool ISOReader::ReadChdFrame(uint32_t lba, uint8_t* out) {
    if (!open || !out || !chd_state) return false;
    if (read_chd_raw(*chd_state, lba, out, nullptr)) return true;
    last_error = chd_state->last_error;
    return false;
}

bool ISOReader::ReadSubChannelQ(uint32_t lba, uint8_t* out, bool* valid) const {
    if (!out || !valid || !open) return false;
    int32_t number = 1;
    for (const CDTrack& t : tracks) {
        if (t.pregap_lba > lba) break;
        number = t.number;
    }
    const CDTrack* t = FindTrack(number);
    uint32_t index = 1, relative = lba;
    uint8_t control = 0x41;
    if (t) {
        control = t->audio ? 0x01 : 0x41;
        if (lba >= t->start_lba) {
            relative = lba - t->start_lba;
        } else {
            index = 0;
            relative = t->start_lba - lba;
        }
    }
    write_subq_frame(out, control, uint32_t(number), index, relative, lba);
    *valid = true;
    return true;
}

uint32_t ISOReader::GetSectorCount() const {
    if (!open) return 0;
    return chd_state ? chd_state->total_sectors : sector_count;
}

const CDTrack* ISOReader::FindTrack(int32_t number) const {
    for (const CDTrack& t : tracks)
        if (t.number == number) return &t;
    return nullptr;
}

uint32_t ISOReader::TrackStartLBA(int32_t track) const {
    const CDTrack* t = FindTrack(track);
    return t ? t->start_lba : 0;
}

uint32_t ISOReader::TrackPregapLBA(int32_t track) const {
    const CDTrack* t = FindTrack(track);
    return t ? t->pregap_lba : 0;
}

bool ISOReader::TrackIsAudio(int32_t track) const {
    const CDTrack* t = FindTrack(track);
    return t && t->audio;
}

bool ISOReader::TrackIsRaw(int32_t track) const {
    const CDTrack* t = FindTrack(track);
    return t && t->raw;
}

bool ISOReader::FirstFileIsRaw(const std::string& path, bool* raw) {
    if (!raw) return false;
    std::string file = path;
    int kind = -1;
    const fs::path p = TamarindV4::path_from_utf8(path);
    if (TamarindV4::path_has_extension_ci(p, ".cue")) {
        TamarindV4::CueSheet sheet = TamarindV4::parse_cue_sheet(p);
        if (!sheet.ok || sheet.files.empty()) return false;
        file = TamarindV4::path_to_utf8(sheet.files.front().path);
        kind = cue_sector_kind(&sheet, 0);
        if (kind == -2) return false;
    }
    DiscFile f;
    if (!f.Open(file, nullptr) || f.Size() == 0) return false;
    *raw = kind == -1 ? detect_raw(f) : kind == 1;
    return true;
}

}  // namespace PS1
