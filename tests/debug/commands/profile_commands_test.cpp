// Phase sampler and profiling commands: per-second phase shares, the hot
// address tables with their probe limit, the guest cycle profile read by
// key and written as CSV, the switches of idle skip and the vertical-blank
// query shortcut, and a server start where no sampler thread can be made.
#include "debug/debug_server.h"
#include "debug/host_sampler.h"
#include "debug/phase_sampler.h"
#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/idle_skip.h"
#include "tests/support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/socket.h"
#include "platform/stack_trace.h"

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class PhaseProfiling : public Tamarind::test::MachineCoreTest {
protected:
    // A held clock: no second ends during a test, and a sampler thread an
    // earlier test started adds nothing to the counts.
    void SetUp() override {
        MachineCoreTest::SetUp();
        phase_sampler_hold_clock_for_test(1'000'000);
        phase_sampler_reset_for_test();
    }
    void TearDown() override {
        phase_sampler_reset_for_test();
        phase_sampler_hold_clock_for_test(0);
        MachineCoreTest::TearDown();
    }
};

TEST_F(PhaseProfiling, PhaseProfileCountsCompleteSecondsOnly) {
    EXPECT_EQ(run(R"({"cmd":"phase_profile","window":0})")["window_s"], 1);
    const json empty = run(R"({"cmd":"phase_profile","window":100})");
    EXPECT_EQ(empty["window_s"], 62);
    EXPECT_EQ(empty["samples"], 0);
    EXPECT_EQ(empty["interp_share"], 0.0);

    const uint64_t now = phase_sampler_host_second();
    for (int i = 0; i < 3; ++i) phase_sampler_sample(now - 1, 1, 0, 0, 0);
    phase_sampler_sample(now - 1, 3, 0, 0x80012340, 1);
    phase_sampler_sample(now - 2, 4, 0, 0, 0);
    phase_sampler_sample(now - 70, 2, 0x80020000, 0, 0);  // too old for any window
    phase_sampler_sample(now, 1, 0, 0, 0);                // the running second
    const json one = run(R"({"cmd":"phase_profile","window":1})");
    EXPECT_EQ(one["samples"], 4);
    EXPECT_EQ(one["interp_samples"], 3);
    EXPECT_EQ(one["exc_samples"], 1);
    EXPECT_DOUBLE_EQ(one["interp_share"].get<double>(), 0.75);
    const json two = run(R"({"cmd":"phase_profile","window":2})");
    EXPECT_EQ(two["gpu_samples"], 1);
    EXPECT_EQ(two["other_samples"], 0);
    EXPECT_EQ(two["samples_total"], 7);
}

TEST_F(PhaseProfiling, HotSetsRankAndDrop) {
    const uint64_t s = phase_sampler_host_second();
    for (int i = 0; i < 3; ++i) phase_sampler_sample(s, 3, 0, 0x80010000, 0);
    phase_sampler_sample(s, 3, 0, 0x80010100, 0);
    const json hot = run(R"({"cmd":"phase_hot","set":"static","top":0})");
    EXPECT_EQ(hot["set"], "static");
    ASSERT_EQ(hot["top"].size(), 1u) << "top 0 is 1";
    EXPECT_EQ(hot["top"][0]["addr"], "0x80010000");
    EXPECT_EQ(hot["top"][0]["samples"], 3);
    EXPECT_EQ(run(R"({"cmd":"phase_hot","set":"s"})")["top"].size(), 2u);
    EXPECT_EQ(run(R"({"cmd":"phase_hot","set":"x"})")["set"], "native");

    // Seventeen addresses whose word addresses differ by multiples of 4096
    // share a home slot when the multiplier's low bits keep them apart by
    // nothing: 16 probes fill, the 17th drops.
    for (uint32_t k = 0; k < 17; ++k) phase_sampler_sample(s, 2, 0x10000000u + (k << 14), 0, 0);
    const json native = run(R"({"cmd":"phase_hot","top":64})");
    EXPECT_EQ(native["hash_drops"], 1);
    EXPECT_EQ(native["top"].size(), 16u);
}

