// The decoder as DMA channels 0 and 1 drive it, its diagnostics, and its
// snapshot block.
#include <gtest/gtest.h>

#include <cstring>

#include "mdec_test_support.h"
#include "psx_cycles.h"
#include "runtime/mdec/mdec.h"
#include "runtime/mdec/mdec_state.h"

namespace {

using namespace Tamarind::test::mdec;

constexpr uint16_t kEnd = 0xFE00;

class MdecTransferTest : public DecoderTest {
protected:
    void SetUp() override {
        psx_cycle_count = 5000000;
        DecoderTest::SetUp();
        upload_tables(flat_quant(2), standard_scale());
    }
    // A colour stream of `macroblocks` macroblocks with some AC content.
    static std::vector<uint16_t> colour_stream(int macroblocks) {
        std::vector<uint16_t> h;
        for (int m = 0; m < macroblocks; ++m)
            for (int b = 0; b < 6; ++b)
                h.insert(h.end(), {static_cast<uint16_t>(1 << 10 | ((13 * m + 29 * b) & 0x3FF)),
                                   static_cast<uint16_t>((b % 3) << 10 | ((50 - 7 * b) & 0x3FF)), kEnd});
        return h;
    }
    static std::vector<uint8_t> snapshot() {
        std::vector<uint8_t> b(mdec_snapshot_bytes());
        mdec_snapshot_write(b.data());
        return b;
    }
    static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static uint64_t get64(const std::vector<uint8_t>& b, size_t at) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
        return v;
    }
};

// ---- Transfers ----------------------------------------------------------

TEST_F(MdecTransferTest, BlockInputTakesCommandThenItsParameters) {
    std::vector<uint32_t> words(20, 0x09090909u);
    words[0] = 0x40000000u;                    // luma table only: 16 parameter words
    words[17] = decode_cmd(0, false, false, 8);  // a new command word
    EXPECT_EQ(mdec_dma_write_words(words.data(), 20), 20u);
    EXPECT_EQ(mdec.luma_quant[63], 9);
    EXPECT_EQ(mdec.chroma_quant[0], 9);
    EXPECT_EQ(mdec.command, words[17]);
    EXPECT_EQ(mdec.input_count, 4u);  // words 18 and 19
    EXPECT_TRUE(mdec_dma_write_ready());
}

TEST_F(MdecTransferTest, PendingOutputHoldsBlockInputBack) {
    const std::vector<uint32_t> one = pack_halfwords(colour_stream(1));
    std::vector<uint32_t> words = {decode_cmd(3, false, false, static_cast<uint32_t>(one.size()))};
    words.insert(words.end(), one.begin(), one.end());
    words.push_back(decode_cmd(3, false, false, static_cast<uint32_t>(one.size())));
    words.insert(words.end(), one.begin(), one.end());

    const uint32_t first = mdec_dma_write_words(words.data(), static_cast<uint32_t>(words.size()));
    EXPECT_EQ(first, one.size() + 1) << "stops right after the decode that produced output";
    EXPECT_FALSE(mdec_dma_write_ready());
    EXPECT_TRUE(mdec_dma_read_ready());
    EXPECT_EQ(mdec_dma_write_words(words.data() + first, 5), 0u);

    std::vector<uint32_t> out(200, 0xDEADBEEFu);
    EXPECT_EQ(mdec_dma_read_words(out.data(), 100), 100u);
    EXPECT_EQ(mdec_dma_read_words(out.data() + 100, 100), 28u);  // 512 bytes in all
    EXPECT_EQ(out[128], 0xDEADBEEFu);
    EXPECT_FALSE(mdec_dma_read_ready());
    EXPECT_TRUE(mdec_dma_write_ready());
    EXPECT_EQ(mdec.dma_read_underflows, 0u);
    EXPECT_EQ(mdec.dma_out_words, 128u);

    const uint32_t rest = static_cast<uint32_t>(words.size()) - first;
    EXPECT_EQ(mdec_dma_write_words(words.data() + first, rest), rest);
    EXPECT_EQ(mdec.output_size, 512u);
}

