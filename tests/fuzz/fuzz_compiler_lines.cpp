// The overlay compiler's output as the live compile tier reads it: any bytes,
// split into pieces at the points the input's first bytes choose, through
// the line reader (results, failure classes, compile errors, published
// shards, which must lie in the shard cache), then the status writers.
#include <cstdint>
#include <cstring>
#include <string>

#include "codegen/compile_status.h"
#include "codegen/overlay_compile.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string cache = [] {
        const std::filesystem::path p = Tamarind::fuzz::scratch() / "cache";
        std::filesystem::create_directories(p);
        return p.string();
    }();
    autocompile_reset_for_test();
    autocompile_set_cache_paths(cache.c_str(), nullptr);
    Tamarind::fuzz::Cursor in(data, size);
    const size_t piece = in.u8() % 64 + 1;
    while (in.left() > 0) {
        const size_t n = in.left() < piece ? in.left() : piece;
        autocompile_read_output(reinterpret_cast<const char*>(in.here()), n);
        uint8_t skip[64];
        in.bytes(skip, n);
    }
    char buf[4096];
    autocompile_status_json(buf, sizeof buf);
    autocompile_report_json(buf, sizeof buf);
    autocompile_reset_for_test();
    return 0;
}
