// The disc the drive, the BIOS's executable loader and the resident packs see
// under a committed mod plan.
#include "mods/mod_disc_view.h"

#include "mods/mod_disc_files.h"

#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/interp/fntrace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace TamarindV4 {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kUserSector = 2048;
constexpr uint32_t kStoredSector = 2336;  // an extent's sector without sync and header
constexpr uint32_t kLargestFile = 737280000u;

const char* (*g_mounted_disc_path)(void) = nullptr;
int (*g_mounted_disc_index)(void) = nullptr;
int (*g_disc_request_provider)(int*) = nullptr;
const ModResolution::Plugin* g_disc_request_owner = nullptr;


// Copies the part of `bytes` (placed at `position` of the space) that falls
// inside [start, start + length) of the buffer.
void copy_overlap(uint8_t* buffer, uint64_t start, uint32_t length, uint64_t position, const uint8_t* bytes,
                  size_t count) {
    const uint64_t end = start + length;
    if (count == 0 || position >= end || position + count <= start) return;
    const uint64_t from = std::max(start, position);
    const uint64_t to = std::min<uint64_t>(end, position + count);
    std::memcpy(buffer + (from - start), bytes + (from - position), size_t(to - from));
}

const RuntimeMods::DiscExtent* extent_for(const RuntimeMods& s, uint32_t lba) {
    for (const RuntimeMods::DiscExtent& e : s.disc_extents) {
        if (lba >= e.first && lba - e.first < e.count && e.sectors) return &e;
    }
    return nullptr;
}

// The guard and apply passes over the writes indexed under this sector.
// False when a guard failed (patching is then off for the plan).
bool apply_writes(RuntimeMods& s, const RuntimeMods::SectorIndex& index, ModPatchTarget kind, uint32_t lba,
                  uint8_t* buffer, uint64_t start, uint32_t length) {
    const auto it = index.find(lba);
    if (it == index.end()) return true;
    const uint64_t end = start + length;
    auto inside = [&](const ModResolution::Write& w) {
        return w.target == kind && w.address >= start && w.address <= end && w.expected.size() <= end - w.address;
    };
    for (const uint64_t pos : it->second) {
        if (pos >= s.plan.writes.size()) continue;
        const ModResolution::Write& w = s.plan.writes[pos];
        if (!inside(w)) continue;
        const size_t at = size_t(w.address - start);
        if (!w.expected.empty() && std::memcmp(buffer + at, w.expected.data(), w.expected.size()) != 0) {
            std::fprintf(stderr,
                         "tamarind: disc mod plan %s rejected at LBA %u+%zu (expected-byte guard failed; disc "
                         "overlay disabled)\n",
                         s.plan.fingerprint.c_str(), lba, at);
            s.disc_guard_failed = true;
            return false;
        }
    }
    // Replacement bytes never reach past the sector the caller handed in.
    for (const uint64_t pos : it->second) {
        if (pos >= s.plan.writes.size()) continue;
        const ModResolution::Write& w = s.plan.writes[pos];
        if (!inside(w)) continue;
        if (w.fields.empty()) {
            copy_overlap(buffer, start, length, w.address, w.replace.data(), w.replace.size());
        } else {
            for (const ModResolution::Write::Field& f : w.fields) {
                if (f.offset > end) continue;
                copy_overlap(buffer, start, length, w.address + f.offset, f.bytes.data(), f.bytes.size());
            }
        }
    }
    return true;
}

