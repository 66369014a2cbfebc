// Helpers for the sound-processor tests: a machine at start-up with the
// processor enabled, register access and guest time in output frames (the
// ADPCM encoder and signal measurements are in support/audio_signal.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"
#include "support/audio_signal.h"

namespace Tamarind::test {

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
// The next output frame renders exactly `cycles` of guest time from now.
void expect_next_frame_in(uint64_t cycles);
// Everything in the output queue, interleaved.
std::vector<int16_t> pop_output();
// Renders n frames and answers them.
std::vector<int16_t> render(uint64_t n);

// Writes bytes into sound RAM at a byte address.
void load_sound_ram(uint32_t address, const std::vector<uint8_t>& bytes);

// Sound-processor tests: machine reset, processor enabled, main volume full.
class SpuTest : public MachineCoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Reference data in the repository, by path below tests/data/hardware.
std::string hardware_file(const std::string& relative);

}  // namespace Tamarind::test
