// The throws machine for flights over several frames: the three motion
// steps as stand-ins that move the part by its velocity (gravity added
// after) and answer contacts from a script, random numbers from a script
// that fails on a draw past its end or a number left undrawn, and the
// callees the weaving, running and trailing throws add as logged stand-ins.
#pragma once

#include <deque>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kOrient = 0x80038F34u, kFollow = 0x80039D08u, kAimDive = 0x80039000u;
inline constexpr uint32_t kKnockUp = 0x8002C654u, kImpact = 0x80044004u, kLoaderStep = 0x800279C8u;
inline constexpr uint32_t kCatch = 0x8002D1F8u, kTypeCount = 0x80039DA8u, kFromBlock = 0x8004524Cu;
inline constexpr uint32_t kFalling = 0x80039414u;

class FlightMachine : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kOrient, kFollow, kAimDive, kKnockUp, kImpact, kLoaderStep, kCatch, kTypeCount, kFalling})
            model(t, {});
        model(kRandom, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            if (randoms.empty()) {
                if (!lax_randoms) ADD_FAILURE() << "a random number drawn past the script";
                return;
            }
            c.gpr[PSX_REG_V0] = randoms.front();
            randoms.pop_front();
        });
        for (uint32_t t : {kMove, kMoveContact, kMoveChars})
            model(t, [this](CPUState& c) { step_part(c); });
    }
    void TearDown() override {
        if (!lax_randoms) {
            EXPECT_TRUE(randoms.empty()) << randoms.size() << " scripted random numbers not drawn";
        }
        ThrowsMachine::TearDown();
    }

    // One motion step: position += velocity, the record's words from the
    // halves, then the gravity; the contact is the script's next (or -1).
    void step_part(CPUState& c) {
        const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
        for (uint32_t k = 0; k < 3; ++k) {
            set_word(p + 0x18 + 4 * k, word(p + 0x18 + 4 * k) + word(p + 0x24 + 4 * k));
            set_word(r + 0x18 + 4 * k, static_cast<uint32_t>(static_cast<int32_t>(shalf(p + 0x1A + 4 * k))));
        }
        set_word(p + 0x28, word(p + 0x28) + c.gpr[PSX_REG_A2]);
        c.gpr[PSX_REG_V0] = 0xFFFFFFFFu;
        if (!hits.empty()) {
            c.gpr[PSX_REG_V0] = hits.front();
            hits.pop_front();
        }
    }
    // The part's integer y (and the record's), as a move would leave it.
    void place_y(uint32_t r, uint32_t p, int y) {
        set_half(p + 0x1E, static_cast<uint16_t>(y));
        set_word(r + 0x1C, static_cast<uint32_t>(y));
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }

    std::deque<uint32_t> hits;
    bool lax_randoms = false;
};

}  // namespace Tamarind::test
