// DMA tests: a machine with recording device doubles behind the controller.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/dma/dma.h"

namespace Tamarind::test {

// Every channel enabled, priorities as at reset.
constexpr uint32_t kAllChannels = 0x0FEDCBA9;

struct FakeNode {
    uint32_t address;
    std::vector<uint32_t> words;
    bool operator==(const FakeNode&) const = default;
};

// What the devices saw, and what they have to give.
struct FakeDevices {
    std::vector<uint32_t> gp0;
    std::vector<uint32_t> gp0_sources;
    std::vector<FakeNode> nodes;        // native submission
    std::vector<FakeNode> walked_nodes; // node begins of a paced walk
    std::vector<uint32_t> spu_in;
    std::deque<uint32_t> cd_data;
    int cd_sector_words = 512;
    int cd_lba = 100;
    uint32_t gpuread = 0x12345678;
    // MDEC: input it accepts, output it has.
    bool mdec_in_ready = false;
    std::vector<uint32_t> mdec_in;
    std::deque<uint32_t> mdec_out;
    std::vector<uint32_t> mdec_in_starts, mdec_out_starts;
    // The drive's debug record the CD-ROM history reads.
    CdromDebugSnapshot cd_snapshot{};
};

extern FakeDevices* g_dev;
const DmaDevicePorts* fake_dma_ports();

class DmaTest : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        g_dev = &dev;
        dma_set_device_ports(fake_dma_ports());
        dma_write(0x1F8010F0, kAllChannels);
    }
    void TearDown() override {
        dma_set_device_ports(nullptr);
        g_dev = nullptr;
        MachineCoreTest::TearDown();
    }
    static void put(uint32_t address, uint32_t word) {
        uint32_t a = address & 0x7FFFFC;
        ram[a] = word & 0xFF;
        ram[a + 1] = (word >> 8) & 0xFF;
        ram[a + 2] = (word >> 16) & 0xFF;
        ram[a + 3] = word >> 24;
    }
    static uint32_t get(uint32_t address) {
        uint32_t a = address & 0x7FFFFC;
        return ram[a] | (ram[a + 1] << 8) | (ram[a + 2] << 16) | (uint32_t(ram[a + 3]) << 24);
    }
    static uint32_t madr(int n) { return dma_read(0x1F801080 + 16 * n); }
    static uint32_t chcr(int n) { return dma_read(0x1F801088 + 16 * n); }
    static void start(int n, uint32_t madr_value, uint32_t bcr, uint32_t chcr_value) {
        dma_write(0x1F801080 + 16 * n, madr_value);
        dma_write(0x1F801084 + 16 * n, bcr);
        dma_write(0x1F801088 + 16 * n, chcr_value);
    }
    // A node at address: header (word count, next) then the packet words.
    static void node(uint32_t address, uint32_t next, const std::vector<uint32_t>& words) {
        put(address, (uint32_t(words.size()) << 24) | (next & 0xFFFFFF));
        for (size_t i = 0; i < words.size(); ++i) put(address + 4 + 4 * uint32_t(i), words[i]);
    }
    FakeDevices dev;
};

}  // namespace Tamarind::test
