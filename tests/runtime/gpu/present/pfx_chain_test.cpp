// Post-effect presets: the "pfx 1" text's errors and defaults, the shader
// loaders (a user preset's files stay in its folder), the built-in presets,
// the live uniform table and the user slot's log lines and status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <sys/stat.h>

#include "runtime/gpu/gpu_test_support.h"
#include "runtime/gpu/present/pfx_chain.h"
#include "support/temp_dir.h"

namespace {

using Tamarind::gputest::output_of;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

// Loader that accepts any argument as the body "// <argument>".
char* echo_loader(const char* argument, const char*, char*, size_t) {
    const std::string body = std::string("// ") + argument;
    char* out = static_cast<char*>(std::malloc(body.size() + 1));
    std::memcpy(out, body.c_str(), body.size() + 1);
    return out;
}

struct Parsed {
    int ok = 0;
    std::string error;
    PfxChain chain{};
    Parsed() = default;
    Parsed(const Parsed&) = delete;
    ~Parsed() { pfx_chain_free(&chain); }
};

void parse(const std::string& text, Parsed* p, PfxShaderLoader loader = echo_loader) {
    char error[256] = "untouched";
    p->ok = pfx_chain_parse(text.c_str(), "test", loader, "", &p->chain, error, sizeof error);
    p->error = error;
}

std::string passes(int n, const std::string& each = "shader x\n") {
    std::string t;
    for (int i = 0; i < n; ++i) t += "pass p" + std::to_string(i) + "\n" + each;
    return t;
}

TEST(PfxPreset, RejectsWithTheirMessages) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string five_inputs = "pass a\nshader x\n"
                                    "input t0 source\ninput t1 source\ninput t2 source\ninput t3 source\n"
                                    "input t4 source\n";
    std::string nine_uniforms = "pass a\nshader x\n";
    for (int i = 0; i < 9; ++i) nine_uniforms += "uniform u" + std::to_string(i) + " 1\n";
    const Case cases[] = {
        {"# only a comment\n\n   \n", "line 3: empty preset"},
        {"", "line 1: empty preset"},
        {"pfx 1\n# nothing\n", "line 2: no passes"},
        {"pfx 2\npass a\n", "line 1: expected 'pfx 1' first"},
        {"\npass a\npfx 1\n", "line 2: expected 'pfx 1' first"},
        {"pfx 1\npfx 1\n", "line 2: 'pfx' outside a pass"},
        {"pfx 1\npass a\nshader x\npfx 1\n", "line 4: unknown directive 'pfx'"},
        {"pfx 1\nscale 2\n", "line 2: 'scale' outside a pass"},
        {"pfx 1\nwhatever\n", "line 2: 'whatever' outside a pass"},
        {"pfx 1\n" + passes(17), "line 34: more than 16 passes"},
        {"pfx 1\npass\n", "line 2: pass needs a name"},
        {"pfx 1\npass a\nshader x\npass a\n", "line 4: duplicate pass 'a'"},
        {"pfx 1\npass a\nshader\n", "line 3: shader needs an argument"},
        {"pfx 1\n" + five_inputs, "line 8: more than 4 inputs"},
        {"pfx 1\npass a\ninput u_tex\n", "line 3: input <sampler> <source>"},
        {"pfx 1\npass a\ninput u_tex previous\n", "line 3: the first pass has no previous"},
        {"pfx 1\npass a\ninput u_tex a\n",
         "line 3: unknown input 'a' (source, mask, depth, history, previous or an earlier pass)"},
        {"pfx 1\npass a\nshader x\npass b\ninput u_tex c\npass c\n",
         "line 5: unknown input 'c' (source, mask, depth, history, previous or an earlier pass)"},
        {"pfx 1\npass a\nscale 0\n", "line 3: scale must be in (0, 4]"},
        {"pfx 1\npass a\nscale 4.01\n", "line 3: scale must be in (0, 4]"},
        {"pfx 1\npass a\nscale\n", "line 3: scale must be in (0, 4]"},
        {"pfx 1\npass a\nformat rgba8x\n", "line 3: format must be rgba8 or rgba16f"},
        {"pfx 1\npass a\nfilter cubic\n", "line 3: filter must be linear or nearest"},
        {"pfx 1\npass a\ngenerated maybe\n", "line 3: generated must be reuse or run"},
        {"pfx 1\npass a\nblend add\n", "line 3: blend must be replace or screen"},
        {"pfx 1\n" + nine_uniforms, "line 12: more than 8 uniforms"},
        {"pfx 1\npass a\nuniform\n", "line 3: uniform needs a name"},
        {"pfx 1\npass a\nuniform u 1.5x\n", "line 3: bad number '1.5x'"},
        {"pfx 1\npass a\nuniform u nan\n", "line 3: bad number 'nan'"},
        {"pfx 1\npass a\nuniform u\n", "line 3: uniform 'u' needs 1..4 values"},
        {"pfx 1\npass a\nshader x\npass b\n", "pass 'b' has no shader"},
        {"pfx 1\npass a\nshader x\nblend screen\npass b\nshader y\n", "pass 'a': only the last pass may blend"},
        {"pfx 1\npass a\nshader x\nfrobnicate\n", "line 4: unknown directive 'frobnicate'"},
    };
    for (const Case& c : cases) {
        Parsed p;
        parse(c.text, &p);
        EXPECT_EQ(p.ok, 0) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
        EXPECT_EQ(p.chain.pass_count, 0) << c.text;
    }
}

