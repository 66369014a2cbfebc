// A machine booted natively from a disc made at test time, run through the
// guest run loop as start-up runs it: the built-in backend active, the
// native kernel laid down by psx_prepare_native_bios_boot, the native
// services and memory cards bound, the first thread's context saved.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace Tamarind::test