// The same stream fed word by word, in uneven DMA blocks, or through the bus
// gives the same output.
TEST_F(MdecTransferTest, ChunkedBlockInputEqualsSingleWords) {
    const std::vector<uint32_t> stream = pack_halfwords(colour_stream(5));
    const uint32_t cmd = decode_cmd(2, true, false, static_cast<uint32_t>(stream.size()));

    mdec_dma_write_word(cmd);
    for (uint32_t w : stream) mdec_dma_write_word(w);
    std::vector<uint32_t> single(mdec_snapshot_bytes());
    const uint32_t n_single = mdec_dma_read_words(single.data(), static_cast<uint32_t>(single.size()));
    EXPECT_EQ(n_single, 5u * 768u / 4u);

    std::vector<uint32_t> words = {cmd};
    words.insert(words.end(), stream.begin(), stream.end());
    size_t at = 0;
    for (uint32_t chunk = 1; at < words.size(); chunk = chunk * 3 % 17 + 1) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(chunk, words.size() - at));
        ASSERT_EQ(mdec_dma_write_words(words.data() + at, n), n);
        at += n;
    }
    std::vector<uint32_t> chunked(single.size());
    EXPECT_EQ(mdec_dma_read_words(chunked.data(), static_cast<uint32_t>(chunked.size())), n_single);
    EXPECT_EQ(chunked, single);
}

TEST_F(MdecTransferTest, ReadinessFollowsTheDecoderState) {
    EXPECT_TRUE(mdec_dma_write_ready()) << "idle: the next word is a command";
    EXPECT_FALSE(mdec_dma_read_ready());
    mdec_dma_write_word(decode_cmd(1, false, false, 2));
    EXPECT_TRUE(mdec_dma_write_ready()) << "collecting";
    mdec_dma_write_word(0x0000040Au);
    mdec_dma_write_word(0xFE00FE00u);
    EXPECT_FALSE(mdec_dma_write_ready()) << "output pending";
    EXPECT_TRUE(mdec_dma_read_ready());
}

TEST_F(MdecTransferTest, ShortLastWordIsZeroFilled) {
    // A snapshot with 10 output bytes pending.
    std::vector<uint8_t> b = snapshot();
    put32(b, 328, 10);
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    mdec.dma_out_words = 0;

    uint32_t out[3] = {};
    EXPECT_EQ(mdec_dma_read_words(out, 3), 3u);
    EXPECT_EQ(out[0], 0x04030201u);
    EXPECT_EQ(out[2], 0x00000A09u);
    EXPECT_EQ(mdec.output_size, 0u);
    EXPECT_EQ(mdec.output_pos, 0u);
    EXPECT_EQ(mdec.dma_out_words, 3u);
    EXPECT_EQ(mdec_dma_read_words(out, 3), 0u);
    EXPECT_EQ(mdec.dma_read_underflows, 0u) << "block reads never underflow";
    EXPECT_EQ(mdec_dma_read_word(), 0u);
    EXPECT_EQ(mdec.dma_read_underflows, 1u);
}

TEST_F(MdecTransferTest, InputTransferEndCountsWords) {
    mdec_debug_clear();
    mdec_debug_dma_in_start(0x80010000u);
    mdec_debug_dma_in_end(0x80010000u, 0x40);
    mdec_debug_dma_in_end(0, 2);
    mdec_debug_dma_out_start(0x80020000u);
    mdec_debug_dma_out_end(0x80020000u, 0x20);
    MdecDebugState st;
    ASSERT_EQ(mdec_debug_get_state(&st), &st);
    EXPECT_EQ(st.dma_in_words, 0x42u);
    EXPECT_EQ(mdec_debug_get_state(nullptr), nullptr);
    // The hooks take the DMA engine's address and word count and note them
    // in the event ring; only the input end changes the decoder.
    MdecTraceEntry items[8];
    ASSERT_EQ(mdec_debug_copy_events(0, 100, items, 8), 5u);
    const struct {
        uint32_t kind, value;
    } want[] = {{MDEC_EV_DMA_IN_START, 0x80010000u}, {MDEC_EV_DMA_IN_END, 0x40},  {MDEC_EV_DMA_IN_END, 2},
                {MDEC_EV_DMA_OUT_START, 0x80020000u}, {MDEC_EV_DMA_OUT_END, 0x20}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].kind, want[i].kind) << i;
        EXPECT_EQ(items[i].value, want[i].value) << i;
    }
    EXPECT_EQ(st.dma_out_words, 0u);
}

// ---- Diagnostics ---------------------------------------------------------

