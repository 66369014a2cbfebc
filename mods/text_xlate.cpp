// In-game text translation. The game keeps its text in guest RAM as
// Shift-JIS records; tables of translations (TOML files in "translations")
// are matched against those records by hash while the game runs. Known
// strings reach the called function as translated copies below its stack,
// fixed labels and messages are patched in place, and pre-rendered text is
// replaced in VRAM uploads. Untranslated strings can be captured for the
// translators. Emulation thread only; one mutex guards the tables.
#include "mods/text_xlate_internal.h"
#include "config/config_toml.h"

#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/include/psx_memory.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "platform/regular_file.h"
#include "platform/utf8_text.h"

#include <toml.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace TamarindV4::xlate {

namespace {

constexpr uint64_t kHashStart = 0x14650fb0739d0383ull;
constexpr uint64_t kHashPrime = 0x100000001b3ull;
constexpr size_t kCaptureBytes = 96;
constexpr size_t kCaptureMax = 60000;
constexpr int kScratchSlots = 32;

bool is_lead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
bool is_single_text(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

uint32_t ram_offset(uint32_t a) { return a & g_psx_ram_mask & 0x7FFFFFu; }
uint8_t rd(const uint8_t* ram, uint32_t a) { return is_ram(a) ? ram[ram_offset(a)] : 0; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A switch read once, on first use; tests read it again through the reset.
struct OnceSwitch {
    PsxSwitchId id;
    std::atomic<int> state{-1};  // -1 unread, else 0 or 1
    bool get() {
        int v = state.load(std::memory_order_acquire);
        if (v < 0) {
            const char* text = psx_switch(id);
            v = text && text[0] == '1';
            state.store(v, std::memory_order_release);
        }
        return v != 0;
    }
};

struct TableEntry {
    std::string text;
    Term term;
};
struct GlyphLabel {
    uint32_t addr;
    uint32_t width;
    std::vector<uint8_t> src;
    std::string text;
    bool patched;
};
struct MsgInplace {
    uint32_t ram_addr;
    std::vector<uint8_t> src;
    std::string text;
    Term term;
    bool patched;
};
struct VramPatch {
    int x, y, w, h;
    std::vector<uint16_t> src, dst;
    uint64_t applied;
};
struct MsgSep {
    uint32_t addr;
    bool done;
};
struct CaptureEntry {
    uint8_t bytes[kCaptureBytes];
    uint8_t stored;
    uint16_t len;
    uint32_t addr, pc, ra;
    uint64_t count;
    Term term;
    bool xl;
};

std::string g_dir;
std::string g_lang = "en";
bool g_capture_on = false;
bool g_apply_armed = false;

// Every dispatch would call the hook; while it would return at once the
// dispatch records are told to skip it. Called after each change of the
// two switches and whenever the hooks are installed.
void note_quiet() {
    g_psx_xlate_quiet =
        g_psx_mod_exec.xlate_on_dispatch == &text_xlate_on_dispatch && !g_capture_on && !g_apply_armed ? 1u : 0u;
}
std::atomic<uint64_t> g_calls{0}, g_hits{0};
std::mutex g_mtx;
std::unordered_map<uint64_t, TableEntry> g_table;
std::vector<GlyphLabel> g_glyph_labels;
int g_glyph_pending = 0;
std::vector<VramPatch> g_vram_patches;
int g_vram_patch_n = 0;
std::vector<MsgInplace> g_msg_inplace;
int g_msg_inplace_pending = 0;
std::vector<MsgSep> g_msg_seps;
int g_msg_sep_pending = 0;
std::unordered_map<uint64_t, CaptureEntry> g_inv;
std::array<std::atomic<uint32_t>, kScratchSlots> g_scratch_ring{};
std::atomic<uint32_t> g_scratch_pos{0};

OnceSwitch s_le{PSX_SW_XLATE_LE};
OnceSwitch s_allow_nul{PSX_SW_XLATE_ALLOW_NUL};

using Tamarind::platform::path_utf8;
using Tamarind::platform::utf8_path;

bool passthrough() { return g_lang.empty() || g_lang == "jp" || g_lang == "off"; }

// ---- Table files ----

using Table = toml::value::table_type;

const toml::value* find_key(const Table& t, const std::string& key) {
    const auto it = t.find(key);
    return it == t.end() ? nullptr : &it->second;
}
// An address or width: a negative number or one past 32 bits is none (cut
// to its low bits, -1 would be a width of 4 GiB and 0x180050000 another
// address).
std::optional<uint32_t> int_key(const Table& t, const char* key) {
    const toml::value* v = find_key(t, key);
    if (!v || !v->is_integer() || v->as_integer() < 0 || v->as_integer() > 0xFFFFFFFFll) return std::nullopt;
    return static_cast<uint32_t>(v->as_integer());
}
std::optional<std::string> str_key(const Table& t, const std::string& key) {
    const toml::value* v = find_key(t, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->as_string().str;
}
// The element's text in the current language, falling back to "en" only
// when the language key is absent; empty when there is no usable text.
std::string lang_text(const Table& t, const std::string& suffix) {
    const toml::value* v = find_key(t, g_lang + suffix);
    if (!v) v = find_key(t, "en" + suffix);
    if (!v || !v->is_string()) return {};
    return v->as_string().str;
}

Term term_of(const Table& t) {
    const std::string s = str_key(t, "term").value_or("nul");
    if (s == "ffff" || s == "FFFF") return Term::ffff;
    if (s == "none") return Term::none;
    return Term::nul;
}

struct LoadCounts {
    size_t entries = 0, labels = 0, patches = 0;
};

void read_entry(const Table& t, LoadCounts& n) {
    const std::vector<uint8_t> src = hex_to_bytes(str_key(t, "src_hex").value_or(""));
    if (src.empty()) return;
    std::string text = lang_text(t, "");
    if (text.empty()) return;
    const Term term = term_of(t);
    const uint32_t ram_addr = int_key(t, "ram_addr").value_or(0);
    if (ram_addr != 0) g_msg_inplace.push_back({ram_addr, src, text, term, false});
    g_table[record_hash(src.data(), src.size())] = {std::move(text), term};
    ++n.entries;
}

void read_glyph_label(const Table& t, LoadCounts& n) {
    const std::optional<uint32_t> addr = int_key(t, "addr");
    if (!addr || *addr == 0) return;
    std::vector<uint8_t> src = hex_to_bytes(str_key(t, "src_hex").value_or(""));
    if (src.empty()) return;
    std::string text = lang_text(t, "");
    if (text.empty()) return;
    const toml::value* given = find_key(t, "width");
    if (given && given->is_integer() && !int_key(t, "width")) return;
    const uint32_t width = int_key(t, "width").value_or(static_cast<uint32_t>(src.size()));
    if (width == 0 || width < src.size()) return;
    g_glyph_labels.push_back({*addr, width, std::move(src), std::move(text), false});
    ++n.labels;
}

void read_vram_patch(const Table& t, LoadCounts& n) {
    const std::optional<std::string> src_hex = str_key(t, "src_hex");
    if (!src_hex) return;
    const auto sint = [&](const char* key, int fallback) {
        const std::optional<uint32_t> v = int_key(t, key);
        return v ? static_cast<int>(*v) : fallback;
    };
    const int x = sint("x", -1), y = sint("y", -1), w = sint("w", 0), h = sint("h", 0);
    if (x < 0 || y < 0 || w < 1 || h < 1 || int64_t{x} + w > 1024 || int64_t{y} + h > 512) return;
    const std::string dst_hex = lang_text(t, "_hex");
    if (dst_hex.empty()) return;
    std::vector<uint16_t> src = hex_to_halfwords(*src_hex), dst = hex_to_halfwords(dst_hex);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (src.size() != count || dst.size() != count) return;
    g_vram_patches.push_back({x, y, w, h, std::move(src), std::move(dst), 0});
    ++n.patches;
}

void read_msg_sep(const Table& t) {
    const std::optional<uint32_t> addr = int_key(t, "addr");
    if (!addr || *addr == 0) return;
    g_msg_seps.push_back({*addr, false});
}

template <typename Read>
void read_array(const toml::value& doc, const char* key, Read read) {
    const toml::value* v = find_key(doc.as_table(), key);
    if (!v || !v->is_array()) return;
    for (const toml::value& element : v->as_array()) {
        if (element.is_table()) read(element.as_table());  // anything else is skipped
    }
}

void load_tables_locked() {
    g_table.clear();
    g_glyph_labels.clear();
    g_vram_patches.clear();
    g_msg_inplace.clear();
    g_msg_seps.clear();
    g_glyph_pending = g_vram_patch_n = g_msg_inplace_pending = g_msg_sep_pending = 0;
    for (auto& [hash, capture] : g_inv) capture.xl = false;

    namespace fs = std::filesystem;
    std::error_code ec;
    if (g_dir.empty() || !fs::is_directory(utf8_path(g_dir), ec)) {
        g_apply_armed = false;
        note_quiet();
        return;
    }
    const bool pass = passthrough();
    // Name order, so that which of two equal entries wins does not depend on
    // the file system.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(utf8_path(g_dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code file_ec;
        if (it->path().extension() == ".toml" && fs::is_regular_file(it->path(), file_ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    LoadCounts n;
    size_t file_count = 0;
    for (const fs::path& file : files) {
        toml::value doc;
        std::string bytes, why;
        try {
            if (!Tamarind::platform::read_regular_file(file, bytes, &why)) throw std::runtime_error(why);
            doc = TamarindV4::cfg::parse_text(std::move(bytes), file.string());
        } catch (const std::exception& e) {
            // A table that cannot be used never stops the others; its author
            // learns why.
            std::fprintf(stderr, "[xlate] skipped %s: %s\n", file.string().c_str(), e.what());
            continue;
        }
        if (!doc.is_table()) continue;
        ++file_count;
        read_array(doc, "entry", [&](const Table& t) { read_entry(t, n); });
        if (pass) continue;
        read_array(doc, "glyph_label", [&](const Table& t) { read_glyph_label(t, n); });
        read_array(doc, "vram_patch", [&](const Table& t) { read_vram_patch(t, n); });
        read_array(doc, "msg_sep", [&](const Table& t) { read_msg_sep(t); });
    }

    g_glyph_pending = static_cast<int>(g_glyph_labels.size());
    g_vram_patch_n = static_cast<int>(g_vram_patches.size());
    g_msg_inplace_pending = static_cast<int>(g_msg_inplace.size());
    g_msg_sep_pending = static_cast<int>(g_msg_seps.size());
    g_apply_armed = !pass && (!g_table.empty() || !g_glyph_labels.empty() || !g_vram_patches.empty() ||
                              !g_msg_inplace.empty() || !g_msg_seps.empty());
    note_quiet();
    for (auto& [hash, capture] : g_inv) capture.xl = g_table.count(hash) != 0;
    std::fprintf(stderr,
                 "[xlate] loaded %zu entries + %zu glyph-labels + %zu vram-patches + %zu msg-inplace from %zu file(s) "
                 "in %s (lang=%s apply=%s)\n",
                 n.entries, n.labels, n.patches, g_msg_inplace.size(), file_count, g_dir.c_str(), g_lang.c_str(),
                 g_apply_armed ? "on" : "off");
}

// ---- Guest writes ----

void gwb(uint8_t* ram, uint32_t addr, uint8_t value) {
    if (!is_ram(addr)) return;
    ram[ram_offset(addr)] = value;
    psx_kernel_bless_note_range(ram_offset(addr), 1);
}

void write_bytes(uint8_t* ram, uint32_t addr, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) gwb(ram, addr + static_cast<uint32_t>(i), bytes[i]);
}

void bless_text(uint8_t* ram, uint32_t addr, uint32_t length) {
    if (is_ram(addr)) dirty_ram_text_bless(addr & 0x1FFFFFFFu, ram + ram_offset(addr), length);
}

bool ram_holds(const uint8_t* ram, uint32_t addr, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t a = addr + static_cast<uint32_t>(i);
        if (!is_ram(a) || ram[ram_offset(a)] != bytes[i]) return false;
    }
    return true;
}

// Pair encoding with the game's control pairs for line feed, form feed and
// carriage return.
void pair_encode_message(const std::string& text, std::vector<uint8_t>& out) {
    for (uint32_t c : utf8_code_points(text)) {
        if (c == 0x0A) out.insert(out.end(), {0xFE, 0xFF});
        else if (c == 0x0C) out.insert(out.end(), {0x30, 0xFC});
        else if (c == 0x0D) out.insert(out.end(), {0x10, 0xFC});
        else sj_pair(c, out);
    }
}

void pad_full_width(std::vector<uint8_t>& out, size_t capacity) {
    while (out.size() + 2 <= capacity) out.insert(out.end(), {0x40, 0x81});
}

// ---- Periodic passes ----

void glyph_pass(uint8_t* ram) {
    std::lock_guard<std::mutex> lock(g_mtx);
    int pending = 0;
    for (GlyphLabel& label : g_glyph_labels) {
        if (label.patched || label.text.empty() || label.width == 0) continue;
        // Every byte of the label in RAM: a width that wraps 32 bits or runs
        // from one mirror of RAM into the next has both ends there.
        const uint64_t first = label.addr & 0x1FFFFFFFu;
        if (!is_ram(label.addr) || first + label.width > 0x800000u || label.width < label.src.size() ||
            !ram_holds(ram, label.addr, label.src)) {
            ++pending;
            continue;
        }
        const size_t capacity = label.width & ~1u;
        std::vector<uint8_t> out;
        for (uint32_t c : utf8_code_points(label.text)) {
            if (out.size() + 2 > capacity) break;
            sj_pair(c, out);
        }
        pad_full_width(out, capacity);
        if (out.empty()) {
            ++pending;
            continue;
        }
        write_bytes(ram, label.addr, out);
        bless_text(ram, label.addr, static_cast<uint32_t>(out.size()));
        label.patched = true;
    }
    g_glyph_pending = pending;
}

void inplace_pass(uint8_t* ram) {
    std::lock_guard<std::mutex> lock(g_mtx);
    int pending = 0;
    for (MsgInplace& msg : g_msg_inplace) {
        if (msg.patched || msg.text.empty() || msg.src.empty()) continue;
        const uint32_t n = static_cast<uint32_t>(msg.src.size());
        if (!is_ram(msg.ram_addr) || !is_ram(msg.ram_addr + n - 1) || !ram_holds(ram, msg.ram_addr, msg.src)) {
            ++pending;
            continue;
        }
        std::vector<uint8_t> out;
        pair_encode_message(msg.text, out);
        while (out.size() > msg.src.size()) out.resize(out.size() >= 2 ? out.size() - 2 : 0);
        if (out.empty()) {
            msg.patched = true;
            continue;
        }
        if (msg.term != Term::none) pad_full_width(out, msg.src.size());
        write_bytes(ram, msg.ram_addr, out);
        const uint32_t end = msg.ram_addr + static_cast<uint32_t>(out.size());
        if (msg.term == Term::ffff) {
            if (is_ram(end + 1)) {
                gwb(ram, end, 0xFF);
                gwb(ram, end + 1, 0xFF);
            }
        } else if (msg.term == Term::nul) {
            gwb(ram, end, 0x00);
        }
        bless_text(ram, msg.ram_addr, static_cast<uint32_t>(out.size()) + 2);
        msg.patched = true;
    }
    g_msg_inplace_pending = pending;
}

void separator_pass(uint8_t* ram) {
    std::lock_guard<std::mutex> lock(g_mtx);
    int pending = 0;
    for (MsgSep& sep : g_msg_seps) {
        if (sep.done) continue;
        if (!is_ram(sep.addr) || !is_ram(sep.addr + 1) || ram[ram_offset(sep.addr)] != 0x40 ||
            ram[ram_offset(sep.addr + 1)] != 0x81) {
            ++pending;
            continue;
        }
        gwb(ram, sep.addr, 0xFF);
        gwb(ram, sep.addr + 1, 0xFF);
        bless_text(ram, sep.addr, 2);
        sep.done = true;
    }
    g_msg_sep_pending = pending;
}

// ---- The dispatch hook ----

bool at_record_boundary(const uint8_t* ram, uint32_t v) {
    if (!is_ram(v - 1) || rd(ram, v - 1) == 0) return true;
    return is_ram(v - 2) && rd(ram, v - 2) == 0xFF && rd(ram, v - 1) == 0xFF;
}

bool in_scratch_copy(uint32_t v) {
    for (const std::atomic<uint32_t>& slot : g_scratch_ring) {
        const uint32_t s = slot.load(std::memory_order_relaxed);
        if (s != 0 && s <= v && v - s <= 515) return true;
    }
    return false;
}

void capture(const uint8_t* record, size_t len, Term term, uint64_t hash, uint32_t v, uint32_t pc, uint32_t ra) {
    std::lock_guard<std::mutex> lock(g_mtx);
    const auto it = g_inv.find(hash);
    if (it != g_inv.end()) {
        ++it->second.count;
        it->second.addr = v;
        it->second.pc = pc;
        it->second.ra = ra;
        return;
    }
    if (g_inv.size() >= kCaptureMax) return;
    CaptureEntry e{};
    e.stored = static_cast<uint8_t>(std::min(len, kCaptureBytes));
    std::memcpy(e.bytes, record, e.stored);
    e.len = static_cast<uint16_t>(len);
    e.addr = v;
    e.pc = pc;
    e.ra = ra;
    e.count = 1;
    e.term = term;
    e.xl = g_table.count(hash) != 0;
    g_inv.emplace(hash, e);
}

// A byte below 0x20 outside a double-byte pair (other than line feed and
// 0x10) marks a record the game parses as codes, not text.
bool has_control_bytes(const uint8_t* record, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        const uint8_t c = record[i];
        if (is_lead(c) && i + 1 < len && is_trail(record[i + 1])) {
            ++i;
            continue;
        }
        if (c < 0x20 && c != 0x0A && c != 0x10) return true;
    }
    return false;
}

// Hands the called function a translated copy below its stack. `copies`
// counts the copies this call has written: each one goes 520 bytes (one
// copy at its longest) below the one before, since at one place a later
// argument's copy would overwrite an earlier one's and both registers would
// name the last string. None goes below the lowest place a first copy can
// take (physical 0x700, under the lowest stack allowed).
constexpr uint32_t kCopyStride = 0x208;
constexpr uint32_t kCopyFloor = 0x700;

bool apply(CPUState* ctx, uint8_t* ram, int reg, const uint8_t* record, size_t len, Term record_term, uint64_t hash,
           uint32_t& copies) {
    TableEntry entry;
    {
        std::lock_guard<std::mutex> lock(g_mtx);
        const auto it = g_table.find(hash);
        if (it == g_table.end()) return false;
        entry = it->second;
    }
    if (record_term != Term::ffff && !s_allow_nul.get() && has_control_bytes(record, len)) return false;
    std::vector<uint8_t> encoded;
    sj_transcode(entry.text, encoded);
    if (encoded.empty()) return false;
    const Term term = entry.term == Term::nul ? record_term : entry.term;
    std::vector<uint8_t> out;
    out.reserve(encoded.size() + 8);
    for (uint8_t b : encoded) {
        if (b == 0x0A) {
            if (term == Term::ffff) out.insert(out.end(), {0xFE, 0xFF});
        } else if (b == 0x0C) {
            out.insert(out.end(), {0x30, 0xFC});
        } else if (b == 0x0D) {
            out.insert(out.end(), {0x10, 0xFC});
        } else {
            out.push_back(b);
        }
    }
    const uint32_t sp = ctx->gpr[29];
    if (sp <= 0x80000FFFu || out.size() > kRecordMax) return false;
    const uint32_t first = (sp - 0x900u) & ~7u;
    const uint32_t below = copies * kCopyStride;
    if (below > 0 && (!is_ram(first) || (first & 0x1FFFFFFFu) < kCopyFloor + below)) return false;
    const uint32_t z = first - below;
    const uint32_t n = static_cast<uint32_t>(out.size());
    if (!is_ram(z) || !is_ram(z + n + 2)) return false;
    write_bytes(ram, z, out);
    if (term == Term::ffff) {
        gwb(ram, z + n, 0xFF);
        gwb(ram, z + n + 1, 0xFF);
    } else {
        gwb(ram, z + n, 0x00);
    }
    g_scratch_ring[g_scratch_pos.fetch_add(1) % kScratchSlots].store(z, std::memory_order_relaxed);
    ctx->gpr[reg] = z;
    g_hits.fetch_add(1);
    ++copies;
    return true;
}

// ---- Debug view ----

// Formatted writes cut at the end of the buffer; `total` sums what each
// write reported, as the limits of the lists count it.
struct Out {
    char* buf;
    int size;
    int total = 0;
    int pos = 0;
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        const int n = pos < size ? std::vsnprintf(buf + pos, static_cast<size_t>(size - pos), fmt, ap) : 0;
        va_end(ap);
        if (n <= 0) return;
        total += n;
        pos = std::min(pos + n, size - 1);
    }
};

// JSON string contents: quotes, backslashes and control bytes escaped, and
// bytes that are not UTF-8 replaced, so that every reply parses.
std::string json_escape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = static_cast<uint8_t>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
            bool ok = n != 0 && i + n <= s.size();
            for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80;
            if (ok && n == 3) {
                const uint8_t c1 = static_cast<uint8_t>(s[i + 1]);
                ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
            }
            if (ok && n == 4) {
                const uint8_t c1 = static_cast<uint8_t>(s[i + 1]);
                ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
            }
            if (ok) {
                out.append(s, i, n);
                i += n;
            } else {
                out += "\\ufffd";
                ++i;
            }
        }
    }
    return out;
}

