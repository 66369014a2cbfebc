// Sound, audio-path and movie-skip commands over the real sound processor and
// audio taps; the WAV dump writes only bare names in the diagnostics folder.
#include "debug/debug_server.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <utility>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class SpuCommands : public Tamarind::test::MachineCoreTest {};

TEST_F(SpuCommands, KeyOnReachesTheEventRingAndTheVoices) {
    EXPECT_EQ(run(R"({"cmd":"spu_events"})")["count"], 0);
    psx_write_half(0x1F801DAAu, 0x8000);  // SPUCNT: enabled
    psx_write_half(0x1F801C04u, 0x1000);  // voice 0 pitch
    psx_write_half(0x1F801C06u, 0x0200);  // voice 0 start (byte 0x1000)
    psx_write_half(0x1F801D88u, 0x0001);  // key on voice 0
    spu_catch_up();
    const json ev = run(R"({"cmd":"spu_events","count":10})");
    ASSERT_GE(ev["count"].get<int>(), 1);
    EXPECT_EQ(ev["events"][0]["kind"], "KEYON");
    EXPECT_EQ(ev["events"][0]["v"], 0);
    EXPECT_EQ(ev["events"][0]["pitch"], "0x1000");
    const json voices = run(R"({"cmd":"spu_voices"})");
    ASSERT_EQ(voices["voices"].size(), 24u);
    EXPECT_EQ(voices["voices"][0]["start"], "0x01000") << "the start register times 8";
    EXPECT_EQ(voices["ctrl"], "0x8000");
    EXPECT_EQ(run(R"({"cmd":"spu_status"})")["ctrl"], "0x8000");
    run(R"({"cmd":"spu_events_reset"})");
    EXPECT_EQ(run(R"({"cmd":"spu_events"})")["total"], 0);
}

TEST_F(SpuCommands, SpuRamStopsAtTheEnd) {
    const json r = run(R"({"cmd":"spu_ram","addr":"0x7FFF8","len":64})");
    EXPECT_EQ(r["len"], 8);
    EXPECT_EQ(r["addr"], "0x7FFF8");
    EXPECT_EQ(r["hex"].get<std::string>().size(), 16u);
    EXPECT_EQ(run(R"({"cmd":"spu_ram","addr":"0x90000"})")["len"], 0);
}

// A negative address or one past 32 bits lies past SPU RAM: nothing is
// copied (it is not read from address 0).
TEST_F(SpuCommands, SpuRamCopiesNothingForAnAddressPastThirtyTwoBits) {
    for (const char* addr : {R"("-5")", "-5", "5000000000", R"("0x100000000")"}) {
        const json r = run(std::string(R"({"cmd":"spu_ram","len":16,"addr":)") + addr + "}");
        EXPECT_EQ(r["len"], 0) << addr << ": " << r.dump();
        EXPECT_EQ(r["hex"], "") << addr;
    }
    EXPECT_EQ(run(R"({"cmd":"spu_ram","addr":-5})")["addr"], "0xFFFFFFFB") << "the integer reader's value";
    EXPECT_EQ(run(R"({"cmd":"spu_ram","addr":"zz","len":4})")["len"], 4) << "no number: address 0";
}

// An address longer than the 31 characters a number value holds is read by
// the integer reader whole, never cut to its first characters (here "0x" and
// zeros, address 0).
TEST_F(SpuCommands, SpuRamReadsALongAddressWhole) {
    const struct {
        std::string addr;
        const char* shown;
    } cases[] = {
        {"0x" + std::string(27, '0') + "10", "0x00010"},  // 31 characters
        {"0x" + std::string(29, '0') + "10", "0x00010"},
        {"0x" + std::string(60, '0') + "7FFF8", "0x7FFF8"},
        {"0x80000000", "0x80000000"},  // past an int: shown as asked, not held at 0x7FFFFFFF
    };
    for (const auto& c : cases) {
        const std::string line = R"({"cmd":"spu_ram","len":4,"addr":")" + c.addr + R"("})";
        EXPECT_EQ(run(line.c_str())["addr"], c.shown) << line;
    }
}

TEST_F(SpuCommands, AudioWavWritesBareNamesOnly) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    EXPECT_EQ(run(R"({"cmd":"audio_wav","path":"empty.wav"})")["err"], "dump failed (bad tap/path or empty ring)");
    EXPECT_FALSE(fs::exists(dir / "empty.wav")) << "nothing recorded: no file";
    std::vector<int16_t> frames(200);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i);
    audio_trace_pcm(0, frames.data(), 100);

    const json ok = run(R"({"cmd":"audio_wav","path":"tap0.wav"})");
    ASSERT_EQ(ok["ok"], true) << ok.dump();
    EXPECT_EQ(ok["frames"], 100);
    EXPECT_EQ(ok["tap_total"], 100);
    EXPECT_EQ(fs::file_size(dir / "tap0.wav"), 44u + 400u);

    EXPECT_EQ(run(R"({"cmd":"audio_wav","path":"part.wav","start":"0x5A","count":5})")["frames"], 5);
    EXPECT_EQ(fs::file_size(dir / "part.wav"), 44u + 20u);
    const std::string refused = "file name must be a bare name without a folder part", failed = "dump failed (bad tap/path or empty ring)";
    for (const auto& [bad, err] : {std::pair{R"({"cmd":"audio_wav","path":"../up.wav"})", refused},
                                   std::pair{R"({"cmd":"audio_wav","path":"a/b.wav"})", refused},
                                   std::pair{R"({"cmd":"audio_wav","path":"x.wav","tap":4})", failed},
                                   std::pair{R"({"cmd":"audio_wav","path":"x.wav","start":100})", failed}}) {
        const json r = run(bad);
        EXPECT_EQ(r["ok"], false) << bad;
        EXPECT_EQ(r["error"], err) << bad << ": under the key every command uses";
        EXPECT_EQ(r["err"], err) << bad << ": and the one older clients read";
    }
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "up.wav"));
    EXPECT_EQ(run(R"({"cmd":"audio_wav"})")["error"], "missing path");

    const json stats = run(R"({"cmd":"audio_stats"})");
    ASSERT_EQ(stats["taps"].size(), 3u);
    EXPECT_EQ(stats["taps"][0]["name"], "spu_out");
    EXPECT_EQ(stats["taps"][0]["frames"], 100);
    EXPECT_TRUE(stats["out"]["mode"].is_string());
}

// The movie state counts the CD-ROM interrupts the guest was given, not the
// ones the drive raised: one raised while masked was never delivered.
TEST_F(SpuCommands, FmvStateCountsDeliveredCdromInterrupts) {
    g_cdrom_deliver_count = 3;
    psx_irq_raise(2, 0);
    EXPECT_EQ(run(R"({"cmd":"fmv_state"})")["cd_irq_delivered"], 3);
}

TEST_F(SpuCommands, FmvStateWithoutConfiguration) {
    const json r = run(R"({"cmd":"fmv_state"})");
    EXPECT_EQ(r["config_path"], "(null)");
    EXPECT_EQ(r["pad1"], "0xFFFF");
}

}  // namespace
