// The game's pictures in VRAM: the image unpacker against the format's own
// decoder, the upload counter and hooks, a compressed image unpacked and
// uploaded drawn by the software rasteriser, the effect runner and slot
// allocators, the image animation and the two palette fades.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "generated/game/game_machine.h"
#include "image_unpacker_model.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kUnpack = 0x80013FB8u, kStream = 0x80150000u, kOut = 0x80160000u, kWindow = 0x801E7C00u;
constexpr uint32_t kCounter = 0x800CE66Cu, kHooks = 0x80078F38u, kHookStubs = 0x80FE3000u;
constexpr uint32_t kSlots = 0x800EB2E8u, kRingIndex = 0x8009DCF0u;

class GameImages : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        // Upload hook k is a stand-in that notes k.
        for (uint32_t k = 0; k < 32; ++k) {
            set_word(kHooks + 4 * k, kHookStubs + 16 * k);
            stub(kHookStubs + 16 * k, [this, k](CPUState&) { hooks.push_back(k); });
        }
    }
    void put_bytes(uint32_t a, const std::vector<uint8_t>& b) {
        for (size_t i = 0; i < b.size(); ++i) set_byte(a + static_cast<uint32_t>(i), b[i]);
    }
    std::vector<uint8_t> bytes(uint32_t a, size_t n) const {
        std::vector<uint8_t> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = byte(a + static_cast<uint32_t>(i));
        return out;
    }
    std::array<uint8_t, 1024> window() const {
        std::array<uint8_t, 1024> w{};
        for (uint32_t i = 0; i < 1024; ++i) w[i] = byte(kWindow + i);
        return w;
    }
    std::vector<uint32_t> hooks;
};

// ---- Unpacker -----------------------------------------------------------