int vram_patches_apply_locked(int x, int y, int w, int h, bool force) {
    int written = 0;
    for (VramPatch& p : g_vram_patches) {
        if (!force && !(p.x >= x && p.y >= y && p.x + p.w <= x + w && p.y + p.h <= y + h)) continue;
        bool match = true;
        for (int r = 0; match && r < p.h; ++r) {
            for (int c = 0; match && c < p.w; ++c) match = gr_vram_read(p.x + c, p.y + r) == p.src[r * p.w + c];
        }
        if (!match) continue;
        for (int r = 0; r < p.h; ++r) {
            for (int c = 0; c < p.w; ++c) gr_vram_write(p.x + c, p.y + r, p.dst[r * p.w + c]);
        }
        ++p.applied;
        ++written;
    }
    return written;
}

void debug_stats(Out& o) {
    size_t glyph_patched = 0, inplace_patched = 0;
    unsigned long long vram_applied = 0;
    for (const GlyphLabel& l : g_glyph_labels) glyph_patched += l.patched;
    for (const MsgInplace& m : g_msg_inplace) inplace_patched += m.patched;
    for (const VramPatch& p : g_vram_patches) vram_applied += p.applied;
    o.add("{\"lang\":\"%s\",\"apply\":%s,\"capture\":%s,\"table_entries\":%zu,\"distinct_captured\":%zu,"
          "\"calls\":%llu,\"hits\":%llu,\"glyph_labels\":%zu,\"glyph_patched\":%zu,\"glyph_pending\":%d,"
          "\"vram_patches\":%zu,\"vram_applied\":%llu,\"msg_inplace\":%zu,\"msg_inplace_patched\":%zu,"
          "\"msg_inplace_pending\":%d}",
          json_escape(g_lang).c_str(), g_apply_armed ? "true" : "false", g_capture_on ? "true" : "false",
          g_table.size(), g_inv.size(), static_cast<unsigned long long>(g_calls.load()),
          static_cast<unsigned long long>(g_hits.load()), g_glyph_labels.size(), glyph_patched, g_glyph_pending,
          g_vram_patches.size(), vram_applied, g_msg_inplace.size(), inplace_patched, g_msg_inplace_pending);
}

