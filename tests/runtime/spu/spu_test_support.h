// Helpers for the sound-processor tests: a machine at start-up with the
// processor enabled, register access, guest time in output frames, a small
// ADPCM encoder of our own, and signal measurements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"

namespace tamarind::test {

constexpr uint32_t kSpuBase = 0x1F801C00u;
constexpr uint32_t kSpuCnt = 0x1F801DAAu;
constexpr uint32_t kSpuStat = 0x1F801DAEu;

// Voice register slots.
enum VoiceReg { kVolL, kVolR, kPitch, kStart, kAdsrLo, kAdsrHi, kEnv, kLoop };

inline void spu_set(uint32_t address, uint16_t value) { spu_write(address, value); }
inline uint16_t spu_get(uint32_t address) { return spu_read(address); }
inline void voice_set(int v, VoiceReg r, uint16_t value) { spu_write(kSpuBase + 16u * v + 2u * r, value); }
inline uint16_t voice_get(int v, VoiceReg r) { return spu_read(kSpuBase + 16u * v + 2u * r); }
// Key on / key off of a voice mask (0..23).
void key_on(uint32_t mask);
void key_off(uint32_t mask);

// Moves guest time on by n output frames and lets the processor catch up.
void advance_frames(uint64_t n);
// Everything in the output queue, interleaved.
std::vector<int16_t> pop_output();
// Renders n frames and answers them.
std::vector<int16_t> render(uint64_t n);

// Writes bytes into sound RAM at a byte address.
void load_sound_ram(uint32_t address, const std::vector<uint8_t>& bytes);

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

// Sound-processor tests: machine reset, processor enabled, main volume full.
class SpuTest : public MachineCoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Reference data in the repository, by path below tests/data/hardware.
std::string hardware_file(const std::string& relative);

}  // namespace tamarind::test
