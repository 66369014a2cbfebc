// Tone editing and the small entry points: the tone and program copies over
// the voice layer's bank selection, the envelope word codec, the tone
// attribute editor through tables at the game's addresses, the parameter
// and tone-edit controller, the channel reset and the all-tones byte
// setters over sequence records, the input volumes and switches through the
// common attributes on the real sound processor, and the forwarding
// entries with their packed arguments.
#include "spu_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPrograms = 0x80150000u, kTones = 0x80151000u, kHeaderAt = 0x80150800u;
constexpr uint32_t kBuffer = 0x80180000u, kWork = 0x80160000u, kData = 0x80170000u;
constexpr uint32_t kToneRead = 0x80071CC4u, kToneWrite = 0x80071F04u, kProgramRead = 0x800721ECu;
constexpr uint32_t kSplit = 0x80071BDCu, kPack = 0x80071C38u, kEditor = 0x80071450u;
constexpr uint32_t kDataEntry = 0x80070E70u, kChannelReset = 0x80070A30u;
constexpr uint32_t kByte8 = 0x80070650u, kByteB = 0x8007078Cu, kModeByte = 0x800708C8u;
constexpr uint32_t kEnvOn = 0x800720D0u, kEnvOffset = 0x800DE7A4u;
constexpr uint32_t kAttributeTable = 0x800118F8u, kEnvelopeTable = 0x80011958u;
constexpr uint32_t kReverbSwitch = 0x80075D7Cu, kReverbApply = 0x80073B38u;
constexpr uint32_t kBank = 2, kProgram = 5, kGroup = 3;

class ToneEditing : public SpuMachine {
protected:
    void SetUp() override {
        SpuMachine::SetUp();
        // Bank slot 2 loaded: program 5 in group 3 with three tones.
        set_word(spu::kSlotPrograms + 4 * kBank, kPrograms);
        set_word(spu::kSlotHeaders + 4 * kBank, kHeaderAt);
        set_word(spu::kSlotTones + 4 * kBank, kTones);
        set_byte(spu::kSlotState + kBank, 1);
        set_half(spu::kProgramLimit, 0x80);
        for (uint32_t p = 0; p < 0x80; ++p)
            for (uint32_t k = 0; k < 16; ++k) set_byte(kPrograms + 16 * p + k, static_cast<uint8_t>(p * 16 + k));
        set_byte(kPrograms + 16 * kProgram, 3);
        set_byte(kPrograms + 16 * kProgram + 8, kGroup);
        for (uint32_t t = 0; t < 0x100; ++t)
            for (uint32_t k = 0; k < 32; ++k) set_byte(kTones + 32 * t + k, static_cast<uint8_t>(t + 7 * k));
        for (uint32_t target : {kReverbSwitch, kReverbApply})
            stub(target, [this, target](CPUState& c) {
                calls.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
                c.gpr[PSX_REG_V0] = 0;
            });
    }
    static uint32_t tone_entry(uint32_t group, uint32_t t) { return kTones + 32 * (16 * group + t); }
    std::vector<uint8_t> bytes(uint32_t a, uint32_t n) const {
        std::vector<uint8_t> out(n);
        for (uint32_t i = 0; i < n; ++i) out[i] = byte(a + i);
        return out;
    }
    struct Call {
        uint32_t target, a0, a1, a2;
    };
    std::vector<Call> calls;
};

