// A machine for the object and character behaviour routines: the record
// table with its number bytes, part nodes from a region of their own, and
// every callee outside the group answered by a recording stand-in through
// the override hook (trigonometry by the integer models, the square root
// exactly, random numbers from a script, contact scans and tests from
// answers the test sets), each call logged with its arguments.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "generated/game/game_machine.h"
#include "generated/game/trig_models.h"

namespace Tamarind::test {

inline constexpr uint32_t kRecords = 0x800DB164u, kObjects = 0x800DB364u, kObjSides = 0x800DCBB4u;
inline constexpr uint32_t kCharSides = 0x800DCB64u, kDecisions = 0x800DCC84u;
inline constexpr uint32_t kNodes = 0x80150000u;
inline constexpr uint32_t rec(uint32_t i) { return kRecords + 0x80u * i; }

// The callees of the group by name.
inline constexpr uint32_t kLanded = 0x80042650u, kAudio = 0x80024ECCu, kHit = 0x8002C2F8u;
inline constexpr uint32_t kContactFx = 0x80044A78u, kContact = 0x8002FE44u, kScanPush = 0x8003076Cu;
inline constexpr uint32_t kScan = 0x80030858u, kFirstNode = 0x8002F948u, kRelease = 0x8002F88Cu;
inline constexpr uint32_t kRandom = 0x800586C8u, kTpage = 0x8005C484u, kSqrt = 0x800612BCu;
inline constexpr uint32_t kSine = 0x80063E3Cu, kCosine = 0x80063F18u, kAtan2 = 0x80060FB4u;
inline constexpr uint32_t kMatrix = 0x800632E0u, kPoolTake = 0x80013BF8u, kPoolFree = 0x80013C90u;
inline constexpr uint32_t kBind = 0x8002F4CCu, kMotion = 0x8002F660u, kHeadingTo = 0x8002BBB8u;
inline constexpr uint32_t kCoordSetup = 0x8005DCA4u, kMapModel = 0x8005E124u, kLinkModel = 0x8005EB8Cu;
inline constexpr uint32_t kLand = 0x80042458u, kOutside = 0x8001A2FCu, kEffect = 0x800446E8u;
inline constexpr uint32_t kEffect2 = 0x800448E0u, kNearest = 0x8002C174u, kViewCone = 0x8002C018u;
inline constexpr uint32_t kTurnToward = 0x8002B7C0u, kFace = 0x8002BC00u, kPadForAngle = 0x8002B730u;
inline constexpr uint32_t kDamage = 0x8002D088u, kBlink = 0x8002F7D0u, kStepToward = 0x80016154u;

// The group's own routines.
inline constexpr uint32_t kUpdate = 0x80037E18u, kMove = 0x8003842Cu, kMoveContact = 0x80038490u;
inline constexpr uint32_t kMoveChars = 0x80038694u, kFreeRecord = 0x80038FC8u, kSpawnSprite = 0x80039194u;
inline constexpr uint32_t kResponse = 0x800397DCu;

class ObjectsMachine : public GameMachine {
protected:
    struct Call {
        uint32_t target, a0, a1, a2, a3;
    };

    void SetUp() override {
        GameMachine::SetUp();
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        set_word(0x80080B9Cu, 0x80170200u);
        set_word(0x80080BA0u, 0x80170300u);
        for (uint32_t k = 0; k < 8; ++k) set_word(0x80170300u + 4 * k, 0x80172000u + 0x10 * k);
        install_models();
    }

    void log(uint32_t target, const CPUState& c) {
        calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3]});
    }
    // A stand-in that logs its call and then runs fn.
    void model(uint32_t target, std::function<void(CPUState&)> fn) {
        stub(target, [this, target, fn](CPUState& c) {
            log(target, c);
            if (fn) fn(c);
        });
    }
    // A stand-in answering v0 = value.
    void answer(uint32_t target, uint32_t value) {
        model(target, [value](CPUState& c) { c.gpr[PSX_REG_V0] = value; });
    }

    void install_models() {
        trig::stand_in_angle_routines(
            [this](uint32_t at, auto fn) { model(at, [fn](CPUState& c) { fn(c); }); });
        model(kSqrt, [](CPUState& c) {
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(std::sqrt(static_cast<double>(c.gpr[PSX_REG_A0])));
        });
        model(kRandom, [this](CPUState& c) {
            uint32_t v = 0x0777;
            if (!randoms.empty()) {
                v = randoms.front();
                randoms.pop_front();
            }
            c.gpr[PSX_REG_V0] = v;
        });
        model(kFirstNode, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            c.gpr[PSX_REG_V0] = 0;
            if (r == 0) return;
            uint32_t n = 0;
            if (nodes_left > 0) {
                --nodes_left;
                n = fresh_node();
            }
            set_word(r + 0x54, n);
            if (n && byte(r + 0x62) == 0) set_byte(r + 0x62, 1);
            c.gpr[PSX_REG_V0] = n;
        });
        model(kRelease, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            const uint8_t index = byte(r + 0x60);
            for (uint32_t o = 0; o < 0x80; ++o) set_byte(r + o, 0);
            set_byte(r + 0x60, index);
            if (r < kObjects)
                for (uint32_t o = 0; o < 21; ++o) set_byte(kCharSides + 24 * index + o, 0);
            else
                set_word(kObjSides + 4 * index, 0);
        });
        model(kTpage, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x00120034u; });
        model(kScanPush, [this](CPUState& c) { c.gpr[PSX_REG_V0] = scan_push_result; });
        model(kScan, [this](CPUState& c) { c.gpr[PSX_REG_V0] = scan_result; });
        model(kContact, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = touching.count(c.gpr[PSX_REG_A1]) ? touching[c.gpr[PSX_REG_A1]] : 0;
        });
        for (uint32_t t : {kLanded, kAudio, kHit, kContactFx, kMatrix, kDamage, kBlink, kEffect, kEffect2})
            model(t, {});
    }

    // A zeroed node of the test's region.
    uint32_t fresh_node() {
        const uint32_t n = kNodes + 0xCCu * next_node++;
        for (uint32_t o = 0; o < 0xCC; o += 4) set_word(n + o, 0);
        return n;
    }
    // Record i in use with a fresh first part of the given type and state.
    uint32_t give_part(uint32_t i, uint16_t type = 1, uint16_t state = 1) {
        const uint32_t n = fresh_node();
        set_word(rec(i) + 0x54, n);
        set_byte(rec(i) + 0x62, 1);
        set_half(n + 0x0C, type);
        set_half(n + 0x42, state);
        return n;
    }
    // Object records 4..51 all taken but `free` ones.
    void fill_records(std::initializer_list<uint32_t> free = {}) {
        for (uint32_t i = 4; i < 52; ++i) set_word(rec(i) + 0x54, 0x80160000u);
        for (uint32_t i : free) set_word(rec(i) + 0x54, 0);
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
    int32_t sword(uint32_t a) const { return static_cast<int32_t>(word(a)); }
    int16_t shalf(uint32_t a) const { return static_cast<int16_t>(half(a)); }

    std::vector<Call> calls;
    std::deque<uint32_t> randoms;
    std::map<uint32_t, uint32_t> touching;  // record -> contact value of kContact
    int nodes_left = 1000;
    uint32_t next_node = 0;
    uint32_t scan_push_result = 0xFFFFFFFFu, scan_result = 0xFFFFFFFFu;
};

}  // namespace Tamarind::test
