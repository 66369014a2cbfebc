// Loading a checked library file by its descriptor: the library that runs is
// the file that was checked, even when descriptor numbers are reused.
#include "platform/dynlib.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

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
