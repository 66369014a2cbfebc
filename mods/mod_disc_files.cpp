// Disc files replaced by plugins at activation, and the disc reader one
// thread's mod disc read scopes keep open between file reads.
#include "mods/mod_disc_files.h"

#include "mods/mod_disc_view.h"
#include "mods/mod_runtime_state.h"
#include "runtime/disc/iso_reader.h"

#include <array>
#include <cstring>
#include <exception>
#include <vector>

namespace TamarindV4 {
namespace {

constexpr uint32_t kUserSector = 2048;
constexpr uint32_t kStoredSector = 2336;  // a raw Mode 2 sector after sync and header
constexpr uint32_t kLargestFile = 737280000u;
constexpr uint32_t kAddressableEnd = 450000;  // 100 minutes of sectors, pregap included
constexpr uint32_t kRecordPatch = 16;         // extent location and data length, both byte orders

const std::array<uint32_t, 256>& edc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t v = i;
            for (int b = 0; b < 8; ++b) v = (v >> 1) ^ ((v & 1) ? 0xD8018001u : 0);
            t[i] = v;
        }
        return t;
    }();
    return table;
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The appended file as stored sectors: subheader twice (data submode), the
// file's bytes zero-padded to whole sectors, the EDC, no parity.
std::vector<uint8_t> file_sectors(const uint8_t* data, uint32_t size, uint32_t count) {
    std::vector<uint8_t> out(size_t(count) * kStoredSector, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* s = out.data() + size_t(i) * kStoredSector;
        s[2] = s[6] = 0x08;
        const uint32_t at = i * kUserSector;
        std::memcpy(s + 8, data + at, std::min(kUserSector, size - at));
        put_le32(s + 8 + kUserSector, cd_sector_edc(s, 8 + kUserSector));
    }
    return out;
}

}  // namespace

uint32_t cd_sector_edc(const uint8_t* data, size_t length) {
    const std::array<uint32_t, 256>& t = edc_table();
    uint32_t edc = 0;
    for (size_t i = 0; i < length; ++i) edc = (edc >> 8) ^ t[(edc ^ data[i]) & 0xFF];
    return edc;
}

ModDiscReadSessionState::ModDiscReadSessionState() = default;
ModDiscReadSessionState::~ModDiscReadSessionState() = default;

ModDiscReadSessionState& mod_disc_read_session_state() {
    thread_local ModDiscReadSessionState session;
    return session;
}

ModDiscReadSession::ModDiscReadSession() { ++mod_disc_read_session_state().depth; }

ModDiscReadSession::~ModDiscReadSession() {
    ModDiscReadSessionState& s = mod_disc_read_session_state();
    if (s.depth > 0 && --s.depth == 0) {
        s.reader.reset();
        s.path.clear();
    }
}

PS1::ISOReader* mod_disc_read_reader(const std::string& image_path, PS1::ISOReader& fallback) {
    ModDiscReadSessionState& s = mod_disc_read_session_state();
    if (s.depth <= 0) return fallback.Open(image_path) ? &fallback : nullptr;
    if (s.reader && s.path == image_path) return s.reader.get();
    s.reader.reset();
    s.path.clear();
    auto reader = std::make_unique<PS1::ISOReader>();
    ++s.opens;
    if (!reader->Open(image_path)) return nullptr;
    s.path = image_path;
    s.reader = std::move(reader);
    return s.reader.get();
}

}  // namespace TamarindV4

using namespace TamarindV4;

extern "C" {

int psx_mod_replace_disc_file(const char* name, const void* data, uint32_t size, uint32_t* out_lba) {
    if (out_lba) *out_lba = 0;
    RuntimeMods& s = state();
    if (!s.activating || !s.current_plugin || !name || !*name || size == 0 || size > kLargestFile || !data ||
        !out_lba) {
        return 0;
    }
    try {
        const std::string disc = view_disc_path();
        PS1::ISOReader reader;
        if (disc.empty() || !reader.Open(disc)) return 0;
        uint32_t lba = 0, old_size = 0;
        bool directory = false;
        uint64_t record = 0;
        if (!find_effective_file(reader, name, lba, old_size, directory, &record) || directory) return 0;
        uint32_t stock = s.extent_start_sector;
        uint32_t first = 0;
        if (s.disc_extents.empty()) {
            first = stock = reader.GetSectorCount();
        } else {
            first = s.disc_extents.back().first + s.disc_extents.back().count;
        }
        if (stock == 0) return 0;
        const uint32_t count = (size + kUserSector - 1) / kUserSector;
        if (uint64_t(first) + count + 150 > kAddressableEnd) return 0;

        // Only a patch of exactly these 16 bytes (an earlier replacement of
        // the same file) may be overwritten; any other overlap is refused.
        const uint64_t at = record + 2;
        long same = -1;
        for (size_t i = 0; i < s.derived_disc_patches.size(); ++i) {
            const RuntimeMods::DerivedDiscPatch& p = s.derived_disc_patches[i];
            const bool overlaps = !p.bytes.empty() && p.position < at + kRecordPatch && at < p.position + p.bytes.size();
            if (!overlaps) continue;
            if (p.position != at || p.bytes.size() != kRecordPatch) return 0;
            same = long(i);
        }
        std::vector<uint8_t> patch(kRecordPatch);
        put_le32(&patch[0], first);
        put_be32(&patch[4], first);
        put_le32(&patch[8], size);
        put_be32(&patch[12], size);

        std::vector<uint8_t> sectors = file_sectors(static_cast<const uint8_t*>(data), size, count);
        s.extent_buffers.reserve(s.extent_buffers.size() + 1);
        s.disc_extents.reserve(s.disc_extents.size() + 1);
        if (same < 0) s.derived_disc_patches.reserve(s.derived_disc_patches.size() + 1);
        // Nothing below allocates more, so the record changes all or not at all.
        s.extent_buffers.push_back(std::move(sectors));
        s.disc_extents.push_back({first, count, s.extent_buffers.back().data()});
        if (same >= 0) {
            s.derived_disc_patches[size_t(same)].bytes = std::move(patch);
        } else {
            s.derived_disc_patches.push_back({at, std::move(patch)});
        }
        s.extent_start_sector = stock;
        *out_lba = first;
        return 1;
    } catch (const std::exception&) {
        *out_lba = 0;
        return 0;
    }
}

}  // extern "C"
