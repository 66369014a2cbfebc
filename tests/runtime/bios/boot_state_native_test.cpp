// A machine booted natively from the test disc, its program drawing, busy
// for part of every frame and waiting for vertical blanks for ever, is saved
// mid-frame at a safe point and restored into a fresh process: both then run
// the same number of frames and end with the same machine (RAM, VRAM,
// registers, every device block).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "psx_cycles.h"
#include "runtime/bios/boot_state.h"
#include "tests/runtime/bios/state_machine.h"
#include "runtime/boot/native_machine.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/restore_resync.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/gpu/gpu_vblank.h"
#include "state/state_hooks.h"

namespace Tamarind::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBios = 0x0BADB105u, kEntry = 0x80010000u;
constexpr uint64_t kFrameCycles = 564480;                 // one NTSC frame, about
constexpr uint64_t kSaveAt = 12 * kFrameCycles + 211111;  // inside frame 12
constexpr int kFramesAfter = 8;

Bytes read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The save and the end of the run, both taken by checkpoints at the first
// safe point after they are asked for.
struct Plan {
    static inline int frames = 0;
    static inline int stop_after = -1;
    static inline bool save_asked = false;

    static void on_vblank() {
        if (stop_after >= 0 && ++frames == stop_after) savestate_request_checkpoint(end_here);
    }
    static void on_cycles(uint64_t now, uint32_t, uint64_t) {
        if (save_asked || now < kSaveAt) return;
        save_asked = true;
        savestate_request_checkpoint(save_here);
    }
    static void count_frames_from_now() {
        frames = 0;
        stop_after = kFramesAfter;
    }
    static void save_here(const CPUState* cpu, uint32_t, uint32_t) {
        CPUState copy = *cpu;
        if (!boot_state_save(&copy, kBios, kEntry, "mid.state")) std::abort();
        psx_cycle_sample_period = 0;  // from here on both runs are alike
        count_frames_from_now();
    }
    static void end_here(const CPUState* cpu, uint32_t, uint32_t) {
        CPUState copy = *cpu;
        uint8_t* data = nullptr;
        size_t size = 0;
        if (!boot_state_save_buffer_raw(&copy, kBios, kEntry, &data, &size)) std::abort();
        std::ofstream("end.state", std::ios::binary).write(reinterpret_cast<const char*>(data), size);
        std::free(data);
        psx_scheduler_escape(PSX_SCHED_STOP, 0, 0);
    }
};

class NativeBootState : public NativeMachine {
protected:
    void SetUp() override {
        NativeMachine::SetUp();
        Plan::frames = 0, Plan::stop_after = -1, Plan::save_asked = false;
        gpu_set_vblank_callback(Plan::on_vblank);
    }
    void TearDown() override {
        psx_cycle_sample_hook = nullptr;
        psx_cycle_sample_period = 0;
        NativeMachine::TearDown();
    }
    void boot_forever() {
        const NativeBootDisc& disc = native_boot_disc("hello", {"FOREVER", "FRAME_WORK=30000"});
        std::string message;
        ASSERT_TRUE(boot(disc.cue, message)) << message;
    }
};

// The second half, in a child process started in the first half's folder:
// the same boot, then the saved state over it, then the same frames.
TEST_F(NativeBootState, DISABLED_RestoreAndRunInAFreshProcess) {
    const char* dir = std::getenv("TAMARIND_ROUND_TRIP_DIR");
    ASSERT_NE(dir, nullptr) << "run by SavedMidFrameRestoresIntoAFreshProcess only";
    const fs::path from = dir;
    boot_forever();
    ASSERT_EQ(boot_state_load((from / "mid.state").c_str(), kBios, kEntry, &ctx), 1) << boot_state_last_error();
    psx_cycles_resync_after_restore(&ctx);
    interrupts_resync_after_restore();
    Plan::count_frames_from_now();
    ASSERT_EQ(psx_scheduler_arm_resume(ctx.pc), 1);
    run();
    fs::copy_file("end.state", from / "restored_end.state", fs::copy_options::overwrite_existing);
}

TEST_F(NativeBootState, SavedMidFrameRestoresIntoAFreshProcess) {
    boot_forever();
    psx_cycle_sample_hook = Plan::on_cycles;
    psx_cycle_sample_period = 4096;
    run();
    ASSERT_TRUE(fs::exists("mid.state"));
    // Saved inside a frame: the interrupt controller's section (stored, it is
    // small) holds the cycles since the last vertical blank.
    const Bytes mid = read_all("mid.state");
    uint32_t since_vblank = 0;
    for (const ImageSection& sec : image_sections(mid.data(), mid.size())) {
        if (sec.id == BOOT_STATE_SEC_IRQ) std::memcpy(&since_vblank, sec.payload.data() + 8, 4);
    }
    EXPECT_GT(since_vblank, 100000u);
    EXPECT_LT(since_vblank, kFrameCycles);
    const Bytes original = read_all("end.state");
    ASSERT_FALSE(original.empty());

    Tamarind::platform::ProcessOptions opt;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("TAMARIND_ROUND_TRIP_DIR=" + fs::current_path().string());
    opt.environment = env;
    const auto r = Tamarind::platform::run_process(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=NativeBootState.DISABLED_RestoreAndRunInAFreshProcess"},
        opt);
    ASSERT_TRUE(r.succeeded()) << Tamarind::platform::describe(r) << r.out << r.err;
    const Bytes restored = read_all("restored_end.state");
    EXPECT_TRUE(restored == original);
}

}  // namespace
}  // namespace Tamarind::test
