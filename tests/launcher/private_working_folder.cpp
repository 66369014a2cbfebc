// Every launcher case starts in an empty working folder of its own. The
// launcher reads rom.cfg and disc.cfg from the working folder before the
// program's folder, as the program does; without this a case's verdict
// would follow the folder the binary was started from and whatever an
// earlier launcher run, or an earlier case, left there.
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
    }
    void OnTestEnd(const testing::TestInfo&) override {
        cwd_.reset();
        dir_.reset();
    }

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<ScopedCwd> cwd_;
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

}  // namespace