TEST_F(ToneEditing, ToneAndProgramCopies) {
    std::memset(ram + (kBuffer & 0x1FFFFF), 0xEE, 32);
    EXPECT_EQ(call_routine(kToneRead, kBank, kProgram, 1, kBuffer), 0u);
    const uint32_t e = tone_entry(kGroup, 1);
    for (uint32_t k = 0; k < 32; ++k) {
        const bool copied = k < 0x0E || (k >= 0x10 && k < 0x18);
        EXPECT_EQ(byte(kBuffer + k), copied ? byte(e + k) : 0xEE) << k;
    }
    // Tone 16 of group 3 is tone 0 of group 4.
    EXPECT_EQ(call_routine(kToneRead, kBank, kProgram, 16, kBuffer), 0u);
    EXPECT_EQ(bytes(kBuffer, 14), bytes(tone_entry(4, 0), 14));
    // Written back changed, and read then written unchanged.
    set_byte(kBuffer + 0x0C, 0x55);
    set_byte(kBuffer + 0x0F, 0x66);
    const std::vector<uint8_t> before = bytes(tone_entry(4, 0), 32);
    EXPECT_EQ(call_routine(kToneWrite, kBank, kProgram, 16, kBuffer), 0u);
    std::vector<uint8_t> expected = before;
    expected[0x0C] = 0x55;
    EXPECT_EQ(bytes(tone_entry(4, 0), 32), expected);
    call_routine(kToneRead, kBank, kProgram, 2, kBuffer);
    const std::vector<uint8_t> entry = bytes(tone_entry(kGroup, 2), 32);
    call_routine(kToneWrite, kBank, kProgram, 2, kBuffer);
    EXPECT_EQ(bytes(tone_entry(kGroup, 2), 32), entry);
    // A program entry: bytes 0..4 and the halfword at +6.
    std::memset(ram + (kBuffer & 0x1FFFFF), 0xEE, 16);
    EXPECT_EQ(call_routine(kProgramRead, kBank, 7, kBuffer), 0u);
    for (uint32_t k = 0; k < 16; ++k) {
        const bool copied = k < 5 || k == 6 || k == 7;
        EXPECT_EQ(byte(kBuffer + k), copied ? byte(kPrograms + 16 * 7 + k) : 0xEE) << k;
    }
    // A bank whose samples are not uploaded: nothing.
    set_byte(spu::kSlotState + kBank, 2);
    std::memset(ram + (kBuffer & 0x1FFFFF), 0xEE, 32);
    EXPECT_EQ(call_routine(kToneRead, kBank, kProgram, 1, kBuffer), 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(kToneWrite, kBank, kProgram, 1, kBuffer), 0xFFFFFFFFu);
    EXPECT_EQ(call_routine(kProgramRead, kBank, kProgram, kBuffer), 0xFFFFFFFFu);
    EXPECT_EQ(byte(kBuffer), 0xEEu);
    EXPECT_EQ(bytes(tone_entry(kGroup, 1), 32)[0], byte(tone_entry(kGroup, 1)));
}

TEST_F(ToneEditing, EnvelopeCodec) {
    struct Split {
        uint16_t first, second;
        uint16_t fields[9];
    } splits[] = {
        {0x80FF, 0x5FDF, {0x00, 0xF, 0xF, 0x7F, 0x1F, 0x8000, 0, 0, 0x4000}},
        {0x0000, 0xC0A5, {0, 0, 0, 2, 5, 0, 0x8000, 0x20, 0x4000}},
    };
    for (const Split& s : splits) {
        call_routine(kSplit, s.first, s.second, kBuffer);
        for (uint32_t f = 0; f < 9; ++f) EXPECT_EQ(half(kBuffer + 2 * f), s.fields[f]) << f;
    }
    // Pack: every field at its top, modes 1.
    set_halves(kBuffer, {0x7F, 0xF, 0xF, 0x7F, 0x1F, 1, 1, 1, 1});
    call_routine(kPack, kBuffer, kBuffer + 0x20, kBuffer + 0x22);
    EXPECT_EQ(half(kBuffer + 0x20), 0xFFFFu);
    EXPECT_EQ(half(kBuffer + 0x22), 0xDFDFu);
    // An attack rate of 0x80 is masked, not clamped.
    set_half(kBuffer, 0x80);
    call_routine(kPack, kBuffer, kBuffer + 0x20, kBuffer + 0x22);
    EXPECT_EQ(half(kBuffer + 0x20) & 0x7F00u, 0u);
    // Split then pack: bits 5 and 13 of the second word come back 0.
    for (uint16_t second : {uint16_t{0x7FFF}, uint16_t{0x5FC8}, uint16_t{0xA123}}) {
        call_routine(kSplit, 0x9AB4, second, kBuffer);
        call_routine(kPack, kBuffer, kBuffer + 0x20, kBuffer + 0x22);
        EXPECT_EQ(half(kBuffer + 0x20), 0x9AB4u);
        EXPECT_EQ(half(kBuffer + 0x22), second & ~0x2020u) << std::hex << second;
    }
}