TEST_F(PhaseProfiling, GuestCycleProfileByKeyAndAsCsv) {
    guest_cycle_profile_reset();
    for (uint32_t i = 0; i < 10; ++i) {
        g_psx_last_fn_entry = i < 7 ? 0x80011000u : 0x80022000u;
        gcp_record(1000 + i, 1, 0);
    }
    const json head = run(R"({"cmd":"gcp_ring"})");
    EXPECT_EQ(head["total"], 10);
    EXPECT_FALSE(head.contains("top")) << "no key: the head alone";
    const json byfn = run(R"({"cmd":"gcp_ring","key":"f","top":1})");
    EXPECT_EQ(byfn["rows"], 10);
    ASSERT_EQ(byfn["top"].size(), 1u);
    EXPECT_EQ(byfn["top"][0]["addr"], "0x80011000");
    EXPECT_DOUBLE_EQ(byfn["top"][0]["share"].get<double>(), 0.7);

    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const json csv = run(R"({"cmd":"gcp_ring","path":"gcp.csv"})");
    EXPECT_EQ(csv["rows"], 10);
    EXPECT_TRUE(std::filesystem::exists(dir / "gcp.csv"));
    EXPECT_EQ(run(R"({"cmd":"gcp_ring","path":"../gcp.csv"})")["error"], "file name must be a bare name without a folder part");
    guest_cycle_profile_reset();
    g_psx_last_fn_entry = 0;
}

// The key comes back as given, whatever its characters: fifteen control
// characters are ninety bytes once escaped.
TEST_F(PhaseProfiling, GuestCycleProfileEchoesAWholeKey) {
    std::string request = R"({"cmd":"gcp_ring","key":")";
    for (int i = 0; i < 15; ++i) request += "\\u0001";
    request += "\"}";
    const json reply = run(request);
    ASSERT_TRUE(reply.contains("key")) << reply.dump();
    EXPECT_EQ(reply["key"], std::string(15, '\x01'));
}

// A profile that cannot be written whole (the disk takes no more) is
// refused and leaves neither the file nor a piece of it behind.
TEST_F(PhaseProfiling, AProfileThatCannotBeWrittenLeavesNoFile) {
    guest_cycle_profile_reset();
    g_psx_last_fn_entry = 0x80011000u;
    for (uint32_t i = 0; i < 10; ++i) gcp_record(1000 + i, 1, 0);
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    json reply;
    // Less than the header and ten rows.
    ASSERT_TRUE(Tamarind::test::with_file_size_limit(64, [&] { reply = run(R"({"cmd":"gcp_ring","path":"gcp.csv"})"); }));
    EXPECT_EQ(reply["ok"], false) << reply.dump();
    EXPECT_EQ(reply["error"], "cannot open path") << reply.dump();
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) ADD_FAILURE() << "left: " << e.path();
    EXPECT_EQ(run(R"({"cmd":"gcp_ring","path":"gcp.csv"})")["rows"], 10) << "the same request on a disk with room";
    guest_cycle_profile_reset();
    g_psx_last_fn_entry = 0;
}

// The host profile file is whole or absent: a disk that takes only part of
// the samples is refused and leaves nothing in the folder.
TEST_F(PhaseProfiling, AHostProfileThatCannotBeWrittenLeavesNoFile) {
    host_sampler_reset_for_test();
    ASSERT_EQ(host_sampler_start(), 1);
    volatile uint64_t spin = 0;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        for (int i = 0; i < 100000; ++i) spin = spin + 1;
        return host_sampler_seq() >= 400;  // 9,600 bytes of records
    }));
    host_sampler_reset_for_test();
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    json reply;
    ASSERT_TRUE(Tamarind::test::with_file_size_limit(4096, [&] { reply = run(R"({"cmd":"hr_profile_dump","path":"hr.bin"})"); }));
    EXPECT_EQ(reply["ok"], false) << reply.dump();
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) ADD_FAILURE() << "left: " << e.path();
    const json whole = run(R"({"cmd":"hr_profile_dump","path":"hr.bin"})");
    ASSERT_EQ(whole["ok"], true) << whole.dump();
    EXPECT_EQ(std::filesystem::file_size(dir / "hr.bin"), whole["written"].get<uint64_t>() * 24u);
}

