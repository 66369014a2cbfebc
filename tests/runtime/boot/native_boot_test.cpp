// A disc boots into guest code with no BIOS file: the test programs run
// through the run loop on the native kernel and report what its services
// did.
#include "runtime/boot/native_machine.h"

#include <cstring>
#include <fstream>

#include "runtime/dispatch/dispatcher.h"

namespace Tamarind::test {
namespace {

class NativeBoot : public NativeMachine {};

TEST_F(NativeBoot, HelloProgramRunsOnTheNativeKernelToItsExit) {
    const NativeBootDisc& disc = native_boot_disc("hello");
    std::string message = "untouched";
    ASSERT_TRUE(boot(disc.cue, message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(ctx.pc, disc.program.entry);
    const std::string out = run();
    EXPECT_EQ(out,
              "hello from the guest\n"
              "printf: -42 beef abc [   ab|cd   ] 00001234 z%\n"
              "puts line\n"
              "strings: 6 1\n"
              "rand: 41c6\n"
              "heap: 0\n"
              "events: 1 0 1\n"
              "rcnt: wait=1 chain=1 clear=1 deq=1\n"
              "longjmp: 7\n"
              "gpu: 1\n"
              "pad: ff 0\n"
              "exit 3\n");
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
    // Every kernel call was answered natively.
    uint32_t native = 0;
    for (uint64_t n = 0; n < psx_hle_ring_seq(); ++n) {
        const PsxHleRecord* r = psx_hle_ring_entry(n);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->route, 1) << std::hex << r->vec << ":" << r->fn;
        native += r->route == 1;
    }
    EXPECT_GT(native, 30u);
}

TEST_F(NativeBoot, CardProgramSavesAFileWhoseBytesAppearInTheCardImage) {
    const NativeBootDisc& disc = native_boot_disc("card");
    std::string message;
    ASSERT_TRUE(boot(disc.cue, message)) << message;
    const std::string out = run();
    EXPECT_EQ(out,
              "card create: 1\n"
              "card file: wrote 256 read 256 same 1\n"
              "card search: TESTSAVE 8192\n"
              "card sector: 1 1 MC\n"
              "exit 0\n");
    std::ifstream in(cards() / "card1.mcd", std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), MEMCARD_IMAGE_BYTES);
    // Directory frame 1 names the file; its data is block 1.
    EXPECT_EQ(image[128], 0x51);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[128 + 10])), "TESTSAVE");
    const char text[] = "saved by the guest through the native card services";
    EXPECT_EQ(std::memcmp(&image[8192], text, sizeof text), 0);
    EXPECT_EQ(image[8192 + 255], 255);
}

}  // namespace
}  // namespace Tamarind::test
