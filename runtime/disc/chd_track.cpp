// The CHD branch of ISOReader: track metadata to an LBA map, and sector reads
// through a one-hunk cache.
#include <cstdio>
#include <cstring>

#include "runtime/disc/disc_image.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/disc/scan_line.h"

namespace PS1 {
namespace {

constexpr uint32_t kRawBytes = 2352;
// A track entry is taken as its first 255 characters, as a 256-byte text
// buffer holds them; fields past that count as absent.
constexpr size_t kTrackMetaChars = 255;

struct ModeWord {
    const char* word;
    CHDTrackMode mode;
};

constexpr ModeWord kModeWords[] = {
    {"MODE1", CHDTrackMode::Mode1},           {"MODE1_RAW", CHDTrackMode::Mode1Raw},
    {"MODE2", CHDTrackMode::Mode2},           {"MODE2_FORM1", CHDTrackMode::Mode2Form1},
    {"MODE2_FORM2", CHDTrackMode::Mode2Form2}, {"MODE2_FORM_MIX", CHDTrackMode::Mode2FormMix},
    {"MODE2_RAW", CHDTrackMode::Mode2Raw},    {"AUDIO", CHDTrackMode::Audio},
};

}  // namespace

bool chd_mode_is_raw(CHDTrackMode mode) {
    return mode == CHDTrackMode::Mode1Raw || mode == CHDTrackMode::Mode2Raw || mode == CHDTrackMode::Audio;
}

uint32_t chd_user_data_offset(CHDTrackMode mode) {
    switch (mode) {
    case CHDTrackMode::Mode1Raw: return 16;
    case CHDTrackMode::Mode2Raw:
    case CHDTrackMode::Audio: return 24;
    // 2336-byte sectors start at the sub-header.
    case CHDTrackMode::Mode2:
    case CHDTrackMode::Mode2FormMix: return 8;
    // 2048- and 2324-byte sectors are user data from the first byte.
    case CHDTrackMode::Mode1:
    case CHDTrackMode::Mode2Form1:
    case CHDTrackMode::Mode2Form2: return 0;
    }
    return 0;
}

bool ISOReader::OpenChd(const std::string& path) {
    auto state = std::make_unique<CHDState>();
    std::string why;
    if (!state->chd.Open(path, &why)) {
        last_error = why;
        return false;
    }
    const std::string name = "CHD \"" + path + "\"";
    auto fail = [&](const std::string& text) {
        last_error = name + ": " + text;
        return false;
    };
    state->hunk_bytes = state->chd.HunkBytes();
    if (state->hunk_bytes == 0 || state->hunk_bytes % kChdFrameBytes != 0)
        return fail("hunk size is not a whole number of CD frames");
    state->frames_per_hunk = state->hunk_bytes / kChdFrameBytes;
    state->hunk.resize(state->hunk_bytes);

    const uint64_t total_frames = uint64_t(state->chd.HunkCount()) * state->frames_per_hunk;
    uint64_t L = 0, F = 0;
    for (int i = 0; i < 99; ++i) {
        std::string meta;
        int number = 0, frames = 0, pregap = 0, postgap = 0;
        char type[64] = {}, subtype[64] = {}, pgtype[64] = {}, pgsub[64] = {};
        ChdFile::MetaResult r = state->chd.FindMetadata(kChdMetaCdTrack2, uint32_t(i), &meta, &why);
        if (r == ChdFile::MetaResult::error) return fail(why);
        if (r == ChdFile::MetaResult::found) {
            if (meta.size() > kTrackMetaChars) meta.resize(kTrackMetaChars);
            if (TamarindV4::scan_line(meta.c_str(), "TRACK:%d TYPE:%63s SUBTYPE:%63s FRAMES:%d PREGAP:%d PGTYPE:%63s PGSUB:%63s POSTGAP:%d",
                            &number, type, subtype, &frames, &pregap, pgtype, pgsub, &postgap) < 8)
                return fail("track metadata " + std::to_string(i + 1) + " cannot be parsed");
        } else {
            r = state->chd.FindMetadata(kChdMetaCdTrack, uint32_t(i), &meta, &why);
            if (r == ChdFile::MetaResult::not_found) break;
            if (r == ChdFile::MetaResult::error) return fail(why);
            if (meta.size() > kTrackMetaChars) meta.resize(kTrackMetaChars);
            if (TamarindV4::scan_line(meta.c_str(), "TRACK:%d TYPE:%63s SUBTYPE:%63s FRAMES:%d", &number, type, subtype, &frames) < 4)
                return fail("track metadata " + std::to_string(i + 1) + " cannot be parsed");
            pregap = 0;
        }
        if (number != i + 1) return fail("track metadata is out of sequence at track " + std::to_string(i + 1));
        if (frames < 1) return fail("track " + std::to_string(number) + " has no frames");
        if (pregap < 0) return fail("track " + std::to_string(number) + " has a negative pregap");
        const ModeWord* mw = nullptr;
        for (const ModeWord& m : kModeWords)
            if (std::strcmp(type, m.word) == 0) mw = &m;
        if (!mw) return fail("track " + std::to_string(number) + " has the unknown type " + type);
        const CHDTrackMode mode = mw->mode;

        const uint64_t pregap_lba = L;
        uint64_t start = L;
        if (pregap > 0) {
            if (pgtype[0] == 'V' || pgtype[0] == 'v') {
                start = L + std::min(frames, pregap);
            } else {
                state->spans.push_back(CHDSpan{uint32_t(L), uint32_t(pregap), 0, mode, false});
                L += uint64_t(pregap);
                start = L;
            }
        }
        // The frames must lie inside the hunks the image has, and the track
        // within the drive's largest position: a pregap of up to 2^31 - 1
        // sectors otherwise put a track start past what its signed sector
        // sums hold.
        if (F + uint64_t(frames) > total_frames || L + uint64_t(frames) > uint64_t(PSX_DISC_MAX_LBA))
            return fail("track " + std::to_string(number) + " runs past the end of the image");
        state->spans.push_back(CHDSpan{uint32_t(L), uint32_t(frames), F, mode, true});
        tracks.push_back(CDTrack{number, mode == CHDTrackMode::Audio, uint32_t(start), uint32_t(pregap_lba),
                                 chd_mode_is_raw(mode)});
        L += uint64_t(frames);
        // Each track's frames are padded to a multiple of four.
        F = (F + uint64_t(frames) + 3) & ~uint64_t(3);
    }
    if (tracks.empty()) return fail("has no CD track metadata");
    state->total_sectors = uint32_t(L);
    bin_path = path;
    chd_state = std::move(state);
    return true;
}

bool read_chd_raw(CHDState& state, uint32_t lba, uint8_t* out, CHDTrackMode* mode) {
    const CHDSpan* span = nullptr;
    for (const CHDSpan& s : state.spans)
        if (lba >= s.lba && lba - s.lba < s.count) {
            span = &s;
            break;
        }
    if (!span) {
        state.last_error = "sector " + std::to_string(lba) + " is beyond the end of the image";
        return false;
    }
    if (mode) *mode = span->mode;
    if (!span->has_data) {
        std::memset(out, 0, kRawBytes);
        return true;
    }
    const uint64_t frame = span->first_frame + (lba - span->lba);
    const uint64_t hunk = frame / state.frames_per_hunk;
    const uint64_t f = frame % state.frames_per_hunk;
    if (hunk > 0xFFFFFFFFu || state.hunk.size() < f * kChdFrameBytes + kRawBytes) {
        state.last_error = "sector " + std::to_string(lba) + " lies outside the image";
        return false;
    }
    if (int64_t(hunk) != state.cached_hunk) {
        std::string why;
        if (!state.chd.ReadHunk(uint32_t(hunk), state.hunk.data(), &why)) {
            state.cached_hunk = -1;
            state.last_error = "sector " + std::to_string(lba) + ": " + why;
            return false;
        }
        state.cached_hunk = int64_t(hunk);
    }
    const uint8_t* src = state.hunk.data() + f * kChdFrameBytes;
    if (span->mode == CHDTrackMode::Audio) {
        // Stored big-endian; BIN files and the drive use little-endian samples.
        for (uint32_t i = 0; i < kRawBytes; i += 2) {
            out[i] = src[i + 1];
            out[i + 1] = src[i];
        }
    } else {
        std::memcpy(out, src, kRawBytes);
    }
    return true;
}

}  // namespace PS1
