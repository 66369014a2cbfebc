// The game's image unpacker on a compressed stream from the input (its
// length clamped to the bytes given plus a few, zeros after them) with the
// window's uninitialised tail from the input too: the translated routine's
// output, window and bytes read equal the format's own decoder, and no read
// or write leaves guest memory.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cpu_state.h"
#include "generated/game/mainloop/image_unpacker_model.h"
#include "harness.h"
#include "psx_memory.h"
#include "runtime/dispatch/cpu_context.h"

extern "C" void func_80013FB8(CPUState*);

namespace {
constexpr uint32_t kStream = 0x80080000u, kOut = 0x80100000u, kWindow = 0x801E7C00u;
constexpr size_t kMaxStream = 4096, kPad = 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::reset_core_once();
    Tamarind::fuzz::Cursor in(data, size);
    std::array<uint8_t, 1024> window{};
    for (uint32_t i = 0x3DE; i < 0x400; ++i) window[i] = in.u8();
    std::vector<uint8_t> stream(in.here(), in.here() + std::min(in.left(), kMaxStream));
    if (stream.size() < 4) stream.resize(4, 0);
    // The length no further than a few bytes past the stream given.
    const size_t given = stream.size() - 4;
    const size_t length = (stream[0] | stream[1] << 8 | stream[2] << 16) % (given + 9);
    stream[0] = uint8_t(length);
    stream[1] = uint8_t(length >> 8);
    stream[2] = uint8_t(length >> 16);
    stream.resize(stream.size() + kPad, 0);

    std::memcpy(ram + (kStream & 0x1FFFFFu), stream.data(), stream.size());
    std::memcpy(ram + (kWindow & 0x1FFFFFu), window.data(), window.size());
    const Tamarind::test::UnpackResult want = Tamarind::test::unpack_image_model(stream, window);

    CPUState ctx{};
    psx_cpu_context_reset(&ctx);
    ctx.gpr[PSX_REG_A0] = kStream;
    ctx.gpr[PSX_REG_A1] = kOut;
    ctx.gpr[PSX_REG_RA] = 0x80FF0000u;
    ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    func_80013FB8(&ctx);
    const uint32_t written = ctx.gpr[PSX_REG_A1] - kOut;
    if (ctx.pc != 0x80FF0000u || written != want.out.size() ||
        (!want.out.empty() && std::memcmp(ram + (kOut & 0x1FFFFFu), want.out.data(), want.out.size()) != 0) ||
        std::memcmp(ram + (kWindow & 0x1FFFFFu), want.window.data(), want.window.size()) != 0 ||
        ctx.gpr[9] - kStream != want.consumed) {
        std::fprintf(stderr, "the unpacker and the format's decoder disagree (%u bytes against %zu)\n", written,
                     want.out.size());
        std::abort();
    }
    return 0;
}
