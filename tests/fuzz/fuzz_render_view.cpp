// A mod's render pose record as the render transaction checks it: any bytes
// of any declared size are either refused or give a pose within its ranges.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/dispatch/render_transaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GTERenderPose record{};
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);
    GTERenderPose out{};
    if (!render_pass_pose_from_record(&record, &out)) return 0;
    bool ok = out.enabled == 1 && static_cast<uint32_t>(record.enabled) >= sizeof record;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) ok = ok && std::abs(out.rotation[r][c]) <= 4096;
        ok = ok && out.view[r] >= -65536 && out.view[r] <= 65536;
        if (out.float_matrix) {
            for (int c = 0; c < 3; ++c) ok = ok && std::isfinite(out.matrix[r][c]) && std::fabs(out.matrix[r][c]) <= 1.001;
            ok = ok && std::isfinite(out.translation[r]) && std::fabs(out.translation[r]) <= 65536.0;
        }
    }
    ok = ok && (out.projective == 0 || (out.projective == 1 && out.scale_x > 0 && out.scale_y > 0));
    if (!ok) {
        std::fprintf(stderr, "an accepted pose lies outside its ranges\n");
        std::abort();
    }
    return 0;
}