TEST_F(MdecTransferTest, DebugStateMirrorsTheDecoder) {
    mdec_write(kData, decode_cmd(3, true, true, 7));
    mdec_write(kData, 0x0000040Au);
    mdec_read(kCtrl);
    MdecDebugState st;
    mdec_debug_get_state(&st);
    EXPECT_EQ(st.command, decode_cmd(3, true, true, 7));
    EXPECT_EQ(st.expected_halfwords, 14u);
    EXPECT_EQ(st.input_count, 2u);
    EXPECT_EQ(st.output_depth, 3u);
    EXPECT_EQ(st.output_signed, 1u);
    EXPECT_EQ(st.output_bit15, 1u);
    EXPECT_EQ(st.busy, 1u);
    EXPECT_EQ(st.enable_dma_in, 1u);
    EXPECT_EQ(st.enable_dma_out, 1u);
    EXPECT_EQ(st.last_status, 0xB7840005u);
}

TEST_F(MdecTransferTest, EventRingKeepsTheNewest4096) {
    mdec_debug_clear();
    MdecTraceEntry items[8];
    EXPECT_EQ(mdec_debug_get_event_total(), 0u);
    EXPECT_EQ(mdec_debug_copy_events(0, 100, items, 8), 0u);

    for (uint32_t i = 0; i < 5000; ++i) mdec_write(kCtrl, 0x60000000u | i);
    EXPECT_EQ(mdec_debug_get_event_total(), 5000u);
    EXPECT_EQ(mdec_debug_copy_events(0, 5000, nullptr, 8), 0u);
    EXPECT_EQ(mdec_debug_copy_events(0, 5000, items, 0), 0u);
    // Older than the ring holds: starts at the oldest kept entry.
    ASSERT_EQ(mdec_debug_copy_events(0, 5000, items, 8), 8u);
    EXPECT_EQ(items[0].seq, 5000u - 4096u);
    EXPECT_EQ(items[0].kind, static_cast<uint32_t>(MDEC_EV_CTRL_WRITE));
    EXPECT_EQ(items[0].value, 0x60000000u | (5000 - 4096));
    EXPECT_EQ(items[7].seq, 5000u - 4096u + 7u);
    // Bounded by `to` and by the total.
    EXPECT_EQ(mdec_debug_copy_events(4997, 4999, items, 8), 2u);
    EXPECT_EQ(items[1].seq, 4998u);
    EXPECT_EQ(mdec_debug_copy_events(4998, 9000, items, 8), 2u);
    EXPECT_EQ(mdec_debug_copy_events(6000, 9000, items, 8), 0u);

    mdec_debug_clear();
    EXPECT_EQ(mdec_debug_get_event_total(), 0u);
    EXPECT_EQ(mdec_debug_copy_events(0, 10, items, 8), 0u);
}

TEST_F(MdecTransferTest, EventsOfADecode) {
    mdec_debug_clear();
    const std::vector<uint32_t> words = pack_halfwords(colour_stream(1));
    send(decode_cmd(2, false, false, static_cast<uint32_t>(words.size())), words);
    while (mdec_dma_read_ready()) mdec_dma_read_word();
    mdec_dma_read_word();
    MdecTraceEntry items[8];
    ASSERT_EQ(mdec_debug_copy_events(0, 100, items, 8), 5u);
    const uint32_t kinds[] = {MDEC_EV_CMD_BEGIN, MDEC_EV_DECODE_DONE, MDEC_EV_CMD_DONE, MDEC_EV_OUTPUT_DRAINED,
                              MDEC_EV_READ_UNDERFLOW};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i].kind, kinds[i]) << mdec_event_kind_name(items[i].kind);
    EXPECT_EQ(items[1].value, 768u);
    EXPECT_EQ(items[1].macroblocks, 1u);
    EXPECT_EQ(items[1].blocks, 6u);
    EXPECT_STREQ(mdec_event_kind_name(MDEC_EV_READ_UNDERFLOW), "read_underflow");
    EXPECT_STREQ(mdec_event_kind_name(0), "unknown");
    EXPECT_STREQ(mdec_event_kind_name(12), "unknown");
}

// ---- Snapshot -------------------------------------------------------------

TEST_F(MdecTransferTest, IdleSnapshotIsTheHeaderOnly) {
    mdec_write(kCtrl, 0x80000000u);
    const std::vector<uint8_t> b = snapshot();
    ASSERT_EQ(b.size(), 340u);
    EXPECT_EQ(b[0], 2);
    for (size_t i = 52; i < 60; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[62], 3);  // depth after reset
    EXPECT_EQ(b[63], 4);  // current block
    EXPECT_EQ(get64(b, 332), static_cast<uint64_t>(-1)) << "no colour decode yet";
    mdec_snapshot_write(nullptr);  // writes nothing, does not crash
}