TEST_F(GameImages, UnpackerCasesOfTheFormat) {
    struct Case {
        std::vector<uint8_t> stream, out;
    };
    const std::vector<uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
    // A run header followed by the eight bytes above.
    const std::vector<uint8_t> run = {0x0A, 0, 0, 0, 0x01, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {{0x03, 0, 0, 0, 0x02, 0x41, 0x81}, {0x41, 0x41, 0x41}},
        {{0x04, 0, 0, 0, 0x02, 0x41, 0x0F, 0xDE}, std::vector<uint8_t>(7, 0x41)},
        {run, eight},
        {{0x00, 0, 0, 0x77}, {}},
        {{0x09, 0, 0, 0x55, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, eight},  // the fourth header byte has no effect
    };
    for (const Case& c : cases) {
        put_bytes(kStream, c.stream);
        for (uint32_t i = 0; i < 64; ++i) set_byte(kOut + i, 0xEE);
        call_routine(kUnpack, kStream, kOut);
        EXPECT_EQ(ctx.gpr[PSX_REG_A1], kOut + c.out.size());
        EXPECT_EQ(bytes(kOut, c.out.size()), c.out);
        EXPECT_EQ(byte(kOut + static_cast<uint32_t>(c.out.size())), 0xEE) << "nothing past the output";
    }
    for (uint32_t i = 0; i < 0x3DE; ++i) ASSERT_EQ(byte(kWindow + i), 0) << i;
}

TEST_F(GameImages, UnpackerMatchesTheFormatsDecoderOnRandomStreams) {
    std::mt19937 rng(4242);
    for (int n = 0; n < 300; ++n) {
        std::vector<uint8_t> s(4 + rng() % 300);
        for (uint8_t& b : s) b = static_cast<uint8_t>(rng());
        // Sometimes past the bytes given (zeros follow them).
        const size_t length = static_cast<size_t>(std::max(0, static_cast<int>(s.size()) - 8 + static_cast<int>(rng() % 9)));
        s[0] = static_cast<uint8_t>(length);
        s[1] = static_cast<uint8_t>(length >> 8);
        s[2] = 0;
        put_bytes(kStream, s);
        for (uint32_t i = 0; i < 16; ++i) set_byte(kStream + static_cast<uint32_t>(s.size()) + i, 0);
        for (uint32_t i = 0x3DE; i < 0x400; ++i) set_byte(kWindow + i, static_cast<uint8_t>(rng()));
        std::vector<uint8_t> padded = s;
        padded.resize(s.size() + 16, 0);
        const UnpackResult want = unpack_image_model(padded, window());
        call_routine(kUnpack, kStream, kOut);
        ASSERT_EQ(ctx.gpr[PSX_REG_A1] - kOut, want.out.size()) << n;
        ASSERT_EQ(bytes(kOut, want.out.size()), want.out) << n;
        ASSERT_EQ(window(), want.window) << n;
        ASSERT_EQ(ctx.gpr[9] - kStream, want.consumed) << n;
    }
}

// ---- Uploads ------------------------------------------------------------

constexpr uint32_t kUploadLib = 0x80059F18u;

TEST_F(GameImages, StandardImageUploadsStepTheCounterAndTheRing) {
    std::vector<std::pair<std::array<uint16_t, 4>, uint32_t>> sent;
    stub(kUploadLib, [&sent, this](CPUState& c) {
        const uint32_t r = c.gpr[PSX_REG_A0];
        sent.push_back({{half(r), half(r + 2), half(r + 4), half(r + 6)}, c.gpr[PSX_REG_A1]});
    });
    constexpr uint32_t Img = 0x80130000u;
    set_word(Img + 4, 8);  // a palette block follows
    set_word(Img + 8, 0x2E);  // its length, rounded down to 0x2C
    set_halves(Img + 12, {0x100, 0x1F0, 16, 1});
    set_word(Img + 8 + 0x2C, 0x100);
    set_halves(Img + 8 + 0x2C + 4, {0x140, 0x20, 8, 16});
    struct Case {
        uint32_t flags, a1, uploads;
    };
    for (const Case& c : {Case{8, 1, 2}, Case{8, 0, 1}, Case{0, 1, 1}}) {
        sent.clear();
        hooks.clear();
        set_word(Img + 4, c.flags);
        set_half(kCounter, 31);
        set_half(kRingIndex, 31);
        call_routine(0x80014280u, Img, c.a1);
        ASSERT_EQ(sent.size(), c.uploads);
        EXPECT_EQ(hooks.size(), c.uploads);
        EXPECT_EQ(hooks[0], 0u) << "the counter wraps at 32: hook 0 after 31";
        EXPECT_EQ(half(kRingIndex), 0u) << "one ring rectangle per call";
        const std::array<uint16_t, 4> image = c.flags ? std::array<uint16_t, 4>{0x140, 0x20, 8, 16}
                                                       : std::array<uint16_t, 4>{0x100, 0x1F0, 16, 1};
        EXPECT_EQ(sent.back().first, image);
        if (c.uploads == 2) { EXPECT_EQ(sent[0].first, (std::array<uint16_t, 4>{0x100, 0x1F0, 16, 1})); }
        EXPECT_EQ(sent.back().second, c.flags ? Img + 8 + 0x2C + 12 : Img + 8 + 12);
    }
    // The fixed placements: a1 = 5 gives image (0x200, 0x80) and palette row 0xF5.
    sent.clear();
    call_routine(0x800143F0u, Img, 5);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, (std::array<uint16_t, 4>{0, 0xF5, 0x100, 1}));
    EXPECT_EQ(sent[1].first, (std::array<uint16_t, 4>{0x200, 0x80, 0x40, 0x80}));
    // Thirty-two wrapper transfers call the 32 hooks in turn.
    hooks.clear();
    set_half(kCounter, 7);
    for (int i = 0; i < 32; ++i) call_routine(0x80013AD0u, 0x80100000u, 0x80100100u);
    ASSERT_EQ(hooks.size(), 32u);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(hooks[i], (8 + i) & 31);
}

class GameImagesDrawn : public GameImages {
protected:
    void SetUp() override {
        GameImages::SetUp();
        gr_set_backend(0);
        sw_renderer_set_scale(1);
        sw_set_faithful_authority(0);
        sw_set_texture_filter(0);
        gpu_reset_state(1);
        install_gpu_library();
        set_word(0x80096624u, 0x00FFFFFFu);
        stub(0x80058E6Cu, [](CPUState&) {});
        reset_gpu_library();
    }
};

