// The model drawing of the extended graphics library: lit, textured,
// per-vertex shaded triangles drawn per second through the drawing walk and
// its primitive-type routine (a run of 1024 triangles of a sphere-like
// strip, about half facing the eye), and through the primitive-type routine
// alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bios_bench.h"
#include "psx_gte_ops.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kHandler = 0x80100000u, kObject = 0x80100020u, kOtHeader = 0x8010E9C8u;
constexpr uint32_t kTable = 0x80130000u, kPackets = 0x80140000u, kVerts = 0x80110000u, kNormals = 0x80118000u;
constexpr uint32_t kPrims = 0x80160000u;
constexpr uint32_t kTriangles = 1024, kRecord = 28;

void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFEu), &v, 2); }

struct ModelBenchMachine : Tamarind::bench::BiosBenchMachine {
    ModelBenchMachine() {
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        // The routine table and the drawing case of type 0x34.
        set_word(0x800DCDF4u, 0x80062120u);
        set_word(0x80011104u + 4 * 20, 0x8005D7F4u);
        // A camera 1500 from a ring of 32 x 16 vertices of radius 600.
        const uint32_t rotation[5] = {0x1000, 0, 0x1000, 0, 0x1000};
        for (unsigned k = 0; k < 5; ++k) gte_write_ctrl(&ctx, k, rotation[k]);
        gte_write_ctrl(&ctx, 7, 1500);
        gte_write_ctrl(&ctx, 24, 160u << 16);
        gte_write_ctrl(&ctx, 25, 120u << 16);
        gte_write_ctrl(&ctx, 26, 300);
        gte_write_ctrl(&ctx, 29, 0x155);
        for (unsigned k = 8; k < 21; ++k) gte_write_ctrl(&ctx, k, k % 2 ? 0x0800u : 0x08000800u);
        for (uint32_t i = 0; i < 32 * 16; ++i) {
            const double a = (i % 32) * 2 * M_PI / 32, b = (i / 32 + 0.5) * M_PI / 16;
            const double x = std::sin(b) * std::cos(a), y = std::cos(b), z = std::sin(b) * std::sin(a);
            set_half(kVerts + 8 * i, static_cast<uint16_t>(std::lround(600 * x)));
            set_half(kVerts + 8 * i + 2, static_cast<uint16_t>(std::lround(600 * y)));
            set_half(kVerts + 8 * i + 4, static_cast<uint16_t>(std::lround(600 * z)));
            set_half(kNormals + 8 * i, static_cast<uint16_t>(std::lround(4096 * x)));
            set_half(kNormals + 8 * i + 2, static_cast<uint16_t>(std::lround(4096 * y)));
            set_half(kNormals + 8 * i + 4, static_cast<uint16_t>(std::lround(4096 * z)));
        }
        for (uint32_t t = 0; t < kTriangles; ++t) {
            const uint32_t at = kPrims + kRecord * t, q = t / 2, row = (q / 32) % 15, col = q % 32;
            const uint32_t v0 = row * 32 + col, v1 = row * 32 + (col + 1) % 32, v2 = v0 + 32, v3 = v1 + 32;
            const uint32_t v[3] = {t % 2 ? v1 : v0, t % 2 ? v3 : v2, t % 2 ? v2 : v1};
            set_word(at, 0x34000000u);
            set_word(at + 4, 0x0000u);
            set_word(at + 8, 0x010A003Fu);
            set_word(at + 12, 0x3F00u);
            for (uint32_t k = 0; k < 3; ++k) set_word(at + 16 + 4 * k, v[k] << 16 | v[k]);
        }
        set_half(kPrims, kTriangles);
        set_word(kObject + 0x00, kVerts);
        set_word(kObject + 0x08, kNormals);
        set_word(kObject + 0x10, kPrims);
        set_word(kObject + 0x14, kTriangles);
        set_word(kHandler, 0);
        set_word(kHandler + 8, kObject);
        set_word(kOtHeader + 4, kTable);
        set_word(kOtHeader + 8, 0);
    }
};

void BM_ModelDrawingLitTexturedTriangles(benchmark::State& state) {
    ModelBenchMachine m;
    uint32_t drawn = 0;
    for (auto _ : state) {
        m.set_word(0x800DE494u, kPackets);
        m.call(0x8005D4B4u, kHandler, kOtHeader, 2, 0);
        drawn = (m.word(0x800DE494u) - kPackets) / 40;
    }
    if (drawn == 0 || drawn == kTriangles) state.SkipWithError("no culling or nothing drawn");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTriangles));
    state.counters["drawn"] = drawn;
}
BENCHMARK(BM_ModelDrawingLitTexturedTriangles);

void BM_PrimitiveRoutineLitTexturedTriangles(benchmark::State& state) {
    ModelBenchMachine m;
    uint32_t end = 0;
    for (auto _ : state) {
        const uint32_t sp = m.ctx.gpr[PSX_REG_SP];
        m.set_word(sp + 16, kTriangles);
        m.set_word(sp + 20, 2);
        m.set_word(sp + 24, kOtHeader);
        end = m.call(0x80062120u, kPrims, kVerts, kNormals, kPackets);
    }
    if (end == kPackets) state.SkipWithError("nothing drawn");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kTriangles));
}
BENCHMARK(BM_PrimitiveRoutineLitTexturedTriangles);

}  // namespace
