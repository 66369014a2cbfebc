// Backdrop widening: stored x values rescaled onto the widened picture, the
// adaptive preload's push outward, and the site list's cap.
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

namespace Tamarind::test {
namespace {

using WsBackdrop = WsTest;

TEST_F(WsBackdrop, XValuesMapOntoTheWidenedPicture) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(psx_ws_backdrop_x(0), -53);
    EXPECT_EQ(psx_ws_backdrop_x(320), 373);
    EXPECT_EQ(psx_ws_backdrop_x(160), 160);
    ws_xscale(16, 9);
    EXPECT_EQ(psx_ws_backdrop_x(0), 40);
    EXPECT_EQ(psx_ws_backdrop_x(320), 280);
    ws_present_43(true);
    EXPECT_EQ(psx_ws_backdrop_x(0), 0) << "a frame shown at 4:3";
    gpu_ws_configure(4, 3, 0, 0, 1);
    EXPECT_EQ(psx_ws_backdrop_x(0xFFF0), -16);
}

// On a split screen each half's own 0..160 maps onto its widened 426 columns.
TEST_F(WsBackdrop, ASplitScreenHalfMapsOntoItsOwnWidenedView) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    ws_split_screen(0);
    EXPECT_EQ(psx_ws_backdrop_x(0), -133);
    EXPECT_EQ(psx_ws_backdrop_x(160), 293);
    EXPECT_EQ(psx_ws_backdrop_x(80), 80);
    ws_split_screen(1);  // the right half starts at 160
    EXPECT_EQ(psx_ws_backdrop_x(160), 27);
    EXPECT_EQ(psx_ws_backdrop_x(320), 453);
}

TEST_F(WsBackdrop, TheAdaptivePreloadPushesExtentsOutward) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    EXPECT_EQ(psx_ws_backdrop_value(200, 1, 100), 200u) << "automatic backdrops are off";
    gpu_ws_set_auto_hooks(0, 1);
    EXPECT_EQ(psx_ws_backdrop_preload(), 1);
    EXPECT_EQ(psx_ws_backdrop_value(200, 1, 100), 200u) << "the preload is off";
    gpu_ws_set_adaptive_backdrop_preload(1);
    EXPECT_EQ(psx_ws_backdrop_value(200, 1, 100), 217u) << "ceil(100 * 53 / 320)";
    EXPECT_EQ(psx_ws_backdrop_value(10, 0, -100), 0u) << "clamped at 0";
    g_ws_bd_from_interp = 1;
    psx_ws_backdrop_value(200, 1, 100);
    EXPECT_EQ(g_ws_bd_from_interp, 0u);
    char buf[4096];
    psx_ws_backdrop_ring_json(buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("\"seq\":3,\"n\":3"), std::string::npos) << buf;
    ws_xscale(16, 9);
    EXPECT_EQ(psx_ws_backdrop_preload(), 0) << "native wide only";
}

// The ring keeps the last 512 events: after 600 it lists events 88 to 599,
// oldest first.
TEST_F(WsBackdrop, TheRingListsTheLast512EventsOldestFirst) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_auto_hooks(0, 1);
    for (uint32_t i = 0; i < 600; i++) psx_ws_backdrop_value(i, 1, 100);
    std::vector<char> buf(64 * 1024);
    const int len = psx_ws_backdrop_ring_json(buf.data(), static_cast<int>(buf.size()));
    const std::string json(buf.data(), static_cast<size_t>(len));
    EXPECT_EQ(json.rfind("\"seq\":600,\"n\":512,\"ents\":[", 0), 0u) << json.substr(0, 64);
    std::vector<int> inputs;
    for (size_t at = json.find("\"o\":"); at != std::string::npos; at = json.find("\"o\":", at + 1)) {
        inputs.push_back(std::atoi(json.c_str() + at + 4));
    }
    ASSERT_EQ(inputs.size(), 512u);
    EXPECT_EQ(inputs.front(), 88);
    EXPECT_EQ(inputs.back(), 599);
    EXPECT_EQ(json.back(), ']');
}

// The listing adds no entry once fewer than 200 bytes of the buffer remain,
// and still closes the list: with exactly 200 left after the first entry the
// second follows, with 199 it does not.
TEST_F(WsBackdrop, TheRingListingStopsShortOfTheBuffersEnd) {
    for (uint32_t i = 0; i < 3; i++) psx_ws_backdrop_ring_note(0x80010000u + i, 2, 60, 100, 117, 0, 0, 0, 0, 0);
    std::vector<char> big(4096);
    const int whole = psx_ws_backdrop_ring_json(big.data(), static_cast<int>(big.size()));
    const std::string all(big.data(), static_cast<size_t>(whole));
    const size_t header = all.find('[') + 1, first = all.find('}', header) + 1 - header;
    ASSERT_EQ(all.rfind("\"seq\":3,\"n\":3,\"ents\":[", 0), 0u) << all;
    struct Case {
        size_t room;  // bytes left after the first entry
        size_t entries;
    } cases[] = {{200, 2}, {199, 1}};
    for (const Case& c : cases) {
        std::vector<char> buf(header + first + c.room, 'X');
        const int len = psx_ws_backdrop_ring_json(buf.data(), static_cast<int>(buf.size()));
        const std::string text(buf.data());
        EXPECT_EQ(static_cast<size_t>(len), text.size()) << c.room;
        size_t n = 0;
        for (size_t at = text.find("{\"f\":"); at != std::string::npos; at = text.find("{\"f\":", at + 1)) ++n;
        EXPECT_EQ(n, c.entries) << c.room;
        EXPECT_EQ(text.back(), ']') << c.room;
    }
}

// Compiled overlay code reaches both hooks through its callback table, the
// x rescale in slot 12 and the extent push in slot 15.
TEST_F(WsBackdrop, CompiledCodeReachesTheHooksThroughSlots12And15) {
    const OverlayCallbacks* table = overlay_loader_callbacks();
    const auto slots = reinterpret_cast<void* const*>(table);
    EXPECT_EQ(slots[12], reinterpret_cast<void*>(&psx_ws_backdrop_x));
    EXPECT_EQ(slots[15], reinterpret_cast<void*>(&psx_ws_backdrop_value));
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_auto_hooks(0, 1);
    gpu_ws_set_adaptive_backdrop_preload(1);
    EXPECT_EQ(table->ws_backdrop_x(0), -53);
    EXPECT_EQ(table->ws_backdrop_value(200, 1, 100), 217u);
}

TEST_F(WsBackdrop, SixteenSitesAreKept) {
    uint32_t sites[17];
    for (uint32_t i = 0; i < 17; i++) sites[i] = 0x80090000u + i * 4;
    psx_ws_set_backdrop_sites(sites, 17);
    EXPECT_EQ(psx_ws_is_backdrop_site(0xA0090000u + 15 * 4), 1);
    EXPECT_EQ(psx_ws_is_backdrop_site(0x80090000u + 16 * 4), 0);
    EXPECT_EQ(g_psx_ws_sites_live, 1u);
    psx_ws_set_backdrop_sites(nullptr, 3);
    EXPECT_EQ(psx_ws_is_backdrop_site(0x80090000u), 0);
}

}  // namespace
}  // namespace Tamarind::test
