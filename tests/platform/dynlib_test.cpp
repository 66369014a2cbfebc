// Loading a checked library file by its descriptor: the library that runs is
// the file that was checked, even when descriptor numbers are reused.
#include "platform/dynlib.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

// A library whose one export answers `value`; empty when no compiler runs.
fs::path build_library(const TempDir& t, const std::string& name, int value) {
    const fs::path src = t / (name + ".c"), so = t / (name + ".so");
    write_file(src, "int answer(void) { return " + std::to_string(value) + "; }\n");
    auto r = Tamarind::platform::run_process({"gcc", "-shared", "-fPIC", "-o", so.string(), src.string()});
    return r.succeeded() ? so : fs::path{};
}

int answer_of(PsxDynlib* lib) {
    auto fn = reinterpret_cast<int (*)()>(psx_dynlib_symbol(lib, "answer"));
    return fn ? fn() : -1;
}

// A shared object of this machine reduced to its export tables: the ELF
// header, three section headers (none, the dynamic symbols, their names),
// the symbols and the names.
std::vector<uint8_t> export_table_elf(const std::vector<std::pair<uint32_t, uint8_t>>& symbols, const std::string& names) {
    std::vector<uint8_t> f(64 + 3 * 64);
    auto put = [&f](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    std::memcpy(f.data(), "\x7f" "ELF", 4);
    f[4] = 2, f[5] = 1, f[6] = 1;
    put(16, 3, 2);   // a shared object
    put(18, 62, 2);  // x86-64
    put(40, 64, 8);  // section headers right after the header
    put(58, 64, 2), put(60, 3, 2);
    const size_t syms = f.size(), sym_bytes = 24 * (symbols.size() + 1);
    put(64 + 64 + 4, 11, 4);  // dynamic symbols
    put(64 + 64 + 24, syms, 8), put(64 + 64 + 32, sym_bytes, 8), put(64 + 64 + 40, 2, 4), put(64 + 64 + 56, 24, 8);
    put(64 + 128 + 4, 3, 4);  // their names
    put(64 + 128 + 24, syms + sym_bytes, 8), put(64 + 128 + 32, names.size(), 8);
    f.resize(syms + 24);  // the first symbol is the empty one
    for (const auto& [name, info] : symbols) {
        const size_t at = f.size();
        f.resize(at + 24);
        put(at, name, 4);
        f[at + 4] = info;
        put(at + 6, 1, 2);  // defined in a section
    }
    f.insert(f.end(), names.begin(), names.end());
    return f;
}

int exports_of(const TempDir& t, const std::vector<uint8_t>& bytes, std::vector<std::string>& names) {
    const fs::path p = t / "exports.so";
    write_file(p, std::string(bytes.begin(), bytes.end()));
    const int fd = psx_dynlib_open_file(p.c_str(), nullptr);
    if (fd < 0) return -2;
    names.clear();
    const int n = psx_dynlib_read_exports(
        fd, [](void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); }, &names);
    psx_dynlib_file_close(fd);
    return n;
}

// Only named global functions and objects count; a symbol whose name is the
// empty string was handed out as an export (fuzz finding). Tables that do not
// fit the file are refused.
TEST(PlatformDynlib, ExportsAreTheNamedGlobalDefinitions) {
    TempDir t;
    const std::string names = std::string("\0answer\0local\0", 14);
    const std::vector<std::pair<uint32_t, uint8_t>> symbols = {
        {1, 0x12},   // answer: global function
        {8, 0x02},   // local: a local function
        {13, 0x12},  // the empty string at the end
        {7, 0x11},   // the empty string after "answer"
    };
    std::vector<std::string> seen;
    EXPECT_EQ(exports_of(t, export_table_elf(symbols, names), seen), 1);
    EXPECT_EQ(seen, std::vector<std::string>{"answer"});

    std::vector<uint8_t> cut = export_table_elf(symbols, names);
    cut.resize(cut.size() - 1);  // the names run past the end of the file
    EXPECT_EQ(exports_of(t, cut, seen), -1);
    EXPECT_TRUE(seen.empty());
}

TEST(PlatformDynlib, ALibraryOpenedOnAReusedDescriptorIsTheNewFile) {
    TempDir t;
    const fs::path one = build_library(t, "one", 1), two = build_library(t, "two", 2);
    if (one.empty() || two.empty()) GTEST_SKIP() << "no C compiler";
    PsxDynlibFileCheck why{};
    const int fd1 = psx_dynlib_open_file(one.c_str(), &why);
    ASSERT_GE(fd1, 0) << psx_dynlib_file_check_text(why);
    PsxDynlib* first = psx_dynlib_load_fd(fd1);
    ASSERT_NE(first, nullptr) << psx_dynlib_last_error();
    psx_dynlib_file_close(fd1);  // the caller's descriptor goes; the first library stays loaded

    const int fd2 = psx_dynlib_open_file(two.c_str(), &why);
    ASSERT_GE(fd2, 0);
    EXPECT_EQ(fd2, fd1) << "the number is reused (lowest free descriptor)";
    PsxDynlib* second = psx_dynlib_load_fd(fd2);
    ASSERT_NE(second, nullptr) << psx_dynlib_last_error();
    psx_dynlib_file_close(fd2);
    EXPECT_EQ(answer_of(first), 1);
    EXPECT_EQ(answer_of(second), 2);

    psx_dynlib_close(first);
    psx_dynlib_close(second);
    const int fd3 = psx_dynlib_open_file(one.c_str(), &why);
    PsxDynlib* again = psx_dynlib_load_fd(fd3);
    psx_dynlib_file_close(fd3);
    ASSERT_NE(again, nullptr) << psx_dynlib_last_error();
    EXPECT_EQ(answer_of(again), 1);
    psx_dynlib_close(again);
}

}  // namespace

// Reading ahead asks for a regular file only, and never waits: a named pipe
// where a library should be is passed over without a writer.
TEST(PlatformDynlib, ReadAheadTakesOnlyARegularFileAndNeverWaits) {
    TempDir t;
    write_file(t / "lib.so", "not really a library, but a file");
    fs::create_directories(t / "folder.so");
    ASSERT_EQ(::mkfifo((t / "pipe.so").c_str(), 0600), 0);
    EXPECT_EQ(psx_dynlib_prefetch((t / "lib.so").c_str()), 1);
    EXPECT_EQ(psx_dynlib_prefetch((t / "folder.so").c_str()), 0);
    EXPECT_EQ(psx_dynlib_prefetch((t / "pipe.so").c_str()), 0);
    EXPECT_EQ(psx_dynlib_prefetch((t / "gone.so").c_str()), 0);
    EXPECT_EQ(psx_dynlib_prefetch(nullptr), 0);
}
