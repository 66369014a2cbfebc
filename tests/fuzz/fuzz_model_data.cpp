// Model data as the game loads it from the disc: the input's first bytes
// choose the object's attribute word, the depth shift and the record
// counts (kept small, since the walks are bounded only by them); the rest
// is the model block, mapped in place, its objects prepared and drawn
// through the game's six installed primitive-type routines, each guest
// call with a step budget. Offsets and indices of any value stay guest
// behaviour: no host fault, no access outside guest memory; a call that
// reaches the budget ends the input.
#include <cstdint>
#include <vector>

#include "generated/game/game_machine.h"
#include "harness.h"
#include "psx_gte_ops.h"

namespace {

using namespace Tamarind::test;

constexpr uint32_t kModel = 0x80180000u, kHandler = 0x80100000u, kOtHeader = 0x8010E9C8u;
constexpr uint32_t kTable = 0x80130000u, kPackets = 0x80140000u;
constexpr size_t kMaxData = 0x4000;

class Machine : public GameMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { TearDown(); }

    void run(Tamarind::fuzz::Cursor& in) {
        stub(0x80058E6Cu, [](CPUState&) {});
        // The game's installed routines and type tables of the game's kinds.
        const std::pair<uint32_t, uint32_t> slots[] = {{0x800DCD94u, 0x8005FD00u}, {0x800DCD9Cu, 0x8005FBC0u},
                                                       {0x800DCDB4u, 0x8006021Cu}, {0x800DCDD4u, 0x80061B6Cu},
                                                       {0x800DCDDCu, 0x80061A08u}, {0x800DCDF4u, 0x80062120u}};
        for (const auto& [slot, routine] : slots) set_word(slot, routine);
        // Cases by type index, the preparation's of the same record sizes;
        // the other types are unknown to both.
        for (uint32_t i = 0; i < 30; ++i) {
            set_word(0x80011104u + 4 * i, 0x8005DC58u);
            set_word(0x800111CCu + 4 * i, 0x8005EC98u);
        }
        const uint32_t cases[7][3] = {{0, 0x8005D654u, 0x8005EC38u},  {4, 0x8005D6E0u, 0x8005EC4Cu},
                                      {16, 0x8005D724u, 0x8005EC54u}, {20, 0x8005D7F4u, 0x8005EC68u},
                                      {8, 0x8005D9B0u, 0x8005EC78u},  {12, 0x8005DA38u, 0x8005EC4Cu},
                                      {24, 0x8005D858u, 0x8005EC70u}};
        for (const auto& c : cases) {
            set_word(0x80011104u + 4 * c[0], c[1]);
            set_word(0x800111CCu + 4 * c[0], c[2]);
        }
        set_word(0x80119E90u, 0);
        set_word(0x8010D544u, 320);
        set_word(0x8010D548u, 240);
        set_word(kOtHeader, 8);
        set_word(kOtHeader + 4, kTable);
        set_word(kOtHeader + 8, 0);
        for (uint32_t s = 0; s < 256; ++s) set_word(kTable + 4 * s, s ? (kTable + 4 * (s - 1)) & 0xFFFFFFu : 0xFFFFFFu);
        gte_write_ctrl(&ctx, 26, 300);
        gte_write_ctrl(&ctx, 29, 0x155);
        gte_write_ctrl(&ctx, 7, 2000);
        const uint32_t attributes = in.u32() & ~0x0E00u;  // no division: its work area is the caller's
        const uint32_t shift = in.u8() & 31;
        const uint32_t objects = in.u8() & 3;
        uint16_t counts[4];
        for (uint16_t& c : counts) c = in.u16() % 300;
        std::vector<uint8_t> data(in.left() < kMaxData ? in.left() : kMaxData);
        in.bytes(data.data(), data.size());
        data.resize(kMaxData, 0);
        for (size_t i = 0; i < data.size(); ++i) set_byte(kModel + static_cast<uint32_t>(i), data[i]);
        set_word(kModel, word(kModel) & ~1u);
        set_word(kModel + 4, objects);
        if (!call_with(0x8005E124u, {kModel}, 10)) return;
        for (uint32_t o = 0; o < objects; ++o) {
            set_word(kModel + 8 + 28 * o + 0x14, counts[o]);
            if (!call_with(0x8005EB8Cu, {kModel + 8, kHandler, o}, 10)) return;
            set_word(kHandler, attributes);
            set_word(0x800DE494u, kPackets);
            if (!call_with(0x8005D4B4u, {kHandler, kOtHeader, shift, 0}, 2000)) return;
        }
    }

private:
    bool call_with(uint32_t routine, std::initializer_list<uint32_t> args, uint64_t steps) {
        uint32_t r = PSX_REG_A0;
        for (uint32_t a : args) ctx.gpr[r++] = a;
        return call(routine, steps).returned;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    Machine m;
    m.begin();
    m.run(in);
    m.end();
    return 0;
}
