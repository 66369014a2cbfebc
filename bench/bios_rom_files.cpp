// Files through the translated ROM layers at the guest interface: CD file
// reads per host second (open and read of a 16 KiB file through the ROM's
// CD file system and access layer, the kernel's CD-ROM driver and the drive
// in its instant mode, on a disc made by xorriso) and memory-card file
// writes per host second (1 KiB written and confirmed through the ROM's card
// file system, the kernel's card driver and the serial port, at the pace of
// the machine's vertical blanks, on a 128 KiB card image).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <utility>

#include "bios_bench.h"
#include "platform/process.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/sio/memcard.h"

namespace {

using Machine = Tamarind::bench::DriverBenchMachine;
constexpr double kGuestHz = 33868800.0;
constexpr uint32_t kA0 = 0x200u, kB0 = 0x49CCu, kC0 = 0x494Cu;
constexpr uint32_t kFcb = 0x7800u, kName = 0x80110000u, kBuffer = 0x80100000u;
constexpr uint32_t kFileBytes = 16384;

void put(uint32_t a, const char* s) { std::memcpy(ram + (a & 0x1FFFFFu), s, std::strlen(s) + 1); }
void rom_text(uint32_t a, const char* s) { std::memcpy(bios_rom + (a & 0x7FFFFu), s, std::strlen(s) + 1); }
// Kernel functions n of a table (A0 at 0x200, B0 at 0x49CC, C0 at 0x494C).
void set_word_table(uint32_t table, std::initializer_list<std::pair<uint32_t, uint32_t>> functions) {
    for (const auto& [n, at] : functions) Machine::set_word(table + 4 * n, at);
}

// A private temporary folder, removed at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        char tmpl[] = "/tmp/tamarind-bench-rom-XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

void report(benchmark::State& state, uint64_t files, uint64_t start_cycle, const char* name) {
    const double guest_s = double(psx_cycle_count - start_cycle) / kGuestHz;
    state.counters[std::string(name) + "_per_host_s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters[std::string(name) + "_per_emulated_s"] = guest_s > 0 ? double(files) / guest_s : 0;
}

void BM_CdFileReads(benchmark::State& state) {
    TempFolder tmp;
    const std::filesystem::path tree = tmp.path / "tree", iso = tmp.path / "files.iso";
    std::filesystem::create_directories(tree);
    std::ofstream(tree / "DATA.BIN", std::ios::binary) << std::string(kFileBytes, 'd');
    if (tmp.path.empty() ||
        !Tamarind::platform::run_process({"xorriso", "-as", "mkisofs", "-o", iso.string(), tree.string()}).succeeded()) {
        state.SkipWithError("xorriso could not make the disc");
        return;
    }
    Machine m;
    const uint32_t types[5] = {0x0B7Cu, 0x0CC0u, 0x0DF0u, 0x1128u, 0x121Cu};
    for (uint32_t k = 0; k < 5; ++k) Machine::set_rom_word(0xBFC0A070u + 4 * k, types[k]);
    for (uint32_t n = 1; n <= 25; ++n) Machine::set_rom_word(0xBFC0A084u + 4 * (n - 1), 0x0F28u);
    for (uint32_t n : {0x03u, 0x04u, 0x05u, 0x08u, 0x09u, 0x12u, 0x15u, 0x16u})
        Machine::set_rom_word(0xBFC0A084u + 4 * (n - 1), 0x0F30u);
    Machine::set_rom_word(0xBFC0A084u, 0x0F40u);  // the status request
    rom_text(0xBFC096F8u, "CD001");
    rom_text(0xBFC096F4u, "\\");
    rom_text(0xBFC09700u, ";1");
    set_word_table(kB0, {{0x08, 0xBFC05648u}, {0x09, 0xBFC05724u}, {0x0B, 0xBFC0574Cu}, {0x0C, 0xBFC056B4u}});
    set_word_table(kA0, {{0x78, 0x12BCu}, {0x7C, 0x1398u}, {0x7E, 0x13F4u}, {0x95, 0x1594u},
                         {0xA2, 0xBFC03D28u}, {0xA3, 0xBFC03DA0u}, {0xA1, 0x2C10u}});
    set_word_table(kC0, {{0x02, 0x1EB8u}, {0x03, 0x1EDCu}});
    Machine::set_word(0x124, 16 * 28);  // room for the five CD events
    cdrom_init(iso.string().c_str());
    cdrom_set_speed(0);
    if (m.call(0x1FC02FB8u) != 1) {
        state.SkipWithError("the ROM did not mount the disc");
        cdrom_reset_all();
        return;
    }
    put(kName, "DATA.BIN");
    uint64_t files = 0;
    const uint64_t start = psx_cycle_count;
    for (auto _ : state) {
        if (m.call(0x1FC035B4u, kFcb, kName) != 0 || m.call(0x1FC036E0u, kFcb, kBuffer, kFileBytes) != kFileBytes) {
            state.SkipWithError("the file was not read");
            break;
        }
        ++files;
    }
    state.SetBytesProcessed(int64_t(files) * kFileBytes);
    report(state, files, start, "files");
    cdrom_reset_all();
}

void BM_CardFileWrites(benchmark::State& state) {
    TempFolder tmp;
    Machine m;
    memcard_init(tmp.path.c_str());
    Machine::set_word(kA0 + 4 * 0xA7, 0xBFC00EE0u);
    Machine::set_word(kA0 + 4 * 0xA8, 0xBFC01570u);
    Machine::set_word(kA0 + 4 * 0xA9, 0xBFC015E0u);
    Machine::set_word(kA0 + 4 * 0xAA, 0xBFC01650u);
    set_word_table(kB0, {{0x4D, 0xBFC078B0u}, {0x4E, 0xBFC07808u}, {0x4F, 0xBFC07760u}, {0x50, 0xBFC07750u},
                         {0x58, 0xBFC07944u}});
    set_word_table(kC0, {{0x1A, 0x2C10u}, {0x1D, 0x2C10u}});
    const uint32_t steps[9] = {0xBFC01124u, 0xBFC00FB0u, 0xBFC00FB8u, 0xBFC010D0u, 0xBFC011E0u,
                               0xBFC00F8Cu, 0xBFC010C4u, 0xBFC00F8Cu, 0xBFC01124u};
    for (uint32_t s = 0; s < 9; ++s) Machine::set_rom_word(0xBFC09FACu + 4 * s, steps[s]);
    m.start_card_service();
    std::memset(ram + kFcb, 0, 44);
    put(kName, "BENCH-SAVE");
    if (m.call(0x1FC019B4u, kFcb) != 0 || m.call(0x1FC01BC4u, kFcb, kName, 0x00010200u) != 0) {
        state.SkipWithError("the card was not formatted or the file not made");
        return;
    }
    for (uint32_t i = 0; i < 1024; ++i) ram[(kBuffer & 0x1FFFFFu) + i] = uint8_t(i * 7);
    uint64_t files = 0;
    const uint64_t start = psx_cycle_count;
    for (auto _ : state) {
        Machine::set_word(kFcb + 0x10, 0);
        if (m.call(0x1FC029A4u, kFcb, kBuffer, 1024) != 1024) {
            state.SkipWithError("the write failed");
            break;
        }
        ++files;
    }
    state.SetBytesProcessed(int64_t(files) * 1024);
    report(state, files, start, "writes");
    memcard_flush_all();
}

}  // namespace

BENCHMARK(BM_CdFileReads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CardFileWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