void apply_overlays(const RuntimeMods& s, const RuntimeMods::SectorIndex& index, ModPatchTarget kind, uint32_t lba,
                    uint8_t* buffer, uint64_t start, uint32_t length) {
    const auto it = index.find(lba);
    if (it == index.end()) return;
    for (const uint64_t pos : it->second) {
        if (pos >= s.plan.overlays.size()) continue;
        const ModResolution::Overlay& o = s.plan.overlays[pos];
        if (o.target != kind) continue;
        copy_overlap(buffer, start, length, o.offset, o.payload.data(), o.payload.size());
    }
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The image file reads open: the start-up's mounted disc, where the
// effective (derived) image stands in for the stock one.
std::string mounted_disc_path() {
    const RuntimeMods& s = state();
    if (!g_mounted_disc_path) {
            return view_disc_path();
    }
    const char* now = g_mounted_disc_path();
    if (!now || !*now) return {};
    if (!s.effective_disc_path.empty()) {
        std::error_code ec;
        if (fs::equivalent(fs::path(now), s.measured_disc_path, ec) && !ec) return s.effective_disc_path.string();
    }
    return now;
}

// The current plugin's loaded resource bytes, found by the plugin services.
bool resource_bytes(const char* id, const uint8_t*& data, uint64_t& size) {
    return psx_mod_current_resource_bytes(id, &data, &size) != 0;
}

bool append_track(RuntimeMods& s, uint32_t count, uint32_t source, const uint8_t* sectors, uint32_t& start) {
    if (s.cdda_tracks.size() >= 98) return false;
    start = s.cdda_tracks.empty() ? 150 : s.cdda_tracks.back().start + s.cdda_tracks.back().count;
    if (uint64_t(start) + count + 150 > 449999) return false;
    s.cdda_tracks.push_back({start, count, source, sectors});
    return true;
}

enum class FileStatus { ok, no_disc, cannot_open, not_found, bad_size };

struct DiscFile {
    uint32_t lba = 0;
    uint32_t size = 0;
};

// Opens the mounted disc into `fallback`, or takes the reader of this
// thread's mod disc read scope; *reader is the one to read through.
FileStatus locate(const char* path, PS1::ISOReader& fallback, PS1::ISOReader*& reader, DiscFile& file,
                  uint32_t limit) {
    reader = nullptr;
    const std::string disc = mounted_disc_path();
    if (disc.empty()) return FileStatus::no_disc;
    reader = mod_disc_read_reader(disc, fallback);
    if (!reader) return FileStatus::cannot_open;
    bool directory = false;
    if (!find_effective_file(*reader, path, file.lba, file.size, directory, nullptr) || directory) {
        return FileStatus::not_found;
    }
    if (file.size == 0 || file.size > kLargestFile || (limit != 0 && file.size > limit)) return FileStatus::bad_size;
    return FileStatus::ok;
}

}  // namespace

std::string view_disc_path() {
    const RuntimeMods& s = state();
    return (!s.effective_disc_path.empty() ? s.effective_disc_path : s.measured_disc_path).string();
}

void patch_committed_disc_sector(uint32_t lba, bool raw, uint8_t* buffer, uint32_t length) {
    RuntimeMods& s = state();
    if (!s.initialized || s.disc_guard_failed || !buffer || length == 0) return;
    const uint64_t start = uint64_t(lba) * length;
    const ModPatchTarget kind = raw ? kModTargetDiscRaw : kModTargetDiscUser;
    bool form1 = false;
    if (raw) {
        form1 = length >= 2072 && buffer[15] == 2 && (buffer[18] & 0x20) == 0;
    } else {
        for (const RuntimeMods::DerivedDiscPatch& p : s.derived_disc_patches) {
            copy_overlap(buffer, start, length, p.position, p.bytes.data(), p.bytes.size());
        }
    }
    if (!apply_writes(s, raw ? s.raw_write_sectors : s.user_write_sectors, kind, lba, buffer, start, length)) return;
    apply_overlays(s, raw ? s.raw_overlay_sectors : s.user_overlay_sectors, kind, lba, buffer, start, length);
    if (form1 && !s.disc_guard_failed) patch_committed_disc_sector(lba, false, buffer + 24, kUserSector);
}

bool read_effective_user_sector(PS1::ISOReader& reader, uint32_t lba, uint8_t* out) {
    const RuntimeMods& s = state();
    if (const RuntimeMods::DiscExtent* e = extent_for(s, lba)) {
        std::memcpy(out, e->sectors + size_t(lba - e->first) * kStoredSector + 8, kUserSector);
        patch_committed_disc_sector(lba, false, out, kUserSector);
        return !s.disc_guard_failed;
    }
    uint8_t raw[kRawSector];
    if (reader.ReadRawSector(lba, raw)) {
        const bool mode1 = raw[15] == 1;
        if (!mode1 && !(raw[15] == 2 && (raw[18] & 0x20) == 0)) return false;
        patch_committed_disc_sector(lba, true, raw, kRawSector);
        std::memcpy(out, raw + (mode1 ? 16 : 24), kUserSector);
        if (mode1) patch_committed_disc_sector(lba, false, out, kUserSector);
        return !s.disc_guard_failed;
    }
    if (!reader.ReadSector(lba, out)) return false;
    patch_committed_disc_sector(lba, false, out, kUserSector);
    return !s.disc_guard_failed;
}

