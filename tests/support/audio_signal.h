// Test signals: sines, a small ADPCM encoder of our own for the sound
// processor's sample format, and measurements (frequency by zero crossings,
// peak, RMS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tamarind::test {

// A small ADPCM encoder: 28 samples per 16-byte block, the filter and shift
// of each block chosen for the least squared error under the decoder's own
// arithmetic. The last block gets end_flags (0x01 stop, 0x03 repeat), the
// first one loop_start_flag (0x04) when asked.
std::vector<uint8_t> adpcm_encode(const std::vector<int16_t>& pcm, uint8_t end_flags, bool loop_start = false);
// A sine of the given frequency, amplitude and sample rate.
std::vector<int16_t> sine(double hz, double amplitude, double rate, size_t samples);

// Frequency of one channel (0 or 1, of an interleaved stereo signal; channel
// -1 for mono) from rising zero crossings, in Hz at the given rate.
double zero_crossing_hz(const std::vector<int16_t>& s, int channel, double rate);
// Largest magnitude and RMS of one channel.
int peak_of(const std::vector<int16_t>& s, int channel);
double rms_of(const std::vector<int16_t>& s, int channel);

}  // namespace Tamarind::test
