// The lit stage scene in synthetic guest memory: the subject (record 0)
// with its first part node, the reflection (record 5) and the zone probe
// (record 6, not pushable), the step table and the finale's jump table as
// the game's data holds them, camera paths in the work area at 0x80170000,
// and every callee outside the scene answered by a logged model through
// the override hook: the direction angles from a table, the bounded turn
// and step as their Parts give them, the contact test by circles, the
// packet header, link and semi-transparency as the SDK writes them, the
// mode change as the main loop makes it. A frame helper runs a step
// handler per frame, advances the frame counter and scripts the pads.
#pragma once

#include <functional>
#include <map>

#include "generated/game/play_machine.h"

#include "generated/game/scene/scene_log.h"

namespace Tamarind::test {

inline constexpr uint32_t kGame = 0x800DB090u, kSubject = 0x800DB164u, kReflection = 0x800DB3E4u;
inline constexpr uint32_t kProbe = 0x800DB464u, kRecord7 = 0x800DB4E4u;
inline constexpr uint32_t kModeWord = 0x800CE62Cu, kModeDone = 0x800CE630u, kModeState = 0x800CE634u;
inline constexpr uint32_t kSubState = 0x800CE63Cu, kSubDone = 0x800CE640u;
inline constexpr uint32_t kHeld = 0x800CE530u, kPress = 0x800CE53Cu, kFrames = 0x800CE624u;
inline constexpr uint32_t kFade = 0x800CE2B2u, kCamera = 0x800CE4A8u, kPathIndex = 0x800DB0DCu;
inline constexpr uint32_t kWork = 0x80170000u, kStepTable = 0x80078EE8u, kFinaleCases = 0x80010C04u;
inline constexpr uint32_t kPacketWord = 0x800CE6CCu, kBufferIndex = 0x800CE644u;

// The scene's routines.
inline constexpr uint32_t kSlide1 = 0x8004E33Cu, kHold1 = 0x8004E42Cu, kSlide2 = 0x8004E588u, kHold2 = 0x8004E6D8u;
inline constexpr uint32_t kHandler = 0x8004E8B4u, kSetUp = 0x8004EAD4u, kWalkIn = 0x8004EE38u;
inline constexpr uint32_t kForward = 0x8004EED8u, kFreeWalk = 0x8004EFA4u, kToCounter = 0x8004F050u;
inline constexpr uint32_t kBack = 0x8004F2FCu, kBackdrop = 0x8004F3C4u, kLeave = 0x8004F5F4u;
inline constexpr uint32_t kWalkUp = 0x8004F6D0u, kWalkLeft = 0x8004F874u, kFreeWalk2 = 0x8004F9C4u;
inline constexpr uint32_t kToCounter2 = 0x8004FA3Cu, kFinale = 0x8004FCE8u, kSceneEnd = 0x8004FF50u;
inline constexpr uint32_t kWalk = 0x80052CFCu, kReflect = 0x80052E7Cu, kZones1 = 0x80052F28u, kZones2 = 0x80053204u;

// Their callees outside the scene.
inline constexpr uint32_t kView = 0x8005E274u, kSound = 0x80024ECCu, kStep16 = 0x80016154u;
inline constexpr uint32_t kTextVram = 0x80018D84u, kNumber = 0x8005191Cu, kRelease = 0x8002F88Cu;
inline constexpr uint32_t kBind = 0x8002F4CCu, kMotion = 0x8002F660u, kGlobalMotion = 0x8002F6C0u;
inline constexpr uint32_t kToggle = 0x8002F7D0u, kFirstNode = 0x8002F948u, kStageModel = 0x80032184u;
inline constexpr uint32_t kQuad = 0x80017DBCu, kListRelease = 0x800141A4u, kPoolNode = 0x80013BF8u;
inline constexpr uint32_t kNextMode = 0x8001205Cu, kDirection = 0x8002B668u, kTurn = 0x8002B7C0u;
inline constexpr uint32_t kRotation = 0x800632E0u, kScaleColumns = 0x800616C4u, kLight = 0x8005F028u;
inline constexpr uint32_t kBackground = 0x8005E19Cu, kCoordsUpdate = 0x80015988u, kDrawModel = 0x8005D4B4u;
inline constexpr uint32_t kGouraud = 0x8005C828u, kLinkPacket = 0x8005C6ACu, kSemi = 0x8005C760u;
inline constexpr uint32_t kScreen = 0x80012F08u, kProjection = 0x8005CE68u, kCoordInit = 0x8005DCA4u;
inline constexpr uint32_t kMapModel = 0x8005E124u, kLinkObject = 0x8005EB8Cu, kUpload = 0x80014280u;
inline constexpr uint32_t kSprite = 0x80045A94u, kSlidingCell = 0x800462F8u, kLabel = 0x8004619Cu;

// Stand-in step handlers named by the step table.
inline constexpr uint32_t kStepStub = 0x80FE2000u;

class SceneMachine : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        psx_scene_reset_notes();
        for (uint32_t k : {0u, 1u, 2u, 3u, 5u, 6u, 7u}) use(k);
        set_half(node(6) + 0x4A, 0x100);
        for (uint32_t f : {kView, kSound, kTextVram, kNumber, kRelease, kBind, kMotion, kGlobalMotion, kToggle,
                           kStageModel, kQuad, kListRelease, kRotation, kScaleColumns, kLight, kBackground,
                           kCoordsUpdate, kDrawModel, kScreen, kProjection, kCoordInit, kMapModel, kLinkObject,
                           kUpload, kPush})
            model(f, {});
        // The bounded step toward a target, 16-bit signed.
        model(kStep16, [](CPUState& c) {
            const int16_t a = static_cast<int16_t>(c.gpr[PSX_REG_A0]), t = static_cast<int16_t>(c.gpr[PSX_REG_A1]);
            const int32_t step = static_cast<int16_t>(c.gpr[PSX_REG_A2]);
            const int32_t d = static_cast<int16_t>(t - a);
            const int32_t v = std::abs(d) <= step ? t : d > 0 ? a + step : a - step;
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
        });
        // Direction angles by the four bits: up +z, right +x, left -x,
        // down -z (the camera yaw 0 of the scene).
        model(kDirection, [this](CPUState& c) {
            const uint32_t bits = (c.gpr[PSX_REG_A0] >> 12) & 0xF;
            c.gpr[PSX_REG_V0] = directions.count(bits) ? directions[bits] : 0u;
        });
        // The turn toward a target angle the shorter way, by at most the step.
        model(kTurn, [](CPUState& c) {
            const int32_t target = static_cast<int16_t>(c.gpr[PSX_REG_A0]);
            const int32_t current = static_cast<int16_t>(c.gpr[PSX_REG_A1]);
            const int32_t step = static_cast<int16_t>(c.gpr[PSX_REG_A2]);
            const int32_t d = std::abs(target - current);
            int32_t v = target;
            if (!(d <= step || d >= 4096 - step))
                v = ((target - current) & 0xFFF) <= 0x7FF ? (current + step) & 0xFFF : (current - step) & 0xFFF;
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(v);
        });
        // Circles on the floor: the depth of the overlap, or 0.
        model(kContact, [this](CPUState& c) {
            const uint32_t a = c.gpr[PSX_REG_A0], b = c.gpr[PSX_REG_A1];
            const double dx = double(static_cast<int32_t>(word(a + 0x18))) - static_cast<int32_t>(word(b + 0x18));
            const double dz = double(static_cast<int32_t>(word(a + 0x20))) - static_cast<int32_t>(word(b + 0x20));
            const double reach = static_cast<int16_t>(half(a + 0x68)) + static_cast<int16_t>(half(b + 0x68));
            const double d = std::sqrt(dx * dx + dz * dz);
            c.gpr[PSX_REG_V0] = reach > 0 && d < reach ? static_cast<uint32_t>(static_cast<int32_t>(reach - std::floor(d))) : 0u;
        });
        model(kFirstNode, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            c.gpr[PSX_REG_V0] = nodes_given ? use((r - kRecords) / 0x80) : 0u;
        });
        model(kPoolNode, [this](CPUState& c) { c.gpr[PSX_REG_V0] = pool_node; });
        model(kNextMode, [this](CPUState& c) {
            set_word(kModeWord, c.gpr[PSX_REG_A0]);
            for (uint32_t a : {kModeState, kSubState, kModeDone, 0x800CE638u, kSubDone}) set_word(a, 0);
        });
        model(kGouraud, [this](CPUState& c) {
            set_byte(c.gpr[PSX_REG_A0] + 3, 8);
            set_byte(c.gpr[PSX_REG_A0] + 7, 0x38);
        });
        model(kLinkPacket, [this](CPUState& c) {
            const uint32_t e = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
            set_word(p, (word(p) & 0xFF000000u) | (word(e) & 0xFFFFFFu));
            set_word(e, (word(e) & 0xFF000000u) | (p & 0xFFFFFFu));
        });
        model(kSemi, [this](CPUState& c) {
            const uint32_t p = c.gpr[PSX_REG_A0];
            set_byte(p + 7, c.gpr[PSX_REG_A1] ? byte(p + 7) | 2 : byte(p + 7) & ~2);
        });
        for (uint32_t f : {kSprite, kSlidingCell, kLabel})
            model(f, [this, f](CPUState& c) {
                draws.push_back({f, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                                 f == kLabel ? c.gpr[PSX_REG_A3] : word(c.gpr[PSX_REG_SP] + 0x10)});
            });
        // The step table names logged stand-ins; the finale's table its cases.
        for (uint32_t s = 0; s < 14; ++s) {
            set_word(kStepTable + 4 * s, kStepStub + 0x10 * s);
            model(kStepStub + 0x10 * s, {});
        }
        const uint32_t cases[5] = {0x8004FDE0u, 0x8004FE08u, 0x8004FE38u, 0x8004FE68u, 0x8004FEBCu};
        for (uint32_t s = 0; s < 5; ++s) set_text_word(kFinaleCases + 4 * s, cases[s]);
        directions = {{0x1, 0x800}, {0x2, 0xC00}, {0x3, 0xA00}, {0x4, 0}, {0x8, 0x400}};
        set_half(node(0) + 0x4A, 0);
        // Ordering tables and a packet area.
        for (uint32_t k = 0; k < 2; ++k) {
            set_word(0x8010E9CCu + 20 * k, 0x80100000u + 0x1000 * k);
            set_word(0x8010E9F4u + 20 * k, 0x80102000u + 0x1000 * k);
        }
        set_word(kPacketWord, 0x80104000u);
    }
    void TearDown() override {
        psx_scene_reset_notes();
        PlayMachine::TearDown();
    }

    struct Draw {
        uint32_t routine, a0, a1, a2, a3, grey;
        bool operator==(const Draw&) const = default;
    };

    // A camera path at work-area offset `at` named by header word `slot`:
    // entries (six halfwords each, entry i from 100 * (i + 1)), then the end
    // marker.
    uint32_t make_path(uint32_t slot, uint32_t at, int entries) {
        set_word(kWork + slot, at);
        const uint32_t p = kWork + at;
        for (int i = 0; i < entries; ++i)
            for (int h = 0; h < 6; ++h) set_half(p + 12 * i + 2 * h, static_cast<uint16_t>(100 * (i + 1) + h));
        set_half(p + 12 * entries, 0x7FFF);
        return p;
    }
    // The camera block's eye x as left by the last entry applied (0 = none).
    int32_t eye_x() const { return static_cast<int32_t>(word(kCamera)); }

    // One frame of a step handler per call: the frame counter, the pads of
    // the script (held, newly pressed; the last pair stays), then the call.
    void frame(uint32_t routine, uint32_t held = 0, uint32_t press = 0) {
        set_word(kFrames, word(kFrames) + 1);
        set_word(kHeld, held);
        set_word(kPress, press);
        call_routine(routine, kGame, kSubject);
    }
    // Frames until the mode state word leaves `from` (at most limit): the
    // number of frames run.
    int frames_until_mode_leaves(uint32_t routine, uint32_t from, int limit, uint32_t held = 0) {
        set_word(kModeState, from);
        for (int n = 1; n <= limit; ++n) {
            frame(routine, held);
            if (word(kModeState) != from) return n;
        }
        return -1;
    }
    // The subject at (x, z) on the floor, its node following.
    void put_subject(int32_t x, int32_t z) {
        set_word(kSubject + 0x18, static_cast<uint32_t>(x));
        set_word(kSubject + 0x20, static_cast<uint32_t>(z));
        set_word(node(0) + 0x18, static_cast<uint32_t>(x) << 16);
        set_word(node(0) + 0x20, static_cast<uint32_t>(z) << 16);
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls_to(kSound)) out.push_back(c.a0);
        return out;
    }

    std::map<uint32_t, uint32_t> directions;
    std::vector<Draw> draws;
    uint32_t pool_node = 0x80160000u;
    bool nodes_given = true;
};

}  // namespace Tamarind::test
