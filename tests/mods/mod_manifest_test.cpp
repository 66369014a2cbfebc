#include "mods/mod_packages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TamarindV4;
namespace fs = std::filesystem;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

// The head of a valid feature-style manifest at the given schema version,
// then body (more top-level keys first, then tables).
std::string manifest(int version, const std::string& keys, const std::string& tables) {
    return "format_version = " + std::to_string(version) + "\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n" +
           keys + "\n[[target]]\ngame_id = \"ruckus\"\n" + tables;
}

const char* kFeature = "\n[[feature]]\nid = \"f\"\nname = \"F\"\n";

std::string int_option(const char* id, int min, int max, int def, const char* feature = "f") {
    return std::string("\n[[option]]\nfeature = \"") + feature + "\"\nid = \"" + id + "\"\nlabel = \"" + id +
           "\"\ntype = \"integer\"\nmin = " + std::to_string(min) + "\nmax = " + std::to_string(max) +
           "\ndefault = " + std::to_string(def) + "\n";
}

class ModManifest : public ::testing::Test {
protected:
    // Reads text as a manifest; the refusal without its "<path>: " prefix
    // (which must be there), or "" when accepted.
    std::string refusal(const std::string& text) {
        const fs::path path = dir / "manifest.toml";
        write_file(path, text);
        package = ModPackage();
        std::string error;
        if (ModPackageManager::read_manifest(path, package, &error)) return "";
        const std::string prefix = path.string() + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        return error.substr(prefix.size());
    }
    TempDir dir;
    ModPackage package;
};

