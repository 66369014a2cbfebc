// Translation tables: the input is a table file, a NUL, then guest bytes.
// Whatever loads, the dispatch hook runs over those bytes, the periodic
// patches and VRAM patches stay inside guest RAM and VRAM, and every view
// of the "xlate" command stays valid JSON.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness.h"
#include "mods/mod_debug.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_services.h"
#include "mods/text_xlate_internal.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/include/cpu_state.h"
#include "runtime/include/psx_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> vram(1024 * 512);
    static const bool ready = [] {
        gr_init(vram.data());
        std::filesystem::create_directories(Tamarind::fuzz::scratch() / "translations");
        return true;
    }();
    (void)ready;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t table_size = nul ? static_cast<size_t>(nul - data) : size;
    Tamarind::fuzz::put("translations/t.toml", data, table_size);
    const uint8_t* guest = nul ? nul + 1 : data + size;
    const size_t guest_size = static_cast<size_t>(data + size - guest);

    text_xlate_reset_for_tests();
    g_psx_ram_mask = 0x1FFFFF;
    uint8_t* ram = memory_get_ram_ptr();
    std::memset(ram, 0, 0x200000);
    // The guest bytes land at a label-like address, near the top of RAM and
    // at the start of the window.
    const uint32_t at[] = {0x30000, 0x1FFFFF - 0x400, 0};
    for (uint32_t a : at) std::memcpy(ram + a, guest, std::min<size_t>(guest_size, 0x400));
    text_xlate_init(Tamarind::fuzz::scratch().string().c_str(), "fr");
    CPUState ctx{};
    for (int i = 0; i < 600; ++i) {
        ctx.gpr[4] = 0x80030000u + static_cast<uint32_t>(i % 16);
        ctx.gpr[5] = 0x801FFBFFu + static_cast<uint32_t>(i % 7);
        ctx.gpr[6] = 0xA0000000u + static_cast<uint32_t>(i % 5);
        ctx.gpr[7] = 0x00000001u;
        ctx.gpr[29] = i % 3 ? 0x801FFFF0u : 0x80001000u;
        text_xlate_on_dispatch(&ctx, 0x80010000u);
    }
    text_xlate_vram_upload(0, 0, 1024, 512);
    static char buf[1 << 16];
    for (const char* sub : {"stats", "vpatch", "glyph", "todo", "other", "reload"}) {
        const int n = text_xlate_debug_json(sub, buf, sizeof buf);
        if (n <= 0 || !nlohmann::json::accept(buf)) std::abort();
    }
    return 0;
}