class ToneEditor : public ToneEditing {
protected:
    void SetUp() override {
        ToneEditing::SetUp();
        // The game's tables: attributes 0..3 the byte cases, 4..14 the
        // envelope, 15 and 16 bytes 9 and 10, 17..20 the reverb entries,
        // 21 and 22 return.
        const uint32_t attributes[23] = {
            0x800714E8u, 0x800714F0u, 0x80071560u, 0x80071568u, 0x80071594u, 0x80071594u, 0x80071594u, 0x80071594u,
            0x80071594u, 0x80071594u, 0x80071594u, 0x80071594u, 0x80071594u, 0x80071594u, 0x80071594u, 0x80071670u,
            0x80071678u, 0x800716B8u, 0x800716C8u, 0x800716DCu, 0x800716ECu, 0x800716F4u, 0x800716F4u};
        for (uint32_t i = 0; i < 23; ++i) set_word(kAttributeTable + 4 * i, attributes[i]);
        const uint32_t envelope[11] = {0x800715D8u, 0x800715E4u, 0x800715F4u, 0x800715FCu, 0x80071604u, 0x80071610u,
                                       0x80071620u, 0x8007162Cu, 0x8007163Cu, 0x800715F4u, 0x800715FCu};
        for (uint32_t i = 0; i < 10; ++i) set_word(kEnvelopeTable + 4 * i, envelope[i]);
        set_text_word(kEnvelopeTable + 40, envelope[10]);
    }
    // The editor for tone 1 with function number f and value v (the tone
    // copy and envelope record by value as garbage the read replaces).
    uint32_t edit(uint32_t f, uint32_t v) {
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        for (uint32_t k = 0x10; k < 0x40; k += 4) set_word(sp + k, 0xDEADBEEF);
        set_word(sp + 0x40, f);
        set_word(sp + 0x44, v);
        calls.clear();
        const uint32_t v0 = call_routine(kEditor, kBank, kProgram, 1, 0xDEADBEEF);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        return v0;
    }
    void set_envelope(uint16_t first, uint16_t second) {
        set_half(tone_entry(kGroup, 1) + 0x10, first);
        set_half(tone_entry(kGroup, 1) + 0x12, second);
    }
    uint16_t envelope(uint32_t which) const { return half(tone_entry(kGroup, 1) + 0x10 + 2 * which); }
};

TEST_F(ToneEditor, EnvelopeAttributes) {
    struct Case {
        uint32_t f, v;
        uint16_t first, second, want_first, want_second;
    } cases[] = {
        {4, 0x10, 0x80FF, 0x5FC8, 0x10FF, 0x5FC8},  // attack, linear
        {5, 0x10, 0x80FF, 0x5FC8, 0x90FF, 0x5FC8},  // attack, exponential
        {6, 0x3, 0x80FF, 0x5FC8, 0x803F, 0x5FC8},   // decay
        {7, 0x2, 0x80FF, 0x5FC8, 0x80F2, 0x5FC8},   // sustain level
        {9, 0x10, 0x80FF, 0x1FC8, 0x80FF, 0x8408},  // sustain rate, exponential
        {11, 0x3, 0x80FF, 0x5FE8, 0x80FF, 0x5FC3},  // release, exponential: bit 5 still 0
        {12, 0x40, 0x80FF, 0x1FC8, 0x80FF, 0x5FC8}, // direction: decrease
        {12, 0x3F, 0x80FF, 0x5FC8, 0x80FF, 0x1FC8}, // direction: increase
        {12, 0x00, 0x80FF, 0x5FC8, 0x80FF, 0x5FC8}, // direction as split
        {12, 0x90, 0x80FF, 0x1FC8, 0x80FF, 0x1FC8},
        {13, 0x55, 0x80FF, 0x7FE8, 0x80FF, 0x5FC8}, // index 9: decay := 0x55 & 0xF... and bits 5, 13 lost
    };
    for (const Case& k : cases) {
        set_envelope(k.first, k.second);
        edit(k.f, k.v);
        if (k.f == 13) {
            EXPECT_EQ(envelope(0), (k.first & 0xFF0Fu) | ((0x55u << 4) & 0xF0u));
        } else {
            EXPECT_EQ(envelope(0), k.want_first) << k.f << " " << k.v;
        }
        EXPECT_EQ(envelope(1), k.want_second) << k.f << " " << k.v;
    }
}

