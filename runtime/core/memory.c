/* Memory start-up, the memory-control snapshot, the side-effect-free
 * accessors and the statistics getters. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_irq.h"
#include "runtime/core/core_reset.h"
#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/core/ram_size.h"
#include "platform/files.h"

PsxBusCallbackStats psx_hr_bus_callbacks;

static uint32_t s_bios_checksum;
/* The refusal names the whole path, however long; the fixed buffer serves
 * only when the message's own allocation fails. */
static char s_init_error_fallback[1024];
static char* s_init_error_heap;
static const char* s_init_error = "";

static void set_init_error(const char* fmt, ...) {
    free(s_init_error_heap);
    s_init_error_heap = NULL;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(NULL, 0, fmt, ap);
    va_end(ap);
    char* buf = n >= 0 ? (char*)malloc((size_t)n + 1u) : NULL;
    size_t cap = (size_t)n + 1u;
    if (buf) {
        s_init_error_heap = buf;
    } else {
        buf = s_init_error_fallback;
        cap = sizeof s_init_error_fallback;
    }
    va_start(ap, fmt);
    vsnprintf(buf, cap, fmt, ap);
    va_end(ap);
    s_init_error = buf;
}

static void clear_init_error(void) {
    free(s_init_error_heap);
    s_init_error_heap = NULL;
    s_init_error = "";
}

int memory_init(const char* bios_path) {
    clear_init_error();
    psx_ram_apply_size_request();
    memset(ram, 0, sizeof ram);
    memset(scratchpad, 0, sizeof scratchpad);
    memset(mem_ctrl, 0, sizeof mem_ctrl);
    ram_size_reg = 0;
    i_stat = 0;
    i_mask = 0;

    const char* shown = bios_path ? bios_path : "(null)";
    FILE* f = bios_path ? psx_file_open_read(bios_path, NULL, 0) : NULL;
    if (!f) {
        memset(bios_rom, 0, sizeof bios_rom);
        s_bios_checksum = 0;
        set_init_error("FATAL: cannot open BIOS file: %s", shown);
        return PSX_MEMORY_INIT_CANNOT_OPEN;
    }
    size_t got = fread(bios_rom, 1, sizeof bios_rom, f);
    fclose(f);
    if (got < sizeof bios_rom) {
        /* A partial image must not stay behind as if it were a ROM. */
        memset(bios_rom, 0, sizeof bios_rom);
        s_bios_checksum = 0;
        set_init_error("FATAL: BIOS file %s is %zu bytes (expected %d)", shown, got, (int)PSX_BIOS_ROM_SIZE);
        return PSX_MEMORY_INIT_BAD_SIZE;
    }
    uint32_t sum = 0;
    for (size_t i = 0; i < sizeof bios_rom; i += 4) {
        uint32_t w;
        memcpy(&w, bios_rom + i, 4);
        sum += w;
    }
    s_bios_checksum = sum;
    return PSX_MEMORY_INIT_OK;
}

const char* memory_init_error(void) { return s_init_error; }

uint32_t memory_get_bios_checksum(void) { return s_bios_checksum; }

void memory_control_get(PsxMemoryControlSnapshot* out) {
    if (!out) return;
    memcpy(out->mem_ctrl, mem_ctrl, sizeof mem_ctrl);
    out->ram_size_reg = ram_size_reg;
    out->cache_ctrl = cache_ctrl;
}

void memory_control_set(const PsxMemoryControlSnapshot* in) {
    if (!in) return;
    memcpy(mem_ctrl, in->mem_ctrl, sizeof mem_ctrl);
    ram_size_reg = in->ram_size_reg;
    cache_ctrl = in->cache_ctrl;
}

_Static_assert(sizeof(PsxMemoryControlSnapshot) == 72, "memory-control snapshot layout");

void memory_set_sr_ptr(uint32_t* sr) { g_psx_memory_sr_ptr = sr; }
uint32_t memory_get_sr(void) { return g_psx_memory_sr_ptr ? *g_psx_memory_sr_ptr : 0u; }
uint8_t* memory_get_ram_ptr(void) { return ram; }
uint8_t* memory_get_scratchpad_ptr(void) { return scratchpad; }

int32_t psx_peek_word(uint32_t address, uint32_t* out) {
    if (address >= 0xC0000000u || (address & 3u)) return 0;
    const uint8_t* src;
    uint32_t p = address & 0x1FFFFFFFu;
    if ((address & 0x1F800000u) == 0) {
        src = ram + (p & g_psx_ram_mask);
    } else if (p - 0x1F800000u <= 0x3FCu) {
        src = scratchpad + (p - 0x1F800000u);
    } else if (p - 0x1FC00000u <= 0x7FFFCu) {
        src = bios_rom + (p - 0x1FC00000u);
    } else {
        return 0;
    }
    if (out) memcpy(out, src, 4);
    return 1;
}

uint32_t psx_peek_word_untraced(uint32_t address) { return psx_read_word_raw(address); }

void psx_memory_get_width_stats(uint64_t* out36) {
    if (out36) memcpy(out36, &g_psx_memory_width_stats, sizeof g_psx_memory_width_stats);
}

void psx_direct_memory_get_stats(uint64_t* out12) {
    if (out12) memcpy(out12, &g_psx_direct_memory_stats, sizeof g_psx_direct_memory_stats);
}

void psx_memory_reset(void) {
    memset(&psx_hr_bus_callbacks, 0, sizeof psx_hr_bus_callbacks);
    s_bios_checksum = 0;
    clear_init_error();
}
