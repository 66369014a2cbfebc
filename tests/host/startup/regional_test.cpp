#include "host/startup/regional.h"

#include "host/launcher/launcher_host.h"
#include "runtime/interp/fntrace.h"

#include "host/startup/runtime_paths.h"
#include "platform/process.h"
#include "runtime/disc/digest.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace regional = TamarindV4::regional;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::string sha256_hex(const fs::path& p) {
    uint8_t d[32];
    EXPECT_EQ(psx_sha256_file(p, d), PsxFileHashResult::ok);
    char hex[65];
    psx_digest_hex(d, 32, hex);
    return hex;
}

std::string profile(const std::string& id, const fs::path& cue, const std::string& backend) {
    const fs::path bin = cue.parent_path() / "boot.bin";
    return fmt::format("[[profile]]\nid = \"{}\"\nsha256 = \"{}\"\nsize = {}\nbackend = \"{}\"\n\n", id,
                       sha256_hex(bin), fs::file_size(bin), backend);
}

struct Discs {
    fs::path usa, europe;
};

// Each test makes its own discs: a folder shared across tests could be
// removed by a test whose forked child exits through the static destructors.
Discs make_discs(const fs::path& base) {
    return Discs{Tamarind::test::make_serial_disc(base / "usa", "SLUS_999.99"),
                 Tamarind::test::make_serial_disc(base / "eur", "SLES_123.45")};
}

class RegionalCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        regional::reset_for_test();
        discs_ = make_discs(dir / "discs");
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        write_file(dir / "a" / "ruckus", "");
        write_file(dir / "b" / "ruckus", "x");
        self = (dir / "a" / "ruckus").string();
        runtime_paths_set_module_path_for_test(self.c_str(), true);
    }
    void TearDown() override {
        runtime_paths_set_module_path_for_test(nullptr, false);
        regional::reset_for_test();
    }
    std::string load_error(const std::string& catalog) {
        write_file(dir / "regional-launch.toml", catalog);
        try {
            regional::load(self.c_str());
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    int start(std::vector<std::string> args) {
        args.insert(args.begin(), self);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return regional::startup(static_cast<int>(argv.size()), argv.data());
    }
    const Discs& discs() const { return discs_; }
    TempDir dir;
    std::string self;
    Discs discs_;
};

TEST_F(RegionalCatalog, CatalogRulesRefuseWithTheirMessages) {
    const std::string usa = profile("SLUS-99999", discs().usa, "a/ruckus");
    EXPECT_EQ(load_error("profile = []\n"), "Executable not declared in regional catalog");
    EXPECT_EQ(load_error(profile("SLUS-99999", discs().usa, "b/ruckus")), "Executable not declared in regional catalog");
    EXPECT_EQ(load_error(usa + profile("SLES-12345", discs().europe, "../ruckus")), "Profile backend escapes package");
    EXPECT_EQ(load_error(usa + profile("SLES-12345", discs().europe, "/bin/true")), "Profile backend must be relative");
    EXPECT_EQ(load_error(usa + profile("SLES-12345", discs().europe, "")), "Profile backend must be relative");
    EXPECT_EQ(load_error(usa + profile("SLUS-99999", discs().europe, "b/ruckus")), "Duplicate regional profile");
    EXPECT_EQ(load_error(usa + profile("SLES-12345", discs().europe, "a/../a/ruckus")), "Duplicate regional profile");
    EXPECT_EQ(load_error(usa + "[[profile]]\nid = \"X\"\nsha256 = \"ab\"\nsize = 1\nbackend = \"b/ruckus\"\n"),
              "Invalid regional identity");
    EXPECT_EQ(load_error("disc_selection_locked = 1\n" + usa), "");
    EXPECT_FALSE(regional::disc_selection_locked());
    EXPECT_EQ(load_error("disc_selection_locked = true\n" + usa), "");
    EXPECT_TRUE(regional::disc_selection_locked());
    EXPECT_TRUE(regional::has_profiles());
}

TEST_F(RegionalCatalog, IsFoundOnlyInTheFourNearestFolders) {
    const fs::path deep = dir / "a" / "b" / "c" / "d";
    fs::create_directories(deep);
    write_file(deep / "ruckus", "");
    write_file(dir / "regional-launch.toml", "this is not toml");
    const std::string exe = (deep / "ruckus").string();
    runtime_paths_set_module_path_for_test(exe.c_str(), true);
    std::vector<std::string> args = {exe, "--regional-probe"};
    std::vector<char*> argv = {args[0].data(), args[1].data()};
    EXPECT_EQ(regional::startup(2, argv.data()), -1);
    EXPECT_FALSE(regional::has_profiles());
}

TEST_F(RegionalCatalog, DiscsAreMatchedBySerialSizeAndDigest) {
    ASSERT_EQ(load_error(profile("SLUS-99999", discs().usa, "a/ruckus") +
                         profile("SLES-12345", discs().europe, "b/ruckus")),
              "");
    const regional::Profile* p = regional::identify(discs().europe, true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, "SLES-12345");
    EXPECT_EQ(regional::identify(discs().usa.parent_path() / "boot.bin", true)->id, "SLUS-99999");

    // An upper-case digest never matches.
    std::string upper = profile("SLUS-99999", discs().usa, "a/ruckus");
    for (size_t at = upper.find("sha256 = \"") + 10, n = 0; n < 64; ++n) {
        upper[at + n] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at + n])));
    }
    ASSERT_EQ(load_error(upper), "");
    EXPECT_EQ(regional::identify(discs().usa, true), nullptr);
    EXPECT_EQ(start({"--disc", discs().usa.string()}), 1);
}

