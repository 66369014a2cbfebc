// The texture-replacement session as its own files see it.
#pragma once

#include <cstdint>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/textures/hd_textures.h"

namespace hdsession {

struct Composition {
    std::vector<uint64_t> key;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    uint64_t id = 0;
    uint64_t last_use = 0;
    uint64_t part_mask = 0;
};

struct Remembered {
    uint16_t x, y, w, h;
};

struct Session {
    std::string folder;
    HdTexturePack* native = nullptr;
    void* second = nullptr;  // the second-format pack, through `ops`
    const HdSecondFormat* ops = nullptr;
    bool replacements = false;
    bool dump = false;
    bool dump_failed = false;
    bool copy_tracked = false;
    std::vector<std::shared_ptr<Composition>> compositions;
    uint64_t composition_bytes = 0;
    uint64_t use_clock = 0;
    std::string message;
    std::deque<std::string> diag_texts;
    std::vector<Remembered> remembered;
    GpuHdTextureDiag counters{};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();
};

// What a replacement image record owns. Holders alive are counted, so that
// one left behind by a failed acquisition shows.
struct Holder {
    HdTexturePixels native{};
    HdTexturePixels second{};
    const HdSecondFormat* ops = nullptr;
    std::shared_ptr<Composition> composition;
    Holder() { ++live; }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { --live; }
    static inline std::atomic<int64_t> live{0};
};

extern std::unique_ptr<Session> g_session;
extern uint16_t* g_native_vram;
// Tests: the number of VRAM block copies that succeed before every later one
// fails as out of memory; -1 is no limit.
extern int g_block_copies_left_for_test;
extern bool g_dumps_suppressed;
extern uint64_t g_generation;
extern uint64_t g_composition_serial;

// The Duck-format pack's table; the session starts with it installed.
extern const HdSecondFormat kDuckSecondFormat;

constexpr size_t kMaxCompositions = 256;
constexpr uint64_t kMaxCompositionBytes = 64ull * 1024 * 1024;
constexpr size_t kMaxParts = 64;
constexpr uint32_t kMaxComposedSide = 8192;

// Renderer calls through the installed hooks.
void renderer_clear_cache();
int renderer_cached(uint64_t key, uint64_t generation, uint32_t* width, uint32_t* height);
void renderer_set_mode(int on);
void renderer_halt(const char* label);

// Resets the tracking of both packs and drops every composition.
void reset_all_tracking(Session& s);
// The draw query with the texture window applied; false when the draw
// cannot be a query (bad bounds, colour mode 3, no VRAM).
bool build_query(uint16_t texture_page, uint16_t clut_x, uint16_t clut_y, const int bounds[4],
                 uint32_t texture_window, HdTextureDrawQuery* query);
// Hands a draw to the second format's dump writer while dumping is on.
void dump_path(Session& s, const HdTextureDrawQuery& query, int semi_transparency);

}  // namespace hdsession