// A 48 x 40 picture (the unpack buffer's output stays below the test's
// interrupt-service table) of bands and a checker, made into a standard image (no
// palette block), compressed with literal groups, runs and window copies.
std::vector<uint16_t> test_picture() {
    std::vector<uint16_t> px;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const uint16_t band = static_cast<uint16_t>((x / 6) * 4 | (y / 5) * 4 << 5 | 0x1F << 10 * ((x / 6) & 1));
            px.push_back(((x / 4 + y / 4) & 1) && y > 24 ? 0x7FFF : band);
        }
    return px;
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& data) {
    // Greedy: a long copy of a match in the window when one of 3 or more
    // bytes is there, else a literal or, for 8 plain bytes, a run.
    std::vector<uint8_t> payload;
    std::array<uint8_t, 1024> win{};
    uint32_t r = 0x3DE;
    size_t i = 0;
    while (i < data.size()) {
        const size_t flag_at = payload.size();
        payload.push_back(0);
        for (int item = 0; item < 8 && i < data.size(); ++item) {
            int best_len = 0;
            uint32_t best_p = 0;
            for (uint32_t p = 0; p < 1024; ++p) {
                int len = 0;
                std::array<uint8_t, 1024> w = win;
                uint32_t rr = r;
                while (len < 34 && i + len < data.size() && w[(p + len) & 0x3FF] == data[i + len]) {
                    w[rr] = data[i + len];
                    rr = (rr + 1) & 0x3FF;
                    ++len;
                }
                if (len > best_len) best_len = len, best_p = p;
                if (best_len == 34) break;
            }
            std::vector<uint8_t> out;
            if (best_len >= 3) {
                payload[flag_at] |= static_cast<uint8_t>(1 << item);
                payload.push_back(static_cast<uint8_t>((best_len - 3) << 2 | best_p >> 8));
                payload.push_back(static_cast<uint8_t>(best_p));
                out.assign(data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i) + best_len);
            } else if (i + 8 <= data.size() && item % 3 == 2) {
                payload[flag_at] |= static_cast<uint8_t>(1 << item);
                payload.push_back(0xC0);
                out.assign(data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i) + 8);
                payload.insert(payload.end(), out.begin(), out.end());
            } else {
                out = {data[i]};
                payload.push_back(data[i]);
            }
            for (uint8_t b : out) {
                win[r] = b;
                r = (r + 1) & 0x3FF;
            }
            i += out.size();
        }
    }
    std::vector<uint8_t> s = {static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8),
                              static_cast<uint8_t>(payload.size() >> 16), 0};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

TEST_F(GameImagesDrawn, ACompressedImageUnpackedUploadedAndFlippedIsDrawn) {
    const std::vector<uint16_t> px = test_picture();
    std::vector<uint8_t> image(8 + 12);
    image[4] = 0;  // flags: no palette block
    const uint32_t length = 12 + 2 * static_cast<uint32_t>(px.size());
    const uint16_t rect[4] = {112, 80, 48, 40};
    std::memcpy(image.data() + 8, &length, 4);
    std::memcpy(image.data() + 12, rect, 8);
    for (uint16_t p : px) {
        image.push_back(static_cast<uint8_t>(p));
        image.push_back(static_cast<uint8_t>(p >> 8));
    }
    const std::vector<uint8_t> stream = compress(image);
    ASSERT_LT(stream.size(), image.size()) << "the copies take effect";
    put_bytes(0x80170000u, stream);
    set_half(kCounter, 31);
    call_routine(0x800144FCu, 0x80170000u, 1);
    EXPECT_EQ(hooks, (std::vector<uint32_t>{0}));
    EXPECT_EQ(bytes(0x801E0000u, image.size()), image);
    call_routine(0x80059CF0u, 0);  // the queued upload done

    // The frame's flip through the library: environments of buffer 0 and two
    // empty ordering tables drawn; the picture stays.
    constexpr uint32_t Main = 0x800CE2ACu, End = 0x80138000u;
    set_word(End, 0x00FFFFFFu);
    set_word(0x8010E9D8u, End);
    set_word(0x8010EA00u, End);
    set_halves(Main + 8, {0, 0, 320, 240, 0, 0});
    set_halves(Main + 0xC0, {0, 0, 320, 240});
    set_word(0x800843B0u, 0x1F801100u);
    call_routine(0x80011CA8u, Main);
    call_routine(0x80059CF0u, 0);
    EXPECT_EQ(word(Main + 0x398), 1u);

    std::vector<uint32_t> want(320 * 240, 0xFF000000u);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            const uint32_t p = px[y * 48 + x], r = p & 31, g = (p >> 5) & 31, b = (p >> 10) & 31;
            want[(80 + y) * 320 + 112 + x] =
                0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
        }
    std::vector<uint32_t> drawn(320 * 240);
    sw_render_display(drawn.data(), 320 * 4, 0, 0, 320, 240);
    const char* golden = "tests/data/game/unpacked_image_upload.png";
    expect_matches_golden(want.data(), 320, 240, 320 * 4, golden, 0, 0.0);
    if (!std::getenv("TAMARIND_UPDATE_EXPECTED")) expect_matches_golden(drawn.data(), 320, 240, 320 * 4, golden, 0, 0.0);
}