// The selection is saved through a fresh temporary name: a link left at the
// name a save of this process would have used ("europe-selection-<pid>.tmp")
// is not written through, and the file it leads to stays as it was.
TEST_F(RegionalCatalog, ASavedSelectionNeverWritesThroughALinkBesideIt) {
    write_file(dir / "regional-launch.toml",
               profile("SLUS-99999", discs().usa, "a/ruckus") + profile("SLES-12345", discs().europe, "b/ruckus"));
    write_file(dir / "victim", "keep");
    const fs::path fixed = dir / fmt::format("europe-selection-{}.tmp", static_cast<long>(::getpid()));
    fs::create_symlink(dir / "victim", fixed);
    EXPECT_EQ(start({"--regional-select-only", "--disc", discs().europe.string()}), 0);
    EXPECT_EQ(read_file(dir / "victim"), "keep");
    EXPECT_NE(read_file(dir / "europe-selection.toml").find("SLES-12345"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fixed)));
}

TEST_F(RegionalCatalog, SelectOnlyAndProbeAnswerWithoutStartingAnything) {
    write_file(dir / "regional-launch.toml",
               profile("SLUS-99999", discs().usa, "a/ruckus") + profile("SLES-12345", discs().europe, "b/ruckus"));
    EXPECT_EQ(start({"--regional-probe"}), 1);  // no disc, nothing remembered
    EXPECT_EQ(start({"--regional-probe", "--disc", discs().europe.string()}), 0);
    EXPECT_FALSE(fs::exists(dir / "europe-selection.toml"));
    EXPECT_EQ(start({"--regional-select-only", "--disc", discs().europe.string()}), 0);
    const std::string remembered = read_file(dir / "europe-selection.toml");
    EXPECT_NE(remembered.find("profile = \"SLES-12345\""), std::string::npos) << remembered;
    EXPECT_NE(remembered.find(discs().europe.lexically_normal().string()), std::string::npos) << remembered;
    // The running executable's own disc: the start goes on with it.
    EXPECT_EQ(start({"--game", "x.toml", "--disc", discs().usa.string(), "--fast"}), -1);
    EXPECT_EQ(regional::selected_disc(), discs().usa.lexically_normal().string());
    EXPECT_EQ(regional::launch_flags(), std::vector<std::string>{"--fast"});
    // A later start without arguments takes the remembered disc.
    regional::reset_for_test();
    EXPECT_EQ(start({}), -1);
    EXPECT_EQ(regional::selected_disc(), discs().usa.lexically_normal().string());
    write_file(dir / "europe-selection.toml", "disc = [");
    regional::reset_for_test();
    EXPECT_EQ(start({}), -1);
    EXPECT_EQ(regional::selected_disc(), "");
}