TEST(PfxPreset, AcceptsAndKeepsDefaultsAndLimits) {
    Parsed p;
    parse("  pfx 1   # header\r\n"
          "pass first # comment after tokens\n"
          "shader one#two\n"
          "scale 4\n"
          "format rgba16f\n"
          "filter nearest\n"
          "generated reuse\n"
          "input u_tex source_down\n"
          "input u_m mask\n"
          "uniform u_v 1 2 3 4 5\n"
          "uniform u_w 1 2 3 4 rest of the line\n"
          "uniform u_s +0.5\r\n"
          "pass second\n"
          "shader two\n"
          "input u_a previous\n"
          "input u_b first\n"
          "input u_h history\n"
          "input u_d depth\n"
          "scale 0.5 extra words are ignored\n"
          "generated reuse\n"
          "blend screen\n",
          &p);
    ASSERT_EQ(p.ok, 1) << p.error;
    const PfxChain& c = p.chain;
    ASSERT_EQ(c.pass_count, 2);
    EXPECT_EQ(c.uses_mask, 1);
    EXPECT_EQ(c.uses_depth, 1);
    const PfxPass& a = c.passes[0];
    EXPECT_STREQ(a.shader, "// one");  // "#" ends the argument and starts a comment
    EXPECT_FLOAT_EQ(a.scale, 4.0f);
    EXPECT_EQ(a.format, 1);
    EXPECT_EQ(a.filter, 1);
    EXPECT_EQ(a.generated, 1);
    ASSERT_EQ(a.input_count, 2);
    EXPECT_EQ(a.inputs[0].source, PFX_SRC_SOURCE_DOWN);
    EXPECT_EQ(a.inputs[1].source, PFX_SRC_MASK);
    ASSERT_EQ(a.uniform_count, 3);
    EXPECT_EQ(a.uniforms[0].count, 4);  // the fifth number is dropped
    EXPECT_FLOAT_EQ(a.uniforms[0].values[3], 4.0f);
    EXPECT_EQ(a.uniforms[1].count, 4);  // after four values the rest of the line is not read
    EXPECT_FLOAT_EQ(a.uniforms[1].values[3], 4.0f);
    EXPECT_FLOAT_EQ(a.uniforms[2].values[0], 0.5f);
    const PfxPass& b = c.passes[1];
    EXPECT_FLOAT_EQ(b.scale, 1.0f);  // the last pass draws the window at its size
    EXPECT_EQ(b.generated, 0);
    EXPECT_EQ(b.blend, 1);
    ASSERT_EQ(b.input_count, 4);
    EXPECT_EQ(b.inputs[0].source, 0);
    EXPECT_EQ(b.inputs[1].source, 0);
    EXPECT_EQ(b.inputs[2].source, PFX_SRC_HISTORY);
    EXPECT_EQ(b.inputs[3].source, PFX_SRC_DEPTH);
    EXPECT_EQ(b.uses_history, 0);  // set by the slot loader

    // Long tokens are cut to their limits, the rest up to the delimiter dropped.
    Parsed q;
    parse("pfx 1\npass " + std::string(40, 'n') + "\nshader " + std::string(600, 's') + " tail\n", &q);
    ASSERT_EQ(q.ok, 1) << q.error;
    EXPECT_EQ(std::string(q.chain.passes[0].name), std::string(31, 'n'));
    EXPECT_EQ(std::string(q.chain.passes[0].shader), "// " + std::string(511, 's'));

    // A repeated shader replaces the first body; 16 passes fit.
    Parsed r;
    parse("pfx 1\n" + passes(16, "shader x\nshader y\n"), &r);
    ASSERT_EQ(r.ok, 1) << r.error;
    EXPECT_EQ(r.chain.pass_count, 16);
    EXPECT_STREQ(r.chain.passes[15].shader, "// y");
}

