// The machine-state image: writer, checker and loader.
//
// Writing walks a list of planned sections (id, length, producer) so that the
// raw capture can reserve the whole image once and every mode writes the same
// sections in the same order. Loading has two passes: the first reads and
// checks everything (digests, lengths, each device block through its own
// validation) without touching the machine; only an image that passed all of
// it is applied.
#include "runtime/bios/boot_state.h"

#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "runtime/bios/bios_module.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/icache.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/ram_size.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/core/video_timing.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"
#include "runtime/core/ring_clear.h"
#include "platform/regular_file.h"

extern "C" {
uint32_t g_boot_state_cpu_timing_restored;
}

namespace {

// The layout constant of this build: images of builds with another value
// are refused (as are those of another code generator, whose hash the
// header also carries).
constexpr uint32_t kLayoutConstant = 0x2C6B9E11u;

constexpr uint32_t kVramBytes = 1024u * 512u * 2u;
constexpr uint32_t kVramRows = 512u;
constexpr uint32_t kVramRowBytes = 2048u;
constexpr uint32_t kCpuWords = 131u;
constexpr uint32_t kCompressAtLeast = 256u;
constexpr uint64_t kFirstGrowth = 256u * 1024u;
constexpr uint64_t kRawRounding = 64u * 1024u;
constexpr uint32_t kDigestEntryBytes = 16u;

// ---- Module state ----

uint8_t s_vram_mirror[kVramBytes];
uint32_t s_vram_mirror_valid = 0;
uint32_t s_last_vram_dirty_rows = kVramRows;
uint32_t s_last_vram_incremental = 0;
// What the last load wrote into VRAM: -1 all of it (or unknown), 0 nothing,
// 1 the box x0, y0, x1, y1.
int s_last_vram_change = -1;
int s_last_vram_box[4] = {0, 0, 1023, 511};

void note_vram_change(int change, int x0 = 0, int y0 = 0, int x1 = 1023, int y1 = 511) {
    s_last_vram_change = change;
    s_last_vram_box[0] = x0;
    s_last_vram_box[1] = y0;
    s_last_vram_box[2] = x1;
    s_last_vram_box[3] = y1;
}
char s_capture_path[512];
uint32_t s_capture_checksum = 0, s_capture_entry_pc = 0;
BootStateModSnapshot s_mods{};
char s_last_error[480];
BootStateDiscSource s_disc_source = nullptr;
char s_disc_refusal[400];
constexpr size_t kDiscTextMax = 160;

// The mounted disc's text as the source names it, cut to what an image holds.
std::string current_disc() {
    const char* text = s_disc_source ? s_disc_source() : nullptr;
    if (!text) return {};
    return std::string(text, strnlen(text, kDiscTextMax));
}

// A disc text "<serial>|<tracks>|<content>" as a player reads it: its serial.
std::string disc_serial(const std::string& text) {
    const std::string serial = text.substr(0, text.find('|'));
    return serial.empty() ? "a disc without a boot serial" : serial;
}

// The disc text up to its third field: what states made before discs were
// told apart by their content record.
std::string serial_and_tracks(const std::string& text) {
    const size_t first = text.find('|');
    return first == std::string::npos ? text : text.substr(0, text.find('|', first + 1));
}

// Why a state made on the disc the text made_on names may not load on the
// mounted one; "" when it may. A state that records no content field (made
// before it was recorded) is compared by serial and tracks alone.
std::string other_disc_reason(const std::string& made_on, const std::string& mounted) {
    if (made_on == mounted) return {};
    const std::string was = disc_serial(made_on), is = disc_serial(mounted);
    if (was != is) return "This state was made on another disc (" + was + "), not on " + is;
    const bool old_state = made_on.find('|') == std::string::npos ||
                           made_on.find('|', made_on.find('|') + 1) == std::string::npos;
    if (serial_and_tracks(made_on) != serial_and_tracks(mounted)) {
        return "This state was made on another image of " + is + " whose tracks differ from this one's";
    }
    if (old_state) return {};
    if (made_on.find('|') == 0) {
        return "This state was made on another disc without a boot serial: its tracks are the same as this one's, "
               "its data is not";
    }
    return "This state was made on another image of " + is + " whose data differs from this one's";
}

// Why the last load or check failed, kept for callers to show; a refusal
// also goes to standard error as "boot_state: reject — <why>".
void vset_error(bool print, const char* fmt, va_list ap) {
    std::vsnprintf(s_last_error, sizeof s_last_error, fmt, ap);
    if (print) std::fprintf(stderr, "boot_state: reject \xE2\x80\x94 %s\n", s_last_error);
}
void set_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void set_error(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vset_error(false, fmt, ap);
    va_end(ap);
}
void reject(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void reject(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vset_error(true, fmt, ap);
    va_end(ap);
}

// ---- Mod snapshot providers (none installed: no providers) ----

int mods_ready() { return s_mods.ready ? s_mods.ready() : 1; }
uint32_t mods_cookie() { return s_mods.layout_cookie ? s_mods.layout_cookie() : 0; }
int mods_cookie_matches(uint32_t c) {
    return s_mods.layout_cookie_matches ? s_mods.layout_cookie_matches(c) : c == mods_cookie();
}

// ---- Little-endian words ----

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16), p[3] = static_cast<uint8_t>(v >> 24);
}
void put64(uint8_t* p, uint64_t v) {
    put32(p, static_cast<uint32_t>(v));
    put32(p + 4, static_cast<uint32_t>(v >> 32));
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint64_t get64(const uint8_t* p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }

// The GTE's leading-count result: how many leading bits of v equal its sign.
uint32_t leading_sign_bits(uint32_t v) {
    const uint32_t x = (v & 0x80000000u) ? ~v : v;
    return x == 0 ? 32u : static_cast<uint32_t>(__builtin_clz(x));
}

// ---- Writing ----

bool grow(BootStateTarget* t, uint64_t need) {
    if (need <= t->capacity && t->buffer) return true;
    uint64_t cap;
    if (t->raw) {
        cap = (need + kRawRounding - 1) / kRawRounding * kRawRounding;
    } else if (t->capacity == 0 && need <= kFirstGrowth) {
        cap = kFirstGrowth;
    } else {
        cap = std::max<uint64_t>(t->capacity, kFirstGrowth);
        while (cap < need) cap *= 2;
    }
    if (cap > SIZE_MAX) return false;
    void* p = std::realloc(t->buffer, static_cast<size_t>(cap));
    if (!p) return false;
    t->buffer = static_cast<uint8_t*>(p);
    t->capacity = cap;
    return true;
}

bool bs_write(BootStateTarget* t, const void* data, size_t n) {
    if (n == 0) return true;
    if (t->file) {
        if (std::fwrite(data, 1, n, t->file) != n) return false;
    } else {
        if (!grow(t, t->written + n)) return false;
        std::memcpy(t->buffer + t->written, data, n);
    }
    t->written += n;
    return true;
}

struct Digest {
    uint32_t id;
    uint64_t hash;
};

// One planned section: its id and length, and what writes its payload.
struct Plan {
    uint32_t id;
    uint64_t length;
    std::function<bool(uint8_t*)> fill;
};

class Writer {
public:
    explicit Writer(BootStateTarget* t) : t_(t) {}

    bool header(const uint8_t (&h)[BOOT_STATE_HEADER_BYTES]) {
        header_hash_ = XXH3_64bits(h, sizeof h);
        return bs_write(t_, h, sizeof h);
    }

    // Raw mode reserves the section and lets the producer write in place;
    // the other modes fill a temporary buffer and may compress it.
    bool section(const Plan& p) {
        if (t_->raw && !t_->file) {
            const uint64_t start = t_->written;
            if (!grow(t_, start + BOOT_STATE_SECTION_HEADER_BYTES + p.length)) return false;
            uint8_t* h = t_->buffer + start;
            put32(h, p.id);
            put32(h + 4, 0);
            put64(h + 8, p.length);
            if (!p.fill(h + BOOT_STATE_SECTION_HEADER_BYTES)) return false;
            t_->written = start + BOOT_STATE_SECTION_HEADER_BYTES + p.length;
            digests_.push_back({p.id, XXH3_64bits(h, BOOT_STATE_SECTION_HEADER_BYTES + p.length)});
            return true;
        }
        std::vector<uint8_t> data(p.length);
        if (!p.fill(data.data())) return false;
        return stored_or_compressed(p.id, data.data(), data.size());
    }

    // The digest section closes the image: the header's digest, then each
    // section's id and digest in image order.
    bool digests() {
        std::vector<uint8_t> d(16 + kDigestEntryBytes * digests_.size(), 0);
        put32(d.data(), static_cast<uint32_t>(digests_.size()));
        put64(d.data() + 8, header_hash_);
        for (size_t i = 0; i < digests_.size(); ++i) {
            put32(d.data() + 16 + kDigestEntryBytes * i, digests_[i].id);
            put64(d.data() + 16 + kDigestEntryBytes * i + 8, digests_[i].hash);
        }
        uint8_t h[BOOT_STATE_SECTION_HEADER_BYTES];
        put32(h, BOOT_STATE_SEC_DIGESTS);
        put32(h + 4, 0);
        put64(h + 8, d.size());
        return bs_write(t_, h, sizeof h) && bs_write(t_, d.data(), d.size());
    }

private:
    bool stored_or_compressed(uint32_t id, const uint8_t* data, size_t n) {
        std::vector<uint8_t> packed;
        if (!t_->raw && n >= kCompressAtLeast) {
            uLongf bound = compressBound(static_cast<uLong>(n));
            packed.resize(4 + bound);
            put32(packed.data(), static_cast<uint32_t>(n));
            if (compress2(packed.data() + 4, &bound, data, static_cast<uLong>(n), 1) == Z_OK) {
                packed.resize(4 + bound);
            } else {
                packed.clear();
            }
        }
        const bool compressed = !packed.empty();
        const uint8_t* payload = compressed ? packed.data() : data;
        const size_t length = compressed ? packed.size() : n;
        uint8_t h[BOOT_STATE_SECTION_HEADER_BYTES];
        put32(h, id);
        put32(h + 4, compressed ? 1u : 0u);
        put64(h + 8, length);
        XXH3_state_t* st = XXH3_createState();
        if (!st) return false;
        XXH3_64bits_reset(st);
        XXH3_64bits_update(st, h, sizeof h);
        XXH3_64bits_update(st, payload, length);
        digests_.push_back({id, XXH3_64bits_digest(st)});
        XXH3_freeState(st);
        return bs_write(t_, h, sizeof h) && bs_write(t_, payload, length);
    }

    BootStateTarget* t_;
    uint64_t header_hash_ = 0;
    std::vector<Digest> digests_;
};

// Folds every held-back cycle into the counter and brings the devices and
// the sound processor up to it.
void bring_machine_to_now() {
    psx_devices_mmio_sync();
    spu_catch_up();
}

// VRAM as the image stores it. Raw captures with dirty-row tracking keep a
// mirror and copy only the rows drawn since the last capture.
bool fill_vram(uint8_t* dst, bool raw) {
    std::vector<uint16_t> staging;
    auto read_all = [&](uint8_t* out) {
        if (reinterpret_cast<uintptr_t>(out) & 1u) {
            staging.resize(kVramBytes / 2);
            gr_vram_transfer_out(0, 0, 1024, 512, staging.data());
            std::memcpy(out, staging.data(), kVramBytes);
        } else {
            gr_vram_transfer_out(0, 0, 1024, 512, reinterpret_cast<uint16_t*>(out));
        }
    };
    if (raw) {
        // The dirty rows name every change only while the software renderer
        // draws into the CPU copy; another renderer holds newer pixels on its
        // own side, and its captures read the whole VRAM back. Switching on
        // marks every row, so the first capture after it copies everything.
        const int rows_complete = gr_backend() == 0 ? 1 : 0;
        if (gpu_vram_dirty_tracking() != rows_complete) gpu_vram_dirty_set_tracking(rows_complete);
    }
    if (!raw || !gpu_vram_dirty_tracking()) {
        read_all(dst);
        s_last_vram_dirty_rows = kVramRows;
        s_last_vram_incremental = 0;
        return true;
    }
    const int rows = gpu_vram_dirty_row_count();
    s_last_vram_dirty_rows = static_cast<uint32_t>(rows);
    const uint16_t* live = gpu_get_vram();
    if (!live) {
        read_all(s_vram_mirror);
        s_vram_mirror_valid = 1;
        s_last_vram_dirty_rows = kVramRows;
        s_last_vram_incremental = 0;
    } else if (s_vram_mirror_valid && rows <= static_cast<int>(kVramRows) - 1) {
        const uint64_t* mask = gpu_vram_dirty_mask();
        for (uint32_t row = 0; row < kVramRows; ++row) {
            if (mask[row >> 6] & (uint64_t{1} << (row & 63))) {
                std::memcpy(s_vram_mirror + row * kVramRowBytes, live + row * 1024u, kVramRowBytes);
            }
        }
        s_last_vram_incremental = 1;
    } else {
        std::memcpy(s_vram_mirror, live, kVramBytes);
        s_vram_mirror_valid = 1;
        s_last_vram_incremental = 0;
    }
    if (gpu_vram_dirty_verify_enabled()) {
        std::vector<uint8_t> fresh(kVramBytes);
        read_all(fresh.data());
        if (std::memcmp(fresh.data(), s_vram_mirror, kVramBytes) != 0) {
            std::fprintf(stderr, "tamarind: VRAM dirty VERIFY FAIL dirty_rows=%u incr=%d \xE2\x80\x94 forcing full mirror\n",
                         s_last_vram_dirty_rows, static_cast<int>(s_last_vram_incremental));
            std::memcpy(s_vram_mirror, fresh.data(), kVramBytes);
            s_last_vram_incremental = 0;
            s_last_vram_dirty_rows = kVramRows;
        }
    }
    gpu_vram_dirty_clear();
    std::memcpy(dst, s_vram_mirror, kVramBytes);
    return true;
}

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

bool write_image(BootStateTarget* t, CPUState* cpu, uint32_t checksum, uint32_t entry) {
    if (!cpu) return false;
    bring_machine_to_now();
    const uint32_t mod_memory_cookie = psx_mod_memory_layout_cookie();
    const bool ram8 = psx_ram_8mb_active() != 0;
    const uint32_t mod_memory_bytes = psx_mod_memory_snapshot_bytes();
    const bool scaled = psx_guest_cycle_scale_config() != 1;
    uint8_t* blob_raw = nullptr;
    size_t blob_len = 0;
    if (s_mods.capture && !s_mods.capture(&blob_raw, &blob_len)) return false;
    const std::unique_ptr<uint8_t, FreeDeleter> blob(blob_raw);
    if (!blob) blob_len = 0;
    const bool raw = t->raw != 0;
    const uint32_t ram_bytes = memory_get_ram_bytes();

    std::vector<Plan> plans;
    auto copy_of = [](const void* src, uint64_t n) {
        return [src, n](uint8_t* d) {
            std::memcpy(d, src, n);
            return true;
        };
    };
    plans.push_back({BOOT_STATE_SEC_CPU, kCpuWords * 4u, [cpu](uint8_t* d) {
                         uint32_t w[kCpuWords];
                         std::memcpy(w, cpu->gpr, 32 * 4);
                         w[32] = cpu->pc, w[33] = cpu->hi, w[34] = cpu->lo;
                         std::memcpy(w + 35, cpu->cop0, 32 * 4);
                         std::memcpy(w + 67, cpu->gte_data, 32 * 4);
                         w[67 + 31] = leading_sign_bits(cpu->gte_data[30]);
                         std::memcpy(w + 99, cpu->gte_ctrl, 32 * 4);
                         for (uint32_t i = 0; i < kCpuWords; ++i) put32(d + 4 * i, w[i]);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_RAM, ram_bytes, copy_of(memory_get_ram_ptr(), ram_bytes)});
    plans.push_back({BOOT_STATE_SEC_SCRATCHPAD, 1024, copy_of(memory_get_scratchpad_ptr(), 1024)});
    if (mod_memory_bytes) {
        plans.push_back({BOOT_STATE_SEC_MOD_MEMORY, mod_memory_bytes, [](uint8_t* d) {
                             psx_mod_memory_snapshot_write(d);
                             return true;
                         }});
    }
    plans.push_back({BOOT_STATE_SEC_IRQ, 12, [](uint8_t* d) {
                         put32(d, i_stat);
                         put32(d + 4, i_mask);
                         put32(d + 8, interrupts_get_cycles_since_vblank());
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_TIMERS, 48, [](uint8_t* d) {
                         uint16_t counts[3], targets[3];
                         uint32_t modes[3], toggles[3], fracs[3];
                         timers_get_snapshot(counts, modes, targets, toggles, fracs);
                         for (int n = 0; n < 3; ++n) {
                             d[2 * n] = static_cast<uint8_t>(counts[n]);
                             d[2 * n + 1] = static_cast<uint8_t>(counts[n] >> 8);
                             put32(d + 6 + 4 * n, modes[n]);
                             d[18 + 2 * n] = static_cast<uint8_t>(targets[n]);
                             d[18 + 2 * n + 1] = static_cast<uint8_t>(targets[n] >> 8);
                             put32(d + 24 + 4 * n, toggles[n]);
                             put32(d + 36 + 4 * n, fracs[n]);
                         }
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_CYCLES, 8, [](uint8_t* d) {
                         // Cycles charged while the earlier sections were
                         // written count too.
                         psx_devices_mmio_sync();
                         put64(d, psx_cycle_count);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_GPU, gpu_snapshot_bytes(), [](uint8_t* d) { return gpu_snapshot_write(d) != 0; }});
    plans.push_back({BOOT_STATE_SEC_VRAM, kVramBytes, [raw](uint8_t* d) { return fill_vram(d, raw); }});
    plans.push_back({BOOT_STATE_SEC_SPU, spu_snapshot_bytes(), [](uint8_t* d) {
                         spu_snapshot_write(d);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_SPU_RAM, spu_get_ram_bytes(), copy_of(spu_get_ram_ptr(), spu_get_ram_bytes())});
    const int cdrom_bytes = cdrom_snapshot_bytes();
    if (cdrom_bytes <= 0) return false;
    plans.push_back({BOOT_STATE_SEC_CDROM, static_cast<uint64_t>(cdrom_bytes),
                     [](uint8_t* d) { return cdrom_snapshot_write(d) != 0; }});
    plans.push_back({BOOT_STATE_SEC_DMA, dma_snapshot_bytes(), [](uint8_t* d) {
                         dma_snapshot_write(d);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_SIO, sio_snapshot_bytes(), [](uint8_t* d) {
                         sio_snapshot_write(d);
                         return true;
                     }});
    const uint64_t mdec_bytes = mdec_snapshot_bytes();
    if (mdec_bytes == 0) return false;
    plans.push_back({BOOT_STATE_SEC_MDEC, mdec_bytes, [](uint8_t* d) {
                         mdec_snapshot_write(d);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_ICACHE, sizeof g_psx_icache_tv, [](uint8_t* d) {
                         for (uint32_t i = 0; i < PSX_ICACHE_ENTRIES; ++i) put32(d + 4 * i, g_psx_icache_tv[i]);
                         return true;
                     }});
    const uint32_t dirty_words = dirty_ram_get_bitmap_word_count();
    plans.push_back({BOOT_STATE_SEC_DIRTY_RAM, 4ull * dirty_words, [dirty_words](uint8_t* d) {
                         for (uint32_t i = 0; i < dirty_words; ++i) put32(d + 4 * i, dirty_ram_get_bitmap_word(i));
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_GAME_STARTED, 4, [](uint8_t* d) {
                         put32(d, fntrace_is_game_started() ? 1u : 0u);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_SPU_CD, spu_cd_snapshot_bytes(), [](uint8_t* d) {
                         spu_cd_snapshot_write(d);
                         return true;
                     }});
    plans.push_back({BOOT_STATE_SEC_CPU_TIMING, 48, [cpu](uint8_t* d) {
                         const uint64_t now = psx_cycle_count;
                         auto left = [now](uint64_t at) {
                             return at > now ? static_cast<uint32_t>(std::min<uint64_t>(at - now, 0xFFFFFFFFu)) : 0u;
                         };
                         put32(d, left(cpu->gte_ready_cycle));
                         put32(d + 4, left(cpu->muldiv_ready_cycle));
                         std::memcpy(d + 8, cpu->load_absorb, 32);
                         d[40] = cpu->load_absorb[32];
                         d[41] = cpu->load_absorb_index;
                         d[42] = cpu->load_prev_reg;
                         d[43] = cpu->load_pending_reg;
                         put32(d + 44, cpu->load_pending_absorb);
                         return true;
                     }});
    if (scaled) {
        plans.push_back({BOOT_STATE_SEC_CYCLE_SCALE, 12, [](uint8_t* d) {
                             PsxGuestCycleScaleSnapshot s{};
                             psx_guest_cycle_scale_snapshot(&s);
                             put32(d, s.frac);
                             put32(d + 4, s.mod_gate_open);
                             put32(d + 8, s.ram_gate_open);
                             return true;
                         }});
    }
    plans.push_back({BOOT_STATE_SEC_LOAD_DELAY, 36, [](uint8_t* d) {
                         InterpLoadDelayRecord r{};
                         dirty_ram_ld_delay_save(&r);
                         std::memset(d, 0, 36);
                         if (!r.armed || r.value == r.old) return true;
                         if (r.rt == 0 || r.rt > 31 || r.age > 1 || (r.next & 3u)) return false;
                         put32(d, r.old);
                         put32(d + 4, r.next);
                         put32(d + 20, r.rt);
                         put32(d + 24, r.value);
                         put32(d + 28, r.age);
                         put32(d + 32, 1);
                         return true;
                     }});
    if (blob_len) {
        const uint8_t* b = blob.get();
        plans.push_back({BOOT_STATE_SEC_MOD_SNAPSHOT, blob_len, copy_of(b, blob_len)});
    }

    // Savestate files and anchors say which disc they were made on; the
    // per-frame raw images never leave this run.
    const std::string disc = raw ? std::string() : current_disc();
    if (!disc.empty()) plans.insert(plans.begin(), Plan{BOOT_STATE_SEC_DISC, disc.size(), copy_of(disc.data(), disc.size())});

    const uint32_t count = static_cast<uint32_t>(plans.size()) + 1;  // and the digests
    if (raw && !t->file) {
        uint64_t total = BOOT_STATE_HEADER_BYTES;
        for (const Plan& p : plans) total += BOOT_STATE_SECTION_HEADER_BYTES + p.length;
        total += BOOT_STATE_SECTION_HEADER_BYTES + 16 + kDigestEntryBytes * plans.size();
        if (total > BOOT_STATE_MAX_BYTES || !grow(t, t->written + total)) return false;
    }
    uint8_t h[BOOT_STATE_HEADER_BYTES];
    const uint32_t layout = (ram8 ? BOOT_STATE_LAYOUT_8MB : 0u) ^ mods_cookie() ^ mod_memory_cookie ^ kLayoutConstant;
    const uint32_t words[9] = {BOOT_STATE_MAGIC,
                               blob_len ? BOOT_STATE_VERSION_MODS : BOOT_STATE_VERSION,
                               checksum,
                               entry,
                               psx_bios_module_host_codegen_hash(),
                               BOOT_STATE_ABI_TAG,
                               BOOT_STATE_CODEGEN_VER,
                               count,
                               layout};
    for (int i = 0; i < 9; ++i) put32(h + 4 * i, words[i]);
    Writer w(t);
    if (!w.header(h)) return false;
    for (const Plan& p : plans) {
        if (!w.section(p)) return false;
    }
    return w.digests();
}

// ---- Reading ----

struct Section {
    uint32_t id = 0;
    uint64_t offset = 0;  // of its header in the image
    const uint8_t* data = nullptr;
    size_t length = 0;
    std::vector<uint8_t> inflated;
};

const char* section_name(uint32_t id) {
    switch (id) {
        case BOOT_STATE_SEC_CPU: return "CPU registers";
        case BOOT_STATE_SEC_RAM: return "main RAM";
        case BOOT_STATE_SEC_SCRATCHPAD: return "scratchpad";
        case BOOT_STATE_SEC_IRQ: return "interrupt controller";
        case BOOT_STATE_SEC_TIMERS: return "root counters";
        case BOOT_STATE_SEC_CYCLES: return "cycle counter";
        case BOOT_STATE_SEC_GPU: return "GPU";
        case BOOT_STATE_SEC_VRAM: return "VRAM";
        case BOOT_STATE_SEC_SPU: return "sound processor";
        case BOOT_STATE_SEC_SPU_RAM: return "sound RAM";
        case BOOT_STATE_SEC_CDROM: return "CD-ROM";
        case BOOT_STATE_SEC_DMA: return "DMA";
        case BOOT_STATE_SEC_SIO: return "serial port";
        case BOOT_STATE_SEC_DIRTY_RAM: return "dirty-RAM pages";
        case BOOT_STATE_SEC_MDEC: return "movie decoder";
        case BOOT_STATE_SEC_ICACHE: return "instruction cache";
        case BOOT_STATE_SEC_MOD_MEMORY: return "mod memory";
        case BOOT_STATE_SEC_GAME_STARTED: return "game-started flag";
        case BOOT_STATE_SEC_CYCLE_SCALE: return "cycle scale";
        case BOOT_STATE_SEC_CPU_TIMING: return "CPU timing";
        case BOOT_STATE_SEC_SPU_CD: return "CD audio ring";
        case BOOT_STATE_SEC_MOD_SNAPSHOT: return "mod snapshot";
        case BOOT_STATE_SEC_LOAD_DELAY: return "load-delay slot";
        case BOOT_STATE_SEC_RETURN_THREAD: return "return thread";
        case BOOT_STATE_SEC_MEMORY_CONTROL: return "memory control";
        case BOOT_STATE_SEC_IRQ_RESUME: return "interrupt resume timing";
        case BOOT_STATE_SEC_DIGESTS: return "section digests";
        default: return "unknown";
    }
}

// The root counters' section as the arrays the counters take.
struct TimerArrays {
    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
};

TimerArrays timer_arrays(const uint8_t* d) {
    TimerArrays t{};
    for (int i = 0; i < 3; ++i) {
        t.counts[i] = static_cast<uint16_t>(d[2 * i] | d[2 * i + 1] << 8);
        t.modes[i] = get32(d + 6 + 4 * i);
        t.targets[i] = static_cast<uint16_t>(d[18 + 2 * i] | d[18 + 2 * i + 1] << 8);
        t.toggles[i] = get32(d + 24 + 4 * i);
        t.fracs[i] = get32(d + 36 + 4 * i);
    }
    return t;
}

// Appends one cause to the reason text: "," between causes, cut to the room
// left, dropped when none is left.
void add_cause(char* reason, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void add_cause(char* reason, size_t size, const char* fmt, ...) {
    if (!reason || size == 0) return;
    size_t used = std::strlen(reason);
    if (used + 1 >= size) return;
    if (used > 0) {
        reason[used++] = ',';
        reason[used] = '\0';
        if (used + 1 >= size) return;
    }
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(reason + used, size - used, fmt, ap);
    va_end(ap);
}

// The per-section tests: length, content, and each device block through its
// own validation. Nothing is applied here.
bool section_valid(const Section& s, const BootStateHeader& hdr) {
    const uint8_t* d = s.data;
    const size_t n = s.length;
    const auto n32 = static_cast<uint32_t>(n);
    switch (s.id) {
        case BOOT_STATE_SEC_CPU: return n == kCpuWords * 4u;
        case BOOT_STATE_SEC_RAM: return n == memory_get_ram_bytes();
        case BOOT_STATE_SEC_SCRATCHPAD: return n == 1024;
        case BOOT_STATE_SEC_IRQ: return n == 12 || n == 8;
        case BOOT_STATE_SEC_TIMERS: {
            if (n != 48) return false;
            const TimerArrays t = timer_arrays(d);
            return timers_snapshot_validate(t.counts, t.modes, t.targets, t.toggles, t.fracs) != 0;
        }
        case BOOT_STATE_SEC_CYCLES: return n == 8;
        case BOOT_STATE_SEC_GPU: return n == gpu_snapshot_bytes() && gpu_snapshot_validate(d, n32);
        case BOOT_STATE_SEC_VRAM: return n == kVramBytes;
        case BOOT_STATE_SEC_SPU: return spu_snapshot_len_ok(n32) && n <= UINT32_MAX && spu_snapshot_validate(d, n32);
        case BOOT_STATE_SEC_SPU_RAM: return n == spu_get_ram_bytes();
        case BOOT_STATE_SEC_CDROM: return n <= INT32_MAX && cdrom_snapshot_validate(d, static_cast<int>(n));
        case BOOT_STATE_SEC_DMA: return n <= UINT32_MAX && dma_snapshot_validate(d, n32);
        case BOOT_STATE_SEC_SIO: return n <= UINT32_MAX && sio_snapshot_validate(d, n32);
        case BOOT_STATE_SEC_DIRTY_RAM: return n % 4 == 0 && n <= 4ull * dirty_ram_get_bitmap_word_count();
        case BOOT_STATE_SEC_MDEC: return mdec_snapshot_validate(d, n) != 0;
        case BOOT_STATE_SEC_ICACHE: return n == sizeof g_psx_icache_tv;
        case BOOT_STATE_SEC_MOD_MEMORY: return n <= UINT32_MAX && psx_mod_memory_snapshot_validate(d, n32);
        case BOOT_STATE_SEC_GAME_STARTED: return n == 4 && d[0] <= 1 && d[1] == 0 && d[2] == 0 && d[3] == 0;
        case BOOT_STATE_SEC_CYCLE_SCALE: return n == 12;
        case BOOT_STATE_SEC_CPU_TIMING:
            // The bookkeeping bytes index the 33 absorb counters. A result is
            // due some dozens of cycles after its instruction: a distance of a
            // frame or more would stall the next reader of it that long, every
            // device and frame stepped through at once.
            return n == 48 && d[41] <= PSX_LOAD_NO_REG && d[42] <= PSX_LOAD_NO_REG && d[43] <= PSX_LOAD_NO_REG &&
                   get32(d) < g_psx_vblank_cycles && get32(d + 4) < g_psx_vblank_cycles;
        case BOOT_STATE_SEC_SPU_CD: {
            if (n < 4 || n % 4 != 0) return false;
            const uint32_t frames = get32(d);
            return frames <= SPU_CD_RING_FRAMES && n == 4ull + 4ull * frames;
        }
        case BOOT_STATE_SEC_MOD_SNAPSHOT:
            return hdr.version == BOOT_STATE_VERSION_MODS && s_mods.validate && s_mods.validate(d, n);
        case BOOT_STATE_SEC_LOAD_DELAY: {
            if (n != 36 || get32(d + 8) || get32(d + 12) || get32(d + 16)) return false;
            const uint32_t next = get32(d + 4), rt = get32(d + 20), age = get32(d + 28), armed = get32(d + 32);
            if (rt > 31 || age > 1 || armed > 1) return false;
            return !armed || (rt != 0 && (next & 3u) == 0);
        }
        case BOOT_STATE_SEC_RETURN_THREAD: return n == 16 && !get32(d + 4) && !get32(d + 8) && !get32(d + 12);
        case BOOT_STATE_SEC_MEMORY_CONTROL: return n == 72;
        case BOOT_STATE_SEC_IRQ_RESUME: {
            if (n != 64) return false;
            for (size_t i = 0; i < 20; ++i)
                if (d[i]) return false;
            for (size_t i = 40; i < 52; ++i)
                if (d[i]) return false;
            return get32(d + 60) <= 1;
        }
        default: return true;  // reserved and unknown ids: accepted, ignored
    }
}

bool known_once(uint32_t id) { return id >= BOOT_STATE_SEC_CPU && id <= BOOT_STATE_SEC_DIGESTS && id != 25 && (id < 27 || id > 30); }

// The section walk, the digests and the inflation: the image's structure.
bool read_sections(const uint8_t* data, size_t size, const BootStateHeader& hdr, std::vector<Section>* out) {
    const uint32_t count = hdr.section_count;
    if (count < 1 || count > BOOT_STATE_MAX_SECTIONS) {
        reject("section count %u (want 1..%u)", count, BOOT_STATE_MAX_SECTIONS);
        return false;
    }
    std::vector<Section>& secs = *out;
    std::vector<uint32_t> flags;
    size_t pos = BOOT_STATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - pos < BOOT_STATE_SECTION_HEADER_BYTES) {
            reject("truncated: section %u of %u has no header", i + 1, count);
            return false;
        }
        Section s;
        s.id = get32(data + pos);
        const uint32_t flag = get32(data + pos + 4);
        const uint64_t len = get64(data + pos + 8);
        if (s.id > 255 || flag > 1 || (flag && hdr.version < 4)) {
            reject("section %u: malformed header (id %u, compressed flag %u)", i + 1, s.id, flag);
            return false;
        }
        if (len > BOOT_STATE_MAX_BYTES || len > size - pos - BOOT_STATE_SECTION_HEADER_BYTES) {
            reject("truncated: section %u (%s) declares %llu bytes, %zu remain", i + 1, section_name(s.id),
                   static_cast<unsigned long long>(len), size - pos - BOOT_STATE_SECTION_HEADER_BYTES);
            return false;
        }
        s.offset = pos;
        s.data = data + pos + BOOT_STATE_SECTION_HEADER_BYTES;
        s.length = static_cast<size_t>(len);
        secs.push_back(std::move(s));
        flags.push_back(flag);
        pos += BOOT_STATE_SECTION_HEADER_BYTES + static_cast<size_t>(len);
    }
    // The digests cover the sections only: bytes after the last one are no
    // part of the state, and a file that holds them is not one this program
    // wrote (or was joined to something else).
    if (pos != size) {
        reject("%zu byte(s) after the state's end", size - pos);
        return false;
    }
    // The digests come last and cover the header and every other section.
    const Section& dg = secs.back();
    if (dg.id != BOOT_STATE_SEC_DIGESTS) {
        reject("no section digests: the image is damaged or was not written by this program");
        return false;
    }
    const size_t covered = secs.size() - 1;
    if (dg.length != 16 + kDigestEntryBytes * covered || get32(dg.data) != covered || get32(dg.data + 4) != 0) {
        reject("section digests do not match the section count");
        return false;
    }
    if (get64(dg.data + 8) != XXH3_64bits(data, BOOT_STATE_HEADER_BYTES)) {
        reject("damaged header (digest mismatch)");
        return false;
    }
    for (size_t i = 0; i < covered; ++i) {
        const uint8_t* e = dg.data + 16 + kDigestEntryBytes * i;
        const Section& s = secs[i];
        if (s.id == BOOT_STATE_SEC_DIGESTS || get32(e) != s.id || get32(e + 4) != 0 ||
            get64(e + 8) != XXH3_64bits(data + s.offset, BOOT_STATE_SECTION_HEADER_BYTES + s.length)) {
            reject("damaged section %zu (id %u, %s): digest mismatch", i + 1, s.id, section_name(s.id));
            return false;
        }
    }
    for (size_t i = 0; i < covered; ++i) {
        Section& s = secs[i];
        if (!flags[i]) continue;
        if (s.length < 4) {
            reject("section %zu (%s): compressed payload without its length", i + 1, section_name(s.id));
            return false;
        }
        const uint32_t want = get32(s.data);
        if (want < 1 || want > BOOT_STATE_MAX_BYTES) {
            reject("section %zu (%s): uncompressed length %u out of range", i + 1, section_name(s.id), want);
            return false;
        }
        try {
            s.inflated.resize(want);
        } catch (const std::bad_alloc&) {
            reject("section %zu (%s): no memory to inflate %u bytes", i + 1, section_name(s.id), want);
            return false;
        }
        uLongf got = want;
        if (uncompress(s.inflated.data(), &got, s.data + 4, static_cast<uLong>(s.length - 4)) != Z_OK || got != want) {
            reject("section %zu (%s): compressed data damaged", i + 1, section_name(s.id));
            return false;
        }
        s.data = s.inflated.data();
        s.length = want;
    }
    secs.pop_back();
    return true;
}

bool image_valid(const std::vector<Section>& secs, const BootStateHeader& hdr, const CPUState* cpu) {
    uint64_t seen = 0;
    const Section* ram = nullptr;
    const Section* ret_thread = nullptr;
    const Section* irq = nullptr;
    const Section* sio = nullptr;
    for (size_t i = 0; i < secs.size(); ++i) {
        const Section& s = secs[i];
        if (known_once(s.id)) {
            if (seen & (uint64_t{1} << s.id)) {
                reject("section %u (%s) occurs twice", s.id, section_name(s.id));
                return false;
            }
            seen |= uint64_t{1} << s.id;
        }
        if (!section_valid(s, hdr)) {
            reject("section %zu (id %u, %s): bad length (%zu) or content", i + 1, s.id, section_name(s.id), s.length);
            return false;
        }
        if (s.id == BOOT_STATE_SEC_RAM) ram = &s;
        if (s.id == BOOT_STATE_SEC_RETURN_THREAD) ret_thread = &s;
        if (s.id == BOOT_STATE_SEC_IRQ) irq = &s;
        if (s.id == BOOT_STATE_SEC_SIO) sio = &s;
    }
    // A card transfer in flight may hold the blank back for as long as it
    // makes progress, so only a count without one is bounded.
    if (irq && irq->length == 12 &&
        !interrupts_cycles_since_vblank_valid(get32(irq->data + 8),
                                              sio && sio_snapshot_card_transfer_active(sio->data,
                                                                                       (uint32_t)sio->length))) {
        reject("section %zu (id %u, %s): bad length (%zu) or content", (size_t)(irq - secs.data()) + 1, irq->id,
               section_name(irq->id), irq->length);
        return false;
    }
    static const uint32_t kRequired[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 18, 23};
    for (uint32_t id : kRequired) {
        if (!(seen & (uint64_t{1} << id))) {
            reject("required section %u (%s) is missing", id, section_name(id));
            return false;
        }
    }
    if (psx_mod_memory_snapshot_bytes() != 0 && !(seen & (uint64_t{1} << BOOT_STATE_SEC_MOD_MEMORY))) {
        reject("the mod memory section is missing");
        return false;
    }
    if ((hdr.version == BOOT_STATE_VERSION_MODS || mods_cookie() != 0) &&
        !(seen & (uint64_t{1} << BOOT_STATE_SEC_MOD_SNAPSHOT))) {
        reject("the mod snapshot section is missing");
        return false;
    }
    if (!cpu) {
        reject("no CPU context to restore into");
        return false;
    }
    if (ret_thread) {
        const uint32_t tcb = get32(ret_thread->data);
        if (tcb != 0) {
            const uint32_t table = get32(ram->data + 0x110), table_size = get32(ram->data + 0x114);
            const uint32_t off = tcb - table;
            if (table == 0 || table_size == 0 || off >= table_size || off % 192 != 0) {
                reject("return thread 0x%08X is not in the image's thread table", tcb);
                return false;
            }
        }
    }
    return true;
}

// Applies one checked section; false only when a device refused a block its
// own validation accepted.
// A renderer at an internal scale above 1 holds a finer picture than the
// image keeps: only the box of the words the image changes is written, so
// loading the picture on screen (a quick load on a still screen) keeps its
// fine edges. At scale 1 the whole of VRAM is written, as always.
void restore_vram(const uint16_t* pixels) {
    note_vram_change(-1);
    if (gr_scale() <= 1) {
        gr_vram_transfer_in(0, 0, 1024, 512, pixels);
        return;
    }
    std::vector<uint16_t> now(kVramBytes / 2);
    gr_vram_transfer_out(0, 0, 1024, 512, now.data());
    int x0 = 1024, y0 = 512, x1 = -1, y1 = -1;
    for (int y = 0; y < 512; ++y) {
        const uint16_t* a = pixels + y * 1024;
        const uint16_t* b = now.data() + y * 1024;
        if (std::memcmp(a, b, kVramRowBytes) == 0) continue;
        int first = 0, last = 1023;
        while (a[first] == b[first]) ++first;
        while (a[last] == b[last]) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0) {
        note_vram_change(0);
        return;
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<uint16_t> box(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(box.data() + static_cast<size_t>(y) * w, pixels + (y0 + y) * 1024 + x0, sizeof(uint16_t) * w);
    }
    gr_vram_transfer_in(x0, y0, w, h, box.data());
    note_vram_change(1, x0, y0, x1, y1);
}

bool apply_section(const Section& s, CPUState* cpu, double* ms_ram, double* ms_vram, double* ms_spuram) {
    using Clock = std::chrono::steady_clock;
    const uint8_t* d = s.data;
    const auto n32 = static_cast<uint32_t>(s.length);
    auto since = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    switch (s.id) {
        case BOOT_STATE_SEC_CPU: {
            uint32_t w[kCpuWords];
            for (uint32_t i = 0; i < kCpuWords; ++i) w[i] = get32(d + 4 * i);
            std::memcpy(cpu->gpr, w, 32 * 4);
            cpu->pc = w[32], cpu->hi = w[33], cpu->lo = w[34];
            std::memcpy(cpu->cop0, w + 35, 32 * 4);
            std::memcpy(cpu->gte_data, w + 67, 32 * 4);
            std::memcpy(cpu->gte_ctrl, w + 99, 32 * 4);
            gte_canonicalize_cpu_state(cpu);
            return true;
        }
        case BOOT_STATE_SEC_RAM: {
            const auto t0 = Clock::now();
            std::memcpy(memory_get_ram_ptr(), d, s.length);
            psx_kernel_bless_note_range(0, n32);
            *ms_ram += since(t0);
            return true;
        }
        case BOOT_STATE_SEC_SCRATCHPAD: std::memcpy(memory_get_scratchpad_ptr(), d, 1024); return true;
        case BOOT_STATE_SEC_IRQ:
            i_stat = get32(d);
            i_mask = get32(d + 4);
            interrupts_set_cycles_since_vblank(s.length == 12 ? get32(d + 8) : 0u);
            return true;
        case BOOT_STATE_SEC_TIMERS: {
            const TimerArrays t = timer_arrays(d);
            timers_set_snapshot(t.counts, t.modes, t.targets, t.toggles, t.fracs);
            return true;
        }
        case BOOT_STATE_SEC_CYCLES:
            psx_cycle_count = get64(d);
            g_psx_gcs_frac = 0;
            return true;
        case BOOT_STATE_SEC_GPU: return gpu_snapshot_read(d, n32) != 0;
        case BOOT_STATE_SEC_VRAM: {
            const auto t0 = Clock::now();
            std::vector<uint16_t> pixels(kVramBytes / 2);
            std::memcpy(pixels.data(), d, kVramBytes);
            restore_vram(pixels.data());
            if (gpu_vram_dirty_tracking()) {
                std::memcpy(s_vram_mirror, pixels.data(), kVramBytes);
                s_vram_mirror_valid = 1;
                gpu_vram_dirty_clear();
            } else {
                s_vram_mirror_valid = 0;
            }
            *ms_vram += since(t0);
            return true;
        }
        case BOOT_STATE_SEC_SPU: return spu_snapshot_read(d, n32) != 0;
        case BOOT_STATE_SEC_SPU_RAM: {
            const auto t0 = Clock::now();
            std::memcpy(spu_get_ram_ptr(), d, s.length);
            *ms_spuram += since(t0);
            return true;
        }
        case BOOT_STATE_SEC_CDROM: return cdrom_snapshot_read(d, static_cast<int>(s.length)) != 0;
        case BOOT_STATE_SEC_DMA: return dma_snapshot_read(d, n32) != 0;
        case BOOT_STATE_SEC_SIO: return sio_snapshot_read(d, n32) != 0;
        case BOOT_STATE_SEC_DIRTY_RAM: {
            std::vector<uint32_t> words(s.length / 4);
            for (size_t i = 0; i < words.size(); ++i) words[i] = get32(d + 4 * i);
            dirty_ram_set_bitmap_words(words.data(), static_cast<uint32_t>(words.size()));
            return true;
        }
        case BOOT_STATE_SEC_MDEC: return mdec_snapshot_read(d, s.length) != 0;
        case BOOT_STATE_SEC_ICACHE:
            for (uint32_t i = 0; i < PSX_ICACHE_ENTRIES; ++i) g_psx_icache_tv[i] = get32(d + 4 * i);
            return true;
        case BOOT_STATE_SEC_MOD_MEMORY: return psx_mod_memory_snapshot_read(d, n32) != 0;
        case BOOT_STATE_SEC_GAME_STARTED: fntrace_restore_game_started(d[0]); return true;
        case BOOT_STATE_SEC_CYCLE_SCALE: {
            const PsxGuestCycleScaleSnapshot sc{get32(d), get32(d + 4), get32(d + 8)};
            psx_guest_cycle_scale_restore(&sc);
            return true;
        }
        case BOOT_STATE_SEC_SPU_CD: return spu_cd_snapshot_read(d, n32) != 0;
        case BOOT_STATE_SEC_LOAD_DELAY: {
            const InterpLoadDelayRecord r{get32(d + 20), get32(d + 24), get32(d + 28), get32(d + 32),
                                          get32(d),      get32(d + 4),  0};
            dirty_ram_ld_delay_restore_from_state(&r);
            return true;
        }
        case BOOT_STATE_SEC_RETURN_THREAD: psx_scheduler_set_return_tcb(get32(d)); return true;
        case BOOT_STATE_SEC_MEMORY_CONTROL: {
            PsxMemoryControlSnapshot m{};
            for (int i = 0; i < 16; ++i) m.mem_ctrl[i] = get32(d + 4 * i);
            m.ram_size_reg = get32(d + 64);
            m.cache_ctrl = get32(d + 68);
            memory_control_set(&m);
            return true;
        }
        case BOOT_STATE_SEC_IRQ_RESUME: {
            const PsxIrqResumeTiming r{get64(d + 32), get32(d + 20), get64(d + 24), get32(d + 52), get32(d + 56),
                                       get32(d + 60)};
            interrupts_resume_timing_set(&r);
            return true;
        }
        default: return true;  // the CPU timing, the mod snapshot, reserved and unknown ids
    }
}

void apply_cpu_timing(const Section& s, CPUState* cpu) {
    const uint8_t* d = s.data;
    cpu->gte_ready_cycle = psx_cycle_count + get32(d);
    cpu->muldiv_ready_cycle = psx_cycle_count + get32(d + 4);
    std::memcpy(cpu->load_absorb, d + 8, 32);
    cpu->load_absorb[32] = d[40];
    cpu->load_absorb_index = d[41];
    cpu->load_prev_reg = d[42];
    cpu->load_pending_reg = d[43];
    cpu->load_pending_absorb = get32(d + 44);
    g_boot_state_cpu_timing_restored = 1;
}

// Every section applied in image order; the CPU timing waits for the cycle
// counter it is relative to.
bool apply_all(const std::vector<Section>& secs, CPUState* cpu, double* ms_ram, double* ms_vram,
               double* ms_spuram) {
    const Section* timing = nullptr;
    const Section* mods = nullptr;
    for (const Section& s : secs) {
        if (s.id == BOOT_STATE_SEC_CPU_TIMING) timing = &s;
        if (s.id == BOOT_STATE_SEC_MOD_SNAPSHOT) mods = &s;
        if (!apply_section(s, cpu, ms_ram, ms_vram, ms_spuram)) {
            reject("section %u (%s) was refused while it was applied", s.id, section_name(s.id));
            return false;
        }
    }
    if (timing) apply_cpu_timing(*timing, cpu);
    if (mods && !(s_mods.read && s_mods.read(mods->data, mods->length))) {
        reject("the mod snapshot was refused while it was applied");
        return false;
    }
    return true;
}

// rollback: this load puts back a backup of the machine; it reports
// nothing and keeps no backup of its own.
int load_impl(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, CPUState* cpu,
              BootStateResumePcOk resume_pc_ok, bool notify, bool rollback = false) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    if (!mods_ready()) {
        set_error("the mod runtime cannot restore its state now");
        return 0;
    }
    char reason[256] = "";
    if (!rollback) s_disc_refusal[0] = '\0';
    if (!boot_state_check_buffer(data, size, checksum, entry, reason, sizeof reason)) {
        reject("%s", reason[0] ? reason : "unknown");
        return 0;
    }
    // A state of another disc would run that disc's program on this one.
    char made_on[kDiscTextMax + 1];
    const std::string mounted = current_disc();
    if (!rollback && !mounted.empty() && boot_state_image_disc(data, size, made_on, sizeof made_on)) {
        if (const std::string why = other_disc_reason(made_on, mounted); !why.empty()) {
            reject("made on another disc (%s; this disc is %s)", made_on, mounted.c_str());
            std::snprintf(s_disc_refusal, sizeof s_disc_refusal, "%s", why.c_str());
            return 0;
        }
    }
    BootStateHeader hdr{};
    boot_state_parse_header(data, size, &hdr);
    std::vector<Section> secs;
    if (!read_sections(data, size, hdr, &secs) || !image_valid(secs, hdr, cpu)) return 0;
    note_vram_change(-1);
    double ms_inflate = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

    // A refused resume PC or a device that refuses what it validated must
    // leave the machine as it was: keep the current state to put back.
    BootStateTarget backup{nullptr, nullptr, 0, 0, 1};
    const bool have_backup = !rollback && write_image(&backup, cpu, checksum, entry);
    const std::unique_ptr<uint8_t, FreeDeleter> backup_owner(backup.buffer);
    auto roll_back = [&]() {
        if (!have_backup) return;
        const std::string why = s_last_error;
        load_impl(backup.buffer, static_cast<size_t>(backup.written), checksum, entry, cpu, nullptr, false, true);
        std::snprintf(s_last_error, sizeof s_last_error, "%s", why.c_str());
    };

    double ms_ram = 0, ms_vram = 0, ms_spuram = 0;
    if (!apply_all(secs, cpu, &ms_ram, &ms_vram, &ms_spuram)) {
        roll_back();
        return 0;
    }
    overlay_watch_invalidate_after_ram_restore();
    if (resume_pc_ok && !resume_pc_ok(cpu->pc)) {
        std::fprintf(stderr, "boot_state: reject restored resume pc=0x%08X\n", cpu->pc);
        set_error("restored resume pc 0x%08X refused", cpu->pc);
        roll_back();
        return 0;
    }
    if (notify && s_mods.notify_loaded) s_mods.notify_loaded(data, size);
    s_last_error[0] = '\0';
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Every load the callers make reports its split; the one that puts a
    // refused load back is part of that refusal.
    if (!rollback) {
        const double other = total - ms_inflate - ms_ram - ms_vram - ms_spuram;
        std::fprintf(stderr,
                     "savestate: load_timing read=0.0 inflate=%.1f apply_ram=%.1f apply_vram=%.1f "
                     "apply_spuram=%.1f apply_other=%.1f total=%.1f ms (file=%zu)\n",
                     ms_inflate, ms_ram, ms_vram, ms_spuram, other > 0 ? other : 0.0, total, size);
    }
    return 1;
}

bool read_whole_file(const char* path, std::vector<uint8_t>* out) {
    std::string why;
    Tamarind::platform::FileKind kind = Tamarind::platform::FileKind::missing;
    FILE* f = path ? Tamarind::platform::open_regular_stream(path, &why, &kind) : nullptr;
    if (!f) {
        // A pipe, folder or device in a slot's place is named as what it is.
        if (kind == Tamarind::platform::FileKind::missing) reject("missing %s", path ? path : "(null)");
        else reject("%s %s", path, why.c_str());
        return false;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < static_cast<long>(BOOT_STATE_HEADER_BYTES) || size > static_cast<long>(BOOT_STATE_MAX_BYTES) ||
        std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        reject("bad size %ld for %s", size, path);
        return false;
    }
    out->resize(static_cast<size_t>(size));
    const size_t got = std::fread(out->data(), 1, out->size(), f);
    std::fclose(f);
    if (got != out->size()) {
        set_error("short read of %s", path);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

int boot_state_save_to(BootStateTarget* target, CPUState* cpu, uint32_t checksum, uint32_t entry) {
    if (!target || !mods_ready()) return 0;
    return write_image(target, cpu, checksum, entry) ? 1 : 0;
}

int boot_state_file_writer(BootStateTarget* target, void* user) {
    const auto* a = static_cast<const BootStateSaveArgs*>(user);
    return a ? boot_state_save_to(target, a->cpu, a->checksum, a->entry) : 0;
}

int boot_state_write_file_atomic(const char* path, BootStateWriter writer, void* user) {
    if (!path || !writer || std::strlen(path) + 4 >= 1024) return 0;
    BootStateTarget t{nullptr, nullptr, 0, 0, 0};
    int ok = writer(&t, user);
    if (ok) {
        const std::string_view parts[] = {std::string_view(reinterpret_cast<const char*>(t.buffer),
                                                           static_cast<size_t>(t.written))};
        Tamarind::platform::AtomicWriteError err = Tamarind::platform::AtomicWriteError::none;
        ok = Tamarind::platform::atomic_replace_file(path, parts, &err) ? 1 : 0;
        if (!ok) {
            const int saved = errno;  // the savestate's requester names the cause
            std::fprintf(stderr, "boot_state: could not write %s (error %d)\n", path, static_cast<int>(err));
            errno = saved;
        }
    }
    std::free(t.buffer);
    return ok;
}

int boot_state_replace_file(const char* existing, const char* target) {
    if (!existing || !target) return 0;
    std::error_code ec;
    std::filesystem::rename(existing, target, ec);
    return ec ? 0 : 1;
}

int boot_state_save(CPUState* cpu, uint32_t checksum, uint32_t entry, const char* path) {
    if (!mods_ready()) return 0;
    BootStateSaveArgs a{cpu, checksum, entry};
    return boot_state_write_file_atomic(path, boot_state_file_writer, &a);
}

static int save_buffer(BootStateTarget* t, CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** out_data,
                       size_t* out_size) {
    if (!out_data || !out_size) {
        std::free(t->buffer);
        return 0;
    }
    if (!boot_state_save_to(t, cpu, checksum, entry)) {
        std::free(t->buffer);
        return 0;
    }
    *out_data = t->buffer;
    *out_size = static_cast<size_t>(t->written);
    return 1;
}

int boot_state_save_buffer(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** out_data, size_t* out_size) {
    BootStateTarget t{nullptr, static_cast<uint8_t*>(std::malloc(2u << 20)), 0, 0, 0};
    if (t.buffer) t.capacity = 2u << 20;
    return save_buffer(&t, cpu, checksum, entry, out_data, out_size);
}

int boot_state_save_buffer_raw(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** out_data,
                               size_t* out_size) {
    BootStateTarget t{nullptr, nullptr, 0, 0, 1};
    return save_buffer(&t, cpu, checksum, entry, out_data, out_size);
}

int boot_state_capture_raw(CPUState* cpu, uint32_t checksum, uint32_t entry, uint8_t** data, uint64_t* capacity,
                           uint64_t* out_size) {
    if (!data || !capacity) return 0;
    // A buffer without a capacity, or a capacity without a buffer, is a
    // caller's slip: growing either could free or write memory it does not own.
    if ((*data == nullptr) != (*capacity == 0)) return 0;
    BootStateTarget t{nullptr, *data, 0, *capacity, 1};
    const int ok = boot_state_save_to(&t, cpu, checksum, entry);
    *data = t.buffer;
    *capacity = t.capacity;
    if (ok && out_size) *out_size = t.written;
    return ok;
}

int boot_state_parse_header(const uint8_t* data, size_t size, BootStateHeader* header) {
    if (!data || !header || size < BOOT_STATE_HEADER_BYTES || size > BOOT_STATE_MAX_BYTES) return 0;
    uint32_t w[9];
    for (int i = 0; i < 9; ++i) w[i] = get32(data + 4 * i);
    *header = BootStateHeader{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
    return 1;
}

int boot_state_check_buffer(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, char* reason,
                            size_t reason_size) {
    if (reason && reason_size) reason[0] = '\0';
    if (!data || size < BOOT_STATE_HEADER_BYTES) {
        add_cause(reason, reason_size, "missing_or_truncated");
        return 0;
    }
    if (size > BOOT_STATE_MAX_BYTES) {
        add_cause(reason, reason_size, "too_large");
        return 0;
    }
    BootStateHeader h{};
    if (!boot_state_parse_header(data, size, &h)) {
        add_cause(reason, reason_size, "header_parse");
        return 0;
    }
    int ok = 1;
    if (h.magic != BOOT_STATE_MAGIC) {
        add_cause(reason, reason_size, "magic=%08X(want %08X)", h.magic, BOOT_STATE_MAGIC);
        ok = 0;
    }
    const bool ram8 = psx_ram_8mb_active() != 0;
    const uint32_t x = h.layout ^ psx_mod_memory_layout_cookie() ^ (ram8 ? BOOT_STATE_LAYOUT_8MB : 0u) ^ kLayoutConstant;
    if (!mods_cookie_matches(x)) {
        ok = 0;
        if (mods_cookie_matches(x ^ BOOT_STATE_LAYOUT_8MB)) {
            add_cause(reason, reason_size, "main_ram=%uMiB(want %uMiB)", ram8 ? 2u : 8u, ram8 ? 8u : 2u);
        } else {
            add_cause(reason, reason_size, "enhancement_memory_layout_or_execution_profile_or_host_provider");
        }
    }
    if (h.version != BOOT_STATE_VERSION && h.version != BOOT_STATE_VERSION_MODS) {
        add_cause(reason, reason_size, "version=%u(want %u..%u)", h.version, BOOT_STATE_VERSION,
                  BOOT_STATE_VERSION_MODS);
        ok = 0;
    }
    if (h.bios != checksum) {
        add_cause(reason, reason_size, "bios=%08X(want %08X)", h.bios, checksum);
        ok = 0;
    }
    if (h.entry != entry) {
        add_cause(reason, reason_size, "entry=%08X(want %08X)", h.entry, entry);
        ok = 0;
    }
    if (h.codegen_hash != psx_bios_module_host_codegen_hash()) {
        add_cause(reason, reason_size, "codegen_hash=%08X(want %08X)", h.codegen_hash,
                  psx_bios_module_host_codegen_hash());
        ok = 0;
    }
    if (h.abi_tag != BOOT_STATE_ABI_TAG) {
        add_cause(reason, reason_size, "abi_tag=%d(want %d)", static_cast<int>(h.abi_tag),
                  static_cast<int>(BOOT_STATE_ABI_TAG));
        ok = 0;
    }
    if (h.codegen_ver != BOOT_STATE_CODEGEN_VER) {
        add_cause(reason, reason_size, "codegen_ver=%u(want %u)", h.codegen_ver, BOOT_STATE_CODEGEN_VER);
        ok = 0;
    }
    return ok;
}

int boot_state_load_buffer(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry, CPUState* cpu) {
    return load_impl(data, size, checksum, entry, cpu, nullptr, true);
}

int boot_state_load_buffer_checked(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry,
                                   CPUState* cpu, BootStateResumePcOk resume_pc_ok) {
    return load_impl(data, size, checksum, entry, cpu, resume_pc_ok, true);
}

int boot_state_load_buffer_quiet(const uint8_t* data, size_t size, uint32_t checksum, uint32_t entry,
                                 CPUState* cpu) {
    return load_impl(data, size, checksum, entry, cpu, nullptr, false);
}

int boot_state_load_checked(const char* path, uint32_t checksum, uint32_t entry, CPUState* cpu,
                            BootStateResumePcOk resume_pc_ok) {
    std::vector<uint8_t> data;
    if (!read_whole_file(path, &data)) return 0;
    return load_impl(data.data(), data.size(), checksum, entry, cpu, resume_pc_ok, true);
}

int boot_state_load(const char* path, uint32_t checksum, uint32_t entry, CPUState* cpu) {
    return boot_state_load_checked(path, checksum, entry, cpu, nullptr);
}

const char* boot_state_last_error(void) { return s_last_error; }

void boot_state_set_capture(const char* path, uint32_t checksum, uint32_t entry) {
    s_capture_path[0] = '\0';
    // A longer path would be cut into another name: refused, nothing armed.
    if (!path || std::strlen(path) >= sizeof s_capture_path) return;
    std::snprintf(s_capture_path, sizeof s_capture_path, "%s", path);
    s_capture_checksum = checksum;
    s_capture_entry_pc = entry;
    if (s_capture_path[0]) g_fntrace_boot_capture_hook = boot_state_trigger_capture;
}

void boot_state_trigger_capture(CPUState* cpu) {
    if (s_capture_path[0] && mods_ready()) {
        BootStateSaveArgs a{cpu, s_capture_checksum, s_capture_entry_pc};
        boot_state_write_file_atomic(s_capture_path, boot_state_file_writer, &a);
    }
    s_capture_path[0] = '\0';
}

int boot_state_resume_sections_enabled(void) { return 0; }
uint32_t boot_state_last_vram_dirty_rows(void) { return s_last_vram_dirty_rows; }
uint32_t boot_state_last_vram_incremental(void) { return s_last_vram_incremental; }

int boot_state_last_vram_change(int box[4]) {
    if (box) std::memcpy(box, s_last_vram_box, sizeof s_last_vram_box);
    return s_last_vram_change;
}

void boot_state_vram_mirror_reset(void) {
    s_vram_mirror_valid = 0;
    s_last_vram_dirty_rows = kVramRows;
    s_last_vram_incremental = 0;
}

void boot_state_set_disc_source(BootStateDiscSource source) { s_disc_source = source; }

int boot_state_image_disc(const uint8_t* data, size_t size, char* out, size_t out_size) {
    if (out && out_size) out[0] = '\0';
    constexpr size_t at = BOOT_STATE_HEADER_BYTES + BOOT_STATE_SECTION_HEADER_BYTES;
    if (!data || size < at || get32(data) != BOOT_STATE_MAGIC || get32(data + 28) < 2) return 0;
    const uint8_t* h = data + BOOT_STATE_HEADER_BYTES;
    const uint64_t len = get64(h + 8);
    if (get32(h) != BOOT_STATE_SEC_DISC || get32(h + 4) != 0 || len == 0 || len > kDiscTextMax || len > size - at) {
        return 0;
    }
    if (out && out_size) std::snprintf(out, out_size, "%.*s", static_cast<int>(len), reinterpret_cast<const char*>(h + 16));
    return 1;
}

const char* boot_state_disc_refusal(void) { return s_disc_refusal; }

void boot_state_set_mod_snapshot(const BootStateModSnapshot* providers) {
    s_mods = providers ? *providers : BootStateModSnapshot{};
}

void boot_state_reset(void) {
    psx_clear_pages(s_vram_mirror, sizeof s_vram_mirror);
    boot_state_vram_mirror_reset();
    note_vram_change(-1);
    std::memset(s_capture_path, 0, sizeof s_capture_path);
    s_capture_checksum = s_capture_entry_pc = 0;
    s_mods = BootStateModSnapshot{};
    std::memset(s_last_error, 0, sizeof s_last_error);
    g_boot_state_cpu_timing_restored = 0;
}

}  // extern "C"
