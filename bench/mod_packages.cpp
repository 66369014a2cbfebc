// Mod packages: resolving a catalog of 50 packages, the archive DEFLATE
// decoder against zlib, and installing a 256 MiB archive.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "mods/mod_archive.h"
#include "mods/mod_packages.h"
#include "runtime/disc/digest.h"

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;

// A private folder, removed at exit.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "tamarind-bench-mods-XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        dir = t;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& scratch() {
    static const Scratch s;
    return s.dir;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// 50 packages in a chain of dependencies, each with two features, options,
// a literal and an option patch.
void BM_Resolve50Packages(benchmark::State& state) {
    const fs::path root = scratch() / "resolve" / "mods";
    for (int i = 0; i < 50; ++i) {
        const std::string id = "pkg" + std::to_string(100 + i);
        std::string text = "format_version = 11\nid = \"" + id + "\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\ngame_id = \"*\"\n";
        if (i > 0) text += "[[dependency]]\nid = \"pkg" + std::to_string(99 + i) + "\"\nversion = \"^1.0.0\"\n";
        text += "[[feature]]\nid = \"a\"\nname = \"A\"\ndefault_enabled = true\n[[feature]]\nid = \"b\"\nname = \"B\"\n"
                "[[option]]\nfeature = \"a\"\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 1000\ndefault = 7\n"
                "[[patch]]\nfeature = \"a\"\ntarget = \"main_exe\"\naddress = " + std::to_string(0x80010000 + i * 16) +
                "\nexpected = \"00000000\"\nreplace = \"01020304\"\n"
                "[[patch]]\nfeature = \"a\"\ntarget = \"main_exe\"\naddress = " + std::to_string(0x80020000 + i * 16) +
                "\nexpected = \"00000000\"\nreplace_from = { option = \"n\", encoding = \"u16le\" }\n";
        write(root / "installed" / id / "1.0.0" / "manifest.toml", text);
    }
    ModPackageManager m(root);
    if (!m.scan(nullptr) || m.packages.size() != 50) state.SkipWithError("catalog did not scan");
    for (auto _ : state) {
        ModResolution plan = m.resolve("ruckus", "", std::string(64, 'd'), false);
        if (!plan.ok) state.SkipWithError("plan failed");
        benchmark::DoNotOptimize(plan.fingerprint);
    }
}
BENCHMARK(BM_Resolve50Packages)->Unit(benchmark::kMillisecond);

std::string deflated_text(std::string& plain) {
    for (int i = 0; plain.size() < (8u << 20); ++i) plain += "entry " + std::to_string(i % 4099) + " of the archive\n";
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(plain.data());
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void BM_InflateOwn(benchmark::State& state) {
    std::string plain;
    const std::string packed = deflated_text(plain);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (!inflate_deflate(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), plain.size(), out)) {
            state.SkipWithError("inflate failed");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_InflateOwn)->Unit(benchmark::kMillisecond);

void BM_InflateZlib(benchmark::State& state) {
    std::string plain;
    const std::string packed = deflated_text(plain);
    std::vector<uint8_t> out(plain.size());
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = uInt(packed.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
}
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond);

// Two deflated entries that expand to 256 MiB in all.
void BM_Install256MiBArchive(benchmark::State& state) {
    const std::string manifest =
        "format_version = 1\nid = \"big\"\nversion = \"1.0.0\"\nname = \"Big\"\n[[target]]\ngame_id = \"*\"\n";
    const std::string zeros((128u << 20) - manifest.size(), '\0');
    std::string packed;
    {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        packed.resize(deflateBound(&z, zeros.size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
    }
    const uint32_t crc = crc32_compute(zeros.data(), zeros.size());
    std::string zip;
    std::string central;
    auto le = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    };
    auto entry = [&](const std::string& name, const std::string& data, uint16_t method, uint32_t size, uint32_t sum) {
        const uint32_t offset = uint32_t(zip.size());
        le(zip, 0x04034B50u, 4), le(zip, 20, 2), le(zip, 0, 2), le(zip, method, 2), le(zip, 0, 4), le(zip, sum, 4);
        le(zip, uint32_t(data.size()), 4), le(zip, size, 4), le(zip, uint32_t(name.size()), 2), le(zip, 0, 2);
        zip += name + data;
        le(central, 0x02014B50u, 4), le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, method, 2);
        le(central, 0, 4), le(central, sum, 4), le(central, uint32_t(data.size()), 4), le(central, size, 4);
        le(central, uint32_t(name.size()), 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4), le(central, 0, 4);
        le(central, offset, 4);
        central += name;
    };
    entry("manifest.toml", manifest, 0, uint32_t(manifest.size()), crc32_compute(manifest.data(), manifest.size()));
    entry("a.bin", packed, 8, uint32_t(zeros.size()), crc);
    entry("b.bin", packed, 8, uint32_t(zeros.size()), crc);
    const uint32_t start = uint32_t(zip.size());
    zip += central;
    le(zip, 0x06054B50u, 4), le(zip, 0, 4), le(zip, 3, 2), le(zip, 3, 2), le(zip, uint32_t(central.size()), 4);
    le(zip, start, 4), le(zip, 0, 2);
    const fs::path archive = scratch() / "big.zip";
    write(archive, zip);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(scratch() / "install");
        ModPackageManager m(scratch() / "install" / "mods");
        state.ResumeTiming();
        std::string error;
        if (!m.install_archive(archive, nullptr, nullptr, &error)) state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * zeros.size()));
}
BENCHMARK(BM_Install256MiBArchive)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
