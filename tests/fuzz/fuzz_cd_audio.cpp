// CD audio streams: the drive's settings (mode, mute, filter, the four volume
// bytes) from the first bytes, then raw sectors as the reader delivers them
// (their header bytes as read from the sector), each offered as XA audio;
// then CD-DA play from a track and sector the input gives, advanced by the
// cycles it gives, over no disc (the sectors' bytes are plain samples). The decoded and resampled frames stay
// inside their buffers whatever the sound groups hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/spu/spu.h"

namespace {

struct Drive {
    uint8_t mode = 0, muted = 0, file = 0, channel = 0, vol[4] = {0x80, 0, 0, 0x80};
};
Drive g_drive;

const CdromAudioDrivePort kPort = {
    [] { return g_drive.mode; },
    [] { return int(g_drive.muted & 1); },
    [](uint8_t* file, uint8_t* channel) {
        *file = g_drive.file;
        *channel = g_drive.channel;
    },
    [](uint8_t out[4]) { std::memcpy(out, g_drive.vol, 4); },
    [] { return 0; },
    [] { return uint8_t(0x20); },
    [](uint8_t) {},
    [](int, const uint8_t*, int) {},
    []() -> void* { return nullptr; },
    [](int, uint32_t, uint32_t, uint32_t) {},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        spu_init();
        cdrom_audio_set_drive_port(&kPort);
        return true;
    }();
    (void)once;
    cdrom_audio_reset();
    Tamarind::fuzz::Cursor in(data, size);
    g_drive.mode = in.u8();
    g_drive.muted = in.u8();
    g_drive.file = in.u8();
    g_drive.channel = in.u8();
    in.bytes(g_drive.vol, 4);

    // Up to four sectors; a short input fills the rest of a sector with 0.
    for (int s = 0; s < 4 && in.left() > 0; ++s) {
        uint8_t raw[2352] = {};
        const size_t n = std::min<size_t>(in.left(), sizeof raw);
        in.bytes(raw, n);
        const CdromSectorHeader h{raw[15], raw[16], raw[17], raw[18], raw[19]};
        (void)maybe_deliver_xa_audio(raw, 1000 + s, &h);
    }
    const int32_t track = int32_t(in.u8());
    // The drive plays from positions it can reach: the lead-in's two
    // seconds to the end of a 100-minute disc.
    const int32_t lba = int32_t(in.u32() % 450150u) - 150;
    cdrom_audio_play(track, lba);
    process_cdda_stream(in.u32());
    process_cdda_stream(CDROM_CDDA_SECTOR_CYCLES);
    cdrom_audio_stop();
    spu_output_flush();
    return 0;
}
