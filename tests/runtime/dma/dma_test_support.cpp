#include "dma_test_support.h"

#include "runtime/cdrom/cdrom_diag.h"

namespace Tamarind::test {

FakeDevices* g_dev = nullptr;

namespace {

const DmaDevicePorts kPorts = {
    [](uint32_t w) { g_dev->gp0.push_back(w); },
    [](uint32_t a) { g_dev->gp0_sources.push_back(a); },
    []() -> uint32_t { return g_dev->gpuread++; },
    [](uint32_t a, uint32_t n, const uint32_t* v) { g_dev->nodes.push_back({a, std::vector<uint32_t>(v, v + n)}); },
    [](uint32_t a, uint32_t n) { g_dev->walked_nodes.push_back({a, std::vector<uint32_t>(n, 0)}); },
    [](int, uint32_t, uint32_t) {},
    []() -> int { return g_dev->mdec_in_ready ? 1 : 0; },
    [](uint32_t w) { g_dev->mdec_in.push_back(w); },
    [](const uint32_t* w, uint32_t n) -> uint32_t {
        g_dev->mdec_in.insert(g_dev->mdec_in.end(), w, w + n);
        return n;
    },
    []() -> int { return g_dev->mdec_out.empty() ? 0 : 1; },
    []() -> uint32_t {
        uint32_t w = g_dev->mdec_out.front();
        g_dev->mdec_out.pop_front();
        return w;
    },
    [](uint32_t a) { g_dev->mdec_in_starts.push_back(a); },
    [](uint32_t, uint32_t) {},
    [](uint32_t a) { g_dev->mdec_out_starts.push_back(a); },
    [](uint32_t, uint32_t) {},
    []() -> int { return g_dev->cd_data.empty() ? 0 : 1; },
    []() -> uint32_t {
        uint32_t w = g_dev->cd_data.front();
        g_dev->cd_data.pop_front();
        return w;
    },
    []() -> int { return g_dev->cd_sector_words; },
    []() -> int { return g_dev->cd_lba; },
    [](uint32_t w) { g_dev->spu_in.push_back(w); },
    []() -> uint32_t { return 0xABCD0000u + uint32_t(g_dev->spu_in.size()); },
    [](int, uint32_t, uint32_t) {},
    [](CdromDebugSnapshot* out) { *out = g_dev->cd_snapshot; },
};

}  // namespace

const DmaDevicePorts* fake_dma_ports() { return &kPorts; }

}  // namespace Tamarind::test