// ---- Effect slots -------------------------------------------------------

TEST_F(GameImages, TheRunnerCallsOccupiedSlotsAndTheAllocatorsHandOutSlotsAndRuns) {
    std::vector<std::pair<uint32_t, uint32_t>> ran;
    for (uint32_t h = 0; h < 3; ++h) {
        set_word(0x80078FB8u + 4 * h, 0x80FE4000u + 16 * h);
        stub(0x80FE4000u + 16 * h, [&ran, h](CPUState& c) { ran.push_back({h, c.gpr[PSX_REG_A0]}); });
    }
    constexpr uint32_t Rec = 0x80131000u;
    for (uint32_t h = 0; h < 3; ++h) set_half(Rec + 12 * h + 4, static_cast<uint16_t>(h));
    set_word(kSlots + 12 * 1, Rec + 12 * 2);
    set_word(kSlots + 12 * 6, Rec);
    EXPECT_EQ(call_routine(0x80014534u), 0u);
    EXPECT_EQ(ran, (std::vector<std::pair<uint32_t, uint32_t>>{{2, kSlots + 12}, {0, kSlots + 72}}));

    set_word(kSlots, Rec);
    set_word(kSlots + 24, Rec);
    set_word(kSlots + 12, Rec);
    EXPECT_EQ(call_routine(0x80014AF0u), 0x800EB30Cu);
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 3u);

    struct Bump {
        uint32_t index, n, result, index_after;
    };
    for (const Bump& b : {Bump{0, 31, 0x8010EBACu, 31}, Bump{0, 32, 0, 0}, Bump{30, 2, 0x8010EBACu, 2},
                          Bump{20, 20, 0x8010EBACu, 20}, Bump{5, 0, 0x8010EBACu + 60, 5}}) {
        set_word(0x8009DEC4u, b.index);
        EXPECT_EQ(call_routine(0x80014B30u, b.n), b.result) << b.index << " " << b.n;
        EXPECT_EQ(word(0x8009DEC4u), b.index_after) << b.index << " " << b.n;
    }
}

class GameEffects : public GameImages {
protected:
    struct Upload {
        std::array<uint16_t, 4> rect;
        std::vector<uint16_t> colours;
    };
    void SetUp() override {
        GameImages::SetUp();
        stub(0x80013AD0u, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            Upload u{{half(r), half(r + 2), half(r + 4), half(r + 6)}, {}};
            const int n = static_cast<int16_t>(u.rect[2]) > 0 ? u.rect[2] : 0;
            for (int i = 0; i < n; ++i) u.colours.push_back(half(c.gpr[PSX_REG_A1] + 2 * static_cast<uint32_t>(i)));
            uploads.push_back(u);
            // The fade-out reads back what was uploaded.
            for (int i = 0; i < n; ++i) vram[u.rect[0] + i] = u.colours[static_cast<size_t>(i)];
        });
        stub(0x80059F7Cu, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            for (uint32_t i = 0; i < half(r + 4); ++i) set_half(c.gpr[PSX_REG_A1] + 2 * i, vram[half(r) + i]);
        });
        stub(0x80059CF0u, [](CPUState&) {});
    }
    // The slot of a fresh effect and its record; entries at Entries.
    void start(uint32_t slot, uint16_t delay, int16_t repeat = 0, int16_t count = 0) {
        set_word(Record, Entries);
        set_half(Record + 6, delay);
        set_half(Record + 8, static_cast<uint16_t>(repeat));
        set_half(Record + 10, static_cast<uint16_t>(count));
        for (uint32_t i = 0; i < 12; ++i) set_byte(slot + i, 0);
        set_word(slot, Record);
    }
    void entry(uint32_t k, uint32_t data, uint16_t x, uint16_t y, int16_t w, uint16_t h) {
        set_word(Entries + 12 * k, data);
        set_halves(Entries + 12 * k + 4, {x, y, w, h});
    }
    static constexpr uint32_t Record = 0x80132000u, Entries = 0x80132100u, Source = 0x80133000u;
    std::vector<Upload> uploads;
    std::array<uint16_t, 1024> vram{};
};