TEST_F(ToneEditor, ByteCasesModeAndReverb) {
    const uint32_t e = tone_entry(kGroup, 1);
    edit(0, 0x21);
    EXPECT_EQ(byte(e + 0), 0x21u);
    edit(3, 0x1FF);
    EXPECT_EQ(byte(e + 7), 0xFFu) << "the value's low byte";
    edit(15, 9);
    EXPECT_EQ(byte(e + 9), 9u);
    // The mode byte: written, then the reverb follows.
    struct Mode {
        uint32_t v, v0;
        int reverb;  // -1 none, else the switch's a0
    } modes[] = {{0, 0, 0}, {1, 2, -1}, {2, 3, -1}, {3, 4, -1}, {4, 0, 1}, {7, 4, -1}};
    for (const Mode& m : modes) {
        const uint32_t v0 = edit(1, m.v);
        EXPECT_EQ(byte(e + 1), m.v);
        if (m.reverb < 0) {
            EXPECT_EQ(v0, m.v0) << m.v;
            EXPECT_TRUE(calls.empty()) << m.v;
        } else {
            ASSERT_EQ(calls.size(), 1u) << m.v;
            EXPECT_EQ(calls[0].target, kReverbSwitch);
            EXPECT_EQ(calls[0].a0, static_cast<uint32_t>(m.reverb));
        }
    }
    // The reverb entries with the value.
    edit(18, 64);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, kReverbApply);
    EXPECT_EQ(word(0x800DB078u), 6u);
    EXPECT_EQ(half(0x800DB080u), static_cast<uint16_t>(64 * 0x7FFF / 127));
    edit(20, 33);
    EXPECT_EQ(word(0x800DB084u), 33u);
    // Returning cases and numbers past the table.
    const std::vector<uint8_t> before = bytes(e, 32);
    EXPECT_EQ(edit(21, 5), 0x800716F4u);
    EXPECT_EQ(edit(23, 5), 92u);
    EXPECT_EQ(edit(0xFFFF, 5), 0xFFFFFFFCu);
    EXPECT_EQ(bytes(e, 32), before);
}

// Sequence records over the voice layer's slot set-up; the delta time
// after each controller is 0 at kData.
class ToneControllers : public ToneEditing {
protected:
    void SetUp() override {
        ToneEditing::SetUp();
        call_routine(0x8006EAD8u, kWork, 4, 2);
        set_byte(kData, 0);
    }
    uint32_t rec(uint32_t s, uint32_t q) const { return kWork + 2 * 0xAC * s + 0xAC * q; }
    // Record (s, q) on channel c playing program 5 of bank 2.
    uint32_t ready(uint32_t s, uint32_t q, uint32_t c = 4) {
        const uint32_t r = rec(s, q);
        set_byte(r + 0x12, static_cast<uint8_t>(c));
        set_byte(r + 0x2C + c, kProgram);
        set_half(r + 0x4C, kBank);
        set_word(r + 0x04, kData);
        set_word(r + 0x88, 0x5555);
        return r;
    }
};

TEST_F(ToneControllers, ParameterPairZeroSetsBendRanges) {
    const uint32_t r = ready(1, 1);
    set_byte(r + 0x16, 20);
    set_byte(r + 0x29, 2);
    set_byte(r + 0x13, 0);
    set_byte(r + 0x14, 0);
    call_routine(kDataEntry, 1, 1, 200);
    for (uint32_t t = 0; t < 3; ++t) {
        EXPECT_EQ(byte(tone_entry(kGroup, t) + 0x0C), 72u) << t;
        EXPECT_EQ(byte(tone_entry(kGroup, t) + 0x0D), 72u) << t;
    }
    EXPECT_NE(byte(tone_entry(kGroup, 3) + 0x0C), 72u) << "only the program's three tones";
    EXPECT_EQ(byte(r + 0x29), 0u);
    EXPECT_EQ(word(r + 0x88), 0u);
}