bool find_effective_file(PS1::ISOReader& reader, const std::string& path, uint32_t& lba, uint32_t& size,
                         bool& directory, uint64_t* record_offset) {
    uint8_t sector[kUserSector];
    if (!read_effective_user_sector(reader, 16, sector) || sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0) {
        return false;
    }
    uint32_t cur_lba = le32(sector + 158);
    uint32_t cur_size = le32(sector + 166);
    bool cur_dir = true;
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t cut = path.find_first_of("/\\", pos);
        const size_t stop = cut == std::string::npos ? path.size() : cut;
        const std::string component = upper(path.substr(pos, stop - pos));
        pos = stop + 1;
        if (component.empty()) continue;
        if (!cur_dir || cur_size == 0 || cur_size > 0xFFFFF800u) return false;
        const uint32_t sectors = (cur_size + kUserSector - 1) / kUserSector;
        bool found = false;
        for (uint32_t i = 0; i < sectors && !found; ++i) {
            if (!read_effective_user_sector(reader, cur_lba + i, sector)) return false;
            uint32_t at = 0;
            while (at < kUserSector && sector[at] != 0) {
                const uint32_t len = sector[at];
                if (len < 34 || at + len > kUserSector || len < 33u + sector[at + 32]) return false;
                const uint8_t* rec = sector + at;
                std::string name(reinterpret_cast<const char*>(rec + 33), rec[32]);
                const bool self = rec[32] == 1 && (rec[33] == 0 || rec[33] == 1);
                name = upper(name.substr(0, name.find(';')));
                if (!self && name == component) {
                    if (record_offset) *record_offset = (uint64_t(cur_lba) + i) * kUserSector + at;
                    cur_lba = le32(rec + 2);
                    cur_size = le32(rec + 10);
                    cur_dir = (rec[25] & 0x02) != 0;
                    found = true;
                    break;
                }
                at += len;
            }
        }
        if (!found) return false;
    }
    lba = cur_lba;
    size = cur_size;
    directory = cur_dir;
    return true;
}

bool mod_runtime_read_disc_file_sectors(const std::string& path, uint32_t limit, std::vector<uint8_t>& out,
                                        uint32_t& lba, uint32_t& file_size, std::string* error) {
    out.clear();
    lba = 0;
    file_size = 0;
    auto fail = [&](const std::string& reason) {
        if (error) *error = path + ": " + reason;
        out.clear();
        return false;
    };
    try {
        PS1::ISOReader fallback;
        PS1::ISOReader* reader = nullptr;
        DiscFile file;
        switch (locate(path.c_str(), fallback, reader, file, limit)) {
            case FileStatus::no_disc: return fail("no disc mounted");
            case FileStatus::cannot_open: return fail("cannot open disc");
            case FileStatus::not_found: return fail("not found on the disc");
            case FileStatus::bad_size: return fail("unsupported size " + std::to_string(file.size));
            case FileStatus::ok: break;
        }
        const uint32_t sectors = (file.size + kUserSector - 1) / kUserSector;
        out.resize(size_t(sectors) * kUserSector);
        for (uint32_t i = 0; i < sectors; ++i) {
            if (!read_effective_user_sector(*reader, file.lba + i, out.data() + size_t(i) * kUserSector)) {
                return fail("unreadable sector " + std::to_string(file.lba + i));
            }
        }
        lba = file.lba;
        file_size = file.size;
        return true;
    } catch (const std::exception& e) {
        lba = file_size = 0;
        return fail(e.what());
    }
}

}  // namespace TamarindV4

using namespace TamarindV4;

