// The game machine with the graphics library's data on the machine's GPU
// and DMA, drawn by the software rasteriser at scale 1: the library reset
// (GPU type 3), the move and end packets of the library's data, the
// kernel's print stubbed, and every word the routines store to an I/O
// register (or to a RAM word standing in for the GPU's control port) logged
// in order.
#pragma once

#include <utility>
#include <vector>

#include "generated/game/game_machine.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"

namespace Tamarind::test {

inline constexpr uint32_t kKernelPrint = 0x80058E6Cu;
inline constexpr uint32_t kGpuState = 0x80096568u;
inline constexpr uint32_t kGp0Port = 0x1F801810u, kGp1Port = 0x1F801814u;
inline constexpr uint32_t kGpuDmaMadr = 0x1F8010A0u, kGpuDmaBcr = 0x1F8010A4u, kGpuDmaChcr = 0x1F8010A8u;
inline constexpr uint32_t kOtcDmaMadr = 0x1F8010E0u, kOtcDmaBcr = 0x1F8010E4u, kDmaDpcr = 0x1F8010F0u;

// RAM words standing in for the GPU's ports. Words written to the control
// sink stop there (commands the machine's GPU does not take) and leave the
// word unchanged, so a read gives the status word the test put there; words
// written to the relay also reach the GPU unless it does not take them
// (0x09, 0x20); the data stand-in is an ordinary RAM word.
inline constexpr uint32_t kGp1Sink = 0x801E3000u;
inline constexpr uint32_t kGp1Relay = 0x801E3004u;
inline constexpr uint32_t kGp0Stand = 0x801E3008u;

// Word stores to I/O registers and the stand-in ports, in order, with the
// GP1 words (to the port or a stand-in) apart.
inline std::vector<std::pair<uint32_t, uint32_t>> g_io;
inline std::vector<uint32_t> g_gp1;
inline void capture_io(uint32_t a, uint32_t v) {
    const uint32_t p = a & 0x1FFFFFFFu;
    const bool io = p >= 0x1F801000u && p < 0x1F803000u;
    if (io || a == kGp1Sink || a == kGp1Relay || a == kGp0Stand) g_io.emplace_back(io ? p : a, v);
    if (p == kGp1Port || a == kGp1Sink || a == kGp1Relay) g_gp1.push_back(v);
    if (a == kGp1Sink) return;
    psx_write_word(a, v);
    if (a == kGp1Relay && (v >> 24) != 0x09u && (v >> 24) != 0x20u) psx_write_word(kGp1Port, v);
}

class GameGpu : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        gr_set_backend(0);
        sw_renderer_set_scale(1);
        sw_set_faithful_authority(0);
        sw_set_texture_filter(0);
        gpu_reset_state(1);
        install_gpu_library();
        set_word(0x80096610u, 0x04FFFFFFu);  // the move packet: tag, VRAM copy command
        set_word(0x80096614u, 0x80000000u);
        set_word(0x80096624u, 0x00FFFFFFu);  // the end packet: empty, ends the list
        stub(kKernelPrint, [this](CPUState& c) {
            banners.push_back({c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]});
            kernel_prints.push_back({c.gpr[PSX_REG_A0],
                                     {c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2], c.gpr[PSX_REG_A3],
                                      word(c.gpr[PSX_REG_SP] + 16)}});
        });
        ctx.write_word = capture_io;
        EXPECT_EQ(reset_gpu_library(), 3u) << "the machine's GPU answers the information query with 2";
        clear_logs();
    }
    void TearDown() override {
        g_gp1.clear();
        g_io.clear();
        GameMachine::TearDown();
    }
    void clear_logs() {
        g_gp1.clear();
        g_io.clear();
        banners.clear();
        kernel_prints.clear();
        prints.clear();
    }
    void set_text(uint32_t a, const std::vector<int>& halves) {
        for (int v : halves) {
            set_half(a, static_cast<uint16_t>(v));
            a += 2;
        }
    }
    // The values the logged stores wrote to one address, in order.
    static std::vector<uint32_t> stores_to(uint32_t address) {
        std::vector<uint32_t> out;
        for (const auto& [a, v] : g_io)
            if (a == address) out.push_back(v);
        return out;
    }
    static uint32_t io_word(uint32_t address) { return psx_read_word(address); }
    static bool gpu_dma_busy() { return (psx_read_word(kGpuDmaChcr) & 0x01000000u) != 0; }
    // Runs the machine's devices until the GPU DMA channel's transfer ends.
    static void finish_gpu_dma() {
        for (int i = 0; i < 100000 && gpu_dma_busy(); ++i) {
            psx_cpu_charge(64);
            psx_devices_service_to_now();
        }
        ASSERT_FALSE(gpu_dma_busy());
    }

    std::vector<std::vector<uint32_t>> banners;  // kernel prints: format, a1, a2
    std::vector<Print> kernel_prints;            // kernel prints with a3 and the fifth value
};

}  // namespace Tamarind::test
