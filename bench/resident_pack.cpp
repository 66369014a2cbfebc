// Resident pack cache files: megabytes a second loaded and verified (the
// index digest and every blob's SHA-256, as a cache hit does), and written
// through the synced temporary file and rename.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>
#include <vector>

#include "mods/mod_resident_pack.h"

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4::resident;

struct BenchPack {
    fs::path file;
    PSXResidentPack pack;
    ResidentDigest key{};
    uint64_t bytes = 0;
    explicit BenchPack(int files) {
        file = fs::temp_directory_path() / ("tamarind-bench-resident-" + std::to_string(::getpid()) + ".pack");
        pack.built = true;
        PSXResidentSink sink;
        sink.pack = &pack;
        sink.file_count = uint32_t(files);
        // Files of 1 MiB, distinct contents, as a disc's data files would be.
        for (int i = 0; i < files; ++i) {
            std::vector<uint8_t> data(1u << 20);
            for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t(k * 31 + i * 7 + (k >> 11));
            const uint32_t blob = add_blob(sink, data.data(), uint32_t(data.size()), nullptr, &data);
            pack.files.push_back({uint32_t(1000 + i * 512), 1u << 20, 1u << 20, 1, blob});
        }
        index_lba(pack);
        publish(file, pack, key);
        bytes = fs::file_size(file);
    }
    ~BenchPack() {
        std::error_code ec;
        fs::remove(file, ec);
    }
};

void BM_ResidentLoadAndVerify(benchmark::State& st) {
    BenchPack b(int(st.range(0)));
    for (auto _ : st) {
        auto pack = load(b.file, b.key, uint32_t(st.range(0)));
        if (!pack) st.SkipWithError("the pack did not load");
        benchmark::DoNotOptimize(pack);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.bytes));
}
BENCHMARK(BM_ResidentLoadAndVerify)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ResidentPublish(benchmark::State& st) {
    BenchPack b(int(st.range(0)));
    for (auto _ : st) publish(b.file, b.pack, b.key);
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.bytes));
}
BENCHMARK(BM_ResidentPublish)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
