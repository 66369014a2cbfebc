// Sound bank headers as the game loads them from the disc: the input's
// first bytes choose the slot asked for, the allocation mode, a given
// sound RAM address and the slots already taken; the rest is the header
// (magic, version, program and sample counts, program, tone and size
// tables), opened by the bank header open over the transfer and allocation
// stand-ins. Data of any value stays guest behaviour: no host fault, no
// write outside guest memory, and the open answers a slot or -1.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "generated/game/spulib/spu_machine.h"
#include "harness.h"

namespace {

using namespace Tamarind::test;

constexpr uint32_t kHeader = 0x80100000u;
constexpr size_t kMaxHeader = 0x12000;

class Machine : public SpuMachine {
public:
    void TestBody() override {}
    void begin() { SetUp(); }
    void end() { TearDown(); }

    void run(Tamarind::fuzz::Cursor& in) {
        install_bank_services();
        const uint16_t taken = in.u16();
        for (uint32_t s = 0; s < 16; ++s) set_byte(spu::kSlotState + s, (taken >> s) & 1u ? 2 : 0);
        const uint32_t slot = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(in.u8())));
        const uint32_t mode = in.u8() & 1u;
        const uint32_t address = in.u32() & 0xFFFFFu;
        refuse_allocation = (in.u8() & 7u) == 0;
        std::vector<uint8_t> header(in.left() < kMaxHeader ? in.left() : kMaxHeader);
        in.bytes(header.data(), header.size());
        for (size_t i = 0; i < header.size(); ++i) set_byte(kHeader + static_cast<uint32_t>(i), header[i]);
        ctx.gpr[PSX_REG_A0] = kHeader;
        ctx.gpr[PSX_REG_A1] = slot;
        ctx.gpr[PSX_REG_A2] = mode;
        ctx.gpr[PSX_REG_A3] = address;
        if (!call(spu::kBankOpen, 200000).returned) std::abort();
        const uint32_t v0 = ctx.gpr[PSX_REG_V0];
        // The open checks only that the slot asked for is below 16: another
        // negative one claims the byte that far below the slot table and is
        // answered, as the game's library does.
        const bool below_table = static_cast<int16_t>(slot) < -1;
        if (v0 != 0xFFFFFFFFu && v0 >= 16 && !(below_table && v0 == slot)) std::abort();
        if (v0 < 16 && byte(spu::kSlotState + v0) != 2) std::abort();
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