void debug_vpatch(Out& o) {
    const int now = g_apply_armed ? vram_patches_apply_locked(0, 0, 0, 0, true) : 0;
    o.add("{\"applied_now\":%d,\"patches\":[", now);
    bool first = true;
    for (const VramPatch& p : g_vram_patches) {
        if (o.total >= o.size - 159) break;
        o.add("%s{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"applied\":%llu}", first ? "" : ",", p.x, p.y, p.w, p.h,
              static_cast<unsigned long long>(p.applied));
        first = false;
    }
    o.add("]}");
}

void debug_glyph(Out& o) {
    o.add("[");
    bool first = true;
    for (const GlyphLabel& l : g_glyph_labels) {
        if (o.total >= o.size - 255) break;
        o.add("%s{\"addr\":\"%08x\",\"width\":%u,\"patched\":%s,\"en\":\"%s\"}", first ? "" : ",", l.addr, l.width,
              l.patched ? "true" : "false", json_escape(l.text).c_str());
        first = false;
    }
    o.add("]");
}

void debug_captures(Out& o, bool untranslated_only) {
    o.add("[");
    bool first = true;
    for (const auto& [hash, e] : g_inv) {
        if (untranslated_only && e.xl) continue;
        if (o.total >= o.size - 511) break;
        o.add("%s{\"hash\":\"%016llx\",\"addr\":\"%08x\",\"pc\":\"%08x\",\"ra\":\"%08x\",\"len\":%u,\"count\":%llu,"
              "\"term\":\"%s\",\"xl\":%s,\"hex\":\"",
              first ? "" : ",", static_cast<unsigned long long>(hash), e.addr, e.pc, e.ra, e.len,
              static_cast<unsigned long long>(e.count), e.term == Term::ffff ? "ffff" : "nul", e.xl ? "true" : "false");
        for (int i = 0; i < e.stored && o.total < o.size - 4; ++i) o.add("%02x", e.bytes[i]);
        o.add("\"}");
        first = false;
    }
    o.add("]");
}

}  // namespace