// A carriage return ends a token and is not skipped like a blank: nothing
// after one is read on its line, and a line that starts with one is blank.
TEST(PfxPreset, ACarriageReturnEndsWhatIsReadOfItsLine) {
    Parsed p;
    parse("pfx 1\r\n"
          "\rpass hidden\r\n"
          "pass a\r\n"
          "shader x\r\n"
          "uniform u 1\r2 3\r\n"
          "input u_tex source\rmask\r\n",
          &p);
    ASSERT_EQ(p.ok, 1) << p.error;
    ASSERT_EQ(p.chain.pass_count, 1);
    EXPECT_STREQ(p.chain.passes[0].name, "a");
    ASSERT_EQ(p.chain.passes[0].uniform_count, 1);
    EXPECT_EQ(p.chain.passes[0].uniforms[0].count, 1);
    EXPECT_EQ(p.chain.uses_mask, 0);
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case c : {Case{"pfx 1\rpass a\rshader x\r", "line 1: no passes"},
                         Case{"pfx\r1\npass a\nshader x\n", "line 1: expected 'pfx 1' first"},
                         Case{"pfx 1\npass a\ninput u_tex\rsource\n", "line 3: input <sampler> <source>"},
                         Case{"pfx 1\npass\ra\n", "line 2: pass needs a name"}}) {
        Parsed q;
        parse(c.text, &q);
        EXPECT_EQ(q.ok, 0) << c.text;
        EXPECT_EQ(q.error, c.error) << c.text;
    }
}

char* silent_failing_loader(const char*, const char*, char*, size_t) { return nullptr; }

// Calls with nothing to work on fail or change nothing, and say why.
TEST(PfxPreset, CallsWithoutALoaderTextOrValuesDoNoHarm) {
    for (PfxShaderLoader loader : {static_cast<PfxShaderLoader>(nullptr), silent_failing_loader}) {
        Parsed p;
        parse("pfx 1\npass a\nshader x\n", &p, loader);
        EXPECT_EQ(p.ok, 0);
        EXPECT_EQ(p.error, "line 3: shader not loaded");
    }
    PfxChain chain{};
    char error[64] = "";
    EXPECT_EQ(pfx_chain_parse(nullptr, "none", echo_loader, "", &chain, error, sizeof error), 0);
    EXPECT_STREQ(error, "line 1: empty preset");
    EXPECT_EQ(pfx_chain_parse("pfx 1\n", "none", echo_loader, "", nullptr, error, sizeof error), 0);

    Parsed q;
    parse("pfx 1\npass a\nshader x\nuniform u 5\n", &q);
    ASSERT_EQ(q.ok, 1) << q.error;
    const float one[1] = {1.0f};
    EXPECT_EQ(pfx_chain_set_uniform(&q.chain, "u", 0, one), 0);
    EXPECT_EQ(pfx_chain_set_uniform(&q.chain, "u", -3, one), 0);
    EXPECT_EQ(pfx_chain_set_uniform(&q.chain, "u", 1, nullptr), 0);
    EXPECT_EQ(q.chain.passes[0].uniforms[0].count, 1);
    EXPECT_FLOAT_EQ(q.chain.passes[0].uniforms[0].values[0], 5.0f);
    const float five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(pfx_chain_set_uniform(&q.chain, "u", 5, five), 1);
    EXPECT_EQ(q.chain.passes[0].uniforms[0].count, 4);

    for (int slot : {-1, static_cast<int>(PFX_SLOTS)}) {
        EXPECT_EQ(pfx_slot(slot), nullptr);
        EXPECT_EQ(pfx_stage_load(slot), 0);
    }
}

