// A machine booted natively from a disc made at test time, run through the
// guest run loop as start-up runs it: the built-in backend active, the
// native kernel laid down by psx_prepare_native_bios_boot, the native
// services and memory cards bound, the first thread's context saved.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "cpu_state.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/sio/memcard.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

namespace Tamarind::test {

class NativeMachine : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
        psx_cpu_context_reset(&ctx);
        memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
        psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
        psx_bios_activate(&Zovirarodu_psx_bios_backend);
        std::filesystem::create_directories(cards());
        memcard_init(cards().string().c_str());
    }
    void TearDown() override {
        psx_native_card_bind(nullptr);
        psx_bios_set_active(nullptr);
        cwd_.reset();
        MachineCoreTest::TearDown();
    }

    std::filesystem::path cards() const { return dir_.path() / "cards"; }

    // What start-up does after the machine is built; false with the message
    // when the boot was refused.
    bool boot(const std::filesystem::path& cue, std::string& message) {
        if (!psx_prepare_native_bios_boot(ctx, cue.string(), message)) return false;
        psx_bios_hle_configure_native();
        psx_native_card_bind(&ctx);
        psx_sched_save_context(&ctx, psx_sched_current_tcb(&ctx), ctx.pc);
        return true;
    }

    // Runs the guest until it ends the run; its console output.
    std::string run() {
        testing::internal::CaptureStdout();
        psx_scheduler_run(&ctx);
        return testing::internal::GetCapturedStdout();
    }

    TempDir dir_;
    std::unique_ptr<ScopedCwd> cwd_;
    CPUState ctx{};
};

// The native kernel of the hello disc, booted and configured, with helpers
// that make kernel calls as the guest does and read guest memory.
class NativeKernel : public NativeMachine {
protected:
    static constexpr uint32_t kReturn = 0x80FF0000u;  // ra of the test's calls

    void SetUp() override {
        NativeMachine::SetUp();
        std::string message;
        ASSERT_TRUE(boot(native_boot_disc("hello").cue, message)) << message;
    }

    // A kernel call through the vector: t1 = fn, the arguments in a0..a3;
    // the hook's answer (1 served), v0 in *v0.
    int call(uint32_t vector, uint32_t fn, std::initializer_list<uint32_t> args = {}, uint32_t* v0 = nullptr) {
        int i = 0;
        for (uint32_t a : args) ctx.gpr[PSX_REG_A0 + i++] = a;
        ctx.gpr[9] = fn;
        ctx.gpr[PSX_REG_RA] = kReturn;
        ctx.pc = 0;
        const int served = g_psx_bios_hle_hook ? g_psx_bios_hle_hook(&ctx, vector) : 0;
        if (v0) *v0 = ctx.gpr[PSX_REG_V0];
        return served;
    }
    uint32_t v0_of(uint32_t vector, uint32_t fn, std::initializer_list<uint32_t> args = {}) {
        uint32_t v0 = 0xDEADBEEFu;
        EXPECT_EQ(call(vector, fn, args, &v0), 1) << std::hex << vector << ":" << fn;
        return v0;
    }

    static uint32_t word(uint32_t a) {
        uint32_t v;
        std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
        return v;
    }
    static void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
    static void set_bytes(uint32_t a, const void* p, size_t n) { std::memcpy(ram + (a & 0x1FFFFFu), p, n); }
    static std::string text(uint32_t a) { return std::string(reinterpret_cast<const char*>(ram + (a & 0x1FFFFFu))); }

    // A guest function at address: counts its calls in the word at
    // address + 0x100 and returns v0 = value.
    static void counting_function(uint32_t address, uint16_t value) {
        const uint32_t hi = address >> 16, lo = (address & 0xFFFFu) + 0x100u;
        const uint32_t code[] = {0x3C080000u | hi, 0x8D090000u | lo, 0, 0x25290001u, 0xAD090000u | lo,
                                 0x03E00008u, 0x24020000u | value};
        for (uint32_t i = 0; i < 7; ++i) set_word(address + 4 * i, code[i]);
    }
};

}  // namespace Tamarind::test