extern "C" {

void mod_runtime_enable_disc_patches(void) { state().disc_patches_enabled = true; }

int mod_runtime_patch_disc_sector(int lba, int raw, uint8_t* sector, int length) {
    if (!state().disc_patches_enabled || lba < 0 || length <= 0) return 0;
    patch_committed_disc_sector(uint32_t(lba), raw != 0, sector, uint32_t(length));
    return 1;
}

uint32_t mod_runtime_disc_extent_start(void) {
    const RuntimeMods& s = state();
    return s.disc_patches_enabled && !s.disc_extents.empty() ? s.extent_start_sector : 0;
}

uint32_t mod_runtime_disc_sector_count(uint32_t stock_sector_count) {
    const RuntimeMods& s = state();
    if (!s.disc_patches_enabled || s.disc_extents.empty() || s.extent_start_sector == 0) return stock_sector_count;
    const RuntimeMods::DiscExtent& last = s.disc_extents.back();
    return std::max(stock_sector_count, last.first + last.count);
}

int mod_runtime_read_disc_extent(uint32_t lba, int raw, uint8_t* out, uint32_t length) {
    const RuntimeMods& s = state();
    if (!out || length < (raw ? kRawSector : kUserSector) || !s.disc_patches_enabled || s.disc_extents.empty() ||
        s.extent_start_sector == 0) {
        return 0;
    }
    const RuntimeMods::DiscExtent* e = extent_for(s, lba);
    if (!e) return 0;
    const uint8_t* stored = e->sectors + size_t(lba - e->first) * kStoredSector;
    if (!raw) {
        std::memcpy(out, stored + 8, kUserSector);
        return 1;
    }
    auto bcd = [](uint32_t v) { return uint8_t((v / 10) << 4 | (v % 10)); };
    const uint32_t at = lba + 150;
    out[0] = 0;
    std::memset(out + 1, 0xFF, 10);
    out[11] = 0;
    out[12] = bcd(at / 4500);
    out[13] = bcd(at / 75 % 60);
    out[14] = bcd(at % 75);
    out[15] = 2;
    std::memcpy(out + 16, stored, kStoredSector);
    return 1;
}

int mod_runtime_cdda_track_count(void) {
    const RuntimeMods& s = state();
    return s.disc_patches_enabled && !s.cdda_tracks.empty() ? int(s.cdda_tracks.size()) + 1 : 0;
}

uint32_t mod_runtime_cdda_track_start(int track) {
    const RuntimeMods& s = state();
    if (mod_runtime_cdda_track_count() == 0) return 0;
    if (track == 0) return s.cdda_tracks.back().start + s.cdda_tracks.back().count;
    if (track >= 2 && size_t(track - 2) < s.cdda_tracks.size()) return s.cdda_tracks[size_t(track - 2)].start;
    return 0;
}

int mod_runtime_read_cdda_sector(uint32_t lba, uint8_t* out, uint32_t length, int* stock_lba) {
    const RuntimeMods& s = state();
    if (length < kRawSector || !out || !stock_lba || !s.disc_patches_enabled || s.cdda_tracks.empty()) return 0;
    for (const RuntimeMods::AudioTrack& t : s.cdda_tracks) {
        if (lba < t.start || lba - t.start >= t.count) continue;
        if (t.sectors) {
            std::memcpy(out, t.sectors + size_t(lba - t.start) * kRawSector, kRawSector);
            return 1;
        }
        *stock_lba = int(t.source + (lba - t.start));
        return 2;
    }
    return 0;
}

int psx_mod_append_disc_extent(const char* resource, uint64_t offset, uint32_t count, uint32_t* first) {
    if (!first) return 0;
    *first = 0;
    RuntimeMods& s = state();
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    if (!s.activating || count == 0 || !resource_bytes(resource, data, size) || offset > size ||
        (size - offset) / kStoredSector < count) {
        return 0;
    }
    try {
        uint32_t base = 0;
        uint32_t start_sector = s.extent_start_sector;
        if (!s.disc_extents.empty()) {
            base = s.disc_extents.back().first + s.disc_extents.back().count;
        } else {
            const std::string disc = view_disc_path();
            PS1::ISOReader reader;
            if (disc.empty() || !reader.Open(disc) || reader.TrackCount() > 98 || reader.GetSectorCount() == 0) {
                return 0;
            }
            base = start_sector = reader.GetSectorCount();
        }
        if (uint64_t(base) + count + 150 > 450000) return 0;
        const uint8_t* sectors = data + offset;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* sub = sectors + size_t(i) * kStoredSector;
            if (std::memcmp(sub, sub + 4, 4) != 0) return 0;
        }
        s.disc_extents.push_back({base, count, sectors});
        s.extent_start_sector = start_sector;
        *first = base;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int psx_mod_append_cdda_tracks(const PSXModCddaTrack* tracks, uint32_t count, uint32_t* starts, uint32_t* counts) {
    if (count < 1 || count > 98 || !starts || !counts) return 0;
    std::memset(starts, 0, sizeof(uint32_t) * count);
    std::memset(counts, 0, sizeof(uint32_t) * count);
    RuntimeMods& s = state();
    if (!s.activating || !tracks || s.cdda_tracks.size() + count > 98) return 0;
    const size_t before = s.cdda_tracks.size();
    bool ok = true;
    try {
        PS1::ISOReader reader;
        bool opened = false;
        for (uint32_t i = 0; i < count && ok; ++i) {
            const PSXModCddaTrack& t = tracks[i];
            uint32_t start = 0, length = 0, source = 0;
            const uint8_t* sectors = nullptr;
            if (!t.resource) {
                ok = t.offset == 0 && t.sector_count == 0;
                if (ok && !opened) {
                    const std::string disc = view_disc_path();
                    ok = opened = !disc.empty() && reader.Open(disc);
                }
                const int n = int(t.stock_track);
                ok = ok && n >= 1 && n <= reader.TrackCount() && reader.TrackIsAudio(n);
                if (ok) {
                    source = reader.TrackStartLBA(n);
                    const uint32_t end = n < reader.TrackCount() ? reader.TrackPregapLBA(n + 1) : reader.GetSectorCount();
                    ok = end > source;
                    length = ok ? end - source : 0;
                }
            } else {
                const uint8_t* data = nullptr;
                uint64_t size = 0;
                ok = t.stock_track == 0 && t.sector_count > 0 && resource_bytes(t.resource, data, size) &&
                     t.offset <= size && (size - t.offset) / kRawSector >= t.sector_count;
                if (ok) {
                    sectors = data + t.offset;
                    length = t.sector_count;
                }
            }
            ok = ok && append_track(s, length, source, sectors, start);
            if (ok) {
                starts[i] = start;
                counts[i] = length;
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) return 1;
    s.cdda_tracks.resize(before);
    std::memset(starts, 0, sizeof(uint32_t) * count);
    std::memset(counts, 0, sizeof(uint32_t) * count);
    return 0;
}

void mod_runtime_set_mounted_disc_resolver(const char* (*path)(void), int (*index)(void)) {
    g_mounted_disc_path = path;
    g_mounted_disc_index = index;
}

int psx_mod_mounted_disc(void) { return g_mounted_disc_index ? g_mounted_disc_index() : 0; }

void psx_mod_set_disc_request_provider(int (*provider)(int* flag)) {
    const RuntimeMods& s = state();
    if (!provider) {
        g_disc_request_provider = nullptr;
        g_disc_request_owner = nullptr;
        return;
    }
    if (!s.plan_in_effect() || !s.activating || !s.current_plugin || s.local_view_plan || netplay_session_active()) {
        return;
    }
    g_disc_request_provider = provider;
    g_disc_request_owner = s.current_plugin;
}

int mod_runtime_disc_request(int* flag) {
    if (!flag) return 0;
    *flag = 0;
    RuntimeMods& s = state();
    if (!g_disc_request_provider || !s.plan_in_effect() || s.local_view_plan || netplay_session_active() ||
        !fntrace_is_game_started()) {
        return 0;
    }
    PsxModEntryContext saved;
    mod_runtime_function_entry_context_save(&saved);
    s.current_plugin = g_disc_request_owner;
    s.current_cpu = nullptr;
    s.finish_requested = false;
    const int wanted = g_disc_request_provider(flag);
    mod_runtime_function_entry_context_restore(&saved);
    return wanted;
}

int psx_mod_read_disc_file(const char* path, void* buffer, uint32_t size, uint32_t* file_size) {
    if (!file_size) return 0;
    *file_size = 0;
    if (!path || !*path || (!buffer && size != 0)) return 0;
    try {
        PS1::ISOReader fallback;
        PS1::ISOReader* reader = nullptr;
        DiscFile file;
        if (locate(path, fallback, reader, file, 0) != FileStatus::ok) return 0;
        if (!buffer) {
            *file_size = file.size;
            return 1;
        }
        if (size < file.size) return 0;
        auto* out = static_cast<uint8_t*>(buffer);
        uint8_t sector[kUserSector];
        for (uint32_t done = 0; done < file.size; done += kUserSector) {
            if (done % (2u << 20) == 0 && g_progress_hook) g_progress_hook();
            if (!read_effective_user_sector(*reader, file.lba + done / kUserSector, sector)) return 0;
            std::memcpy(out + done, sector, std::min(kUserSector, file.size - done));
        }
        if (g_progress_hook) g_progress_hook();
        *file_size = file.size;
        return 1;
    } catch (const std::exception&) {
        *file_size = 0;
        return 0;
    }
}

int psx_mod_disc_file_extent(const char* path, uint32_t* lba, uint32_t* file_size) {
    if (lba) *lba = 0;
    if (file_size) *file_size = 0;
    if (!path || !*path || !lba || !file_size) return 0;
    try {
        PS1::ISOReader fallback;
        PS1::ISOReader* reader = nullptr;
        DiscFile file;
        if (locate(path, fallback, reader, file, 0) != FileStatus::ok) return 0;
        *lba = file.lba;
        *file_size = file.size;
        return 1;
    } catch (const std::exception&) {
        *lba = *file_size = 0;
        return 0;
    }
}

}  // extern "C"
