// The calling contract on a fixture's own call, for the routines that cannot
// end on random data: before the call the registers a routine keeps get
// values of their own and the caller's frame above the four argument slots
// is copied; after it, s0-s7, fp, sp and gp must hold those values and the
// frame must be as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cpu_state.h"

namespace Tamarind::test {

class FixtureContract {
public:
    // frame_bytes: how much of the caller's frame above its argument slots
    // is watched (the fixture's own records must lie beyond it).
    FixtureContract(CPUState& c, const uint8_t* ram, uint32_t seed, uint32_t frame_bytes = 0x100u)
        : c_(c), ram_(ram), sp_(c.gpr[kSp]) {
        uint32_t x = seed * 2654435761u + 0x9E3779B9u;
        for (int i = 0; i < kKeptCount; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c.gpr[kKept[i]] = x;
            kept_[i] = x;
        }
        lo_ = (sp_ & 0x1FFFFFu) + 16u;
        hi_ = lo_ + frame_bytes < kRam ? lo_ + frame_bytes : kRam;
        frame_.assign(ram + lo_, ram + hi_);
    }
    // Register reg (one of those kept) holds v instead: a value the test
    // itself chose.
    void keep(int reg, uint32_t v) {
        for (int i = 0; i < kKeptCount; ++i)
            if (kKept[i] == reg) c_.gpr[reg] = kept_[i] = v;
    }
    // The check, after the routine came back.
    void expect_kept() const {
        for (int i = 0; i < kKeptCount; ++i)
            EXPECT_EQ(c_.gpr[kKept[i]], kept_[i]) << "register " << kKept[i] << " not kept";
        EXPECT_EQ(c_.gpr[kSp], sp_) << "sp not kept";
        for (uint32_t a = lo_; a < hi_; ++a)
            if (ram_[a] != frame_[a - lo_]) {
                ADD_FAILURE() << "store into the caller's frame at sp+" << (a - lo_ + 16u);
                break;
            }
    }

private:
    static constexpr int kSp = 29;
    static constexpr int kKeptCount = 10;
    static constexpr int kKept[kKeptCount] = {16, 17, 18, 19, 20, 21, 22, 23, 28, 30};  // s0-s7, gp, fp
    static constexpr uint32_t kRam = 0x200000u;
    CPUState& c_;
    const uint8_t* ram_;
    uint32_t sp_, lo_ = 0, hi_ = 0;
    uint32_t kept_[kKeptCount] = {};
    std::vector<uint8_t> frame_;
};

}  // namespace Tamarind::test
