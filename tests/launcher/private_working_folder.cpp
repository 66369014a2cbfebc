// Every launcher case starts in an empty working folder of its own, and
// sees an empty folder of its own as the program's folder. The launcher
// reads rom.cfg and disc.cfg from the working folder, then from the
// program's folder, and writes them beside the program, as the program
// does; without this a case's verdict would follow the folder the binary
// was started from and whatever an earlier launcher run, or an earlier
// case, left there or beside the test binary.
#include "launcher/model/setup_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using Tamarind::test::ScopedCwd;
using Tamarind::test::TempDir;

class PrivateWorkingFolder : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        dir_ = std::make_unique<TempDir>();
        cwd_ = std::make_unique<ScopedCwd>(dir_->path());
        program_ = std::make_unique<TempDir>();
        launcher_setup_files_set_program_folder(program_->path().string().c_str());
    }
    void OnTestEnd(const testing::TestInfo&) override {
        launcher_setup_files_set_program_folder(nullptr);
        program_.reset();
        cwd_.reset();
        dir_.reset();
    }

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<ScopedCwd> cwd_;
    std::unique_ptr<TempDir> program_;
};

[[maybe_unused]] const bool kRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PrivateWorkingFolder);
    return true;
}();

TEST(PrivateWorkingFolder, EachCaseStartsInAnEmptyFolder) {
    const std::filesystem::path here = std::filesystem::current_path();
    EXPECT_TRUE(std::filesystem::is_empty(here)) << here << " holds files a case did not write";
    EXPECT_FALSE(std::filesystem::exists(here / "rom.cfg"));
    EXPECT_FALSE(std::filesystem::exists(here / "disc.cfg"));
}

TEST(PrivateWorkingFolder, TheProgramsFolderIsAnEmptyOneOfTheCasesOwn) {
    const std::filesystem::path program = launcher_program_folder();
    ASSERT_FALSE(program.empty());
    EXPECT_NE(program, std::filesystem::current_path());
    EXPECT_TRUE(std::filesystem::is_empty(program)) << program << " holds files a case did not write";
    EXPECT_FALSE(std::filesystem::exists(program / "rom.cfg"));
}

}  // namespace
