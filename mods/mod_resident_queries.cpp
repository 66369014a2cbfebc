// Reads of a finished resident pack, the ring of served disc reads and its
// report for the debug server.
#include "mods/mod_debug.h"
#include "mods/mod_guest_memory.h"
#include "mods/mod_resident_pack.h"
#include "psx_cycles.h"
#include "runtime/disc/digest.h"
#include "runtime/gpu/gpu_ports.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace TamarindV4::resident {
namespace {

struct ResidentEvent {
    uint64_t seq = 0;
    uint64_t frame = 0;
    uint64_t cycle = 0;
    const char* op = nullptr;
    int32_t file = 0;
    uint32_t lba = 0;
    uint32_t bytes = 0;
    uint32_t served = 0;
};

constexpr uint32_t kRing = 8192;
ResidentEvent g_events[kRing];
uint64_t g_event_total = 0;

}  // namespace

void json_string(std::string& out, const char* text) {
    out += '"';
    for (const char* p = text ? text : ""; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

int copy_report(const std::string& text, char* dst, uint32_t dst_size) {
    if (!dst || text.size() >= dst_size) return 0;
    std::memcpy(dst, text.c_str(), text.size() + 1);
    return 1;
}

}  // namespace TamarindV4::resident

using namespace TamarindV4::resident;

extern "C" {

uint32_t psx_resident_file_count(const PSXResidentPack* pack) { return pack ? uint32_t(pack->files.size()) : 0; }

const uint8_t* psx_resident_file(const PSXResidentPack* pack, uint32_t index, uint32_t* size_out,
                                 uint32_t* stored_size_out) {
    if (!pack || index >= pack->files.size()) return nullptr;
    const PSXResidentPack::FileRec& f = pack->files[index];
    if (size_out) *size_out = f.size;
    if (stored_size_out) *stored_size_out = f.stored_size;
    return pack->blob_bytes(f.blob);
}

uint32_t psx_resident_file_lba(const PSXResidentPack* pack, uint32_t index) {
    return pack && index < pack->files.size() ? pack->files[index].lba : 0;
}

uint32_t psx_resident_file_stock(const PSXResidentPack* pack, uint32_t index) {
    return pack && index < pack->files.size() ? pack->files[index].stock : 0;
}

uint32_t psx_resident_modified_files(const PSXResidentPack* pack) { return pack ? pack->modified : 0; }

const uint8_t* psx_resident_find_lba(const PSXResidentPack* pack, uint32_t lba, uint32_t bytes, uint32_t* index_out) {
    if (!pack || pack->files.empty() || pack->lba_order.size() != pack->files.size()) return nullptr;
    const auto& order = pack->lba_order;
    const auto after = std::upper_bound(order.begin(), order.end(), lba,
                                        [&](uint32_t want, uint32_t i) { return want < pack->files[i].lba; });
    if (after == order.begin()) return nullptr;
    const uint32_t index = *(after - 1);
    const PSXResidentPack::FileRec& f = pack->files[index];
    const uint64_t offset = uint64_t(lba - f.lba) * 2048;
    if (offset > f.stored_size || f.stored_size - offset < bytes) return nullptr;
    const uint8_t* base = pack->blob_bytes(f.blob);
    if (!base) return nullptr;
    if (index_out) *index_out = index;
    return base + offset;
}

uint32_t psx_resident_derived_count(const PSXResidentPack* pack) { return pack ? uint32_t(pack->derived.size()) : 0; }

const uint8_t* psx_resident_derived(const PSXResidentPack* pack, uint32_t index, uint32_t* file_out,
                                    uint32_t* tag_out, uint8_t* param_out, uint32_t* size_out) {
    if (!pack || index >= pack->derived.size()) return nullptr;
    const PSXResidentPack::DerivedRec& d = pack->derived[index];
    if (d.blob >= pack->blobs.size()) return nullptr;
    if (file_out) *file_out = d.file;
    if (tag_out) *tag_out = d.tag;
    if (param_out) std::memcpy(param_out, d.param.data(), d.param.size());
    if (size_out) *size_out = pack->blobs[d.blob].size;
    return pack->blob_bytes(d.blob);
}

int psx_resident_guest_ranges_match(const PSXResidentGuestRange* ranges, uint32_t count, const char* hex_text) {
    if (count == 0 || !ranges || !hex_text) return 0;
    PsxSha256Ctx ctx;
    psx_sha256_init(&ctx);
    uint8_t piece[256];
    for (uint32_t r = 0; r < count; ++r) {
        const PSXResidentGuestRange& range = ranges[r];
        if (range.end < range.begin) return 0;
        uint32_t filled = 0;
        for (uint32_t a = range.begin; a != range.end; ++a) {
            piece[filled++] = uint8_t(psx_mod_read_byte(a));
            if (filled == sizeof piece) {
                psx_sha256_update(&ctx, piece, filled);
                filled = 0;
            }
        }
        if (filled) psx_sha256_update(&ctx, piece, filled);
    }
    uint8_t digest[32];
    psx_sha256_final(&ctx, digest);
    return hex(digest, sizeof digest) == hex_text ? 1 : 0;
}

int psx_resident_record(const char* op, int32_t file, uint32_t lba, uint32_t bytes, uint32_t served) {
    const uint64_t n = g_event_total++;
    ResidentEvent& e = g_events[n % kRing];
    e.seq = n;
    e.frame = s_frame_count;
    e.cycle = psx_get_cycle_count();
    e.op = op && *op ? op : "?";
    e.file = file;
    e.lba = lba;
    e.bytes = bytes;
    e.served = served ? 1 : 0;
    return int(e.served);
}

// The bounds and the limit compare unsigned: -1 is the largest value, so a
// frame_hi of -1 sets no upper bound and a count of -1 no limit.
int psx_resident_events_json(char* buf, uint32_t cap, int frame_lo, int frame_hi, int count) {
    const uint64_t lo = uint64_t(int64_t(frame_lo));
    const uint64_t hi = uint64_t(int64_t(frame_hi));
    const uint64_t max_entries = uint64_t(int64_t(count));
    const uint64_t total = g_event_total;
    const uint64_t window = std::min<uint64_t>(total, kRing);
    std::vector<const ResidentEvent*> picked;
    for (uint64_t i = 0; i < window && picked.size() < max_entries; ++i) {
        const ResidentEvent& e = g_events[(total - 1 - i) % kRing];
        if (e.frame >= lo && e.frame <= hi) picked.push_back(&e);
    }
    std::string out = "{\"total\":" + std::to_string(total) + ",\"capacity\":" + std::to_string(kRing) +
                      ",\"entries\":[";
    for (size_t k = picked.size(); k-- > 0;) {
        const ResidentEvent& e = *picked[k];
        if (k + 1 != picked.size()) out += ',';
        out += "{\"seq\":" + std::to_string(e.seq) + ",\"frame\":" + std::to_string(e.frame) +
               ",\"cycle\":" + std::to_string(e.cycle) + ",\"op\":";
        json_string(out, e.op);
        out += ",\"file\":" + std::to_string(e.file) + ",\"lba\":" + std::to_string(e.lba) +
               ",\"bytes\":" + std::to_string(e.bytes) + ",\"served\":" + std::to_string(e.served) + "}";
    }
    out += "]}";
    return copy_report(out, buf, cap);
}

}  // extern "C"
