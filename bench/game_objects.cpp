// The object update and the motion step: host time of one update pass over
// 48 object records in use, each running the motion step with its contact
// scan (the type table names the step), and of one motion step whose scan
// finds an object, so that the contact response runs too. The callees that
// are not translated here (scans, trigonometry, square root, hit, effect,
// sound) are native stand-ins through the override hook.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kRecords = 0x800DB164u, kNodes = 0x80150000u;
constexpr uint32_t kUpdate = 0x80037E18u, kMoveContact = 0x80038490u;
uint32_t g_scan_answer = 0xFFFFFFFFu;

uint8_t* at(uint32_t a) { return ram + (a & 0x1FFFFFu); }
void set_half(uint32_t a, uint16_t v) { std::memcpy(at(a), &v, 2); }

int serve(CPUState* c, uint32_t physical) {
    uint32_t& v0 = c->gpr[PSX_REG_V0];
    const int32_t a0 = static_cast<int32_t>(c->gpr[PSX_REG_A0]);
    switch (physical | 0x80000000u) {
        case 0x8003076Cu:
        case 0x80030858u: v0 = g_scan_answer; return 1;
        case 0x80063E3Cu: v0 = static_cast<uint32_t>(std::lround(4096.0 * std::sin(a0 * M_PI / 2048.0))); return 1;
        case 0x80063F18u: v0 = static_cast<uint32_t>(std::lround(4096.0 * std::cos(a0 * M_PI / 2048.0))); return 1;
        case 0x80060FB4u:
            v0 = static_cast<uint32_t>(std::lround(std::atan2(a0, static_cast<int32_t>(c->gpr[PSX_REG_A1])) * 2048.0 / M_PI));
            return 1;
        case 0x800612BCu: v0 = static_cast<uint32_t>(std::sqrt(static_cast<double>(c->gpr[PSX_REG_A0]))); return 1;
        case 0x80044A78u:
        case 0x8002C2F8u:
        case 0x80024ECCu:
        case 0x80042650u: return 1;
        default: return 0;
    }
}

struct ObjectBenchMachine : Tamarind::bench::BiosBenchMachine {
    ObjectBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        psx_set_func_override_hook(serve);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        for (uint32_t t = 0; t < 50; ++t) set_word(0x80079140u + 4 * t, kMoveContact);
        for (uint32_t i = 0; i < 52; ++i) {
            const uint32_t r = kRecords + 0x80 * i, n = kNodes + 0xCC * i;
            at(r + 0x60)[0] = static_cast<uint8_t>(i);
            set_word(r + 0x54, n);
            set_half(n + 0x0C, 1);
            set_half(n + 0x42, static_cast<uint16_t>(1 + i % 5));
            set_word(n + 0x18, (i * 100) << 16);
            set_word(n + 0x24, 0x8000);
            set_word(n + 0x2C, 0xFFFF8000u);
            set_word(r + 0x70, 0x200000);
            set_word(r + 0x74, i * 0x40);
        }
    }
    ~ObjectBenchMachine() { psx_set_func_override_hook(nullptr); }
};

void BM_ObjectUpdateOver48Objects(benchmark::State& state) {
    ObjectBenchMachine m;
    g_scan_answer = 0xFFFFFFFFu;
    for (auto _ : state) m.call(kUpdate);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 48);
}
BENCHMARK(BM_ObjectUpdateOver48Objects)->Unit(benchmark::kMicrosecond);

void BM_MotionStepWithContactResponse(benchmark::State& state) {
    ObjectBenchMachine m;
    g_scan_answer = 20;
    const uint32_t r = kRecords + 0x80 * 10;
    for (auto _ : state) m.call(kMoveContact, r, Tamarind::bench::BiosBenchMachine::word(r + 0x54), 0x1C0000);
}
BENCHMARK(BM_MotionStepWithContactResponse)->Unit(benchmark::kNanosecond);

}  // namespace