TEST_F(ToneControllers, OtherControllerStates) {
    // Loop start: the value is the loop count.
    uint32_t r = ready(0, 0);
    set_byte(r + 0x27, 1);
    set_byte(r + 0x10, 0);
    set_byte(r + 0x16, 20);
    call_routine(kDataEntry, 0, 0, 9);
    EXPECT_EQ(byte(r + 0x28), 9u);
    EXPECT_EQ(byte(r + 0x10), 1u);
    EXPECT_EQ(word(r + 0x88), 0u);
    // Another selector: a function number, counted.
    r = ready(2, 0);
    set_byte(r + 0x16, 7);
    set_byte(r + 0x2A, 1);
    call_routine(kDataEntry, 2, 0, 0x42);
    EXPECT_EQ(byte(r + 0x15), 0x42u);
    EXPECT_EQ(byte(r + 0x2A), 2u);
    // Pairs (1, 0) and (0, 1): tones unchanged, the count cleared.
    for (uint8_t p1 : {uint8_t{1}, uint8_t{0}}) {
        r = ready(1, 0);
        set_byte(r + 0x16, 30);
        set_byte(r + 0x29, 2);
        set_byte(r + 0x13, p1);
        set_byte(r + 0x14, p1 ? 0 : 1);
        const std::vector<uint8_t> before = bytes(tone_entry(kGroup, 0), 96);
        call_routine(kDataEntry, 1, 0, 100);
        EXPECT_EQ(bytes(tone_entry(kGroup, 0), 96), before);
        EXPECT_EQ(byte(r + 0x29), 0u);
    }
    // Two function numbers: the editor once for the selector's tone.
    std::vector<std::vector<uint32_t>> editor_calls;
    stub(kEditor, [&](CPUState& c) {
        const uint32_t sp = c.gpr[PSX_REG_SP];
        editor_calls.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], word(sp + 64),
                                word(sp + 68)});
    });
    r = ready(3, 1);
    set_byte(r + 0x16, 20);
    set_byte(r + 0x29, 1);
    set_byte(r + 0x2A, 2);
    set_byte(r + 0x15, 11);
    call_routine(kDataEntry, 3, 1, 0x1AB);
    ASSERT_EQ(editor_calls.size(), 1u);
    EXPECT_EQ(editor_calls[0], (std::vector<uint32_t>{kBank, kProgram, 20, 11, 0xAB}));
    EXPECT_EQ(byte(r + 0x2A), 0u);
    // Selector 16 would edit all tones; it is neither 20 nor 30, so the
    // value is a function number there.
    editor_calls.clear();
    set_byte(r + 0x16, 16);
    set_byte(r + 0x2A, 2);
    call_routine(kDataEntry, 3, 1, 5);
    EXPECT_TRUE(editor_calls.empty());
    EXPECT_EQ(byte(r + 0x15), 5u);
}

TEST_F(ToneControllers, ChannelResetAndEnvelopeOffset) {
    const uint32_t r = ready(1, 0, 5);
    set_byte(r + 0x31, 9);
    set_half(r + 0x58, 3);
    set_byte(r + 0x1C, 1);
    set_byte(r + 0x13, 4);
    set_byte(r + 0x14, 4);
    set_byte(r + 0x2A, 2);
    set_half(kEnvOffset, 2);
    call_routine(kChannelReset, 1, 0);
    EXPECT_EQ(byte(r + 0x31), 5u);
    EXPECT_EQ(half(r + 0x58), 0x7Fu);
    EXPECT_EQ(byte(r + 0x1C), 0x40u);
    EXPECT_EQ(byte(r + 0x13), 0u);
    EXPECT_EQ(byte(r + 0x14), 0u);
    EXPECT_EQ(byte(r + 0x2A), 2u) << "the counts stay";
    EXPECT_EQ(half(kEnvOffset), 0u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, kReverbSwitch);
    EXPECT_EQ(calls[0].a0, 0u);
    EXPECT_EQ(call_routine(kEnvOn), 2u);
    EXPECT_EQ(half(kEnvOffset), 2u);
}