// The launcher's disc check asks the catalog first: another copy's disc is
// accepted as a hand-off without being identified here, a disc of no copy is
// refused, and this copy's own disc goes on to be identified.
TEST_F(RegionalCatalog, TheLaunchersDiscCheckHandsAnotherCopysDiscOver) {
    ASSERT_EQ(load_error(profile("SLUS-99999", discs().usa, "a/ruckus") +
                         profile("SLES-12345", discs().europe, "b/ruckus")),
              "");
    const fs::path other = Tamarind::test::make_serial_disc(dir / "discs" / "jpn", "SLPS_000.01");
    // The check's other inputs as a start without them leaves them.
    struct Inputs {
        std::string serial = g_lnch_expected_serial;
        bool has_crc = g_lnch_has_crc, netplay = g_lnch_netplay_available;
        LauncherDiscRoster roster = g_lnch_disc_roster;
        bool (*required)(const fs::path&, std::string&) = g_lnch_required_disc_check;
        ~Inputs() {
            g_lnch_expected_serial = serial;
            g_lnch_has_crc = has_crc;
            g_lnch_netplay_available = netplay;
            g_lnch_disc_roster = roster;
            g_lnch_required_disc_check = required;
        }
    } const saved;
    g_lnch_expected_serial = "SLUS-99999";
    g_lnch_has_crc = g_lnch_netplay_available = false;
    g_lnch_disc_roster = {nullptr, nullptr};
    g_lnch_required_disc_check = nullptr;
    fntrace_reset_for_test();  // the game has not started
    struct Case {
        fs::path disc;
        int verdict, handoff;
        const char* serial;
    } const cases[] = {
        {discs().europe, 1, 1, ""},
        {other, 3, 0, ""},
        {discs().usa, 1, 0, "SLUS-99999"},
    };
    for (const Case& c : cases) {
        RecompLauncherCDiscVerify v{};
        v.serial[0] = 'x';
        ASSERT_EQ(ae_disc_verify(c.disc.string().c_str(), &v), 1) << c.disc;
        EXPECT_EQ(v.verdict, c.verdict) << c.disc;
        EXPECT_EQ(v.regional_handoff, c.handoff) << c.disc;
        EXPECT_STREQ(v.serial, c.serial) << c.disc;
    }
}