// ---- Text rules ----

std::vector<uint8_t> hex_to_bytes(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::vector<uint16_t> hex_to_halfwords(const std::string& text) {
    const std::vector<uint8_t> bytes = hex_to_bytes(text);
    std::vector<uint16_t> out;
    if (bytes.empty() || bytes.size() % 2 != 0) return out;
    for (size_t i = 0; i < bytes.size(); i += 2) out.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return out;
}

uint64_t record_hash(const uint8_t* bytes, size_t length) {
    uint64_t h = kHashStart;
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * kHashPrime;
    return h;
}

bool sj_first_byte_textish(uint8_t byte) { return is_single_text(byte) || is_lead(byte); }

bool sj_read_record(const uint8_t* ram, uint32_t addr, uint8_t* out, size_t* len, Term* term) {
    if (!is_ram(addr) || !sj_first_byte_textish(rd(ram, addr))) return false;
    size_t i = 0, consumed = 0, doubles = 0, text = 0;
    Term end = Term::nul;
    uint32_t a = addr;
    for (;;) {
        const uint8_t c = rd(ram, a);
        if (c == 0x00) break;
        if (c == 0xFF && is_ram(a + 1) && rd(ram, a + 1) == 0xFF) {
            end = Term::ffff;
            break;
        }
        if (is_lead(c) && is_ram(a + 1) && is_trail(rd(ram, a + 1))) {
            if (i + 2 > kRecordMax) return false;
            out[i++] = c;
            out[i++] = rd(ram, a + 1);
            ++doubles;
            ++text;
            consumed += 2;
            a += 2;
        } else {
            if (i >= kRecordMax) return false;
            out[i++] = c;
            if (is_single_text(c)) ++text;
            ++consumed;
            ++a;
        }
        if (consumed > 511) return false;
        if (!is_ram(a)) break;
    }
    if (doubles < 2 && text < 3) return false;
    *len = i;
    *term = end;
    return true;
}

bool sj_capture_worthy(const uint8_t* bytes, size_t len) {
    if (len <= 3) return false;
    size_t d = 0, j = 0, k = 0;
    for (size_t i = 0; i < len;) {
        const uint8_t c = bytes[i];
        if (i + 1 < len && is_lead(c) && is_trail(bytes[i + 1])) {
            const uint8_t t = bytes[i + 1];
            ++d;
            if ((c >= 0x81 && c <= 0x83) || (c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEA)) ++j;
            if (c == 0x83 || (c == 0x82 && t > 0x4E)) ++k;
            i += 2;
        } else {
            ++i;
        }
    }
    return k >= 2 && d >= 1 && 5 * j >= 4 * d && 4 * j >= len;
}

uint16_t sj_code(uint32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(0x8200 + c + 0x1F);
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(0x8200 + c + 0x20);
    if (c >= '0' && c <= '9') return static_cast<uint16_t>(0x8200 + c + 0x1F);
    switch (c) {
        case '!': return 0x8149;
        case '"': return 0x8168;
        case '$': return 0x8190;
        case '%': return 0x8193;
        case '&': return 0x8195;
        case '\'': return 0x8166;
        case '(': return 0x8169;
        case ')': return 0x816A;
        case '*': return 0x8196;
        case '+': return 0x817B;
        case ',': return 0x8143;
        case '-': return 0x817C;
        case '.': return 0x8144;
        case '/': return 0x815E;
        case ':': return 0x8146;
        case ';': return 0x8147;
        case '<': return 0x8183;
        case '=': return 0x8181;
        case '>': return 0x8184;
        case '?': return 0x8148;
        case '@': return 0x8197;
        case '[': return 0x816D;
        case ']': return 0x816E;
        case '_': return 0x8151;
        default: return 0x8140;
    }
}

std::vector<uint32_t> utf8_code_points(const std::string& utf8) {
    std::vector<uint32_t> out;
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
        } else if (b >= 0xC0 && b <= 0xDF && i + 1 < n) {
            out.push_back((b & 0x1Fu) << 6 | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n) {
            out.push_back((b & 0x0Fu) << 12 | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu) << 6 |
                          (static_cast<uint8_t>(utf8[i + 2]) & 0x3Fu));
            i += 3;
        } else {
            out.push_back(0x3000);  // the full-width space
            ++i;
        }
    }
    return out;
}