TEST_F(ToneControllers, AllTonesByteSetters) {
    struct Case {
        uint32_t routine, value, offset;
        int stored;  // -1: unchanged
    } cases[] = {
        {kByte8, 0x1AB, 8, 0xAB},     {kByteB, 300, 0x0B, 0x2C},   {kModeByte, 63, 1, 2},
        {kModeByte, 64, 1, 0},        {kModeByte, 127, 1, 0},      {kModeByte, 200, 1, -1},
    };
    for (const Case& k : cases) {
        const uint32_t r = ready(2, 1);
        const std::vector<uint8_t> before = bytes(tone_entry(kGroup, 0), 128);
        call_routine(k.routine, 2, 1, k.value);
        for (uint32_t t = 0; t < 4; ++t) {
            const uint8_t want = t < 3 && k.stored >= 0 ? static_cast<uint8_t>(k.stored) : before[32 * t + k.offset];
            EXPECT_EQ(byte(tone_entry(kGroup, t) + k.offset), want) << std::hex << k.routine << " " << t;
        }
        EXPECT_EQ(word(r + 0x88), 0u);
        for (uint32_t t = 0; t < 3; ++t) set_byte(tone_entry(kGroup, t) + k.offset, before[32 * t + k.offset]);
    }
    // A program of no tones: only the delta time.
    set_byte(kPrograms + 16 * kProgram, 0);
    const uint32_t r = ready(2, 1);
    const std::vector<uint8_t> before = bytes(tone_entry(kGroup, 0), 96);
    call_routine(kByteB, 2, 1, 1);
    EXPECT_EQ(bytes(tone_entry(kGroup, 0), 96), before);
    EXPECT_EQ(word(r + 0x88), 0u);
}

class Entries : public SpuMachine {};

TEST_F(Entries, InputVolumesThroughTheCommonAttributes) {
    struct Case {
        uint32_t input, left, right;
        uint32_t reg_l, value_l, value_r;
    } cases[] = {
        {0, 127, 127, spu::kCdL, 0x7FFF, 0x7FFF},   {0, 200, 64, spu::kCdL, 0x7FFF, 0x4080},
        {0, 0xFFFF, 0, spu::kCdL, 0xFEFE, 0},       {0x101, 10, 10, spu::kExtL, 2580, 2580},
    };
    for (const Case& k : cases) {
        writes.clear();
        call_routine(0x8007253Cu, k.input, k.left, k.right);
        EXPECT_EQ(spu_writes(), (std::vector<Access>{at(k.reg_l, k.value_l), at(k.reg_l + 2, k.value_r)}))
            << k.input << " " << k.left;
    }
    // The input switches: mask and flag of one.
    struct Switch {
        uint32_t input, which, value;
        uint16_t before, after;
    } switches[] = {{0, 0, 1, 0xC000, 0xC001},   {0x100, 0x101, 1, 0xC000, 0xC004},
                    {1, 0, 1, 0xC000, 0xC002},   {1, 1, 0x100, 0xC008, 0xC000}};
    for (const Switch& s : switches) {
        set_reg(spu::kControl, s.before);
        writes.clear();
        call_routine(0x80073A84u, s.input, s.which, s.value);
        EXPECT_EQ(spu_writes(), (std::vector<Access>{at(spu::kControl, s.after)})) << s.input << " " << s.which;
    }
}