// Mid-command and mid-output state survives a round trip: the restored
// decoder writes the same block and finishes the work exactly as the
// original would have.
TEST_F(MdecTransferTest, RoundTripMidCommandAndMidOutput) {
    const std::vector<uint32_t> first = pack_halfwords(colour_stream(2));
    send(decode_cmd(3, false, true, static_cast<uint32_t>(first.size())), first);
    for (int i = 0; i < 37; ++i) mdec_read(kData);  // part of the output read
    const std::vector<uint32_t> second = pack_halfwords(colour_stream(3));
    psx_cycle_count += 12345;
    // The second decode's command and half its words, sent by the bus while
    // the first output is still pending (the bus, unlike DMA, does not wait).
    const uint32_t cmd = decode_cmd(2, true, false, static_cast<uint32_t>(second.size()));
    mdec_write(kData, cmd);
    const size_t half = second.size() / 2;
    for (size_t i = 0; i < half; ++i) mdec_write(kData, second[i]);
    mdec_read(kCtrl);

    const std::vector<uint8_t> saved = snapshot();
    // The whole output buffer is kept, bytes already read included.
    EXPECT_EQ(saved.size(), 340u + 2 * 2 * half + 1024);
    EXPECT_EQ(get64(saved, 332), 12345u);

    // The uninterrupted result.
    auto finish = [&] {
        std::vector<uint8_t> out;
        for (int i = 0; i < 20; ++i) {
            const uint32_t w = mdec_read(kData);
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(w >> (8 * k)));
        }
        for (size_t i = half; i < second.size(); ++i) mdec_write(kData, second[i]);
        const std::vector<uint8_t> rest = read_all_output();
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    const std::vector<uint8_t> expected = finish();

    // A different decoder, later in guest time, restored from the block.
    mdec_init();
    upload_tables(flat_quant(9), std::vector<int16_t>(64, 100));
    psx_cycle_count += 1000000;
    ASSERT_EQ(mdec_snapshot_validate(saved.data(), saved.size()), 1);
    ASSERT_EQ(mdec_snapshot_read(saved.data(), saved.size()), 1);
    EXPECT_EQ(snapshot(), saved);
    EXPECT_EQ(mdec_color_age_cycles(), 12345);
    EXPECT_EQ(finish(), expected);
}

TEST_F(MdecTransferTest, ColourAgeAcrossVersions) {
    std::vector<uint8_t> b = snapshot();
    put64(b, 332, 1000);
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    EXPECT_EQ(mdec_color_age_cycles(), 1000) << "version 2: a decode 1000 cycles ago";
    put32(b, 0, 1);
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    EXPECT_EQ(mdec_color_age_cycles(), -1) << "version 1 wrote 1000 for none";
    put64(b, 332, 999);
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    EXPECT_EQ(mdec_color_age_cycles(), 999);
    put64(b, 332, static_cast<uint64_t>(-1));
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    EXPECT_EQ(mdec_color_age_cycles(), -1) << "none recorded";
    put64(b, 332, psx_cycle_count + 1);  // older than guest time itself
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    EXPECT_EQ(mdec_color_age_cycles(), -1);
    EXPECT_FALSE(mdec_recently_active(0xFFFFFFFFu));
}

// Only -1 means "none"; any other negative age would be a decode in the
// future, which would appear as a fresh one once guest time reached it.
TEST_F(MdecTransferTest, ANegativeColourAgeIsNoDecode) {
    std::vector<uint8_t> b = snapshot();
    put64(b, 332, static_cast<uint64_t>(int64_t{-5}));
    ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1);
    EXPECT_EQ(mdec_color_age_cycles(), -1);
    psx_cycle_count += 10;
    EXPECT_EQ(mdec_color_age_cycles(), -1) << "no decode appears once the cycle passes";
    EXPECT_FALSE(mdec_recently_active(0xFFFFFFFFu));
}

TEST_F(MdecTransferTest, ReadGrowsBuffersOfAFreshDecoder) {
    const std::vector<uint32_t> words = pack_halfwords(colour_stream(8));
    send(decode_cmd(2, false, false, static_cast<uint32_t>(words.size())), words);
    mdec_write(kData, decode_cmd(1, false, false, 0x300));
    for (int i = 0; i < 0x200; ++i) mdec_write(kData, 0xFE00FE00u);
    const std::vector<uint8_t> saved = snapshot();
    mdec_init();
    ASSERT_EQ(mdec.input_capacity, 0u);
    ASSERT_EQ(mdec_snapshot_read(saved.data(), saved.size()), 1);
    EXPECT_GE(mdec.input_capacity, 0x600u);
    EXPECT_GE(mdec.output_capacity, 8u * 768u);
    EXPECT_EQ(snapshot(), saved);
}

