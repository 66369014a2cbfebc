#include "support/audio_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Tamarind::test {

namespace {

const int kF0[5] = {0, 60, 115, 98, 122};
const int kF1[5] = {0, 0, -52, -55, -60};

int clamp16(int x) { return std::clamp(x, -32768, 32767); }

// Encodes 28 samples with one filter and shift; answers the squared error
// and leaves the nibbles and the filter state.
double try_block(const int16_t* x, int filter, int shift, int& s1, int& s2, uint8_t* nibbles) {
    double err = 0;
    for (int i = 0; i < 28; ++i) {
        int pred = (s1 * kF0[filter] + s2 * kF1[filter] + 32) >> 6;
        double want = (static_cast<double>(x[i]) - pred) * std::ldexp(1.0, shift) / 4096.0;
        int nib = static_cast<int>(std::lround(want));
        nib = std::clamp(nib, -8, 7);
        int dec = clamp16(((nib * 4096) >> shift) + pred);
        err += static_cast<double>(x[i] - dec) * (x[i] - dec);
        nibbles[i] = static_cast<uint8_t>(nib & 0xF);
        s2 = s1;
        s1 = dec;
    }
    return err;
}

}  // namespace

std::vector<uint8_t> adpcm_encode(const std::vector<int16_t>& pcm, uint8_t end_flags, bool loop_start) {
    size_t blocks = (pcm.size() + 27) / 28;
    std::vector<int16_t> padded(pcm);
    padded.resize(blocks * 28, 0);
    std::vector<uint8_t> out(blocks * 16, 0);
    int s1 = 0, s2 = 0;
    for (size_t b = 0; b < blocks; ++b) {
        double best = std::numeric_limits<double>::max();
        int best_f = 0, best_sh = 0, best_s1 = 0, best_s2 = 0;
        uint8_t best_nib[28] = {};
        for (int f = 0; f < 5; ++f) {
            for (int sh = 0; sh <= 12; ++sh) {
                int t1 = s1, t2 = s2;
                uint8_t nib[28];
                double e = try_block(&padded[b * 28], f, sh, t1, t2, nib);
                if (e < best) {
                    best = e;
                    best_f = f, best_sh = sh, best_s1 = t1, best_s2 = t2;
                    std::memcpy(best_nib, nib, sizeof nib);
                }
            }
        }
        s1 = best_s1, s2 = best_s2;
        uint8_t* blk = &out[b * 16];
        blk[0] = static_cast<uint8_t>((best_f << 4) | best_sh);
        blk[1] = static_cast<uint8_t>((b + 1 == blocks ? end_flags : 0) | (b == 0 && loop_start ? 4 : 0));
        for (int i = 0; i < 14; ++i) blk[2 + i] = static_cast<uint8_t>(best_nib[2 * i] | (best_nib[2 * i + 1] << 4));
    }
    return out;
}

std::vector<int16_t> sine(double hz, double amplitude, double rate, size_t samples) {
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i) {
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate)));
    }
    return s;
}

namespace {
double at(const std::vector<int16_t>& s, int channel, size_t i) {
    return channel < 0 ? s[i] : s[2 * i + static_cast<size_t>(channel)];
}
size_t frames_of(const std::vector<int16_t>& s, int channel) { return channel < 0 ? s.size() : s.size() / 2; }
}  // namespace

double zero_crossing_hz(const std::vector<int16_t>& s, int channel, double rate) {
    double first = -1, last = -1;
    int count = 0;
    size_t n = frames_of(s, channel);
    for (size_t i = 1; i < n; ++i) {
        double a = at(s, channel, i - 1), b = at(s, channel, i);
        if (a < 0 && b >= 0) {
            double t = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            count++;
        }
    }
    if (count < 2) return 0;
    return (count - 1) / (last - first) * rate;
}

int peak_of(const std::vector<int16_t>& s, int channel) {
    int p = 0;
    for (size_t i = 0; i < frames_of(s, channel); ++i) p = std::max(p, std::abs(static_cast<int>(at(s, channel, i))));
    return p;
}

double rms_of(const std::vector<int16_t>& s, int channel) {
    double sum = 0;
    size_t n = frames_of(s, channel);
    for (size_t i = 0; i < n; ++i) sum += at(s, channel, i) * at(s, channel, i);
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

}  // namespace Tamarind::test
