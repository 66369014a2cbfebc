#include "mods/mod_fixture.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using namespace TamarindV4;
using namespace Tamarind::mod_test;
using Tamarind::test::TempDir;
namespace fs = std::filesystem;

class ModPrepare : public ::testing::Test {
protected:
    void SetUp() override {
        media_preparers().clear();
        const std::string digest(64, 'a');
        write(dir / "mods" / "installed" / "maker" / "1.0.0" / "manifest.toml",
              manifest_head("maker", "1.0.0", 10, "game_id = \"ruckus\"", "prepare = \"conv\"\n") +
                  "[[feature]]\nid = \"f\"\nname = \"Feature\"\ndefault_enabled = true\n"
                  "[[feature]]\nid = \"g\"\nname = \"Idle\"\n"
                  "[[resource]]\nfeature = \"f\"\nid = \"in\"\nlabel = \"Source disc\"\ninput_only = true\nrequired = true\n"
                  "shared_source = \"disc\"\n"
                  "[[resource]]\nfeature = \"f\"\nid = \"out\"\nlabel = \"Converted\"\nrequired = true\nsize = 4\n"
                  "sha256 = \"" + digest + "\"\n"
                  "[[resource]]\nfeature = \"f\"\nid = \"plain\"\nlabel = \"Plain\"\n"
                  "[[resource]]\nfeature = \"g\"\nid = \"pack\"\nlabel = \"Pack\"\nformat = \"folder\"\n");
        write(dir / "source.bin", "disc");
        m = ModPackageManager(dir / "mods");
        ASSERT_TRUE(m.scan(nullptr));
        ASSERT_TRUE(m.scan_errors.empty()) << m.scan_errors[0];
    }
    bool run(std::string& error, std::vector<std::string>* progress = nullptr) {
        return m.prepare_resources("ruckus", dir / "game.cue", dir / "imports", &error, false,
                                   [progress](float, const std::string& text) {
                                       if (progress) progress->push_back(text);
                                       return text != "cancel";
                                   });
    }
    TempDir dir;
    ModPackageManager m{fs::path()};
};

TEST_F(ModPrepare, PreparersFillTheChosenPaths) {
    std::string error;
    EXPECT_FALSE(run(error));
    EXPECT_EQ(error, "maker: media preparer is not installed");

    fs::path seen_input;
    ASSERT_EQ(mod_register_media_preparer(
                  "conv",
                  [&](const ModPrepareContext& c, std::map<std::string, fs::path>& out, std::string& message) {
                      seen_input = c.inputs.at("in");
                      EXPECT_EQ(c.program_dir, dir.path());
                      if (seen_input.empty()) return false;
                      out["out"] = c.imports_dir / "converted.bin";
                      message.clear();
                      return true;
                  },
                  nullptr),
              1);
    EXPECT_FALSE(run(error));
    EXPECT_EQ(error, "maker: select Source disc");

    m.sources["disc"] = dir / "source.bin";
    std::vector<std::string> progress;
    ASSERT_TRUE(run(error, &progress)) << error;
    EXPECT_EQ(seen_input, dir / "source.bin");
    EXPECT_EQ(progress, (std::vector<std::string>{"Preparing Feature", "Verifying prepared content"}));
    EXPECT_EQ(m.feature_resource_path("maker", "f", "out"), dir / "imports" / "converted.bin");
}

// A timing scope that notes its events.
class NotedTiming final : public ModPreparerTiming {
public:
    explicit NotedTiming(std::vector<std::string>& events) : events_(events) {}
    ~NotedTiming() override { events_.push_back("end"); }
    void mark_ok() override { events_.push_back("ok"); }

private:
    std::vector<std::string>& events_;
};

TEST_F(ModPrepare, EachPreparerCallIsTimedByItsPackageAndFeatureAndMarkedOkWhenItSucceeds) {
    std::vector<std::string> events;
    mod_set_preparer_timer([&](const std::string& package, const std::string& feature) {
        events.push_back("begin " + package + " " + feature);
        return std::unique_ptr<ModPreparerTiming>(new NotedTiming(events));
    });
    bool succeed = true;
    mod_register_media_preparer(
        "conv",
        [&](const ModPrepareContext& c, std::map<std::string, fs::path>& out, std::string&) {
            events.push_back("prepare");
            out["out"] = c.imports_dir / "converted.bin";
            return succeed;
        },
        nullptr);
    m.sources["disc"] = dir / "source.bin";
    std::string error;
    const bool ok = run(error);
    succeed = false;
    const bool failed = !run(error);
    mod_set_preparer_timer(nullptr);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(failed);
    EXPECT_EQ(events, (std::vector<std::string>{"begin maker f", "prepare", "ok", "end", "begin maker f", "prepare",
                                                "end"}));
}

TEST_F(ModPrepare, RefusedOutputsLeaveTheSelectionsAlone) {
    m.sources["disc"] = dir / "source.bin";
    mod_register_media_preparer(
        "conv",
        [](const ModPrepareContext&, std::map<std::string, fs::path>& out, std::string&) {
            out["plain"] = "/x";
            return true;
        },
        nullptr);
    std::string error;
    EXPECT_FALSE(run(error));
    EXPECT_EQ(error, "preparer returned an undeclared or unverified output");
    EXPECT_TRUE(m.selections.empty());
}

// A preparer that leaves out a required output, or fails with its own
// words, ends the run by the package's name; a game the package does not
// target runs no preparer at all.
TEST_F(ModPrepare, OmittedOutputsAndFailuresNameThePackage) {
    m.sources["disc"] = dir / "source.bin";
    std::string said;
    int calls = 0;
    mod_register_media_preparer(
        "conv",
        [&](const ModPrepareContext&, std::map<std::string, fs::path>&, std::string& message) {
            ++calls;
            message = said;
            return !said.empty() ? false : true;
        },
        nullptr);
    std::string error;
    EXPECT_FALSE(run(error));
    EXPECT_EQ(error, "maker: preparer omitted Converted");
    EXPECT_TRUE(m.selections.empty());

    said = "the disc is not a full copy";
    EXPECT_FALSE(run(error));
    EXPECT_EQ(error, "maker: the disc is not a full copy");
    EXPECT_EQ(calls, 2);

    std::vector<std::string> progress;
    EXPECT_TRUE(m.prepare_resources("another-game", dir / "game.cue", dir / "imports", &error, false,
                                    [&](float, const std::string& text) {
                                        progress.push_back(text);
                                        return true;
                                    }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(progress, (std::vector<std::string>{"Verifying prepared content"}));
    media_preparers().clear();  // the preparer holds this test's locals
}

TEST_F(ModPrepare, GeneratedDefaults) {
    std::string error;
    ASSERT_TRUE(m.set_generated_feature_resource_default("maker", "g", "pack", "texture-packs/x", &error)) << error;
    EXPECT_EQ(m.generated_resource_default("maker", "g", "pack"), fs::absolute(dir / "mods" / "texture-packs" / "x"));
    EXPECT_EQ(m.feature_resource_path("maker", "g", "pack"), fs::absolute(dir / "mods" / "texture-packs" / "x"));
    EXPECT_FALSE(m.set_generated_feature_resource_default("maker", "g", "pack", "../x", &error));
    EXPECT_EQ(error, "generated resource default must stay relative to mods root");
    EXPECT_FALSE(m.set_generated_feature_resource_default("maker", "g", "pack", "/abs", &error));
    EXPECT_EQ(error, "invalid generated resource default");
    EXPECT_FALSE(m.set_generated_feature_resource_default("maker", "f", "in", "x", &error));
    EXPECT_EQ(error, "invalid generated resource default");
}

}  // namespace
