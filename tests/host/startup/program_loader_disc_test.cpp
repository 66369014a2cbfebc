// The kernel's program loader as the guest start binds it: a program the
// game loads comes from the disc in the tray, also after a change of disc.
#include "host/startup/guest_start.h"

#include "mods/mod_disc_view.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/native_machine.h"
#include "support/native_boot_disc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Tamarind::test {
namespace {

std::string s_tray_disc;

class ProgramLoaderDisc : public NativeMachine {
protected:
    void TearDown() override {
        mod_runtime_set_mounted_disc_resolver(nullptr, nullptr);
        psx_native_bios_set_disc_file_reader(nullptr);
        s_tray_disc.clear();
        NativeMachine::TearDown();
    }
};

// Booted from one disc, then the tray holds another: LoadExec starts the
// program of the disc now in the tray, not the booted one's.
TEST_F(ProgramLoaderDisc, LoadExecAfterAChangeOfDiscReadsTheDiscInTheTray) {
    const NativeBootDisc& booted = native_boot_disc("hello");
    const NativeBootDisc& inserted = native_boot_disc("card");
    ASSERT_NE(booted.exe, inserted.exe);
    std::string message;
    ASSERT_TRUE(boot(booted.cue, message)) << message;
    program_loader_read_the_mounted_disc();
    s_tray_disc = inserted.cue.string();
    mod_runtime_set_mounted_disc_resolver([] { return s_tray_disc.c_str(); }, [] { return 0; });

    const std::string name = "cdrom:\\" + inserted.exe_name + ";1";
    std::memcpy(ram + 0x100000, name.c_str(), name.size() + 1);
    ctx.gpr[PSX_REG_A0] = 0x80100000u;
    ctx.gpr[PSX_REG_A1] = 0x801FFF00u;
    ctx.gpr[PSX_REG_A2] = 0;
    ASSERT_EQ(psx_native_bios_service(&ctx, 0xA0, 0x51), 2);
    EXPECT_EQ(ctx.pc, inserted.program.entry);
    const uint32_t at = inserted.program.load & 0x1FFFFFu;
    EXPECT_EQ(std::memcmp(ram + at, inserted.exe.data() + 2048, 64), 0) << "the inserted disc's program text";
}

}  // namespace
}  // namespace Tamarind::test