TEST_F(ModManifest, RefusalsNameTheManifestAndTheFault) {
    const std::string pair = "expected = \"0000023c 00004234\"\n";  // lui v0,0 ; ori v0,v0,0
    const std::string lui_ori_bad = "expected = \"0000023c 00004334\"\n";
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {manifest(0, "", kFeature), "unsupported format_version"},
        {manifest(15, "", kFeature), "unsupported format_version"},
        {manifest(-1, "", kFeature), "unsupported format_version"},
        {"format_version = 1\nid = \"Demo\"\nversion = \"1.0.0\"\nname = \"D\"\n[[target]]\ngame_id = \"g\"\n",
         "invalid package id"},
        {"format_version = 1\nid = \"demo\"\nversion = \"1.0\"\nname = \"D\"\n[[target]]\ngame_id = \"g\"\n",
         "invalid semantic version"},
        {"format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"\"\n[[target]]\ngame_id = \"g\"\n",
         "package name is empty"},
        {manifest(1, "source_url = \"ftp://x\"", ""), "source URL must use http or https"},
        {manifest(1, "resolver = \"Declarative\"", ""), "resolver must be declarative or builtin:<id>"},
        {manifest(1, "save_compatibility = \"own\"", ""), "save_compatibility must be shared or isolated"},
        {manifest(1, "channel = \"Stable\"", ""), "channel must be stable, experimental or developer"},
        {manifest(8, "prepare = \"maker\"", ""), "media preparation requires format_version 9 and a valid provider id"},
        {"format_version = 1\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"D\"\n", "package has no [[target]] entries"},
        {manifest(1, "", "[[target]]\ngame_id = \"\"\n"), "target game_id is empty"},
        {manifest(1, "", "[[dependency]]\nid = \"Bad\"\n"), "invalid dependency id"},
        {manifest(1, "conflicts = [\"ok\", \"no way\"]", ""), "invalid conflict id"},
        {manifest(1, "", "[[author_link]]\nname = \"a\"\nurl = \"https://x\"\n[[author_link]]\nname = \"a\"\nurl = \"https://y\"\n"),
         "empty or duplicate author link name"},
        {manifest(1, "", "[[author_link]]\nname = \"a\"\nurl = \"HTTPS://x\"\n"), "author link URL must use http or https"},
        // Features.
        {manifest(1, "feature = []", ""), "package has no [[feature]] entries"},
        {manifest(1, "", std::string(kFeature) + kFeature), "invalid or duplicate feature id"},
        {manifest(1, "", "[[feature]]\nid = \"f\"\nname = \"\"\n"), "feature name is empty"},
        {manifest(11, "", "[[feature]]\nid = \"f\"\nname = \"F\"\nvsync = \"on\"\n"), "feature vsync must be \"off\""},
        {manifest(10, "", "[[feature]]\nid = \"f\"\nname = \"F\"\nvsync = \"off\"\n"), "feature vsync requires format_version 11"},
        {manifest(14, "", "[[feature]]\nid = \"f\"\nname = \"F\"\nstatus_file = \"../x\"\n"),
         "feature status_file must be a relative path inside the game folder"},
        {manifest(14, "", "[[feature]]\nid = \"f\"\nname = \"F\"\nstatus_file = \"/x\"\n"),
         "feature status_file must be a relative path inside the game folder"},
        {manifest(5, "", "[[feature]]\nid = \"f\"\nname = \"F\"\nchannel = \"stable\"\n"), "per-feature channel requires format_version 6"},
        // Options.
        {manifest(14, "", kFeature + int_option("o", 0, 10, 10) + "step = 3\n"), "invalid integer bounds/default"},
        {manifest(14, "", kFeature + int_option("o", 0, 10, 9) + "step = 0\n"), "invalid integer bounds/default"},
        {manifest(14, "", kFeature + int_option("o", 0, 10, 9) + "slider = true\ndisplay_divisor = 20\n"),
         "display_divisor must be a power of ten from 1 to 1000000"},
        {manifest(14, "", kFeature + int_option("o", 0, 10, 9) + "slider = true\ndisplay_divisor = 10000000\n"),
         "display_divisor must be a power of ten from 1 to 1000000"},
        {manifest(14, "", kFeature + int_option("o", 0, 10, 9) + "display_divisor = 10\n"),
         "display_divisor requires a format-13 integer slider"},
        {manifest(11, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"b\"\nlabel = \"B\"\ntype = \"binding\"\n"
                                                   "default = \"none\"\nallow_wheel = true\n"),
         "binding/slider options require format_version 12"},
        {manifest(12, "", kFeature + int_option("o", 0, 10, 9) + "allow_wheel = true\n"), "allow_wheel requires a binding option"},
        {manifest(12, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"b\"\nlabel = \"B\"\ntype = \"boolean\"\nslider = true\n"),
         "slider requires an integer option"},
        {manifest(1, "", kFeature + int_option("o", 0, 10, 9) + int_option("o", 0, 10, 9)), "invalid or duplicate option id"},
        {manifest(1, "", kFeature + int_option("o", 0, 10, 9, "g")), "option references unknown feature"},
        {manifest(1, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"c\"\nlabel = \"C\"\ntype = \"choice\"\n"
                                                  "default = \"x\"\nchoice = [{ value = \"a\", label = \"A\" }]\n"),
         "choice default is not declared"},
        {manifest(1, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"d\"\nlabel = \"D\"\ntype = \"decimal\"\n"
                                                  "min = 0\nmax = 2\ndefault = \"2.5\"\n"),
         "invalid decimal bounds/default"},
        {manifest(1, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"d\"\nlabel = \"D\"\ntype = \"decimal\"\n"
                                                  "min = 2\nmax = 0\ndefault = \"1\"\n"),
         "invalid decimal bounds/default"},
        {manifest(12, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"b\"\nlabel = \"B\"\ntype = \"binding\"\n"
                                                   "default = \"wheel:up\"\n"),
         "invalid input binding default"},
        {manifest(1, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"c\"\nlabel = \"C\"\ntype = \"color\"\n"),
         "unknown option type"},
        {manifest(1, "", std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"c\"\nlabel = \"C\"\ntype = \"choice\"\n"
                                                  "default = \"a\"\nchoice = [{ value = \"a\", label = \"A\" }]\n" +
                             int_option("o", 0, 10, 9) + "disabled_by = \"c\"\n"),
         "option disabled_by must name a boolean option in the same feature"},
        {manifest(1, "", kFeature + int_option("o", 0, 10, 9) + "disabled_by = \"o\"\n"), "option disabled_by references itself"},
        // Conditions, patches.
        {manifest(4, "", std::string(kFeature) +
                             "[[patch]]\nfeature = \"zz\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"),
         "patch references unknown feature"},
        {manifest(4, "", kFeature + int_option("o", 0, 10, 2) +
                             "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"
                             "when_option = \"o\"\n"),
         "patch condition requires both when_option and when_value"},
        {manifest(4, "", kFeature + int_option("o", 0, 10, 2) +
                             "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"
                             "when_option = \"o\"\nwhen_value = \"1\"\nwhen = { o = \"2\" }\n"),
         "patch has conflicting conditions for o"},
        {manifest(4, "", kFeature + int_option("o", 0, 10, 2) +
                             "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"
                             "when = { o = \"11\" }\n"),
         "patch condition has invalid option value"},
        {manifest(1, "", "[[patch]]\ntarget = \"DISC\"\noffset = 0\nexpected = \"00\"\nreplace = \"01\"\n"),
         "patch target must be main_exe, disc_raw, or disc_user"},
        {manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \" _ \"\nreplace = \"01\"\n"),
         "patch expected must be non-empty hex"},
        {manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"000\"\nreplace = \"01\"\n"),
         "patch expected must be non-empty hex"},
        {manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = -4\nexpected = \"00\"\nreplace = \"01\"\n"),
         "patch address is negative"},
        {manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000\"\nreplace = \"01\"\n"),
         "patch expected/replace must be equal-length non-empty hex"},
        {manifest(4, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\nfields = [{ replace = \"01\" }]\n"),
         "patch requires exactly one of replace, replace_from, or fields"},
        {manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\n"),
         "patch requires exactly one of replace, replace_from, or fields"},
        {manifest(2, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\n" + pair +
                             "replace_from = { option = \"o\", encoding = \"mips_lui_ori_u32\" }\n"),
         "typed MIPS encodings and omit_when_default require format_version 3"},
        {manifest(3, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00000000\"\n"
                             "replace_from = { option = \"o\", encoding = \"u16le\", offset = 3 }\n"),
         "replace_from value exceeds expected byte range"},
        {manifest(3, "", int_option("o", -1, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\n"
                             "replace_from = { option = \"o\", encoding = \"u8\" }\n"),
         "replace_from option range/addend does not fit encoding"},
        {manifest(3, "", int_option("o", 0, 300, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\n"
                             "replace_from = { option = \"o\", encoding = \"u8\" }\n"),
         "replace_from option range/addend does not fit encoding"},
        {manifest(3, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\n"
                             "replace_from = { option = \"o\", encoding = \"u8\", extra = 1 }\n"),
         "replace_from has unknown field: extra"},
        {manifest(3, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\n" + lui_ori_bad +
                             "replace_from = { option = \"o\", encoding = \"mips_lui_ori_u32\" }\n"),
         "typed MIPS encoding guard is not a linked LUI/ORI register pair"},
        {manifest(3, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 2\n" + pair +
                             "replace_from = { option = \"o\", encoding = \"mips_lui_ori_u32\" }\n"),
         "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an addend"},
        {manifest(4, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00000000\"\n"
                             "fields = [{ replace = \"0102\" }, { offset = 2, option = \"o\", encoding = \"u16le\" }, "
                             "{ offset = 1, option = \"o\", encoding = \"u16le\" }]\n"),
         "sparse patch fields overlap"},
        {manifest(4, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000\"\n"
                             "fields = [{ option = \"o\" }]\n"),
         "sparse dynamic field requires option and encoding"},
        {manifest(4, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000\"\nfields = [{ addend = 1 }]\n"),
         "sparse dynamic field requires option and encoding"},
        {manifest(4, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000\"\nfields = [{ replace = \"01\", addend = 1 }]\n"),
         "sparse patch field requires exactly one of literal replace or option encoding"},
        {manifest(4, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000\"\nfields = []\n"),
         "sparse patch fields must not be empty"},
        {manifest(3, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000\"\nfields = [{ replace = \"01\" }]\n"),
         "sparse patch fields require format_version 4"},
        {manifest(1, "", "[[patch]]\ntarget = \"disc_user\"\noffset = 2047\nexpected = \"0000\"\nreplace = \"0101\"\n"),
         "disc patch may not cross a sector boundary"},
        {manifest(1, "", "[[patch]]\ntarget = \"disc\"\noffset = 2351\nexpected = \"0000\"\nreplace = \"0101\"\n"),
         "disc patch may not cross a sector boundary"},
        {manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 4294967295\nexpected = \"0000\"\nreplace = \"0101\"\n"),
         "main_exe patch exceeds 32-bit guest address space"},
        {manifest(4, "", int_option("o", 0, 10, 2, "legacy") + "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\n"
                             "replace = \"01\"\nwhen_integer = { option = \"o\", op = \"eq\", value = 11 }\n"),
         "when_integer value is outside option bounds"},
        // A value between two steps can never be chosen: an equality test on
        // it is refused, an order test is not.
        {manifest(4, "", "[[option]]\nid = \"s\"\nlabel = \"S\"\ntype = \"integer\"\nmin = 0\nmax = 9\nstep = 3\ndefault = 0\n"
                         "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"
                         "when_integer = { option = \"s\", op = \"eq\", value = 4 }\n"),
         "when_integer equality value is not selectable"},
        {manifest(4, "", "[[option]]\nid = \"s\"\nlabel = \"S\"\ntype = \"integer\"\nmin = 0\nmax = 9\nstep = 3\ndefault = 0\n"
                         "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"
                         "when_integer = { option = \"s\", op = \"lt\", value = 4 }\n"),
         ""},
        // Resources, overlays, plugins.
        {manifest(4, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\n"),
         "resources require format_version 5"},
        {manifest(8, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"folder\"\n"
                                                  "size = 4\nsha256 = \"" + std::string(64, 'a') + "\"\n"),
         "invalid verified media identity or format"},
        {manifest(8, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"psx-mode2\"\n"
                                                  "size = 1051200001\nsha256 = \"" + std::string(64, 'a') + "\"\n"),
         "invalid verified media identity or format"},
        {manifest(7, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"psx-disc\"\n"),
         "verified media requires format_version 8"},
        {manifest(9, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"folder\"\n"
                                                  "default = \"../x\"\n"),
         "resource default must be a safe package-relative file or folder"},
        {manifest(9, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\ninput_only = true\n"),
         "source inputs require a trusted preparer"},
        {manifest(9, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\ninput_only = true\n"
                                                  "shared_source = \"Bad\"\n"),
         "shared_source requires an input resource and valid id"},
        {manifest(9, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nhidden = true\n"
                                                  "shared_source = \"s\"\n"),
         "shared_source requires an input resource and valid id"},
        {manifest(9, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\nformat = \"tape\"\n"),
         "unsupported resource format"},
        {manifest(10, "", std::string(kFeature) + "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 0\n"
                                                   "sha256 = \"" + std::string(64, 'a') + "\"\n"),
         "overlay requires exactly one file or resource"},
        {manifest(10, "", std::string(kFeature) + "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = 0\nfile = \"../p.bin\"\n"
                                                   "sha256 = \"" + std::string(64, 'a') + "\"\n"),
         "overlay file path is unsafe"},
        {manifest(1, "", "[[overlay]]\ntarget = \"disc_raw\"\noffset = 0\n"), "disc overlays require explicit [[feature]] ownership"},
        {manifest(11, "", std::string(kFeature) + "[[plugin]]\nfeature = \"f\"\nid = \"p\"\nnetplay = \"everyone\"\n"),
         "plugin netplay must be \"local_view\", \"input\", \"host_output\" or \"host_only\""},
        {manifest(10, "", std::string(kFeature) + "[[plugin]]\nfeature = \"f\"\nid = \"p\"\nnetplay = \"host_only\"\n"),
         "plugin netplay = \"host_only\" requires format_version 11"},
        {manifest(11, "", std::string(kFeature) + "[[plugin]]\nfeature = \"f\"\nid = \"p\"\nnetplay = \"host_only\"\n"
                                                   "[[plugin]]\nfeature = \"f\"\nid = \"q\"\nnetplay = \"input\"\n"),
         "feature f: a netplay = \"host_only\" plugin's feature may contribute only host_only plugins and local files"},
        {manifest(11, "", std::string(kFeature) + "[[plugin]]\nfeature = \"f\"\nid = \"p\"\nnetplay = \"host_only\"\n"
                                                   "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"00\"\nreplace = \"01\"\n"),
         "feature f: a netplay = \"host_only\" plugin's feature may contribute only host_only plugins and local files"},
        {manifest(4, "", std::string(kFeature) + "[[plugin]]\nfeature = \"f\"\nid = \"p\"\n"), "plugins require format_version 5"},
        // Constraints and requirements.
        {manifest(3, "", kFeature + int_option("a", 0, 10, 5) + int_option("b", 0, 10, 3) +
                             "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\noptions = [\"a\", \"b\"]\n"),
         "constraint defaults are invalid: a must be less than or equal to b"},
        {manifest(2, "", std::string(kFeature) + "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\n"),
         "constraints require format_version 3"},
        {manifest(4, "", kFeature + int_option("a", 0, 10, 5) +
                             "[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\nrequires_feature = \"f\"\n"
                             "requires_option = \"a\"\nrequires_value = \"05\"\n"),
         "requires_feature references invalid option value"},
        {manifest(7, "", std::string(kFeature) + "[[requirement]]\nfeature = \"f\"\npackage = \"demo\"\nrequires_feature = \"g\"\n"),
         "requirement names its own package; use a requires_feature [[constraint]] instead"},
        {manifest(7, "", std::string(kFeature) + "[[requirement]]\nfeature = \"f\"\npackage = \"q\"\nrequires_feature = \"g\"\nwhy = 1\n"),
         "requirement has unknown field: why"},
        {manifest(7, "", "[[requirement]]\nfeature = \"legacy\"\npackage = \"q\"\nrequires_feature = \"g\"\n"),
         "requirements require explicit [[feature]] ownership"},
        {manifest(1, "", std::string(kFeature) + "[[derived_disc]]\npatch = \"p.vcdiff\"\n"),
         "derived_disc is a legacy conversion artifact and may not be used by feature-style packages"},
        {manifest(1, "", "[[derived_disc]]\npatch = \"p.vcdiff\"\npatch_sha256 = \"" + std::string(64, 'a') +
                             "\"\noutput_size = 10\noutput_sha256 = \"" + std::string(64, 'b') + "\"\n"),
         "derived_disc patch asset is missing: p.vcdiff"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

TEST_F(ModManifest, LibraryFaultsKeepThePrefix) {
    // A missing required key, a wrong type and bad syntax: the library's
    // words after "<path>: ".
    EXPECT_NE(refusal(manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\noffset = 0\nexpected = \"00\"\nreplace = \"01\"\n")), "");
    EXPECT_NE(refusal("format_version = \"1\"\n"), "");
    EXPECT_NE(refusal("format_version = [\n"), "");
    EXPECT_NE(refusal("name = \"\xff\"\n"), "");
    EXPECT_NE(refusal(std::string(200, '[')), "");
    fs::create_directories(dir / "folder" / "manifest.toml");
    std::string error;
    EXPECT_FALSE(ModPackageManager::read_manifest(dir / "folder" / "manifest.toml", package, &error));
    EXPECT_EQ(error, (dir / "folder" / "manifest.toml").string() + ": cannot open " +
                         (dir / "folder" / "manifest.toml").string() + ": is a folder, not a file");
}

// A manifest comes from any archive: text the TOML library would overflow
// its stack on, or that is not UTF-8, is refused first by the line it is on,
// as the program's other TOML files are. A long value still fits when its
// string is cut into lines ending in a backslash.
TEST_F(ModManifest, TextTheLibraryCannotTakeIsRefusedByItsLine) {
    const std::string head = manifest(1, "", "[[patch]]\ntarget = \"main_exe\"\naddress = 0\n");  // 10 lines
    const std::string hex(16384, '0');
    std::string split;
    for (int i = 0; i < 512; ++i) split += std::string(64, 'a') + "\\\n";
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {head + "x = " + std::string(65, '[') + std::string(65, ']') + "\n",
         "line 11: tables, arrays and dotted keys nest deeper than 64 levels"},
        {head + "expected = \"" + hex + "\"\nreplace = \"" + hex + "\"\n",
         "line 11: the line is longer than 16384 bytes"},
        {head + "name2 = \"\xff\"\n", "line 11: byte 0xFF at column 10 is not UTF-8 (a TOML file must be UTF-8 text)"},
        {head + std::string(1025, 'k') + " = 1\n", "line 11: a key is longer than 1024 bytes"},
        {head + "expected = \"\"\"\\\n" + split + "\"\"\"\nreplace = \"\"\"\\\n" + split + "\"\"\"\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text.substr(0, 200);
    ASSERT_EQ(package.patches.size(), 1u);
    EXPECT_EQ(package.patches[0].expected.size(), 16384u);
}

// Each refusal of a computed or sparse patch, one rule at a time.
TEST_F(ModManifest, ComputedAndSparsePatchRefusals) {
    const std::string options = int_option("o", 0, 10, 2, "legacy") + int_option("w", 0, 300, 0, "legacy");
    const auto patch = [&](const std::string& keys) { return manifest(4, "", options + "[[patch]]\n" + keys); };
    const std::string exe = "target = \"main_exe\"\naddress = 0\n";
    const std::string pair = "expected = \"0000023c00004234\"\n";  // lui v0 ; ori v0,v0
    const std::string other = "expected = \"0000023c00004334\"\n";  // the ori writes v1
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {patch("target = \"disc_raw\"\noffset = -1\nexpected = \"00\"\nreplace = \"01\"\n"), "patch offset is negative"},
        {patch(exe + "expected = \"00\"\nreplace_from = { option = \"o\", encoding = \"u8\", offset = -1 }\n"),
         "replace_from offset must not be negative"},
        {patch(exe + "expected = \"00\"\nreplace_from = { option = \"o\", encoding = \"u24\" }\n"),
         "replace_from encoding is unsupported"},
        {patch(exe + "expected = \"00\"\nreplace_from = { option = \"x\", encoding = \"u8\" }\n"),
         "replace_from must reference a same-feature integer option"},
        {patch(exe + "expected = \"00\"\nfields = [{ replace = \"01\", size = 1 }]\n"),
         "sparse patch field has unknown field: size"},
        {patch(exe + "expected = \"00\"\nfields = [{ offset = -1, replace = \"01\" }]\n"),
         "sparse patch field offset must not be negative"},
        {patch(exe + "expected = \"00\"\nfields = [{ replace = \" _ \" }]\n"),
         "sparse patch literal field must be non-empty hex"},
        {patch(exe + "expected = \"00\"\nfields = [{ option = \"o\", encoding = \"u24\" }]\n"),
         "sparse dynamic field encoding is unsupported"},
        {patch(exe + "expected = \"00\"\nfields = [{ option = \"x\", encoding = \"u8\" }]\n"),
         "sparse dynamic field must reference a same-feature integer option"},
        {patch(exe + "expected = \"00\"\nfields = [{ option = \"w\", encoding = \"u8\" }]\n"),
         "sparse dynamic field option range/addend does not fit encoding"},
        {patch(exe + other + "fields = [{ option = \"o\", encoding = \"mips_lui_ori_u32\" }]\n"),
         "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
        {patch("target = \"main_exe\"\naddress = 2\n" + pair + "fields = [{ option = \"o\", encoding = \"mips_lui_ori_u32\" }]\n"),
         "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
        {patch(exe + "expected = \"0000\"\nfields = [{ offset = 1, option = \"o\", encoding = \"u16le\" }]\n"),
         "sparse patch field exceeds expected guard"},
        {patch(exe + "expected = \"0000\"\nfields = [{ offset = 3, replace = \"01\" }]\n"),
         "sparse patch field exceeds expected guard"},
        {patch("target = \"disc_user\"\noffset = 8796093022208\nexpected = \"00\"\nreplace = \"01\"\n"),
         "disc patch LBA exceeds runtime index range"},
        {patch("target = \"disc_user\"\noffset = 8796093020160\nexpected = \"00\"\nreplace = \"01\"\n"), ""},
        // The typed field holds only the two immediates: a register byte is free.
        {patch(exe + pair + "fields = [{ option = \"o\", encoding = \"mips_lui_ori_u32\" }, { offset = 2, replace = \"02\" }]\n"),
         ""},
        {patch(exe + pair + "fields = [{ option = \"o\", encoding = \"mips_lui_ori_u32\" }, { offset = 1, replace = \"02\" }]\n"),
         "sparse patch fields overlap"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

// Each refusal of a resource, an overlay, a plugin or a derived disc that
// the other tables leave out, one rule at a time.
TEST_F(ModManifest, ResourceOverlayPluginAndDerivedDiscRefusals) {
    const std::string d(64, 'a');
    const std::string res = "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"R\"\n";
    const std::string verified = "[[resource]]\nfeature = \"f\"\nid = \"v\"\nlabel = \"V\"\nsize = 4\nsha256 = \"" + d + "\"\n";
    const auto overlay = [&](const std::string& keys) {
        return manifest(10, "", std::string(kFeature) + res + verified + "[[overlay]]\n" + keys);
    };
    const std::string raw = "feature = \"f\"\ntarget = \"disc_raw\"\noffset = 0\n";
    const std::string slice = "resource = \"v\"\nsha256 = \"" + d + "\"\nexpected_sha256 = \"" + d + "\"\n";
    const auto derived = [&](const std::string& kind, const std::string& patch, const std::string& digest, int size) {
        return manifest(1, "", "[[derived_disc]]\nkind = \"" + kind + "\"\npatch = \"" + patch + "\"\npatch_sha256 = \"" +
                                   digest + "\"\noutput_size = " + std::to_string(size) + "\noutput_sha256 = \"" + d + "\"\n");
    };
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {manifest(5, "", std::string(kFeature) + "[[resource]]\nfeature = \"zz\"\nid = \"r\"\nlabel = \"R\"\n"),
         "resource references unknown feature"},
        {manifest(5, "", std::string(kFeature) + res + res), "invalid or duplicate resource id"},
        {manifest(5, "", std::string(kFeature) + "[[resource]]\nfeature = \"f\"\nid = \"r\"\nlabel = \"\"\n"),
         "resource label is empty"},
        {manifest(9, "", std::string(kFeature) + int_option("o", 0, 10, 2) + res + "when_option = \"o\"\nwhen_value = \"2\"\n"),
         "conditional resources require format_version 10"},
        {manifest(8, "", std::string(kFeature) + res + "hidden = true\n"), "source bindings require format_version 9"},
        {overlay("feature = \"zz\"\ntarget = \"disc_raw\"\noffset = 0\n"), "overlay references unknown feature"},
        {overlay("feature = \"f\"\ntarget = \"disc\"\noffset = 0\n"), "overlay target must be disc_raw or disc_user"},
        {overlay("feature = \"f\"\ntarget = \"disc_user\"\noffset = -1\n"), "overlay offset is negative"},
        {manifest(9, "", std::string(kFeature) + verified + "[[overlay]]\n" + raw + slice + "size = 1\n"),
         "resource overlays require format_version 10"},
        {overlay(raw + "resource = \"r\"\nsize = 1\nsha256 = \"" + d + "\"\n"),
         "overlay requires a verified same-feature file resource"},
        {overlay(raw + slice + "resource_offset = 4\nsize = 1\n"), "overlay resource slice is out of bounds"},
        {overlay(raw + slice + "resource_offset = 2\nsize = 3\n"), "overlay resource slice is out of bounds"},
        // The last byte of the resource is a slice; the targets' digests are what is missing then.
        {overlay(raw + slice + "resource_offset = 3\nsize = 1\n"),
         "feature disc overlays require an exact disc_sha256 on every [[target]]"},
        {overlay(raw + "file = \"p.bin\"\nsha256 = \"" + std::string(64, 'A') + "\"\n"), "overlay hashes must be lowercase SHA-256"},
        {overlay(raw + "resource = \"v\"\nsize = 1\nsha256 = \"" + d + "\"\n"), "resource overlay requires expected_sha256"},
        {overlay("feature = \"f\"\ntarget = \"disc_raw\"\noffset = 9223372036854775807\n" + slice + "size = 1\n"),
         "overlay range overflows"},
        {manifest(5, "", "[[plugin]]\nid = \"p\"\n"), "plugins require explicit [[feature]] ownership"},
        {manifest(5, "", std::string(kFeature) + "[[plugin]]\nfeature = \"zz\"\nid = \"p\"\n"), "plugin references unknown feature"},
        {manifest(5, "", std::string(kFeature) + "[[plugin]]\nfeature = \"f\"\nid = \"P\"\n"), "invalid plugin id"},
        {derived("bsdiff", "p.vcdiff", d, 1), "derived_disc kind must be vcdiff"},
        {derived("vcdiff", "../p.vcdiff", d, 1), "derived_disc patch path is unsafe"},
        {derived("vcdiff", "p.vcdiff", std::string(64, 'A'), 1), "derived_disc hashes must be lowercase SHA-256"},
        {derived("vcdiff", "p.vcdiff", d, 0), "derived_disc output_size must be positive"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

TEST_F(ModManifest, AcceptedManifestsFillTheRecord) {
    ASSERT_EQ(refusal(manifest(3, "source_url = \"https://example.org\"",
                               int_option("o", 0, 10, 2, "legacy") + "[[option]]\nid = \"b\"\nlabel = \"B\"\ntype = \"boolean\"\ndefault = true\n"
                               "[[patch]]\ntarget = \"disc\"\noffset = 2046\nexpected = \"0000\"\nreplace = \"0101\"\n"
                               "[[patch]]\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000023c00004234\"\n"
                               "replace_from = { option = \"o\", encoding = \"mips_lui_ori_u32\" }\n"
                               "[[patch]]\ntarget = \"disc_user\"\noffset = 2047\nexpected = \"00\"\nreplace = \"01\"\nwhen = { o = \"2\" }\n"
                               "[[patch]]\ntarget = \"main_exe\"\naddress = 4294967295\nexpected = \"00\"\nreplace = \"01\"\norder = 0\n"
                               "[[dependency]]\nid = \"base\"\n")),
              "");
    EXPECT_EQ(package.source_name, "Project page");
    ASSERT_EQ(package.features.size(), 1u);
    EXPECT_TRUE(package.features[0].legacy);
    EXPECT_EQ(package.features[0].name, "Demo");
    EXPECT_EQ(package.options[1].default_value, "true");  // a TOML boolean means what it says
    ASSERT_EQ(package.patches.size(), 4u);
    EXPECT_EQ(package.patches[0].target, kModTargetDiscRaw);
    EXPECT_EQ(package.patches[1].encoding, kModEncodingMipsLuiOri);
    EXPECT_EQ(package.patches[2].when_option, "o");
    EXPECT_EQ(package.patches[2].when_value, "2");
    EXPECT_EQ(package.patches[2].order, 2);
    EXPECT_EQ(package.patches[3].order, 0);
    EXPECT_EQ(package.dependencies[0].version, "*");
    EXPECT_EQ(package.directory, dir.path());

    // A host-only feature with a local file resource and an option; sparse
    // fields with a typed field and a literal in its register byte.
    const std::string digest(64, 'a');
    ASSERT_EQ(refusal(manifest(11, "",
                               std::string(kFeature) + int_option("o", 0, 10, 2) +
                                   "[[resource]]\nfeature = \"f\"\nid = \"o\"\nlabel = \"R\"\n"
                                   "[[plugin]]\nfeature = \"f\"\nid = \"p\"\nnetplay = \"host_only\"\n"
                                   "[[feature]]\nid = \"g\"\nname = \"G\"\n" + int_option("v", 0, 10, 2, "g") +
                                   "[[patch]]\nfeature = \"g\"\ntarget = \"main_exe\"\naddress = 0\nexpected = \"0000023c00004234\"\n"
                                   "fields = [{ option = \"v\", encoding = \"mips_lui_ori_u32\" }, { offset = 2, replace = \"02\" }]\n"
                                   "[[plugin]]\nfeature = \"g\"\nid = \"q\"\nnetplay = \"local_view\"\n")),
              "");
    EXPECT_TRUE(package.features[0].host_only);
    EXPECT_FALSE(package.features[1].host_only);
    EXPECT_TRUE(package.plugins[1].netplay_local_view);
    EXPECT_FALSE(package.plugins[1].netplay_input);
    EXPECT_EQ(package.patches[0].fields.size(), 2u);
    (void)digest;
}

// The edges of the identity keys that are accepted: a bare "builtin:"
// resolver (its id is looked up when a plan is made), prepare from schema 9,
// and both ends of the schema range.
TEST_F(ModManifest, IdentityEdgesThatAreAccepted) {
    EXPECT_EQ(refusal(manifest(1, "resolver = \"builtin:\"", "")), "");
    EXPECT_EQ(package.resolver, "builtin:");
    EXPECT_EQ(refusal(manifest(9, "prepare = \"maker\"", "")), "");
    EXPECT_EQ(package.prepare, "maker");
    EXPECT_EQ(refusal(manifest(9, "prepare = \"Maker\"", "")),
              "media preparation requires format_version 9 and a valid provider id");
    EXPECT_EQ(refusal(manifest(14, "source_url = \"\"\nsource_name = \"\"", "")), "");
    EXPECT_EQ(package.source_name, "");
    EXPECT_EQ(package.format_version, 14);
    EXPECT_EQ(refusal(manifest(1, "channel = \"developer\"", "")), "");
    EXPECT_EQ(package.channel, kModChannelDeveloper);
    EXPECT_EQ(package.format_version, 1);
}

// A boolean option's default as text or as a TOML boolean; anything else
// falls back to off.
TEST_F(ModManifest, BooleanDefaultsInEitherForm) {
    const struct {
        const char* written;
        const char* stored;
    } cases[] = {{"true", "true"}, {"false", "false"}, {"\"true\"", "true"}, {"\"false\"", "false"}, {"1", "false"}};
    for (const auto& c : cases) {
        ASSERT_EQ(refusal(manifest(14, "",
                                   std::string(kFeature) + "[[option]]\nfeature = \"f\"\nid = \"b\"\nlabel = \"B\"\n"
                                                           "type = \"boolean\"\ndefault = " + c.written + "\n")),
                  "")
            << c.written;
        EXPECT_EQ(package.options[0].default_value, c.stored) << c.written;
    }
}

TEST_F(ModManifest, OverlaysCheckTheirPayloadAndTheTargetDigests) {
    write_file(dir / "p.bin", "abc");
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string overlay = std::string(kFeature) + "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 16\n"
                                                        "file = \"p.bin\"\nsha256 = \"";
    const std::string disc = "[[target]]\ngame_id = \"ruckus\"\ndisc_sha256 = \"" + abc + "\"\n";
    std::string text = "format_version = 10\nid = \"demo\"\nversion = \"1.0.0\"\nname = \"Demo\"\n" + disc + overlay + abc + "\"\n";
    EXPECT_EQ(refusal(text), "");
    EXPECT_EQ(package.overlays[0].size, 3);
    EXPECT_EQ(package.overlays[0].file, dir.path() / "p.bin");
    EXPECT_EQ(refusal(manifest(10, "", overlay + abc + "\"\n")),
              "feature disc overlays require an exact disc_sha256 on every [[target]]");
    write_file(dir / "p.bin", "abd");
    EXPECT_EQ(refusal(text), "overlay payload checksum failed");
    write_file(dir / "p.bin", "");
    EXPECT_EQ(refusal(text), "overlay payload is empty");
}

}  // namespace
