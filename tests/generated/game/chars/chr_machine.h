// A machine for the characters' translated code on synthetic guest memory:
// the actor records, side and control entries, a fake node pool (list 0,
// nodes appended through +0x04), the handler tables poked with handler
// entries, and every callee outside answered by a model through the
// override hook with its call logged: trig as exact integer models, a
// scripted random queue with a draw counter, audio and effect logs.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "generated/game/game_machine.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {

namespace chr {
constexpr uint32_t kRecords = 0x800DB164u, kFirstObject = 0x800DB364u, kSides = 0x800DCB64u;
constexpr uint32_t kObjectSides = 0x800DCBB4u, kControls = 0x800DCC84u, kMasks = 0x800DB090u;
constexpr uint32_t kCharCount = 0x800DB0C9u, kInputGate = 0x800DB0CCu, kRefill = 0x800DCCDCu;
constexpr uint32_t kCycling = 0x800DCD6Cu, kCamera = 0x800CE4CCu, kHandlers = 0x80078FE8u;
constexpr uint32_t kMode14Handlers = 0x80079094u, kMotions = 0x80148000u;
constexpr uint32_t kNodeAlloc = 0x80013BF8u, kNodeFree = 0x80013C90u, kAnimStep = 0x800156ACu;
constexpr uint32_t kMarker = 0x80017984u, kAudio = 0x80024ECCu, kDecide = 0x800353ECu;
constexpr uint32_t kSpriteF5 = 0x800448E0u, kRandom = 0x800586C8u, kAtan2 = 0x80060FB4u;
constexpr uint32_t kMatrix = 0x800632E0u, kSine = 0x80063E3Cu, kCosine = 0x80063F18u;
constexpr uint32_t kCoordInit = 0x8005DCA4u, kModelMap = 0x8005E124u, kModelLink = 0x8005EB8Cu;
constexpr uint32_t kNodes = 0x80150000u, kNodeSize = 0xCCu;
constexpr uint32_t rec(uint32_t i) { return kRecords + 0x80u * i; }
constexpr uint32_t side(uint32_t i) { return kSides + 24u * i; }
constexpr uint32_t control(uint32_t i) { return kControls + 20u * i; }
}  // namespace chr

class ChrMachine : public GameMachine {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3;
        bool operator==(const Call&) const = default;
    };

    void SetUp() override {
        GameMachine::SetUp();
        using namespace chr;
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        model(kNodeAlloc, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            if (nodes_left == 0) return;
            --nodes_left;
            stubbed_alloc(c);
        });
        model(kNodeFree, [this](CPUState& c) {
            const uint32_t n = c.gpr[PSX_REG_A0];
            if (half(n + 0x4A) & 0x8000) return;
            for (uint32_t o = 8; o < 0x78; ++o) set_byte(n + o, 0);
            --live_nodes;
        });
        model(kRandom, [this](CPUState& c) {
            ++draws;
            uint32_t v = 0;
            if (!randoms.empty()) {
                v = randoms.front();
                randoms.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        trig::stand_in_angle_routines(
            [this](uint32_t at, auto answer) { model(at, [answer](CPUState& c) { answer(c); }); });
        for (uint32_t t : {kMarker, kAudio, kSpriteF5, kAnimStep, kMatrix, kCoordInit, kModelMap, kModelLink})
            model(t, {});
        model(kDecide, [this](CPUState& c) {
            set_word(c.gpr[PSX_REG_A0] + 0x0C, decided_input);
            set_word(c.gpr[PSX_REG_A0] + 0x10, decided_trigger);
        });
    }

    void log(uint32_t target, const CPUState& c) {
        calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
    }
    void model(uint32_t target, std::function<void(CPUState&)> fn) {
        stub(target, [this, target, fn](CPUState& c) {
            log(target, c);
            if (fn) fn(c);
        });
    }
    std::vector<Call> of(uint32_t target) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target == target) out.push_back(c);
        return out;
    }
    int count(uint32_t target) const { return static_cast<int>(of(target).size()); }
    std::vector<uint32_t> targets() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls) out.push_back(c.target);
        return out;
    }

    // A fresh node from the pool (zeroed), as the binding would give one.
    uint32_t new_node() {
        CPUState c{};
        stubbed_alloc(c);
        return c.gpr[PSX_REG_V0];
    }
    // Record r with a chain of n fresh nodes, each owned by it.
    uint32_t give_parts(uint32_t r, uint32_t n) {
        uint32_t first = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t node = new_node();
            if (k == 0) first = node;
            set_word(node + 0x4C, r);
            set_word(node + 0x58, k);
        }
        set_word(r + 0x54, first);
        set_byte(r + 0x62, static_cast<uint8_t>(n));
        return first;
    }
    // Record r and its first part node as a script starts them: the
    // node's state fields and the record's position, angles and links
    // cleared, its parts and index kept.
    void fresh(uint32_t r) {
        const uint32_t n = word(r + 0x54);
        for (uint32_t o = 0x08; o < 0x68; ++o)
            if (o < 0x30 || o > 0x31) set_byte(n + o, 0);
        for (uint32_t o = 0x04; o < 0x48; ++o) set_byte(r + o, 0);
        for (uint32_t o = 0x58; o < 0x80; ++o)
            if (o != 0x60 && o != 0x62) set_byte(r + o, 0);
    }
    std::vector<uint32_t> chain(uint32_t r) const {
        std::vector<uint32_t> out;
        uint32_t n = word(r + 0x54);
        for (uint32_t k = 0; k < byte(r + 0x62); ++k, n = word(n + 4)) out.push_back(n);
        return out;
    }

    // Runs routine and checks that the registers a callee keeps come back.
    uint32_t call_keeping(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        uint32_t kept[10];
        for (int k = 0; k < 8; ++k) ctx.gpr[16 + k] = kept[k] = 0x5EED0000u + static_cast<uint32_t>(k);
        ctx.gpr[PSX_REG_FP] = kept[8] = 0x5EED00F0u;
        kept[9] = ctx.gpr[PSX_REG_SP];
        const uint32_t v0 = call_routine(routine, a0, a1, a2, a3);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(ctx.gpr[16 + k], kept[k]) << "s" << k << " of " << std::hex << routine;
        EXPECT_EQ(ctx.gpr[PSX_REG_FP], kept[8]);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], kept[9]);
        return v0;
    }

    std::vector<Call> calls;
    std::deque<uint32_t> randoms;
    int draws = 0;
    int nodes_left = 1000;
    int live_nodes = 0;
    uint32_t next_node = 0, list_tail = 0;
    uint32_t decided_input = 0, decided_trigger = 0;

private:
    void stubbed_alloc(CPUState& c) {
        using namespace chr;
        const uint32_t n = kNodes + kNodeSize * next_node++;
        for (uint32_t o = 0; o < kNodeSize; o += 4) set_word(n + o, 0);
        set_word(n, list_tail);
        if (list_tail) set_word(list_tail + 4, n);
        list_tail = n;
        ++live_nodes;
        c.gpr[PSX_REG_V0] = n;
    }
};

}  // namespace Tamarind::test
