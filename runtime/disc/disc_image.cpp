#include "runtime/disc/disc_image.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/diag_hooks.h"
#include "runtime/disc/iso_reader.h"

namespace {

PS1::ISOReader* reader(void* h) { return static_cast<PS1::ISOReader*>(h); }

DiscModView s_view{};

uint32_t mod_extent_start() { return s_view.extent_start ? s_view.extent_start() : 0; }
uint32_t mod_sector_count(uint32_t stock) { return s_view.sector_count ? s_view.sector_count(stock) : stock; }
int mod_read_extent(uint32_t lba, int raw, uint8_t* out, uint32_t len) {
    return s_view.read_extent ? s_view.read_extent(lba, raw, out, len) : 0;
}
void mod_patch_sector(int lba, int raw, uint8_t* sector, int len) {
    if (s_view.patch_sector) s_view.patch_sector(lba, raw, sector, len);
}
int mod_cdda_track_count() { return s_view.cdda_track_count ? s_view.cdda_track_count() : 0; }
uint32_t mod_cdda_track_start(int track) { return s_view.cdda_track_start ? s_view.cdda_track_start(track) : 0; }
int mod_read_cdda_sector(uint32_t lba, uint8_t* out, uint32_t len, int* stock) {
    return s_view.read_cdda_sector ? s_view.read_cdda_sector(lba, out, len, stock) : 0;
}

// Number of the appended extents' data track, or 0 when there is none.
int appended_track(PS1::ISOReader* r) {
    return mod_extent_start() != 0 ? r->TrackCount() + 1 : 0;
}

int read_with_mods(void* h, uint32_t lba, uint8_t* out, uint32_t len, bool raw) {
    const uint32_t need = raw ? 2352 : 2048;
    if (!h || !out || len < need) return 0;
    const uint64_t start = psx_diag_span_begin();
    bool ok = mod_read_extent(lba, raw ? 1 : 0, out, len) == 1;
    if (!ok) ok = raw ? reader(h)->ReadRawSector(lba, out) : reader(h)->ReadSector(lba, out);
    psx_diag_span_end(PSX_SPAN_DISC_READ, start, int(lba));
    if (!ok) return 0;
    mod_patch_sector(int(lba), raw ? 1 : 0, out, int(need));
    return 1;
}

}  // namespace

extern "C" {

void iso_set_mod_view(const DiscModView* view) { s_view = view ? *view : DiscModView{}; }

void* iso_open_checked(const char* path_utf8, char* error, size_t error_size) {
    if (error && error_size) error[0] = '\0';
    if (!path_utf8) return nullptr;
    auto* r = new PS1::ISOReader();
    if (!r->Open(path_utf8)) {
        if (error && error_size) std::snprintf(error, error_size, "%s", r->LastError().c_str());
        delete r;
        return nullptr;
    }
    return r;
}

void* iso_open(const char* path_utf8) { return iso_open_checked(path_utf8, nullptr, 0); }

void iso_close(void* h) { delete reader(h); }

const char* iso_last_error(void* h) { return h ? reader(h)->LastError().c_str() : ""; }

int iso_read_sector(void* h, uint32_t lba, uint8_t* out, uint32_t out_length) {
    return read_with_mods(h, lba, out, out_length, false);
}

int iso_read_raw_sector(void* h, uint32_t lba, uint8_t* out, uint32_t out_length) {
    return read_with_mods(h, lba, out, out_length, true);
}

int iso_read_subq(void* h, uint32_t lba, uint8_t* out, uint32_t out_length, int* valid) {
    if (!h || !out || !valid || out_length < 12) return 0;
    const uint32_t e = mod_extent_start();
    if (e != 0 && lba >= e && lba < mod_sector_count(e)) {
        PS1::write_subq_frame(out, 0x41, uint32_t(reader(h)->TrackCount() + 1), 1, lba - e, lba);
        *valid = 1;
        return 1;
    }
    bool flag = false;
    if (!reader(h)->ReadSubChannelQ(lba, out, &flag)) return 0;
    *valid = flag ? 1 : 0;
    return 1;
}

uint32_t iso_sector_count(void* h) {
    return h ? mod_sector_count(reader(h)->GetSectorCount()) : 0;
}

int iso_track_count(void* h) {
    if (!h) return 1;
    return reader(h)->TrackCount() + (mod_extent_start() != 0 ? 1 : 0);
}

uint32_t iso_track_start_lba(void* h, int track) {
    if (!h) return 0;
    if (track != 0 && track == appended_track(reader(h))) return mod_extent_start();
    return reader(h)->TrackStartLBA(track);
}

uint32_t iso_track_pregap_lba(void* h, int track) {
    if (!h) return 0;
    if (track != 0 && track == appended_track(reader(h))) return mod_extent_start();
    return reader(h)->TrackPregapLBA(track);
}

int iso_track_is_audio(void* h, int track) { return h && reader(h)->TrackIsAudio(track) ? 1 : 0; }

int iso_cdda_track_count(void* h) {
    int n = mod_cdda_track_count();
    return n != 0 ? n : iso_track_count(h);
}

uint32_t iso_cdda_track_start_lba(void* h, int track) {
    if (mod_cdda_track_count() != 0) return mod_cdda_track_start(track);
    return iso_track_start_lba(h, track);
}

uint32_t iso_cdda_track_pregap_lba(void* h, int track) {
    if (mod_cdda_track_count() != 0) return mod_cdda_track_start(track);
    return iso_track_pregap_lba(h, track);
}

int iso_cdda_track_is_audio(void* h, int track) {
    int n = mod_cdda_track_count();
    if (n != 0) return track >= 2 && track <= n ? 1 : 0;
    return iso_track_is_audio(h, track);
}

uint32_t iso_cdda_sector_count(void* h) {
    if (mod_cdda_track_count() != 0) return mod_cdda_track_start(0);
    return iso_sector_count(h);
}

int iso_read_cdda_sector(void* h, uint32_t lba, uint8_t* out, uint32_t out_length) {
    if (!h || !out || out_length < 2352) return 0;
    if (mod_cdda_track_count() == 0) return iso_read_raw_sector(h, lba, out, out_length);
    int stock = 0;
    int r = mod_read_cdda_sector(lba, out, out_length, &stock);
    if (r == 1) return 1;
    if (r == 2) return stock >= 0 && reader(h)->ReadRawSector(uint32_t(stock), out) ? 1 : 0;
    return 0;
}

}  // extern "C"
