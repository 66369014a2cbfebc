// Speed of the serial port at the guest interface: bytes per second of a
// pad poll driven through the bus with guest time passing as a driver would
// (byte time, ACK interrupt, acknowledge), and memory-card sectors per second
// read and written through the card protocol. Every written sector is flushed
// to its image file (a whole 128 KiB image, synced, renamed) before the guest
// sees its status, so the write figure is bounded by the disk.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"

namespace {

void pass(uint32_t n) {
    psx_cycle_count += n;
    psx_devices_service_to_now();
}

// One byte as a driver exchanges it: write, poll for the answer, wait for
// the ACK interrupt and acknowledge it.
uint8_t exchange(uint8_t b, uint16_t ctrl) {
    psx_write_byte(0x1F801040u, b);
    while (!(psx_read_half(0x1F801044u) & 2u)) pass(64);
    const uint8_t rx = static_cast<uint8_t>(psx_read_byte(0x1F801040u));
    for (int i = 0; i < 4; ++i) {
        pass(64);
        if (psx_irq_read_istat() & 0x80u) {
            psx_write_half(0x1F80104Au, ctrl | 0x10u);
            psx_write_half(0x1F801070u, 0xFF7Fu);
            break;
        }
    }
    return rx;
}

void fresh_machine() {
    psx_runtime_reset_all();
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    i_mask = 0x80u;
}

void BM_PadPollBytes(benchmark::State& state) {
    fresh_machine();
    sio_set_pad_connected(0, 1);
    sio_set_pad_type(0, SIO_PAD_ANALOG, 0x80, 0x80, 0x80, 0x80);
    const uint16_t ctrl = 0x1003;
    const uint8_t poll[9] = {0x01, 0x42, 0, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        psx_write_half(0x1F80104Au, ctrl);
        for (uint8_t b : poll) benchmark::DoNotOptimize(exchange(b, ctrl));
        psx_write_half(0x1F80104Au, 0);
    }
    state.SetItemsProcessed(state.iterations() * 9);
    state.SetLabel("items = guest bytes exchanged");
}

struct CardFolder {
    CardFolder() {
        char pattern[] = "/tmp/tamarind-bench-XXXXXX";
        path = mkdtemp(pattern);
        memcard_init(path.c_str());
    }
    ~CardFolder() {
        memcard_reset_all();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void card_command(uint8_t cmd, uint16_t sector, const uint8_t* data) {
    const uint16_t ctrl = 0x1003;
    psx_write_half(0x1F80104Au, ctrl);
    std::vector<uint8_t> bytes = {0x81, cmd, 0, 0, static_cast<uint8_t>(sector >> 8), static_cast<uint8_t>(sector)};
    if (cmd == 0x57) {
        uint8_t sum = static_cast<uint8_t>((sector >> 8) ^ sector);
        for (int i = 0; i < 128; ++i) bytes.push_back(data[i]), sum ^= data[i];
        bytes.insert(bytes.end(), {sum, 0, 0, 0});
    } else {
        bytes.resize(140, 0);
    }
    for (uint8_t b : bytes) benchmark::DoNotOptimize(exchange(b, ctrl));
    psx_write_half(0x1F80104Au, 0);
}

void BM_CardSectorReads(benchmark::State& state) {
    fresh_machine();
    CardFolder folder;
    uint16_t sector = 0;
    for (auto _ : state) card_command(0x52, sector++ & 1023u, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = sectors");
}

void BM_CardSectorWrites(benchmark::State& state) {
    fresh_machine();
    CardFolder folder;
    uint8_t data[128];
    for (int i = 0; i < 128; ++i) data[i] = static_cast<uint8_t>(i);
    uint16_t sector = 64;
    for (auto _ : state) card_command(0x57, sector++ & 1023u, data);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = sectors, each flushed to its file");
}

}  // namespace

BENCHMARK(BM_PadPollBytes);
BENCHMARK(BM_CardSectorReads);
BENCHMARK(BM_CardSectorWrites)->Iterations(200);
