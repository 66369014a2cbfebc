// The native boot: the game's executable straight from the disc into a
// minimal kernel laid out as the console kernel's low memory, so that game
// code which inspects the kernel tables or calls through the A0/B0/C0 vectors
// finds them; the calls land on marked words the native services answer.
#include "runtime/boot/boot_services.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "psx_memory.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/ps1_exe_parser.h"

namespace {

constexpr uint32_t kBreak = PSX_NK_MARKER;
constexpr uint32_t kKernelTables = PSX_NK_KERNEL_TABLES;

constexpr uint32_t J(uint32_t x) { return 0x08000000u | (x >> 2); }
constexpr uint32_t LI(uint32_t n) { return 0x24090000u | n; }

// The stock disc the program loader reads from (the mod runtime may install
// its own reader instead).
char s_disc_path[4096];

int stock_disc_reader(const char* path, void* buffer, uint32_t size, uint32_t* out_size) {
    return psx_disc_image_read_file(s_disc_path, path, buffer, size, out_size);
}

void put(uint32_t address, uint32_t value) { psx_host_write_word(address, value); }

void zero(uint32_t from, uint32_t to) {
    uint32_t a = from;
    for (; a + 4 <= to; a += 4) put(a, 0);
    for (; a < to; ++a) psx_host_write_byte(a, 0);
}

uint32_t placed(uint32_t x) { return x & g_psx_ram_mask & 0x1FFFFFFFu; }
// Below the 64 KiB kernel area nothing of the game may lie.
bool above_kernel(uint32_t x) { return (x & g_psx_ram_mask & 0x1FFF0000u) != 0; }

bool placement_ok(const PsxDiscBootHeader& h, uint32_t stack_top) {
    const uint32_t ram = g_psx_ram_size;
    if ((h.load_address & 3u) || (h.bss_size != 0 && (h.bss_address & 3u))) return false;
    if (!Tamarind::ps1_in_main_ram(h.load_address) || h.text_size == 0 || ram - placed(h.load_address) < h.text_size ||
        !above_kernel(h.load_address))
        return false;
    if (h.bss_size != 0 && (!Tamarind::ps1_in_main_ram(h.bss_address) || ram - placed(h.bss_address) < h.bss_size ||
                            !above_kernel(h.bss_address)))
        return false;
    if ((stack_top & 3u) || stack_top <= 3) return false;
    const uint32_t below = stack_top - 4;
    return Tamarind::ps1_in_main_ram(below) && ram - placed(below) > 3 && above_kernel(below);
}

void write_kernel(const PsxDiscSystemConfig& cfg) {
    const PsxNativeBiosTables& t = psx_native_bios_tables;
    const uint32_t T = cfg.tcb_count, V = cfg.event_count, S = cfg.stack_top;
    const uint32_t tables_end = kKernelTables + 36 + 192 * T + 28 * V;
    zero(kKernelTables, tables_end);
    put(0x60, g_psx_ram_size >> 20);
    put(0x64, 0);
    put(0x68, 0xFF);
    // Exception vector: k0 = 0x8000A000, jump there.
    put(0x80, 0x3C1A8001u);
    put(0x84, 0x275AA000u);
    put(0x88, 0x03400008u);
    put(0x8C, 0);
    for (const PsxNativeBiosRow& row : t.rows) {
        put(row.vector, J(row.dispatcher));
        put(row.vector + 4, 0);
        put(row.vector + 8, 0);
        put(row.vector + 12, 0);
        const uint32_t dispatcher[5] = {0x00094080u, 0x8D080000u | row.table, 0, 0x01000008u, 0};
        for (uint32_t i = 0; i < 5; ++i) put(row.dispatcher + 4 * i, dispatcher[i]);
        put(row.sink, kBreak);
        for (uint32_t i = 0; i < row.entries; ++i) {
            const uint32_t stub = psx_native_stub_address(&row, i);
            put(row.table + 4 * i, stub);
            if (row.vector == 0xA0u && i == 0x9Du) {
                const uint32_t words[5] = {t.sysinfo_prologue[0], t.sysinfo_prologue[1], LI(0x9D), J(row.sink), 0};
                for (uint32_t k = 0; k < 5; ++k) put(stub + 4 * k, words[k]);
                continue;
            }
            put(stub, LI(i));
            put(stub + 4, J(row.sink));
            put(stub + 8, 0);
        }
    }
    zero(0xA2D8, 0xA304);
    put(PSX_NK_PAD_POLL_ON, kBreak);
    put(PSX_NK_PAD_POLL_OFF, kBreak);
    put(0x698, 0x80000000u | PSX_NK_EXC_ENTRY);
    zero(0xA000, 0xA100);
    put(PSX_NK_EXC_ENTRY, kBreak);
    put(0xA038, J(PSX_NK_EXC_CONTINUE));
    put(0xA03C, 0);
    put(PSX_NK_EXC_CONTINUE, kBreak);
    put(PSX_NK_WAIT_RESUME, kBreak);
    for (uint32_t m = 0; m < 7; ++m) {
        const uint32_t node = PSX_NK_HANDLER_NODES + 16 * m;
        const uint32_t half0 = PSX_NK_BUILTIN_HANDLERS + 8 * m, half1 = half0 + 4;
        put(node, 0);
        put(node + 4, (m <= 3 || m == 6) ? (0x80000000u | half0) : 0);
        put(node + 8, 0x80000000u | half1);
        put(node + 12, 0);
        put(half0, kBreak);
        put(half1, kBreak);
    }
    zero(PSX_NKV_PAD_BUF1, PSX_NKV_PAD_BUF1 + 16);
    static const char version[] = "Tamarind native kernel";
    for (uint32_t i = 0; i < 32; ++i)
        psx_host_write_byte(PSX_NKV_VERSION_TEXT + i, i < sizeof version ? uint8_t(version[i]) : 0);
    zero(PSX_NKV_FCB_TABLE, 0xB4C8);
    put(PSX_NK_FCB_DIR_WORD, PSX_NKV_FCB_TABLE);
    put(PSX_NK_FCB_DIR_WORD + 4, 0x2C0);
    put(PSX_NK_DEVICE_DIR_WORD, PSX_NKV_CARD_DEVICE);
    put(PSX_NK_DEVICE_DIR_WORD + 4, 0x50);
    put(PSX_NKV_CARD_DEVICE_NAME, 'b' | 'u' << 8);
    put(PSX_NKV_CARD_DEVICE, PSX_NKV_CARD_DEVICE_NAME);
    put(PSX_NKV_CARD_DEVICE + 8, 0x80);
    for (const PsxNativeCardHandler& h : t.card_handlers)
        put(PSX_NKV_CARD_DEVICE + h.device_offset, psx_native_stub_address(&t.rows[0], h.a0_function));
    put(PSX_NKV_FCB_TABLE, 1);
    put(PSX_NKV_FCB_TABLE + 44, 1);
    put(0xA070, 0x3C1A0000u);
    put(0xA074, 0x375AAD00u);
    put(PSX_NKV_CUSTOM_EXIT, 0);
    put(PSX_NKV_PAD_ACK, 0);
    for (uint32_t n = 0; n < 4; ++n) put(PSX_NKV_RCNT_AUTOCLEAR + 4 * n, 1);
    zero(PSX_NKV_CARD_INIT, PSX_NKV_CARD_INIT + 0x20);
    put(PSX_NKV_CD_HANDLERS, 1);
    zero(PSX_NKV_IRQ_AUTOACK, 0xB048);
    const uint32_t tcbs = kKernelTables + 0x24, evcbs = tcbs + 192 * T;
    put(PSX_NK_PRIORITY_TABLE_WORD, kKernelTables);
    put(PSX_NK_PRIORITY_TABLE_WORD + 4, 0x20);
    put(PSX_NK_PROCESS_WORD, kKernelTables + 0x20);
    put(PSX_NK_PROCESS_WORD + 4, 4);
    put(PSX_NK_TCB_TABLE_WORD, tcbs);
    put(PSX_NK_TCB_SIZE_WORD, 192 * T);
    put(PSX_NK_EVCB_TABLE_WORD, evcbs);
    put(PSX_NK_EVCB_SIZE_WORD, 28 * V);
    put(PSX_NKV_TCB_COUNT, T);
    put(PSX_NKV_EVCB_COUNT, V);
    put(PSX_NKV_STACK_TOP, S);
    put(0xB510, 0xB500);
    put(0xB520, 0xB510);
    put(0xB530, 0xB520);
    const uint32_t heads[4] = {0xB550, 0xB530, 0, 0xB540};
    for (uint32_t p = 0; p < 4; ++p) put(kKernelTables + 8 * p, heads[p]);
    put(kKernelTables + 0x20, tcbs);
    for (uint32_t k = 0; k < T; ++k) put(tcbs + 192 * k, k == 0 ? 0x4000u : 0x1000u);
    for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t b = evcbs + 28 * k;
        put(b, 0xF0000003u);
        put(b + 4, 0x2000u);
        put(b + 8, t.cd_event_specs[k]);
        put(b + 12, 0x2000u);
        put(PSX_NKV_CD_EVENT_HANDLES + 4 * k, 0xF1000000u + k);
    }
}

