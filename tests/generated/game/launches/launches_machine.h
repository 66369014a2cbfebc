// The launched objects' machine: the objects machine with the motion steps,
// tilt, steering, following, landed-state set-up, free record search,
// headings, play-area test and wall drawing answered by recording stand-ins
// whose answers the test sets, and a step that runs an object's per-frame
// routine frame by frame.
#pragma once

#include <cstdlib>

#include "generated/game/objects/objects_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kTilt = 0x80038F34u, kSteer = 0x80039000u, kFollow = 0x80039D08u;
inline constexpr uint32_t kShadeQuad = 0x80017B34u;

class LaunchesMachine : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        // The motion steps move the first part by its speeds (no gravity
        // here) and carry the integer y into the record; they answer `touch`.
        for (uint32_t step : {kMoveChars, kMoveContact}) {
            model(step, [this](CPUState& c) {
                const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
                for (uint32_t axis = 0; axis < 3; ++axis)
                    set_word(p + 0x18 + 4 * axis, word(p + 0x18 + 4 * axis) + word(p + 0x24 + 4 * axis));
                set_word(r + 0x1C, static_cast<uint32_t>(static_cast<int32_t>(shalf(p + 0x1E))));
                c.gpr[PSX_REG_V0] = touch;
            });
        }
        // The landed-state set-up: state 6 and its defaults (nothing with a
        // holder).
        model(kLand, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
            if (word(r + 0x78) != 0) return;
            set_half(p + 0x42, 6);
            set_half(p + 0x44, 0);
            set_half(p + 0x50, 0x100);
            set_word(p + 0x60, 0x5A5);
            for (uint32_t o : {0x09u, 0x0Au, 0x0Bu}) set_byte(p + o, 0x33);
        });
        // The steering toward a character stores its heading and speed.
        model(kSteer, [this](CPUState& c) {
            set_word(c.gpr[PSX_REG_A0] + 0x74, steer_heading);
            set_word(c.gpr[PSX_REG_A0] + 0x70, c.gpr[PSX_REG_A2]);
        });
        model(kFollow, [this](CPUState& c) { c.gpr[PSX_REG_V0] = followed ? followed : c.gpr[PSX_REG_A1]; });
        model(kHeadingTo, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading_to; });
        model(kTurnToward, [](CPUState& c) { c.gpr[PSX_REG_V0] = turn_toward(c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]); });
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = ahead; });
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kFreeRecord, [this](CPUState& c) { c.gpr[PSX_REG_V0] = free_record; });
        for (uint32_t t : {kTilt, kShadeQuad}) model(t, {});
    }

    // The bounded turn of the character code: the wanted angle itself when
    // near enough, else one step toward it.
    static uint32_t turn_toward(uint32_t wanted, uint32_t current, uint32_t step) {
        const int32_t a = static_cast<int16_t>(wanted), b = static_cast<int16_t>(current), s = static_cast<int16_t>(step);
        const int32_t d = std::abs(a - b);
        if (d <= s || d >= 0x1000 - s) return static_cast<uint32_t>(a);
        return ((a - b) & 0xFFF) <= 0x7FF ? static_cast<uint32_t>((b + s) & 0xFFF) : static_cast<uint32_t>((b - s) & 0xFFF);
    }

    // A five-argument launch: the kind on the guest stack.
    void launch(uint32_t routine, uint32_t r, uint32_t p, uint32_t source, uint32_t heading, uint32_t kind) {
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(routine, r, p, source, heading);
    }
    // Frames of a per-frame routine until done() or `limit` frames; answers
    // the frames run.
    int frames_until(uint32_t routine, uint32_t r, uint32_t p, uint32_t a2, const std::function<bool()>& done,
                     int limit) {
        int n = 0;
        while (n < limit && !done()) {
            call_routine(routine, r, p, a2);
            ++n;
        }
        return n;
    }
    // The calls to `target` whose a0 (or, for the sound, the id) is `a0`.
    int count_of(uint32_t target, uint32_t a0) const {
        int n = 0;
        for (const Call& c : calls) n += c.target == target && c.a0 == a0;
        return n;
    }
    uint32_t side_counter(uint32_t i) const { return half(kObjSides + 4 * i + 2); }

    uint32_t touch = 0xFFFFFFFFu, steer_heading = 0x123, followed = 0, heading_to = 0, ahead = 0;
    uint32_t outside = 0, free_record = 0;
};

}  // namespace Tamarind::test
