// Data the boot program reads from its image, made for tests and
// benchmarks: the module player's period, sine and effect tables, and small
// 31-sample tracker modules built in code.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tamarind::test::boot {

constexpr uint32_t kModule = 0x80033B6Cu;  // where the boot program keeps its module
constexpr uint32_t kPeriodTable = 0x800437D4u, kSineTable = 0x80043C54u, kTickTable = 0x8004372Cu,
                   kRowTable = 0x80043768u, kExtendedTable = 0x8004379Cu;
constexpr uint32_t kMasterVolume = 0x80043D40u, kStereo = 0x80043D48u;

// Periods of finetune 0 (three octaves), the other finetunes scaled from it.
inline const uint16_t kPeriods0[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                       428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                       214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
inline uint16_t period(uint32_t finetune, uint32_t note) {
    if (finetune == 0) return kPeriods0[note];
    const double f = finetune < 8 ? -double(finetune) : double(16 - finetune);
    return static_cast<uint16_t>(std::lround(kPeriods0[note] * std::pow(2.0, f / 96.0)));
}

// The sound processor pitch of a period, as the player computes it.
inline uint16_t pitch(int32_t period) {
    const int32_t q = 0x6C3E1D / (2 * period);
    return static_cast<uint16_t>((q << 12) / 44100);
}

inline void put32(uint8_t* ram, uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFFu), &v, 4); }
inline void put16(uint8_t* ram, uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFFu), &v, 2); }

// The handler tables as the Parts name the handlers; commands and extended
// commands without a handler of their own go on with the next channel.
inline void install_player_tables(uint8_t* ram, uint32_t master_volume = 0x10000u, uint32_t stereo = 0) {
    for (uint32_t f = 0; f < 16; ++f)
        for (uint32_t n = 0; n < 36; ++n) put16(ram, kPeriodTable + 2 * (36 * f + n), period(f, n));
    for (uint32_t i = 0; i < 32; ++i)
        ram[(kSineTable + i) & 0x1FFFFFu] = static_cast<uint8_t>(std::lround(255 * std::sin(M_PI * i / 32)));
    const uint32_t tick_next = 0x80032C1Cu, row_next = 0x80033834u;
    const uint32_t tick[15] = {0x80032BA4u, 0x80032C74u, 0x80032C98u, 0x80032D14u, 0x80032DF8u,
                               0x80032CB8u, 0x80032D9Cu, 0x80032EA8u, tick_next,   tick_next,
                               0x80032FA0u, tick_next,   tick_next,   tick_next,   0x80032FDCu};
    const uint32_t row[13] = {0x80033800u, 0x80033848u, row_next,    row_next,    0x80033884u,
                              row_next,    0x800338C0u, row_next,    0x800338D0u, 0x800338F0u,
                              0x80033950u, 0x80033970u, 0x80033ADCu};
    const uint32_t extended[14] = {0x800339A0u, 0x800339F4u, row_next, 0x80033A00u, 0x80033A18u,
                                   0x80033A30u, 0x80033A68u, row_next, row_next,    0x80033A80u,
                                   0x80033AACu, row_next,    row_next, 0x80033AD4u};
    for (uint32_t i = 0; i < 15; ++i) put32(ram, kTickTable + 4 * i, tick[i]);
    for (uint32_t i = 0; i < 13; ++i) put32(ram, kRowTable + 4 * i, row[i]);
    for (uint32_t i = 0; i < 14; ++i) put32(ram, kExtendedTable + 4 * i, extended[i]);
    put32(ram, kMasterVolume, master_volume);
    put32(ram, kStereo, stereo);
}

struct Note {
    uint8_t sample = 0;
    uint16_t period = 0;
    uint8_t command = 0, param = 0;
};
struct SampleHeader {
    uint16_t length = 0;  // bytes in sound RAM
    uint8_t finetune = 0, volume = 0;
};
using Pattern = std::vector<std::vector<Note>>;  // row -> channel

