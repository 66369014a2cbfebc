// The widescreen steps before each GP0 command: overhanging polygons
// counted per frame into the stamps the 4:3 decision reads, one census
// record per drawing command, and the 2D screen detector over the sprites
// a frame draws first.
#include <filesystem>
#include <string>

#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_diag.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "support/allocation_refusal.h"
#include "support/temp_dir.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

namespace Tamarind::gputest {
namespace {

class WsCommandSteps : public WsDrawTest {
protected:
    void SetUp() override {
        WsDrawTest::SetUp();
        display_320x240();
        ws_gp0_steps_reset();
        gpu_ws_census_reset();
    }
    void TearDown() override {
        gpu_ws_census_reset();
        ws_gp0_steps_reset();
        WsDrawTest::TearDown();
    }
    // A flat triangle from x0 to x1.
    static void triangle(int x0, int x1) { send({0x20FFFFFFu, xy(x0, 10), xy(x1, 10), xy(x0, 60)}); }
};

TEST_F(WsCommandSteps, TheFourthOverhangingPolygonStampsTheFrame) {
    const int32_t frame = static_cast<int32_t>(s_frame_count);
    triangle(0, 344);  // reaches exactly the display width plus 24
    triangle(-24, 100);
    EXPECT_EQ(ws_ovh_frame, frame - 1000) << "neither overhangs";
    for (int i = 0; i < 3; i++) triangle(-30, 100);
    EXPECT_EQ(ws_ovh_frame, frame);
    EXPECT_EQ(ws_ovh_count, 3);
    EXPECT_EQ(ws_last_ovh_stamp, frame - 1000);
    send({0x28FFFFFFu, xy(10, 0), xy(345, 0), xy(10, 50), xy(345, 50)});  // a quad past the right side
    EXPECT_EQ(ws_ovh_count, 4);
    EXPECT_EQ(ws_last_ovh_stamp, frame);
    EXPECT_EQ(ws_sust_ovh_stamp, frame - 1000) << "not yet two frames running";

    s_frame_count++;
    for (int i = 0; i < 4; i++) triangle(-100, 50);
    EXPECT_EQ(ws_ovh_prev, 4);
    EXPECT_EQ(ws_last_ovh_stamp, frame + 1);
    EXPECT_EQ(ws_sust_ovh_stamp, frame + 1);

    s_frame_count += 2;
    triangle(-100, 50);
    EXPECT_EQ(ws_ovh_prev, 0) << "the frame before drew none";
    EXPECT_EQ(ws_ovh_count, 1);
    send({0x60FFFFFFu, xy(-100, 0), xy(500, 20)});  // rectangles never count
    EXPECT_EQ(ws_ovh_count, 1);
}

TEST_F(WsCommandSteps, EachDrawingCommandLeavesOneCensusRecord) {
    const uint64_t seq = gpu_ws_census_seq();
    // A shaded textured quad: colour, vertex and texture words per corner.
    send({0x3C808080u, xy(-5, 7), uvw(0, 0, 0), 0x808080u, xy(300, 7), uvw(8, 0, 0), 0x808080u, xy(10, 40),
          uvw(0, 8, 0), 0x808080u, xy(20, 40), uvw(8, 8, 0)});
    send({0xE1000000u});  // not a drawing command
    EXPECT_EQ(gpu_ws_census_seq(), seq + 1);
    gpu_ws_census_set(0);
    triangle(0, 10);
    EXPECT_EQ(gpu_ws_census_seq(), seq + 1) << "switched off";
    Tamarind::test::TempDir dir;
    const auto path = dir / "census.csv";
    EXPECT_EQ(gpu_ws_census_dump(0, 1000, path.string().c_str()), 1);
    const std::string csv = Tamarind::test::read_file(path);
    EXPECT_NE(csv.find("\n100,0xFFFFFFFF,0,0,-5,7,-5,300,0,0x3C,0\n"), std::string::npos) << csv;
}

TEST_F(WsCommandSteps, ACensusNeverRecordedWritesNoFile) {
    ASSERT_EQ(gpu_ws_census_seq(), 0u);
    Tamarind::test::TempDir dir;
    const auto path = dir / "census.csv";
    EXPECT_EQ(gpu_ws_census_dump(0, 1000, path.string().c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    triangle(0, 10);
    EXPECT_EQ(gpu_ws_census_dump(5000, 6000, path.string().c_str()), 0) << "no frame in the range";
    EXPECT_EQ(Tamarind::test::read_file(path), "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n");
}

// The ring keeps the latest 2,097,152 records: after 3,000,000 (each its own
// frame) the oldest kept is record 902,848, and the ones before it are gone.
TEST_F(WsCommandSteps, ACensusDumpConsidersOnlyTheLatestRecords) {
    GpuWsCensusRecord rec{};
    for (uint32_t i = 0; i < 3000000; i++) {
        rec.frame = i;
        gpu_ws_census_note(&rec);
    }
    ASSERT_EQ(gpu_ws_census_seq(), 3000000u);
    Tamarind::test::TempDir dir;
    const auto path = dir / "census.csv";
    const std::string header = "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n";
    EXPECT_EQ(gpu_ws_census_dump(902846, 902849, path.string().c_str()), 2);
    EXPECT_EQ(Tamarind::test::read_file(path),
              header + "902848,0x00000000,0,0,0,0,0,0,0,0x00,0\n902849,0x00000000,0,0,0,0,0,0,0,0x00,0\n");
    EXPECT_EQ(gpu_ws_census_dump(0, 1000, path.string().c_str()), 0) << "overwritten long ago";
    EXPECT_EQ(gpu_ws_census_dump(2999999, 0xFFFFFFFFu, path.string().c_str()), 1) << "the latest";
}

// A record carries the camera halfwords the game keeps in the scratchpad
// (0x1F800176 and 0x1F800186, signed) and the drawing area's left edge.
TEST_F(WsCommandSteps, ACensusRecordCarriesTheCameraAndTheDrawingAreasLeft) {
    psx_write_word(0x1F800174u, 0xFFF90000u | 0x1111u);  // -7 above an unrelated half
    psx_write_word(0x1F800184u, 0x012C0000u | 0x2222u);  // 300
    send({0xE3000000u | 37u | (8u << 10)});             // drawing area from (37, 8)
    triangle(-30, 50);
    Tamarind::test::TempDir dir;
    const auto path = dir / "census.csv";
    ASSERT_EQ(gpu_ws_census_dump(0, 1000, path.string().c_str()), 1);
    const std::string csv = Tamarind::test::read_file(path);
    EXPECT_NE(csv.find("\n100,0xFFFFFFFF,-7,300,-30,10,-30,50,37,0x20,0\n"), std::string::npos) << csv;
    psx_write_word(0x1F800174u, 0);
    psx_write_word(0x1F800184u, 0);
}

// Without memory for the ring the census switches itself off and records
// nothing; switched on again once memory can be had, it records.
TEST_F(WsCommandSteps, ACensusWithoutMemoryForItsRingSwitchesOff) {
    ASSERT_EQ(gpu_ws_census_on(), 1);
    {
        Tamarind::test::AllocationRefusal no_ring(sizeof(GpuWsCensusRecord) * 0x200000, 0);
        triangle(0, 10);
    }
    EXPECT_EQ(gpu_ws_census_on(), 0);
    EXPECT_EQ(gpu_ws_census_seq(), 0u);
    triangle(0, 10);
    EXPECT_EQ(gpu_ws_census_seq(), 0u) << "off";
    EXPECT_EQ(gpu_ws_census_set(1), 1);
    triangle(0, 10);
    EXPECT_EQ(gpu_ws_census_seq(), 1u);
}

// A dump the disk cannot take is a failure, not a count of rows.
TEST_F(WsCommandSteps, ACensusDumpThatCannotBeWrittenFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    triangle(0, 10);
    EXPECT_EQ(gpu_ws_census_dump(0, 1000, "/dev/full"), -1);
}

class WsDetector : public WsCommandSteps {
protected:
    void SetUp() override {
        WsCommandSteps::SetUp();
        configure(2, 16, 9, 1, 1);  // 53 revealed a side
    }
    // 16 x 16 textured sprites over x0..x1 (exclusive) and the whole height,
    // then the frame's first polygon.
    static void sprites_then_polygon(int x0, int x1) {
        for (int y = 0; y < 240; y += 16)
            for (int x = x0; x < x1; x += 16) send({0x7C808080u, xy(x, y), uvw(0, 0, 0)});
        triangle(0, 10);
    }
};

TEST_F(WsDetector, TwoTitleFramesWithBareSidesConfirmA2dScreen) {
    sprites_then_polygon(0, 320);
    WsBdxResult r;
    ws_bdx_result(&r);
    EXPECT_EQ(r.count, 300u);
    EXPECT_EQ(r.coverage_pct, 100u);
    EXPECT_EQ(r.full, 1u);
    EXPECT_EQ(r.left_pct, 0u);
    EXPECT_EQ(r.right_pct, 0u);
    EXPECT_EQ(r.short_frame_flag, 1u);
    EXPECT_EQ(r.confirmed, 0u) << "one frame is not enough";
    EXPECT_EQ(ws_bdx_recent(), 0);
    triangle(0, 10);
    ws_bdx_result(&r);
    EXPECT_EQ(r.evaluations, 1u) << "only the sprites before the first polygon count";

    s_frame_count += 6;
    sprites_then_polygon(0, 320);
    ws_bdx_result(&r);
    EXPECT_EQ(r.confirmed, 1u);
    EXPECT_EQ(ws_bdx_recent(), 1);
    s_frame_count += 7;
    EXPECT_EQ(ws_bdx_recent(), 0) << "seven frames later";
}

// A flat rectangle (a screen fill) drawn before the sprites leaves the phase
// open: only a polygon or a line ends it.
TEST_F(WsDetector, AFlatRectangleBeforeTheSpritesKeepsThemCounted) {
    send({0x60000000u, xy(0, 0), 0x00F00140u});  // flat 320 x 240
    WsBdxResult r;
    ws_bdx_result(&r);
    EXPECT_EQ(r.evaluations, 0u);
    sprites_then_polygon(0, 320);
    ws_bdx_result(&r);
    EXPECT_EQ(r.evaluations, 1u);
    EXPECT_EQ(r.count, 300u);
    EXPECT_EQ(r.short_frame_flag, 1u);
}

// A sprite of no width still counts and reaches the smallest x, though it
// marks no column.
TEST_F(WsDetector, ASpriteOfNoWidthCountsAndWidensTheExtent) {
    send({0x64808080u, xy(-100, 0), uvw(0, 0, 0), 0x00100000u});  // 0 wide, 16 high
    sprites_then_polygon(0, 320);
    WsBdxResult r;
    ws_bdx_result(&r);
    EXPECT_EQ(r.count, 301u);
    EXPECT_EQ(r.min_x, -100);
    EXPECT_EQ(r.max_x, 320);
    EXPECT_EQ(r.left_pct, 0u) << "no column marked";
}

// A display so narrow that the 4:3 part holds no whole column (4 pixels,
// 5 revealed a side) has no coverage to measure: the frame is evaluated as
// not full, never divided by its zero columns.
TEST_F(WsDetector, ADisplayWithNoFourByThreeColumnIsNotFull) {
    configure(2, 40, 9, 1, 1);
    gpu_write_gp1(0x06000000u | 0x200u | (0x210u << 12));  // 16 dots at 8 a pixel: 4 wide
    ASSERT_EQ(ws_disp_w(), 4);
    ASSERT_EQ(ws_nw_configured_offset(), 5);
    sprites_then_polygon(0, 4);
    WsBdxResult r;
    ws_bdx_result(&r);
    EXPECT_EQ(r.evaluations, 1u);
    EXPECT_EQ(r.count, 15u);
    EXPECT_EQ(r.coverage_pct, 0u);
    EXPECT_EQ(r.full, 0u);
    EXPECT_EQ(r.short_frame_flag, 0u);
}

TEST_F(WsDetector, SpritesReachingIntoTheSidesAreAWideScene) {
    sprites_then_polygon(-64, 384);
    WsBdxResult r;
    ws_bdx_result(&r);
    EXPECT_EQ(r.full, 1u);
    EXPECT_EQ(r.left_pct, 100u);
    EXPECT_EQ(r.right_pct, 100u);
    EXPECT_EQ(r.short_frame_flag, 0u);
    EXPECT_EQ(r.seen, 0u);

    s_frame_count++;
    sprites_then_polygon(0, 160);  // half the screen
    ws_bdx_result(&r);
    EXPECT_EQ(r.coverage_pct, 50u);
    EXPECT_EQ(r.full, 0u);
    EXPECT_EQ(r.short_frame_flag, 0u);
}

}  // namespace
}  // namespace Tamarind::gputest