// Numbers are read as C floats: hexadecimal forms count, and a value too
// small for a float is a float all the same (zero).
TEST(PfxPreset, ReadsNumbersAsCFloats) {
    Parsed p;
    parse("pfx 1\n"
          "pass a\nshader x\nscale 0x1p1junk\nuniform u 0x1p2 1e-50 -0x.8 +2E1\n"
          "pass b\nshader y\n",
          &p);
    ASSERT_EQ(p.ok, 1) << p.error;
    const PfxPass& a = p.chain.passes[0];
    EXPECT_FLOAT_EQ(a.scale, 2.0f);
    ASSERT_EQ(a.uniform_count, 1);
    ASSERT_EQ(a.uniforms[0].count, 4);
    const float want[4] = {4.0f, 0.0f, -0.5f, 20.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a.uniforms[0].values[i], want[i]) << i;
    for (const char* big : {"1e39", "-1e300"}) {
        Parsed q;
        parse(std::string("pfx 1\npass a\nuniform u ") + big + "\n", &q);
        EXPECT_EQ(q.error, std::string("line 3: bad number '") + big + "'");
    }
}

TEST(PfxPreset, BuiltInPresetsParseAndTakeBuiltInShadersOnly) {
    struct Case {
        const char* name;
        int passes;
        int mask;
    };
    for (const Case c : {Case{"bloom", 8, 1}, Case{"fxaa", 1, 0}, Case{"fxaa_hq", 1, 0}}) {
        PfxChain chain{};
        char error[256] = "";
        ASSERT_EQ(pfx_chain_builtin(c.name, &chain, error, sizeof error), 1) << c.name << ": " << error;
        EXPECT_STREQ(chain.name, c.name);
        EXPECT_EQ(chain.pass_count, c.passes);
        EXPECT_EQ(chain.uses_mask, c.mask);
        pfx_chain_free(&chain);
    }
    PfxChain bloom{};
    char error[256] = "";
    ASSERT_EQ(pfx_chain_builtin("bloom", &bloom, error, sizeof error), 1);
    for (int i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(bloom.passes[i].scale, 0.25f) << i;
        EXPECT_EQ(bloom.passes[i].format, 1) << i;
        EXPECT_EQ(bloom.passes[i].generated, 1) << i;
    }
    EXPECT_EQ(bloom.passes[7].blend, 1);
    EXPECT_STREQ(bloom.passes[7].uniforms[0].name, "u_strength");
    const float strength[1] = {0.7f};
    EXPECT_EQ(pfx_chain_set_uniform(&bloom, "u_strength", 1, strength), 1);
    EXPECT_FLOAT_EQ(bloom.passes[7].uniforms[0].values[0], 0.7f);
    pfx_chain_free(&bloom);

    EXPECT_EQ(pfx_chain_builtin("sepia", &bloom, error, sizeof error), 0);
    EXPECT_STREQ(error, "unknown preset 'sepia'");
    Parsed p;
    parse("pfx 1\npass a\nshader mine.glsl\n", &p, pfx_builtin_only);
    EXPECT_EQ(p.error, "line 3: built-in presets take built-in shaders only: 'mine.glsl'");
    Parsed q;
    parse("pfx 1\npass a\nshader builtin:sharpen\n", &q, pfx_builtin_only);
    EXPECT_EQ(q.error, "line 3: unknown built-in shader 'sharpen'");
    EXPECT_EQ(pfx_builtin_shader("sharpen"), nullptr);
    EXPECT_NE(pfx_builtin_shader("bloom_composite"), nullptr);
}

class PfxPresetFile : public ::testing::Test {
protected:
    std::string load(const std::string& preset_name, const std::string& text, int* ok) {
        write_file(dir_ / preset_name, text);
        PfxChain chain{};
        char error[256] = "";
        *ok = pfx_chain_load_file((dir_ / preset_name).string().c_str(), &chain, error, sizeof error);
        std::string body = *ok ? std::string(chain.passes[0].shader) : std::string(error);
        pfx_chain_free(&chain);
        return body;
    }
    TempDir dir_;
};

