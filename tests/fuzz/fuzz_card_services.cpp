// The native memory-card file services over a card image: the input's first
// 2 KiB are the card's header and directory frames (laid over a formatted
// card, so a short input still has a card), the rest a script of file calls
// as a game makes them (open and create by a name the directory holds, read,
// write, seek, close, directory searches, sector requests, format) with
// vertical blanks between. Whatever the frames claim (sizes, links,
// states), the services stay inside the card and guest RAM.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/boot/native_machine.h"
#include "runtime/sio/memcard.h"

namespace {

using Tamarind::test::NativeKernel;

class Card : public NativeKernel {
public:
    void TestBody() override {}
    void begin() {
        SetUp();
        v0_of(0xB0, 0x4A, {0});  // InitCARD
        v0_of(0xB0, 0x4B);       // StartCARD
        v0_of(0xA0, 0x70);       // _bu_init
    }
    using NativeKernel::call;
    using NativeKernel::ctx;
    using NativeKernel::set_bytes;
};

constexpr uint32_t kName = 0x80100000u, kBuf = 0x80110000u, kDirent = 0x80130000u;

uint32_t call(Card& m, uint32_t vector, uint32_t fn, std::initializer_list<uint32_t> args) {
    uint32_t v0 = 0;
    m.call(vector, fn, args, &v0);
    return v0;
}

// "bu0N:" and the name of directory frame k as the card holds it (up to 20
// bytes), with wildcards when asked.
void put_name(Card& m, const std::vector<uint8_t>& image, uint32_t port, uint32_t k, uint8_t wild) {
    std::string name = "bu" + std::to_string(port) + "0:";
    const uint8_t* f = &image[128 * (1 + k % 15)];
    for (int i = 0; i < 20 && f[10 + i]; ++i) name.push_back(char(f[10 + i]));
    if (wild & 1) name += "*";
    if ((wild & 2) && name.size() > 5) name[5] = '?';
    m.set_bytes(kName, name.c_str(), name.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Card* machine = [] {
        auto* m = new Card;
        m->begin();
        return m;
    }();
    Card& m = *machine;
    std::vector<uint8_t> image(MEMCARD_IMAGE_BYTES);
    memcard_format(image.data());
    // Data blocks hold a pattern, so reads have something to carry.
    for (size_t i = 8192; i < image.size(); ++i) image[i] = uint8_t(i * 131 >> 3);
    Tamarind::fuzz::Cursor in(data, size);
    in.bytes(image.data(), std::min<size_t>(2048, size));
    memcard_import_raw(0, image.data());

    for (int op = 0; op < 32 && in.left() >= 4; ++op) {
        const uint8_t kind = in.u8(), a = in.u8(), b = in.u8(), c = in.u8();
        // Card descriptors only (0 and 1 are the console); 16 is none.
        const uint32_t fd = 2u + a % 15u;
        switch (kind % 10) {
        case 0: {  // open, or create with b blocks
            put_name(m, image, c >> 7, a, 0);
            const uint32_t mode = (c & 1 ? 0x200u : 0u) | (c & 2 ? 0x8000u : 0u) | 3u | uint32_t(b % 17) << 16;
            call(m, 0xB0, 0x32, {kName, mode});
            break;
        }
        case 1: call(m, 0xB0, 0x34, {fd, kBuf, uint32_t(b) * 128u + c}); break;
        case 2: call(m, 0xB0, 0x35, {fd, kBuf, uint32_t(b) * 128u + c}); break;
        case 3: call(m, 0xB0, 0x33, {fd, uint32_t(int32_t(int8_t(b)) * 128 + c), uint32_t(c % 4)}); break;
        case 4: call(m, 0xB0, 0x36, {fd}); break;
        case 5:
            put_name(m, image, c >> 7, a, b);
            call(m, 0xB0, 0x42, {kName, kDirent});
            break;
        case 6: call(m, 0xB0, 0x43, {kDirent}); break;
        case 7: psx_native_card_vblank(&m.ctx); break;
        case 8: call(m, 0xB0, 0x4F, {uint32_t(a % 33), uint32_t(b) * 4u + c % 4, kBuf}); break;
        default:
            if (c == 0x5A) {  // rarely: the card formatted
                m.set_bytes(kName, "bu00:", 6);
                call(m, 0xB0, 0x41, {kName});
            } else {
                call(m, 0xB0, 0x5C, {uint32_t(a % 2)});
            }
            break;
        }
    }
    // Every descriptor closed and pending requests served for the next input.
    for (uint32_t fd = 2; fd < 16; ++fd) call(m, 0xB0, 0x36, {fd});
    for (int i = 0; i < 4; ++i) psx_native_card_vblank(&m.ctx);
    return 0;
}