void copy_in(uint32_t address, const uint8_t* bytes, uint32_t size) {
    uint32_t i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t w;
        std::memcpy(&w, bytes + i, 4);
        put(address + i, w);
    }
    for (; i < size; ++i) psx_host_write_byte(address + i, bytes[i]);
}

}  // namespace

bool psx_prepare_native_bios_boot(CPUState& cpu, const std::string& disc_path, std::string& message) {
    uint32_t size = 0;
    std::string name;
    std::optional<PsxDiscBootHeader> header;
    std::optional<PsxDiscSystemConfig> config;
    std::unique_ptr<uint8_t, decltype(&std::free)> bytes(
        psx_read_disc_boot_image("", disc_path, size, name, &header, &config), &std::free);
    if (!bytes || !header || !config) {
        message = "cannot read a valid disc boot executable and SYSTEM.CNF";
        return false;
    }
    const PsxDiscBootHeader& h = *header;
    const PsxDiscSystemConfig& c = *config;
    const uint64_t tables = 36ull + 192ull * c.tcb_count + 28ull * c.event_count;
    if (c.tcb_count == 0 || c.event_count <= 4 || tables > 8192) {
        message = "SYSTEM.CNF kernel tables do not fit in native kernel RAM";
        return false;
    }
    if (!placement_ok(h, c.stack_top)) {
        message = "disc executable or initial stack lies outside contiguous game RAM";
        return false;
    }

    write_kernel(c);
    copy_in(h.load_address, bytes.get(), h.text_size);
    if (h.bss_size != 0) zero(h.bss_address, h.bss_address + h.bss_size);
    if (disc_path.size() < sizeof s_disc_path) {
        std::memcpy(s_disc_path, disc_path.c_str(), disc_path.size() + 1);
        psx_native_bios_set_disc_file_reader(stock_disc_reader);
    }

    for (int r = 0; r < 28; ++r) cpu.gpr[r] = 0;
    cpu.gpr[PSX_REG_A0] = 1;
    cpu.gpr[PSX_REG_GP] = h.initial_gp;
    cpu.gpr[PSX_REG_SP] = cpu.gpr[PSX_REG_FP] = c.stack_top;
    cpu.gpr[PSX_REG_RA] = 0x80000000u | PSX_NK_PROGRAM_RETURN;
    cpu.hi = cpu.lo = 0;
    cpu.cop0[PSX_COP0_SR] = psx_native_bios_tables.initial_sr;
    cpu.cop0[PSX_COP0_CAUSE] = psx_native_bios_tables.initial_cause;
    cpu.pc = h.entry_pc;
    message.clear();
    return true;
}

void psx_native_kernel_install(const PsxDiscSystemConfig& config) { write_kernel(config); }

extern "C" void psx_native_boot_reset(void) { std::memset(s_disc_path, 0, sizeof s_disc_path); }