// A module of `channels` channels ("HIT<n>" below 10, else "HM<nn>"): the
// 31 headers, the song, the patterns (64 rows each, rows not given are
// empty) and the samples' bytes after them.
inline std::vector<uint8_t> make_module(uint32_t channels, const std::vector<SampleHeader>& samples,
                                        const std::vector<uint8_t>& song, const std::vector<Pattern>& patterns) {
    uint32_t sample_bytes = 0;
    for (const SampleHeader& s : samples) sample_bytes += s.length;
    std::vector<uint8_t> m(1084 + patterns.size() * channels * 256 + sample_bytes, 0);
    std::memcpy(m.data(), "boot test module", 16);
    for (size_t i = 0; i < samples.size() && i < 31; ++i) {
        uint8_t* h = &m[20 + 30 * i];
        h[22] = static_cast<uint8_t>(samples[i].length >> 8);
        h[23] = static_cast<uint8_t>(samples[i].length);
        h[24] = samples[i].finetune;
        h[25] = samples[i].volume;
    }
    m[950] = static_cast<uint8_t>(song.size());
    for (size_t i = 0; i < song.size(); ++i) m[952 + i] = song[i];
    if (channels < 10) {
        std::memcpy(&m[1080], "HIT", 3);
        m[1083] = static_cast<uint8_t>('0' + channels);
    } else {
        m[1080] = 'H', m[1081] = 'M';
        m[1082] = static_cast<uint8_t>('0' + channels / 10);
        m[1083] = static_cast<uint8_t>('0' + channels % 10);
    }
    for (size_t p = 0; p < patterns.size(); ++p)
        for (size_t r = 0; r < patterns[p].size() && r < 64; ++r)
            for (size_t c = 0; c < patterns[p][r].size() && c < channels; ++c) {
                const Note& n = patterns[p][r][c];
                uint8_t* b = &m[1084 + ((p * 64 + r) * channels + c) * 4];
                b[0] = static_cast<uint8_t>((n.sample & 0xF0) | (n.period >> 8));
                b[1] = static_cast<uint8_t>(n.period);
                b[2] = static_cast<uint8_t>(((n.sample & 0x0F) << 4) | (n.command & 0x0F));
                b[3] = n.param;
            }
    for (size_t i = 1084 + patterns.size() * channels * 256; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>(i * 37 + 11);
    return m;
}

// The disc check's jump tables (responses 1..5: data ready, complete by
// state, acknowledge by state, end, error). The way: Init twice, GetTN,
// GetID, Setmode, Setloc to sector 16, ReadN, the descriptor on Pause's
// completion, Setloc to the root directory, ReadN, the scan on Pause's
// acknowledge.
inline void install_disc_check_tables(uint8_t* ram) {
    const uint32_t epilogue = 0x80030E78u, drop = 0x800312D4u;
    const uint32_t by_response[5] = {0x80030F84u, 0x800312A0u, 0x80030FD0u, epilogue, 0x80031388u};
    const uint32_t acknowledge[13] = {drop, drop, 0x800312ECu, drop, 0x80031310u, 0x80031344u, drop,
                                      drop, drop, 0x80031368u, drop, drop, 0x80031260u};
    const uint32_t complete[10] = {0x80031014u, 0x80031038u, epilogue, 0x80031058u, epilogue,
                                   epilogue,    epilogue,    epilogue, 0x80031094u, epilogue};
    for (uint32_t i = 0; i < 5; ++i) put32(ram, 0x800435B4u + 4 * i, by_response[i]);
    for (uint32_t i = 0; i < 13; ++i) put32(ram, 0x800435C8u + 4 * i, acknowledge[i]);
    for (uint32_t i = 0; i < 10; ++i) put32(ram, 0x800435FCu + 4 * i, complete[i]);
}

// A four-channel song of two patterns that plays notes on every channel.
inline std::vector<uint8_t> demo_module() {
    std::vector<Pattern> patterns(2, Pattern(64, std::vector<Note>(4)));
    for (uint32_t r = 0; r < 64; r += 2) {
        for (uint32_t c = 0; c < 4; ++c) {
            Note& n = patterns[r / 32][r % 64][c];
            n.sample = static_cast<uint8_t>(1 + (r + c) % 3);
            n.period = kPeriods0[(r * 5 + c * 7) % 35];  // the search does not reach entry 35
            n.command = static_cast<uint8_t>(c == 1 ? 0 : c == 2 ? 4 : 10);
            n.param = static_cast<uint8_t>(c == 1 ? 0x37 : c == 2 ? 0x46 : 0x02);
        }
    }
    return make_module(4, {{0x400, 0, 48}, {0x200, 0, 40}, {0x300, 0, 63}}, {0, 1, 0}, patterns);
}

}  // namespace Tamarind::test::boot