// A selection that cannot be written, or cannot replace the old record,
// stops the start with its own message.
TEST_F(RegionalCatalog, ASelectionThatCannotBeKeptStopsTheStart) {
    write_file(dir / "regional-launch.toml",
               profile("SLUS-99999", discs().usa, "a/ruckus") + profile("SLES-12345", discs().europe, "b/ruckus"));
    // The old record is a folder with something in it: nothing can be moved over it.
    fs::create_directories(dir / "europe-selection.toml");
    write_file(dir / "europe-selection.toml" / "keep", "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(start({"--regional-select-only", "--disc", discs().europe.string()}), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("regional launcher: Cannot commit regional selection\n"), std::string::npos) << err;
    EXPECT_EQ(read_file(dir / "europe-selection.toml" / "keep"), "x");
}

// A backend that cannot be started ends the start with status 1 and says
// why; the choice is not remembered.
TEST_F(RegionalCatalog, ABackendThatCannotBeStartedIsNamedAndNothingIsRemembered) {
    // b/ruckus is a plain file, not a program.
    write_file(dir / "regional-launch.toml",
               profile("SLUS-99999", discs().usa, "a/ruckus") + profile("SLES-12345", discs().europe, "b/ruckus"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(start({"--disc", discs().europe.string()}), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("regional launcher: cannot start '" + fs::weakly_canonical(dir / "b" / "ruckus").string() + "': "),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "europe-selection.toml"));
}

// Two copies of the program form a set: each serves one disc. A start of the
// first copy with the second one's disc hands the run over to the second,
// which reports that it was entered.
TEST(RegionalHandOff, TwoCopiesOfTheProgramHandTheDiscOver) {
    TempDir dir;
    const Discs d = make_discs(dir / "discs");
    const auto discs = [&d]() -> const Discs& { return d; };
    for (const char* sub : {"usa", "eur"}) {
        fs::create_directories(dir / sub);
        fs::copy_file(TAMARIND_GAME_EXE, dir / sub / "ruckus");
        fs::permissions(dir / sub / "ruckus", fs::perms::owner_all);
    }
    write_file(dir / "regional-launch.toml",
               profile("SLUS-99999", discs().usa, "usa/ruckus") + profile("SLES-12345", discs().europe, "eur/ruckus"));
    Tamarind::platform::ProcessOptions options;
    options.working_dir = dir.path();
    options.timeout = std::chrono::seconds(60);
    for (const char* probe : {"--regional-exec-probe", "--regional-ui-route-probe"}) {
        fs::remove(dir / "europe-selection.toml");
        const auto r = Tamarind::platform::run_process(
            {(dir / "usa" / "ruckus").string(), "--disc", discs().europe.string(), "--game", "other.toml", probe},
            options);
        EXPECT_TRUE(r.succeeded()) << probe << ": " << Tamarind::platform::describe(r) << "\n" << r.err;
        EXPECT_NE(r.out.find("regional entered=SLES-12345\n"), std::string::npos) << probe << ": " << r.out << r.err;
        EXPECT_NE(read_file(dir / "europe-selection.toml").find("SLES-12345"), std::string::npos);
    }
    // A disc no copy serves, named on the command line: exit status 1.
    write_file(dir / "regional-launch.toml", profile("SLES-12345", discs().europe, "usa/ruckus"));
    const auto r = Tamarind::platform::run_process(
        {(dir / "usa" / "ruckus").string(), "--disc", discs().usa.string()}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Unsupported European disc or missing backend\n"), std::string::npos) << r.err;
}


// A backend started without "--game" plays with the game.toml of its own
// folder; without one there it refuses to start.
TEST(RegionalHandOff, ABackendReadsTheGameTomlOfItsOwnFolder) {
    TempDir dir;
    const Discs d = make_discs(dir / "discs");
    fs::create_directories(dir / "usa");
    fs::copy_file(TAMARIND_GAME_EXE, dir / "usa" / "ruckus");
    fs::permissions(dir / "usa" / "ruckus", fs::perms::owner_all);
    write_file(dir / "regional-launch.toml", profile("SLUS-99999", d.usa, "usa/ruckus"));
    Tamarind::platform::ProcessOptions options;
    options.working_dir = dir.path();
    options.timeout = std::chrono::seconds(60);
    const std::vector<std::string> args = {(dir / "usa" / "ruckus").string(), "--headless"};

    auto r = Tamarind::platform::run_process(args, options);
    EXPECT_EQ(r.exit_code, 1) << Tamarind::platform::describe(r);
    EXPECT_NE(r.err.find("Missing regional backend game.toml\n"), std::string::npos) << r.err;

    write_file(dir / "usa" / "game.toml", "[game\n");
    r = Tamarind::platform::run_process(args, options);
    EXPECT_EQ(r.exit_code, 1) << Tamarind::platform::describe(r);
    EXPECT_EQ(r.err.find("Missing regional backend game.toml"), std::string::npos) << r.err;
    const std::string read =
        "tamarind: failed to load the game configuration " + fs::weakly_canonical(dir / "usa" / "game.toml").string();
    EXPECT_NE(r.err.find(read), std::string::npos) << r.err;
}

}  // namespace