TEST_F(Entries, ForwardingEntriesAndSwitches) {
    std::vector<std::vector<uint32_t>> seen;
    for (uint32_t target : {0x8006C938u, 0x8006CA24u, 0x80076088u, 0x80075E4Cu, 0x80075F98u})
        stub(target, [&, target](CPUState& c) {
            const uint32_t sp = c.gpr[PSX_REG_SP];
            seen.push_back({target, c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                            word(sp + 16), word(sp + 20)});
            c.gpr[PSX_REG_V0] = 0x18001;
        });
    call_routine(0x8006F994u, 0x00FF0203u, 0x3C10, 0x12345, 0xABCDE);
    call_routine(0x800731B0u, 0x00123456u, 0x00ABCDEFu);
    EXPECT_EQ(call_routine(0x8007269Cu, 0x10001), 0xFFFF8001u);
    call_routine(0x80073B18u);
    call_routine(0x8006F1ACu, 7);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], (std::vector<uint32_t>{0x8006C938u, 0xFFFFFF02u, 3, 0x3C, 0x10, 0x2345, 0xBCDE}));
    EXPECT_EQ(std::vector<uint32_t>(seen[1].begin(), seen[1].begin() + 5),
              (std::vector<uint32_t>{0x8006CA24u, 0x1234, 0x56, 0xABCD, 0xEF}));
    EXPECT_EQ(seen[2][1], 1u);
    EXPECT_EQ(seen[3][1], 1u);
    EXPECT_EQ(seen[4][1], 7u);
    // Output mode and voice limit.
    call_routine(0x8006F248u);
    EXPECT_EQ(half(0x800EB100u), 1u);
    call_routine(0x8006F25Cu);
    EXPECT_EQ(half(0x800EB100u), 0u);
    set_byte(0x8010EA38u, 16);
    EXPECT_EQ(call_routine(0x8006F478u, 24), 24u);
    EXPECT_EQ(call_routine(0x8006F478u, 25), 0xFFu);
    EXPECT_EQ(call_routine(0x8006F478u, 0), 0xFFu);
    EXPECT_EQ(byte(0x8010EA38u), 24u);
    EXPECT_EQ(call_routine(0x8006F478u, 0x112), 0x12u);
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {

// Every interrupt check of the big routines switches away and back through
// its resume entry: the controller's parameter edit (with the copies and
// the delta time), the editor's envelope and mode cases (its shared body's
// resume points) and the bank header open give what one plain call gives.
TEST_F(ToneControllers, SwitchedCallsAgree) {
    const auto state = [&](uint32_t r) {
        std::vector<uint8_t> out = bytes(tone_entry(kGroup, 0), 128);
        for (uint32_t k = 0; k < 0xAC; ++k) out.push_back(byte(r + k));
        out.push_back(static_cast<uint8_t>(ctx.gpr[PSX_REG_SP]));
        return out;
    };
    const auto edit = [&](bool switched) {
        const uint32_t r = ready(1, 1);
        set_byte(r + 0x16, 20);
        set_byte(r + 0x29, 2);
        set_byte(r + 0x13, 0);
        set_byte(r + 0x14, 0);
        for (uint32_t t = 0; t < 3; ++t) set_byte(tone_entry(kGroup, t) + 0x0C, 1);
        if (switched) {
            const SwitchedCall s = switching_call(kDataEntry, 1, 1, 200);
            EXPECT_TRUE(s.returned) << s.fatal;
            EXPECT_GT(s.switches.size(), 10u);
        } else {
            call_routine(kDataEntry, 1, 1, 200);
        }
        return state(r);
    };
    const std::vector<uint8_t> plain = edit(false);
    EXPECT_EQ(edit(true), plain);
}

TEST_F(ToneEditor, SwitchedCallsAgree) {
    for (uint32_t f : {4u, 12u, 1u, 0u}) {
        const auto run = [&](bool switched) {
            set_envelope(0x80FF, 0x1FC8);
            set_byte(tone_entry(kGroup, 1) + 1, 9);
            const uint32_t sp = ctx.gpr[PSX_REG_SP];
            set_word(sp + 0x40, f);
            set_word(sp + 0x44, 0x50);
            calls.clear();
            if (switched) {
                const SwitchedCall s = switching_call(kEditor, kBank, kProgram, 1);
                EXPECT_TRUE(s.returned) << s.fatal;
            } else {
                call_routine(kEditor, kBank, kProgram, 1);
            }
            return bytes(tone_entry(kGroup, 1), 32);
        };
        const std::vector<uint8_t> plain = run(false);
        EXPECT_EQ(run(true), plain) << f;
    }
}

}  // namespace
}  // namespace Tamarind::test
