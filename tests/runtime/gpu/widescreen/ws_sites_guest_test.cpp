// Cull sites in real guest code: MIPS assembled with the cross assembler,
// run by the interpreter with the site configured at its address.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gpu/gte/widescreen_sites.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tools.h"

namespace Tamarind::test {
namespace {

// Assembles noreorder MIPS I source into the words of its text section.
std::vector<uint32_t> assemble(const std::string& source) {
    TempDir dir;
    const auto src = dir / "site.s", obj = dir / "site.o", bin = dir / "site.bin";
    std::ofstream(src) << ".set noreorder\n.set noat\n.text\n" << source << "\n";
    if (!run_tool({"mipsel-linux-gnu-as", "-march=r3000", "-EL", "-o", obj.string(), src.string()})) return {};
    if (!run_tool({"mipsel-linux-gnu-objcopy", "-O", "binary", "-j", ".text", obj.string(), bin.string()})) return {};
    std::ifstream f(bin, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

class WsGuestSites : public InterpTest {
protected:
    static constexpr uint32_t kAt = 0x80100000u;
    void SetUp() override {
        InterpTest::SetUp();
        ws_reset_all();
        if (!have_tool("mipsel-linux-gnu-as")) GTEST_SKIP() << "no MIPS cross assembler";
    }
    void TearDown() override {
        ws_reset_all(false);
        InterpTest::TearDown();
    }
    void load(const std::string& source) {
        const std::vector<uint32_t> words = assemble(source);
        ASSERT_FALSE(words.empty());
        for (size_t i = 0; i < words.size(); i++) m.poke(kAt + static_cast<uint32_t>(i) * 4, words[i]);
    }
    // Runs the routine at kAt with a0 = x; answers v0.
    uint32_t run(int32_t x) {
        for (int i = 1; i < 31; i++) r()[i] = 0;
        r()[4] = static_cast<uint32_t>(x);
        ctx().gpr[PSX_REG_RA] = 0x80001000u;
        EXPECT_EQ(dirty_ram_dispatch(&ctx(), kAt, 0), 1);
        return r()[2];
    }
};

// if (x < 320) visible: the right-edge test of an object at x.
constexpr const char* kRightEdge = R"(
    slti $v0, $a0, 320
    jr $ra
    nop
)";

TEST_F(WsGuestSites, AnSltiSiteKeepsAnObjectPastTheRightEdge) {
    load(kRightEdge);
    const uint32_t site[] = {0xA0100000u};  // the uncached view of the same instruction
    gpu_ws_set_explicit_cull_sites(nullptr, 0, site, 1, nullptr, 0);
    EXPECT_EQ(run(360), 0u) << "4:3: off screen";
    ws_xscale(16, 9);
    EXPECT_EQ(run(360), 1u) << "16:9: inside the widened view";
    EXPECT_EQ(run(380), 0u);
    gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(run(360), 0u) << "the same code without the site";
}

// if (x < 0) culled (v0 = 0) else visible (v0 = 1).
constexpr const char* kLeftEdge = R"(
    bltz $a0, 1f
    addiu $v0, $zero, 0
    addiu $v0, $zero, 1
1:  jr $ra
    nop
)";

TEST_F(WsGuestSites, ABltzSiteKeepsAnObjectPastTheLeftEdge) {
    load(kLeftEdge);
    const uint32_t site[] = {kAt};
    gpu_ws_set_branch_cull_sites(site, 1, nullptr, 0, nullptr, 0);
    ws_xscale(16, 9);
    EXPECT_EQ(run(-40), 1u);
    EXPECT_EQ(run(-54), 0u);
    gpu_ws_configure(4, 3, 0, 0, 1);
    EXPECT_EQ(run(-40), 0u);
    EXPECT_EQ(run(5), 1u);
}

// A branch-keep site names the branches that have no cull kind of their own:
// at a BLTZ it changes nothing, at a BLTZAL it keeps the branch from being
// taken while the view is widened.
TEST_F(WsGuestSites, BranchKeepSitesLeaveBltzToItsOwnKind) {
    load(kLeftEdge);
    const uint32_t site[] = {kAt};
    gpu_ws_set_branch_cull_sites(nullptr, 0, nullptr, 0, site, 1);
    ws_xscale(16, 9);
    EXPECT_EQ(run(-400), 0u) << "BLTZ at a branch-keep site stays vanilla";
    EXPECT_EQ(run(5), 1u);
    // The same test as BLTZAL (its link register is not read back).
    load(R"(
    bltzal $a0, 1f
    addiu $v0, $zero, 0
    addiu $v0, $zero, 1
1:  jr $t9
    nop
)");
    for (int i = 1; i < 31; i++) r()[i] = 0;
    r()[4] = static_cast<uint32_t>(-400);
    r()[25] = 0x80001000u;
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), kAt, 0), 1);
    EXPECT_EQ(r()[2], 1u) << "BLTZAL at a branch-keep site is not taken while widened";
}

}  // namespace
}  // namespace Tamarind::test
