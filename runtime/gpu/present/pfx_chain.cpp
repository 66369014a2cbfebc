// Post-effect presets: the "pfx 1" text, the loaders that fetch the shader
// bodies it names, the built-in presets and shaders, the live uniform
// overrides and the four chain slots.
#include "runtime/gpu/present/pfx_chain.h"
#include "platform/regular_file.h"
#include "platform/c_locale_number.h"

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// snprintf that never leaves the buffer unterminated and takes a null one.
void put(char* out, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void put(char* out, size_t size, const char* fmt, ...) {
    if (!out || size == 0) return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(out, size, fmt, ap);
    va_end(ap);
}

void copy_cut(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    size_t n = text ? std::strlen(text) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

char* dup_text(const char* text, char* error, size_t error_size) {
    const size_t n = std::strlen(text);
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) {
        put(error, error_size, "out of memory");
        return nullptr;
    }
    std::memcpy(out, text, n + 1);
    return out;
}

// Blanks and tabs separate tokens; a carriage return ends one like a line
// feed or a comment does, and is not skipped, so nothing after it on the line
// is read (the one before a line feed ends the line's last token).
bool blank(char c) { return c == ' ' || c == '\t'; }
bool delimiter(char c) { return c == 0 || c == '\n' || c == '\r' || c == '#' || blank(c); }

// One line of preset text and a cursor over its tokens.
struct LineCursor {
    const char* p;
    // The next token, at most `max` characters kept (the rest up to the next
    // delimiter dropped); empty at the line's end or a comment.
    std::string token(size_t max) {
        while (blank(*p)) ++p;
        std::string t;
        while (!delimiter(*p)) {
            if (t.size() < max) t.push_back(*p);
            ++p;
        }
        return t;
    }
};

// A token read as a C float in the C locale (decimal, exponent and
// hexadecimal forms); `end` is where the reading stopped (the token's start
// when it holds no number). A value beyond the float range is infinite.
float c_float(const std::string& t, const char** end) {
    char* stop = nullptr;
    const double d = Tamarind::platform::c_locale_strtod(t.c_str(), &stop);
    *end = stop;
    if (d > FLT_MAX) return HUGE_VALF;
    if (d < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(d);
}

// A float that fills the whole token (finite).
bool whole_float(const std::string& t, float* out) {
    const char* end = nullptr;
    const float v = c_float(t, &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// A float at the token's start, the rest ignored.
bool leading_float(const std::string& t, float* out) {
    const char* end = nullptr;
    const float v = c_float(t, &end);
    if (end == t.c_str()) return false;
    *out = v;
    return true;
}

void free_passes(PfxChain* c) {
    for (int i = 0; i < PFX_MAX_PASSES; ++i) {
        std::free(c->passes[i].shader);
        c->passes[i].shader = nullptr;
    }
    c->pass_count = 0;
}

int find_pass(const PfxChain* c, const std::string& name) {
    for (int i = 0; i < c->pass_count; ++i) {
        if (name == c->passes[i].name) return i;
    }
    return -1;
}

// One directive line applied to the chain; the message on failure.
bool directive(PfxChain* c, const std::string& word, LineCursor& line, PfxShaderLoader loader, const char* base,
               char* msg, size_t msg_size) {
    if (word == "pass") {
        if (c->pass_count >= PFX_MAX_PASSES) {
            put(msg, msg_size, "more than %d passes", PFX_MAX_PASSES);
            return false;
        }
        const std::string name = line.token(PFX_NAME_MAX);
        if (name.empty()) {
            put(msg, msg_size, "pass needs a name");
            return false;
        }
        if (find_pass(c, name) >= 0) {
            put(msg, msg_size, "duplicate pass '%s'", name.c_str());
            return false;
        }
        PfxPass& p = c->passes[c->pass_count++];
        std::memset(&p, 0, sizeof p);
        copy_cut(p.name, sizeof p.name, name.c_str());
        p.scale = 1.0f;
        return true;
    }
    if (c->pass_count == 0) {
        put(msg, msg_size, "'%s' outside a pass", word.c_str());
        return false;
    }
    PfxPass& p = c->passes[c->pass_count - 1];
    if (word == "shader") {
        const std::string arg = line.token(511);
        if (arg.empty()) {
            put(msg, msg_size, "shader needs an argument");
            return false;
        }
        char why[160] = {0};
        char* body = loader ? loader(arg.c_str(), base ? base : "", why, sizeof why) : nullptr;
        if (!body) {
            put(msg, msg_size, "%s", why[0] ? why : "shader not loaded");
            return false;
        }
        std::free(p.shader);
        p.shader = body;
        return true;
    }
    if (word == "input") {
        const std::string sampler = line.token(PFX_NAME_MAX);
        const std::string source = line.token(PFX_NAME_MAX);
        if (sampler.empty() || source.empty()) {
            put(msg, msg_size, "input <sampler> <source>");
            return false;
        }
        if (p.input_count >= PFX_MAX_INPUTS) {
            put(msg, msg_size, "more than %d inputs", PFX_MAX_INPUTS);
            return false;
        }
        const int self = c->pass_count - 1;
        int src = 0;
        if (source == "source") {
            src = PFX_SRC_SOURCE;
        } else if (source == "source_down") {
            src = PFX_SRC_SOURCE_DOWN;
        } else if (source == "mask") {
            src = PFX_SRC_MASK;
            c->uses_mask = 1;
        } else if (source == "depth") {
            src = PFX_SRC_DEPTH;
            c->uses_depth = 1;
        } else if (source == "history") {
            src = PFX_SRC_HISTORY;
        } else if (source == "previous") {
            if (self == 0) {
                put(msg, msg_size, "the first pass has no previous");
                return false;
            }
            src = self - 1;
        } else {
            src = find_pass(c, source);
            if (src < 0 || src >= self) {
                put(msg, msg_size, "unknown input '%s' (source, mask, depth, history, previous or an earlier pass)",
                    source.c_str());
                return false;
            }
        }
        PfxInput& in = p.inputs[p.input_count++];
        copy_cut(in.sampler, sizeof in.sampler, sampler.c_str());
        in.source = src;
        return true;
    }
    if (word == "scale") {
        float v = 0.0f;
        if (!leading_float(line.token(PFX_NAME_MAX), &v) || !(v > 0.0f && v <= 4.0f)) {
            put(msg, msg_size, "scale must be in (0, 4]");
            return false;
        }
        p.scale = v;
        return true;
    }
    struct Choice {
        const char* word;
        const char* a;
        const char* b;
        int PfxPass::*field;
    };
    static const Choice kChoices[] = {
        {"format", "rgba8", "rgba16f", &PfxPass::format},
        {"filter", "linear", "nearest", &PfxPass::filter},
        {"generated", "run", "reuse", &PfxPass::generated},
        {"blend", "replace", "screen", &PfxPass::blend},
    };
    for (const Choice& k : kChoices) {
        if (word != k.word) continue;
        const std::string v = line.token(15);
        if (v == k.a) {
            p.*k.field = 0;
        } else if (v == k.b) {
            p.*k.field = 1;
        } else if (word == "generated") {
            put(msg, msg_size, "generated must be reuse or run");
            return false;
        } else {
            put(msg, msg_size, "%s must be %s or %s", k.word, k.a, k.b);
            return false;
        }
        return true;
    }
    if (word == "uniform") {
        if (p.uniform_count >= PFX_MAX_UNIFORMS) {
            put(msg, msg_size, "more than %d uniforms", PFX_MAX_UNIFORMS);
            return false;
        }
        const std::string name = line.token(PFX_NAME_MAX);
        if (name.empty()) {
            put(msg, msg_size, "uniform needs a name");
            return false;
        }
        PfxUniform u{};
        copy_cut(u.name, sizeof u.name, name.c_str());
        // Four values at most; the rest of the line is not read.
        while (u.count < 4) {
            const std::string t = line.token(PFX_NAME_MAX);
            if (t.empty()) break;
            float v = 0.0f;
            if (!whole_float(t, &v)) {
                put(msg, msg_size, "bad number '%s'", t.c_str());
                return false;
            }
            u.values[u.count++] = v;
        }
        if (u.count < 1) {
            put(msg, msg_size, "uniform '%s' needs 1..4 values", name.c_str());
            return false;
        }
        p.uniforms[p.uniform_count++] = u;
        return true;
    }
    put(msg, msg_size, "unknown directive '%s'", word.c_str());
    return false;
}

}  // namespace

extern "C" {

int pfx_chain_parse(const char* text, const char* name, PfxShaderLoader loader, const char* base, PfxChain* out,
                    char* error, size_t error_size) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    copy_cut(out->name, sizeof out->name, name ? name : "");
    if (error && error_size) error[0] = 0;
    if (!text) text = "";
    char msg[200];
    int line_no = 0;
    bool header = false;
    auto fail_line = [&](int at) {
        put(error, error_size, "line %d: %s", at, msg);
        free_passes(out);
        return 0;
    };
    for (const char* p = text; *p || line_no == 0;) {
        ++line_no;
        LineCursor line{p};
        const std::string word = line.token(PFX_NAME_MAX);
        if (!word.empty()) {
            if (!header) {
                if (word != "pfx" || line.token(15) != "1") {
                    put(msg, sizeof msg, "expected 'pfx 1' first");
                    return fail_line(line_no);
                }
                header = true;
            } else if (!directive(out, word, line, loader, base, msg, sizeof msg)) {
                return fail_line(line_no);
            }
        }
        const char* nl = std::strchr(p, '\n');
        if (!nl) break;
        p = nl + 1;
    }
    if (!header || out->pass_count == 0) {
        put(msg, sizeof msg, "%s", header ? "no passes" : "empty preset");
        return fail_line(line_no);
    }
    for (int i = 0; i < out->pass_count; ++i) {
        if (!out->passes[i].shader) {
            put(error, error_size, "pass '%s' has no shader", out->passes[i].name);
            free_passes(out);
            return 0;
        }
    }
    PfxPass& last = out->passes[out->pass_count - 1];
    last.scale = 1.0f;
    last.generated = 0;
    for (int i = 0; i + 1 < out->pass_count; ++i) {
        if (out->passes[i].blend != 0) {
            put(error, error_size, "pass '%s': only the last pass may blend", out->passes[i].name);
            free_passes(out);
            return 0;
        }
    }
    return 1;
}

void pfx_chain_free(PfxChain* chain) {
    if (chain) free_passes(chain);
}

char* pfx_read_file(const char* path, char* error, size_t error_size) {
    std::FILE* f = path ? Tamarind::platform::open_regular_stream(path, nullptr) : nullptr;
    if (!f) {
        put(error, error_size, "cannot open '%s'", path ? path : "");
        return nullptr;
    }
    constexpr size_t kLimit = 1048576;
    std::string data;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        if (data.size() + n > kLimit) {
            std::fclose(f);
            put(error, error_size, "'%s' too large", path);
            return nullptr;
        }
        data.append(buf, n);
    }
    std::fclose(f);
    char* out = static_cast<char*>(std::malloc(data.size() + 1));
    if (!out) {
        put(error, error_size, "out of memory");
        return nullptr;
    }
    if (!data.empty()) std::memcpy(out, data.data(), data.size());
    out[data.size()] = 0;
    return out;
}

char* pfx_builtin_only(const char* argument, const char*, char* error, size_t error_size) {
    static const char kPrefix[] = "builtin:";
    if (!argument || std::strncmp(argument, kPrefix, sizeof kPrefix - 1) != 0) {
        put(error, error_size, "built-in presets take built-in shaders only: '%s'", argument ? argument : "");
        return nullptr;
    }
    const char* body = pfx_builtin_shader(argument + sizeof kPrefix - 1);
    if (!body) {
        put(error, error_size, "unknown built-in shader '%s'", argument + sizeof kPrefix - 1);
        return nullptr;
    }
    return dup_text(body, error, error_size);
}

// A preset is chosen by name from outside (the debug server among others),
// so its shader files stay inside the preset's folder: an absolute name, a
// drive or a ".." step would let it hand any file to the shader compiler,
// whose log repeats pieces of it.
char* pfx_file_loader(const char* argument, const char* base, char* error, size_t error_size) {
    if (!argument) argument = "";
    if (std::strncmp(argument, "builtin:", 8) == 0) return pfx_builtin_only(argument, base, error, error_size);
    bool outside = argument[0] == '/' || argument[0] == '\\' || std::strchr(argument, ':') != nullptr;
    for (const char* s = argument; *s && !outside;) {
        const size_t n = std::strcspn(s, "/\\");
        if (n == 2 && s[0] == '.' && s[1] == '.') outside = true;
        s += n;
        if (*s) ++s;
    }
    if (outside) {
        put(error, error_size, "shader '%s' lies outside the preset's folder", argument);
        return nullptr;
    }
    if (!base || !*base) return pfx_read_file(argument, error, error_size);
    char path[1024];
    const int n = std::snprintf(path, sizeof path, "%s/%s", base, argument);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        put(error, error_size, "shader path too long");
        return nullptr;
    }
    return pfx_read_file(path, error, error_size);
}

int pfx_chain_load_file(const char* path, PfxChain* out, char* error, size_t error_size) {
    if (!out) return 0;
    std::memset(out, 0, sizeof *out);
    char* text = pfx_read_file(path, error, error_size);
    if (!text) return 0;
    std::string base(path);
    const size_t cut = base.find_last_of("/\\");
    base = cut == std::string::npos ? std::string() : base.substr(0, cut);
    const int ok = pfx_chain_parse(text, path, pfx_file_loader, base.c_str(), out, error, error_size);
    std::free(text);
    return ok;
}

int pfx_chain_builtin(const char* name, PfxChain* out, char* error, size_t error_size) {
    const char* text = nullptr;
    if (name && std::strcmp(name, "bloom") == 0) text = BLOOM_PFX;
    if (name && std::strcmp(name, "fxaa") == 0) text = FXAA_PFX;
    if (name && std::strcmp(name, "fxaa_hq") == 0) text = FXAA_HQ_PFX;
    if (!text) {
        if (out) std::memset(out, 0, sizeof *out);
        put(error, error_size, "unknown preset '%s'", name ? name : "");
        return 0;
    }
    return pfx_chain_parse(text, name, pfx_builtin_only, "", out, error, error_size);
}

int pfx_chain_set_uniform(PfxChain* chain, const char* name, int count, const float* values) {
    if (!chain || !name || !values || count < 1) return 0;
    const int n = count > 4 ? 4 : count;
    int changed = 0;
    for (int i = 0; i < chain->pass_count; ++i) {
        PfxPass& p = chain->passes[i];
        for (int k = 0; k < p.uniform_count; ++k) {
            PfxUniform& u = p.uniforms[k];
            if (std::strcmp(u.name, name) != 0) continue;
            u.count = n;
            for (int j = 0; j < n; ++j) u.values[j] = values[j];
            ++changed;
        }
    }
    return changed;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Live uniform overrides.

namespace {

struct LiveUniform {
    char name[PFX_NAME_MAX + 1];
    float v[4];
};
LiveUniform s_live[16];
int s_live_n = 0;
std::atomic_flag s_live_lock = ATOMIC_FLAG_INIT;

struct SpinGuard {
    SpinGuard() {
        while (s_live_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SpinGuard() { s_live_lock.clear(std::memory_order_release); }
};

}  // namespace

extern "C" {

void psx_host_set_post_uniform(const char* name, float a, float b, float c, float d) {
    if (!name || !*name || std::strlen(name) > PFX_NAME_MAX) return;
    const float v[4] = {a, b, c, d};
    for (float x : v) {
        if (!std::isfinite(x)) return;
    }
    SpinGuard guard;
    for (int i = 0; i < s_live_n; ++i) {
        if (std::strcmp(s_live[i].name, name) == 0) {
            std::memcpy(s_live[i].v, v, sizeof v);
            return;
        }
    }
    if (s_live_n >= 16) return;
    copy_cut(s_live[s_live_n].name, sizeof s_live[s_live_n].name, name);
    std::memcpy(s_live[s_live_n].v, v, sizeof v);
    ++s_live_n;
}

int pfx_live_uniform(const char* name, float out[4]) {
    if (!name) return 0;
    SpinGuard guard;
    for (int i = 0; i < s_live_n; ++i) {
        if (std::strcmp(s_live[i].name, name) == 0) {
            std::memcpy(out, s_live[i].v, sizeof s_live[i].v);
            return 1;
        }
    }
    return 0;
}

}  // extern "C"

void pfx_live_uniforms_each(const std::function<void(const char* name, const float v[4], bool first)>& visit) {
    LiveUniform copy[16];
    int n = 0;
    {
        SpinGuard guard;
        n = s_live_n;
        std::memcpy(copy, s_live, sizeof copy);
    }
    for (int i = 0; i < n; ++i) visit(copy[i].name, copy[i].v, i == 0);
}

extern "C" {

void pfx_live_uniforms_clear(void) {
    SpinGuard guard;
    s_live_n = 0;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Chain slots.

namespace {

PfxSlot s_slots[PFX_SLOTS];
char s_user_path[1024];
// Set when the path given did not fit: what is stored would name another file.
bool s_user_path_cut = false;
char s_status[192];

}  // namespace

extern "C" {

PfxSlot* pfx_slot(int index) { return index >= 0 && index < PFX_SLOTS ? &s_slots[index] : nullptr; }

const char* pfx_user_path(void) { return s_user_path; }
const char* pfx_status(void) { return s_status; }
void pfx_set_status(const char* text) { copy_cut(s_status, sizeof s_status, text); }

void pfx_user_reset(const char* path) {
    PfxSlot& s = s_slots[1];
    pfx_chain_free(&s.chain);
    std::memset(&s, 0, sizeof s);
    // The status keeps the last load's text until the next load.
    copy_cut(s_user_path, sizeof s_user_path, path ? path : "");
    s_user_path_cut = path && std::strlen(path) >= sizeof s_user_path;
}

void pfx_slots_reset(void) {
    for (PfxSlot& s : s_slots) {
        pfx_chain_free(&s.chain);
        std::memset(&s, 0, sizeof s);
    }
}

int pfx_stage_load(int index) {
    PfxSlot* s = pfx_slot(index);
    if (!s || s->failed) return 0;
    if (s->loaded) return 1;
    char error[256];
    if (index == 1) {
        if (s_user_path_cut) put(error, sizeof error, "preset path too long");
        if (s_user_path_cut || !pfx_chain_load_file(s_user_path, &s->chain, error, sizeof error)) {
            std::printf("tamarind: post effect '%s' not loaded: %s\n", s_user_path, error);
            std::fflush(stdout);
            put(s_status, sizeof s_status, "not loaded: %s", error);
            s->failed = 1;
            return 0;
        }
    } else {
        static const char* const kNames[] = {"bloom", "", "fxaa", "fxaa_hq"};
        if (!pfx_chain_builtin(kNames[index], &s->chain, error, sizeof error)) {
            std::printf("tamarind: post effect '%s' not loaded: %s\n", "built-in", error);
            std::fflush(stdout);
            s->failed = 1;
            return 0;
        }
    }
    s->loaded = 1;
    for (int i = 0; i < s->chain.pass_count; ++i) {
        PfxPass& p = s->chain.passes[i];
        for (int k = 0; k < p.input_count; ++k) {
            if (p.inputs[k].source == PFX_SRC_HISTORY) p.uses_history = 1;
        }
    }
    if (index == 1) {
        std::printf("tamarind: post shader '%s' (%d passes%s)\n", s_user_path, s->chain.pass_count,
                    s->chain.uses_mask ? ", mask" : "");
        std::fflush(stdout);
        put(s_status, sizeof s_status, "parsed: %d passes", s->chain.pass_count);
    }
    return 1;
}

}  // extern "C"