// Every damaged block is refused whole: the decoder stays exactly as it was.
TEST_F(MdecTransferTest, DamagedBlocksAreRefusedAndChangeNothing) {
    // Some state worth protecting: pending output, a half-sent command.
    const std::vector<uint32_t> words = pack_halfwords(colour_stream(1));
    send(decode_cmd(3, false, false, static_cast<uint32_t>(words.size())), words);
    mdec_read(kData);
    mdec_write(kData, decode_cmd(1, true, false, 4));
    mdec_write(kData, 0x12345678u);
    const std::vector<uint8_t> before = snapshot();
    const int64_t age = mdec_color_age_cycles();

    std::vector<uint8_t> good = before;
    put32(good, 16, 77);  // a changed counter, so an applied block would show

    struct Damage {
        const char* what;
        std::vector<uint8_t> block;
        size_t length;
    };
    std::vector<Damage> cases;
    auto with = [&](const char* what, size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        put32(b, at, v);
        cases.push_back({what, b, b.size()});
    };
    with("version 3", 0, 3);
    with("version 0", 0, 0);
    with("output size below output position", 48, static_cast<uint32_t>(get64(good, 328)) + 1u);
    with("input count too large", 324, 0x400001);
    with("expected halfwords too large", 8, 0x400001);
    with("output size too large", 328, 0x800001);
    with("payload longer than the block", 324, 4);
    cases.push_back({"339 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 339), 339});
    cases.push_back({"cut short by one byte", good, good.size() - 1});

    for (const Damage& d : cases) {
        EXPECT_EQ(mdec_snapshot_validate(d.block.data(), d.length), 0) << d.what;
        EXPECT_EQ(mdec_snapshot_read(d.block.data(), d.length), 0) << d.what;
        EXPECT_EQ(snapshot(), before) << d.what;
        EXPECT_EQ(mdec_color_age_cycles(), age) << d.what;
    }
    EXPECT_EQ(mdec_snapshot_validate(nullptr, 1000), 0);
    EXPECT_EQ(mdec_snapshot_read(nullptr, 1000), 0);

    // The undamaged block is taken.
    EXPECT_EQ(mdec_snapshot_read(good.data(), good.size()), 1);
    EXPECT_EQ(mdec.decode_macroblocks, 77u);
}

// Any block that passes the checks leaves a decoder that every port can
// drive safely, whatever its flags and counts say.
TEST_F(MdecTransferTest, AcceptedOddBlocksStaySafeToDrive) {
    uint32_t seed = 0x5EED;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 200; ++round) {
        if (round % 25 == 0)
            mdec_init();  // now and then from empty buffers
        else
            mdec_write(kCtrl, 0x80000000u);
        const uint32_t input_count = next() % 200;
        const uint32_t output_size = next() % 300;
        std::vector<uint8_t> b(340 + 2 * input_count + output_size);
        for (uint8_t& x : b) x = static_cast<uint8_t>(next() >> 24);
        put32(b, 0, 1 + next() % 2);
        put32(b, 4, next());                       // any command
        put32(b, 8, next() % 300);                 // expected halfwords
        put32(b, 48, output_size ? next() % (output_size + 1) : 0);
        put32(b, 324, input_count);
        put32(b, 328, output_size);
        ASSERT_EQ(mdec_snapshot_read(b.data(), b.size()), 1) << round;
        for (int op = 0; op < 300; ++op) {
            const uint32_t w = next();
            switch (w % 6) {
            case 0: mdec_write(kData, next()); break;
            case 1: mdec_read(kData); break;
            case 2: mdec_read(kCtrl); break;
            case 3: {
                const uint32_t words[4] = {next(), next(), next(), next()};
                mdec_dma_write_words(words, 4);
                break;
            }
            case 4: {
                uint32_t out[8];
                mdec_dma_read_words(out, 8);
                break;
            }
            default:
                if (w % 97 == 0) mdec_write(kCtrl, 0x80000000u);
                break;
            }
            ASSERT_LE(mdec.output_pos, mdec.output_size);
            ASSERT_LE(mdec.output_size, mdec.output_capacity);
            ASSERT_LE(mdec.input_count, mdec.input_capacity);
        }
    }
}

}  // namespace