void sj_transcode(const std::string& utf8, std::vector<uint8_t>& out) {
    const bool le = s_le.get();
    for (uint32_t c : utf8_code_points(utf8)) {
        if (c == 0x0A || c == 0x0C || c == 0x0D) {
            out.push_back(static_cast<uint8_t>(c));
            continue;
        }
        const uint16_t code = sj_code(c);
        const uint8_t lead = static_cast<uint8_t>(code >> 8), trail = static_cast<uint8_t>(code);
        if (le) out.insert(out.end(), {trail, lead});
        else out.insert(out.end(), {lead, trail});
    }
}

void sj_pair(uint32_t code_point, std::vector<uint8_t>& out) {
    const uint16_t code = sj_code(code_point);
    out.insert(out.end(), {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)});
}

}  // namespace TamarindV4::xlate

using namespace TamarindV4::xlate;

extern "C" void text_xlate_init(const char* base_dir, const char* default_lang) {
    if (const char* env = psx_switch(PSX_SW_LANG); env && *env) g_lang = env;
    else if (default_lang && *default_lang) g_lang = default_lang;
    if (base_dir && *base_dir)
        g_dir = path_utf8(utf8_path(base_dir) / "translations");
    if (const char* cap = psx_switch(PSX_SW_XLATE_CAPTURE); cap) {
        if (cap[0] == '0') g_capture_on = false;
        else if (cap[0] == '1') g_capture_on = true;
    }
    std::lock_guard<std::mutex> lock(g_mtx);
    load_tables_locked();
}