// The host profile over real samples of this thread: every sample it uses
// is in one bin and one module, the bins come largest first, and the code
// of the program itself is named "(exe)", other modules by their file name.
TEST_F(PhaseProfiling, HostProfileBinsTheSamplesByModule) {
    host_sampler_reset_for_test();
    ASSERT_EQ(host_sampler_start(), 1);
    // Until a sample has caught this thread in the program's own code (the
    // spin), not only in the wait's sleeps.
    uintptr_t text_lo = 0, text_hi = 0;
    ASSERT_TRUE(Tamarind::platform::program_text_range(nullptr, &text_lo, &text_hi));
    volatile uint64_t spin = 0;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        for (int i = 0; i < 100000; ++i) spin = spin + 1;
        bool in_program = false;
        for (uint64_t s = 0; s < host_sampler_seq() && !in_program; ++s) {
            HostSample e{};
            const uintptr_t at = host_sampler_get(s, &e) ? host_sampler_image_base() + e.pc_offset : 0;
            in_program = e.pc_offset && at >= text_lo && at < text_hi;
        }
        return in_program && host_sampler_seq() >= 20;
    }));
    const json p = run(R"({"cmd":"host_profile","top":400})");
    host_sampler_reset_for_test();
    const uint64_t used = p["samples"].get<uint64_t>() - p["unbinned"].get<uint64_t>();
    ASSERT_GE(p["samples"].get<uint64_t>(), 20u);
    uint64_t in_bins = 0, last = UINT64_MAX;
    for (const json& bin : p["top"]) {
        EXPECT_LE(bin[1].get<uint64_t>(), last) << "largest first";
        last = bin[1].get<uint64_t>();
        in_bins += last;
    }
    EXPECT_EQ(in_bins, used);
    uint64_t in_modules = 0, exe = 0;
    for (const json& m : p["modules"]) {
        const std::string name = m[0];
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        in_modules += m[1].get<uint64_t>();
        if (name == "(exe)") exe = m[1];
    }
    EXPECT_EQ(in_modules, used);
    EXPECT_GT(exe, 0u) << p["modules"].dump();
}

TEST_F(PhaseProfiling, SwitchesAndEmptyRings) {
    const int before = g_idle_skip_enabled;
    EXPECT_EQ(run(R"({"cmd":"idle_skip","enable":2})")["enabled"], before) << "2 only reports";
    EXPECT_EQ(run(R"({"cmd":"idle_skip","enable":1})")["enabled"], 1);
    EXPECT_EQ(g_idle_skip_enabled, 1);
    g_idle_skip_enabled = before;
    const json st = run(R"({"cmd":"starv_ring"})");
    EXPECT_EQ(st["total"], 0);
    EXPECT_TRUE(st["entries"].empty());
    EXPECT_EQ(run(R"({"cmd":"vsync_query_hle","enable":2})")["ok"], true);
    EXPECT_EQ(run(R"({"cmd":"ce_profile"})")["ce"]["cur_frame"], 4294967295u);
    const json lat = run(R"({"cmd":"latency","raw":1})");
    EXPECT_TRUE(lat["summary"].contains("frame_period"));
    EXPECT_TRUE(lat["frames"].is_array());
}

// From here on this process makes no thread: clone and clone3 fail as when
// the system has no thread left to give. False when the filter cannot be set.
bool refuse_new_threads() {
#if defined(__x86_64__)
    constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
#endif
}

// A server started where no thread can be made still comes up: the sampler
// is left out and the process goes on (it ends on its own, not by abort).
// The start runs in a fresh run of this test program, so no earlier test's
// server or sampler stands in for it.
TEST_F(PhaseProfiling, TheServerStartsWhenNoSamplerThreadCanBeMade) {
    std::fflush(stdout);
    const pid_t probe = ::fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) ::_exit(refuse_new_threads() ? 0 : 3);
    int status = 0;
    ASSERT_EQ(::waitpid(probe, &status, 0), probe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "this system takes no system-call filter";

    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            if (!refuse_new_threads()) ::_exit(3);
            debug_server_init(port);
            std::fprintf(stderr, "init returned\n");
            ::_exit(0);
        },
        testing::ExitedWithCode(0),
        "debug server LISTENING on 127\\.0\\.0\\.1:[0-9]+\n(.|\n)*init returned");
}

}  // namespace