TEST_F(GameEffects, FadeInRunsSteps1To31AndFreesItsSlot) {
    const uint32_t slot = kSlots + 12 * 2;
    set_halves(Source, {0x7FFF, 0x001E, 0x0000});
    entry(0, Source, 16, 0x1E0, 3, 1);
    start(slot, 0);
    for (int call = 0; call < 32; ++call) call_routine(0x80014938u, slot);
    ASSERT_EQ(uploads.size(), 31u);
    EXPECT_EQ(uploads[0].colours, (std::vector<uint16_t>{0x8421, 0x0000, 0x0000})) << "step 1: k = 30";
    EXPECT_EQ(uploads[0].rect, (std::array<uint16_t, 4>{16, 0x1E0, 3, 1}));
    EXPECT_EQ(uploads[30].colours, (std::vector<uint16_t>{0xFFFF, 0x801E, 0x0000})) << "step 31: the source";
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(byte(slot + i), 0) << "freed";

    // A delay D takes a step every D + 1 calls; a count of 0 means 0x100.
    uploads.clear();
    entry(0, Source, 0, 0, 0, 1);
    start(slot, 2);
    for (int call = 0; call < 7; ++call) call_routine(0x80014938u, slot);
    ASSERT_EQ(uploads.size(), 3u) << "calls 1, 4, 7";
    EXPECT_EQ(uploads[0].rect[2], 0x100u);
}

TEST_F(GameEffects, FadeOutRunsSteps1To32AndLeavesItsSlotOccupied) {
    const uint32_t slot = kSlots + 12 * 4;
    vram[40] = 0x0C63;
    vram[41] = 0x8421;
    vram[42] = 0x0000;
    entry(0, 0, 40, 0x1F0, 3, 1);
    entry(1, 0, 0, 0, 0, 0);  // the end of the list
    start(slot, 0);
    call_routine(0x80014734u, slot);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].colours, (std::vector<uint16_t>{0x8842, 0x0000, 0x0000}));
    for (int call = 1; call < 40; ++call) call_routine(0x80014734u, slot);
    EXPECT_EQ(uploads.size(), 32u) << "steps 1 to 32";
    EXPECT_EQ(uploads.back().colours, (std::vector<uint16_t>{0, 0, 0}));
    // The 3-byte clear: the slot word keeps its top byte.
    EXPECT_EQ(word(slot), 0x80000000u);
    EXPECT_EQ(half(slot + 4), 0u);
}

TEST_F(GameEffects, AnimationSendsEveryDFramesAndFreesAfterItsPasses) {
    const uint32_t slot = kSlots;
    for (uint32_t k = 0; k < 3; ++k) entry(k, 0x80134000u + 0x100 * k, static_cast<uint16_t>(64 * k), 0, 4, 1);
    start(slot, 2, 1, 3);
    std::vector<int> sent_on;
    for (int call = 1; call <= 6; ++call) {
        const size_t before = uploads.size();
        call_routine(0x800145B4u, slot);
        if (uploads.size() > before) sent_on.push_back(call);
    }
    EXPECT_EQ(sent_on, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(uploads[2].rect[0], 128u);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(byte(slot + i), 0) << "freed in the call of entry 2";

    // D = 0, N = 4, R = 2: eight transfers in the first call, then freed.
    uploads.clear();
    entry(3, 0x80134300u, 192, 0, 4, 1);
    start(slot, 0, 2, 4);
    call_routine(0x800145B4u, slot);
    EXPECT_EQ(uploads.size(), 8u);
    EXPECT_EQ(word(slot), 0u);
}

}  // namespace
}  // namespace Tamarind::test
