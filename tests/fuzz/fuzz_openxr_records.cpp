// Records a mod hands the OpenXR bridge (hands and input overrides, surface
// panels): any bytes are refused or give snapshots whose numbers lie within
// their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "runtime/gpu/gl/openxr_bridge.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool unit_range(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    psx_openxr_reset_for_test();
    Tamarind::fuzz::Cursor in(data, size);
    const uint8_t kind = in.u8() % 3;
    if (kind == 0) {
        PsxOpenxrHands h{};
        in.bytes(&h, sizeof h);
        if (!psx_openxr_hands_override(&h)) return 0;
        PsxOpenxrHands out{};
        out.size = sizeof out;
        if (!psx_openxr_hands(&out) || out.synthetic != 1 || out.sequence != 1) fail("accepted hands not served");
        for (const auto& hand : out.pose) {
            for (const PsxOpenxrHandPose& p : hand) {
                if (p.active > 1 || p.flags > 15) fail("accepted hand pose out of range");
                for (float v : p.position) {
                    if (!unit_range(v, -100.0f, 100.0f)) fail("accepted hand position out of range");
                }
            }
        }
    } else if (kind == 1) {
        PsxOpenxrInput rec{};
        in.bytes(&rec, sizeof rec);
        if (!psx_openxr_input_override(&rec)) return 0;
        PsxOpenxrInput out{};
        out.size = sizeof out;
        if (!psx_openxr_input(&out) || out.synthetic != 1) fail("accepted input not served");
        for (int hand = 0; hand < 2; ++hand) {
            if (!unit_range(out.stick[hand][0], -1, 1) || !unit_range(out.stick[hand][1], -1, 1) ||
                !unit_range(out.trigger[hand], 0, 1) || !unit_range(out.squeeze[hand], 0, 1) || out.buttons[hand] > 15) {
                fail("accepted input out of range");
            }
        }
    } else {
        PsxOpenxrSurface s{};
        in.bytes(&s, offsetof(PsxOpenxrSurface, pixels));
        static uint8_t pixels[4];
        s.pixels = in.u8() & 1 ? pixels : nullptr;  // the bridge never reads them unless stored
        if (psx_openxr_surface_valid(&s) && (s.width > 1024 || s.height > 1024 || !s.pixels)) fail("bad surface valid");
        if (psx_openxr_surface(&s)) fail("a surface was stored without an open frame");
    }
    return 0;
}
