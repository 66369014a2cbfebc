// The throws machine for the arcing, raining, lobbing, ring and shock
// throws: an object thrown as the throw routine leaves it (sub-state and
// timer 0, the heading and the kind word written, the launch routine called,
// then the state given), the records stepped as the per-frame object pass
// does, the searches and turns answered by models the test steers, and the
// plain run against the run with every interrupt check switching away and
// back.
#pragma once

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {

inline constexpr uint32_t kOrient = 0x80038F34u, kTypeCount = 0x80039DA8u, kShrink = 0x80039C70u;
inline constexpr uint32_t kDrawGround = 0x800161B0u, kStruck = 0x8002EC24u, kGroundState = 0x8002EFBCu;
inline constexpr uint32_t kToSprite = 0x80044590u, kDropCounts = 0x800DCD65u;
inline constexpr uint32_t kPlayPhase = 0x800DB0CCu, kPlayFlags = 0x800DB0E4u;

class ArcsMachine : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kOrient, kStruck, kGroundState}) model(t, {});
        model(kDrawGround, [this](CPUState& c) { drawn.push_back(shalf(c.gpr[PSX_REG_A0] + 0x50)); });
        model(kViewCone, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = cone_target >= 0 ? static_cast<uint32_t>(cone_target) : byte(c.gpr[PSX_REG_A0] + 0x60);
        });
        model(kHeadingTo, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading_to; });
        // Turns a1 toward a0 by at most a2 on the 4096-unit circle.
        model(kTurnToward, [](CPUState& c) {
            const int32_t from = static_cast<int32_t>(c.gpr[PSX_REG_A1]), step = static_cast<int32_t>(c.gpr[PSX_REG_A2]);
            int32_t d = ((static_cast<int32_t>(c.gpr[PSX_REG_A0]) - from + 0x800) & 0xFFF) - 0x800;
            d = d > step ? step : d < -step ? -step : d;
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>((from + d) & 0xFFFF);
        });
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        // The motion steps: the move with gravity a2, then (with contacts)
        // the contact the test names (-1: none).
        model(kMove, [this](CPUState& c) { move(c); });
        model(kMoveContact, [this](CPUState& c) {
            move(c);
            c.gpr[PSX_REG_V0] = contact;
        });
        set_half(kPlayPhase, 1);
    }

    void move(CPUState& c) {
        const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
        for (uint32_t o = 0; o < 12; o += 4) {
            set_word(p + 0x18 + o, word(p + 0x18 + o) + word(p + 0x24 + o));
            set_word(r + 0x18 + o, static_cast<uint32_t>(static_cast<int16_t>(half(p + 0x1A + o))));
        }
        set_word(p + 0x28, word(p + 0x28) + c.gpr[PSX_REG_A2]);
    }
    // Object record i (a fresh part of the type at x, y, z) thrown by
    // character record 0 at heading h with the kind through the launch
    // routine, then given the state.
    uint32_t thrown(uint32_t launch, uint16_t state, uint32_t i, uint32_t kind, uint32_t h = 0x300, uint16_t type = 2,
                    int x = 0x100, int y = -0x200, int z = 0x80, bool switching = false) {
        const uint32_t p = give_part(i, type, 1);
        place(i, x, y, z);
        set_word(rec(i) + 0x74, h);
        set_word(p + 0x5C, kind);
        set_byte(rec(i) + 0x6D, 1);
        set_byte(rec(i) + 0x6E, 1);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        run_as(switching, launch, rec(i), p, rec(0), h);
        set_half(p + 0x42, state);
        return p;
    }
    void place(uint32_t i, int x, int y, int z) {
        const uint32_t p = word(rec(i) + 0x54);
        const int v[3] = {x, y, z};
        for (uint32_t k = 0; k < 3; ++k) {
            set_word(rec(i) + 0x18 + 4 * k, static_cast<uint32_t>(v[k]));
            if (p) set_word(p + 0x18 + 4 * k, static_cast<uint32_t>(v[k]) << 16);
        }
    }
    // One pass over the object records as the per-frame pass makes it: each
    // record whose first part is in `state` goes to the routine with its
    // kind word.
    void pass(uint32_t routine, uint16_t state, bool switching = false) {
        for (uint32_t i = 4; i < 52; ++i) {
            const uint32_t p = word(rec(i) + 0x54);
            if (p - kNodes < 0x10000u && half(p + 0x42) == state) run_as(switching, routine, rec(i), p, word(p + 0x5C));
        }
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }
    // Records, nodes, side entries and counters cleared, the record numbers
    // written again.
    void clear_world() {
        calls.clear();
        drawn.clear();
        randoms.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < 0x800DCD80u; a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        for (uint32_t a = kNodes; a < kNodes + 0xCC * 200; a += 4) set_word(a, 0);
    }
    // The scenario run plainly and with every check switching away and back
    // leaves the same memory and the same calls.
    template <class Scenario>
    void expect_switching_changes_nothing(Scenario scenario) {
        auto once = [&](bool switching) {
            clear_world();
            scenario(switching);
            std::vector<uint32_t> t = targets();
            return std::make_pair(t, std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
        };
        const auto plain = once(false);
        const auto switched = once(true);
        EXPECT_EQ(plain.first, switched.first);
        EXPECT_TRUE(plain.second == switched.second);
    }
    // Random bytes in the object records, in a part node and in the side
    // entries; the node's owner a random object record.
    uint32_t scramble(std::mt19937& rng, uint32_t& r) {
        for (uint32_t a = rec(4); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        for (uint32_t a = kCharSides; a < 0x800DCD80u; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        nodes_left = static_cast<int>(rng() % 4);
        scan_result = rng() % 3 == 0 ? rng() : rng() % 8;
        contact = rng() % 2 ? 0xFFFFFFFFu : rng() % 52;
        cone_target = static_cast<int32_t>(rng() % 52);
        heading_to = rng();
        outside = rng() % 2;
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 8);
        return p;
    }

    std::vector<int16_t> drawn;  // the size +0x50 of each node drawn on the ground
    int32_t cone_target = -1;    // the cone search's answer (-1: the searcher itself)
    uint32_t heading_to = 0, outside = 0, contact = 0xFFFFFFFFu;
};

}  // namespace Tamarind::test