extern "C" void text_xlate_reset_for_tests(void) {
    std::lock_guard<std::mutex> lock(g_mtx);
    g_dir.clear();
    g_lang = "en";
    g_capture_on = false;
    g_apply_armed = false;
    note_quiet();
    g_calls = 0;
    g_hits = 0;
    g_table.clear();
    g_glyph_labels.clear();
    g_vram_patches.clear();
    g_msg_inplace.clear();
    g_msg_seps.clear();
    g_glyph_pending = g_vram_patch_n = g_msg_inplace_pending = g_msg_sep_pending = 0;
    g_inv.clear();
    for (std::atomic<uint32_t>& slot : g_scratch_ring) slot = 0;
    g_scratch_pos = 0;
    // The one-time switches are read again on their next use.
    s_le.state = -1;
    s_allow_nul.state = -1;
}

extern "C" void text_xlate_note_hooks(void) { note_quiet(); }

extern "C" void text_xlate_on_dispatch(CPUState* ctx, uint32_t pc) {
    if (!g_capture_on && !g_apply_armed) return;
    uint8_t* ram = memory_get_ram_ptr();
    if (!ram) return;
    const uint64_t n = g_calls.fetch_add(1);
    if (g_apply_armed && (n & 0x1FF) == 0) {
        if (g_glyph_pending > 0) glyph_pass(ram);
        if (g_msg_inplace_pending > 0) inplace_pass(ram);
        if (g_msg_sep_pending > 0) separator_pass(ram);
    }
    uint32_t copies = 0;
    for (int reg = 4; reg <= 7; ++reg) {
        const uint32_t v = ctx->gpr[reg];
        if (!is_ram(v) || !sj_first_byte_textish(ram[ram_offset(v)])) continue;
        if (in_scratch_copy(v)) continue;
        uint8_t record[kRecordMax];
        size_t len = 0;
        Term term = Term::nul;
        if (!sj_read_record(ram, v, record, &len, &term)) continue;
        const uint64_t hash = record_hash(record, len);
        if (g_capture_on && at_record_boundary(ram, v) && sj_capture_worthy(record, len))
            capture(record, len, term, hash, v, pc, ctx->gpr[31]);
        if (g_apply_armed) apply(ctx, ram, reg, record, len, term, hash, copies);
    }
}

extern "C" void text_xlate_vram_upload(int x, int y, int w, int h) {
    if (g_vram_patch_n <= 0 || !g_apply_armed) return;
    std::lock_guard<std::mutex> lock(g_mtx);
    vram_patches_apply_locked(x, y, w, h, false);
}

extern "C" void text_xlate_set_language(const char* lang) {
    const char* env = psx_switch(PSX_SW_LANG);
    const std::string next = env && *env ? env : lang ? lang : "";
    std::lock_guard<std::mutex> lock(g_mtx);
    if (next == g_lang) return;
    g_lang = next;
    load_tables_locked();
}

extern "C" int text_xlate_debug_json(const char* sub, char* buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    const std::string view = sub ? sub : "stats";
    std::lock_guard<std::mutex> lock(g_mtx);
    Out o{buf, size};
    if (view == "reload") {
        load_tables_locked();
        o.add("{\"reloaded\":true,\"entries\":%zu}", g_table.size());
    } else if (view == "stats") {
        debug_stats(o);
    } else if (view == "vpatch") {
        debug_vpatch(o);
    } else if (view == "glyph") {
        debug_glyph(o);
    } else {
        debug_captures(o, view == "todo");
    }
    return o.total;
}