TEST_F(PfxPresetFile, ShaderFilesComeFromThePresetsFolderOnly) {
    write_file(dir_ / "invert.glsl", "void main() { o = vec4(1.0); }\n");
    std::filesystem::create_directories(dir_ / "sub");
    write_file(dir_ / "sub" / "deep.glsl", "deep");
    write_file(dir_ / "outside.glsl", "secret");
    int ok = 0;
    EXPECT_EQ(load("a.pfx", "pfx 1\npass a\nshader invert.glsl\n", &ok), "void main() { o = vec4(1.0); }\n");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(load("b.pfx", "pfx 1\npass a\nshader sub/deep.glsl\n", &ok), "deep");
    EXPECT_EQ(ok, 1);
    EXPECT_NE(load("c.pfx", "pfx 1\npass a\nshader builtin:blur\n", &ok).find("u_dir"), std::string::npos);
    EXPECT_EQ(ok, 1);
    // Reaching out of the folder fails the parse.
    std::filesystem::create_directories(dir_ / "presets");
    const std::string absolute = (dir_ / "outside.glsl").string();
    const std::string cases[] = {"../outside.glsl", "sub/../../outside.glsl", "..\\outside.glsl", absolute,
                                 "C:/outside.glsl"};
    for (const std::string& name : cases) {
        EXPECT_EQ(load("presets/x.pfx", "pfx 1\npass a\nshader " + name + "\n", &ok),
                  "line 3: shader '" + name + "' lies outside the preset's folder");
        EXPECT_EQ(ok, 0) << name;
    }
    // A shader path that would not fit 1,023 characters is refused, not cut
    // to another file's name.
    std::filesystem::path deep = "long";
    for (int i = 0; i < 6; ++i) deep /= std::string(100, 'd');
    std::filesystem::create_directories(dir_ / deep);
    EXPECT_EQ(load((deep / "x.pfx").string(), "pfx 1\npass a\nshader " + std::string(500, 'y') + "\n", &ok),
              "line 3: shader path too long");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(load("d.pfx", "pfx 1\npass a\nshader missing.glsl\n", &ok),
              "line 3: cannot open '" + (dir_ / "missing.glsl").string() + "'");
    std::string big(1048577, 'x');
    write_file(dir_ / "big.glsl", big);
    EXPECT_NE(load("e.pfx", "pfx 1\npass a\nshader big.glsl\n", &ok).find("too large"), std::string::npos);
    EXPECT_EQ(ok, 0);
    PfxChain chain{};
    char error[256] = "";
    EXPECT_EQ(pfx_chain_load_file((dir_ / "none.pfx").string().c_str(), &chain, error, sizeof error), 0);
    EXPECT_EQ(std::string(error), "cannot open '" + (dir_ / "none.pfx").string() + "'");
}

// A preset or shader file is read only when it is a regular file: a folder
// read as text would be an empty preset, and a named pipe would hold the
// presenting thread in its open.
TEST_F(PfxPresetFile, APipeOrAFolderInAFilesPlaceIsNotRead) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.glsl").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir_ / "pipe.pfx").c_str(), 0600), 0);
    std::filesystem::create_directories(dir_ / "folder.glsl");
    std::filesystem::create_directories(dir_ / "folder.pfx");
    int ok = 1;
    for (const char* name : {"pipe.glsl", "folder.glsl"}) {
        EXPECT_EQ(load("s.pfx", std::string("pfx 1\npass a\nshader ") + name + "\n", &ok),
                  "line 3: cannot open '" + (dir_ / name).string() + "'");
        EXPECT_EQ(ok, 0) << name;
    }
    for (const char* name : {"pipe.pfx", "folder.pfx"}) {
        PfxChain chain{};
        char error[256] = "";
        const std::string path = (dir_ / name).string();
        EXPECT_EQ(pfx_chain_load_file(path.c_str(), &chain, error, sizeof error), 0) << name;
        EXPECT_EQ(std::string(error), "cannot open '" + path + "'");
        EXPECT_EQ(chain.pass_count, 0);
    }
}

TEST(PfxLiveUniforms, IgnoresBadNamesValuesAndAFullTable) {
    pfx_live_uniforms_clear();
    float v[4] = {};
    psx_host_set_post_uniform("", 1, 2, 3, 4);
    psx_host_set_post_uniform(std::string(32, 'u').c_str(), 1, 2, 3, 4);
    psx_host_set_post_uniform("u_inf", std::numeric_limits<float>::infinity(), 0, 0, 0);
    psx_host_set_post_uniform("u_nan", 0, 0, 0, std::nanf(""));
    EXPECT_EQ(pfx_live_uniform("", v), 0);
    EXPECT_EQ(pfx_live_uniform(std::string(32, 'u').c_str(), v), 0);
    EXPECT_EQ(pfx_live_uniform("u_inf", v), 0);
    EXPECT_EQ(pfx_live_uniform("u_nan", v), 0);
    psx_host_set_post_uniform(std::string(31, 'u').c_str(), 1, 2, 3, 4);
    for (int i = 0; i < 15; ++i) psx_host_set_post_uniform(("u" + std::to_string(i)).c_str(), float(i), 0, 0, 0);
    psx_host_set_post_uniform("u_seventeenth", 1, 1, 1, 1);
    EXPECT_EQ(pfx_live_uniform("u_seventeenth", v), 0);
    psx_host_set_post_uniform("u3", 9, 8, 7, 6);  // an existing name still updates
    ASSERT_EQ(pfx_live_uniform("u3", v), 1);
    EXPECT_FLOAT_EQ(v[0], 9.0f);
    EXPECT_FLOAT_EQ(v[3], 6.0f);
    pfx_live_uniforms_clear();
}


TEST(PfxSlots, UserSlotLoadsOnceAndReportsItsState) {
    TempDir dir;
    write_file(dir / "good.pfx", "pfx 1\npass a\nshader builtin:blur\ninput u_tex history\ninput u_m mask\n");
    write_file(dir / "bad.pfx", "pfx 1\npass a\n");
    const std::string good = (dir / "good.pfx").string(), bad = (dir / "bad.pfx").string();
    pfx_user_reset(good.c_str());
    std::string out = output_of(1, [] { EXPECT_EQ(pfx_stage_load(1), 1); });
    EXPECT_EQ(out, "tamarind: post shader '" + good + "' (1 passes, mask)\n");
    EXPECT_STREQ(pfx_status(), "parsed: 1 passes");
    EXPECT_EQ(pfx_slot(1)->chain.passes[0].uses_history, 1);
    out = output_of(1, [] { EXPECT_EQ(pfx_stage_load(1), 1); });
    EXPECT_EQ(out, "");  // loaded once

    pfx_user_reset(bad.c_str());
    out = output_of(1, [] { EXPECT_EQ(pfx_stage_load(1), 0); });
    EXPECT_EQ(out, "tamarind: post effect '" + bad + "' not loaded: pass 'a' has no shader\n");
    EXPECT_STREQ(pfx_status(), "not loaded: pass 'a' has no shader");
    out = output_of(1, [] { EXPECT_EQ(pfx_stage_load(1), 0); });
    EXPECT_EQ(out, "");  // stays failed until the next reset
    pfx_user_reset("");  // no preset: the status still tells of the last load
    EXPECT_STREQ(pfx_status(), "not loaded: pass 'a' has no shader");
    EXPECT_EQ(pfx_slot(1)->failed, 0);

    for (int slot : {0, 2, 3}) EXPECT_EQ(pfx_stage_load(slot), 1) << slot;
    EXPECT_EQ(pfx_stage_load(4), 0);
    pfx_slots_reset();
    pfx_user_reset("");
    pfx_set_status("");
}

// A preset path longer than the slot keeps is refused: cut to its first
// 1,023 characters it would name another file, here a preset that parses.
TEST(PfxSlots, AUserPathThatDoesNotFitIsNotCutToAnotherFile) {
    TempDir dir;
    std::filesystem::path folder = dir.path();
    while (folder.string().size() < 1023 - 120) folder /= std::string(100, 'd');
    std::filesystem::create_directories(folder);
    const size_t room = 1023 - folder.string().size() - 1;
    const std::filesystem::path cut = folder / std::string(room, 'p');
    ASSERT_EQ(cut.string().size(), 1023u);
    write_file(cut, "pfx 1\npass a\nshader builtin:blur\n");
    const std::string given = cut.string() + ".pfx";
    pfx_user_reset(given.c_str());
    const std::string out = output_of(1, [] { EXPECT_EQ(pfx_stage_load(1), 0); });
    EXPECT_EQ(out, "tamarind: post effect '" + cut.string() + "' not loaded: preset path too long\n");
    EXPECT_STREQ(pfx_status(), "not loaded: preset path too long");
    EXPECT_EQ(pfx_slot(1)->chain.pass_count, 0);
    // A path of exactly 1,023 characters is kept whole and loads.
    pfx_user_reset(cut.string().c_str());
    EXPECT_EQ(output_of(1, [] { EXPECT_EQ(pfx_stage_load(1), 1); }),
              "tamarind: post shader '" + cut.string() + "' (1 passes)\n");
    pfx_slots_reset();
    pfx_user_reset("");
    pfx_set_status("");
}

}  // namespace
