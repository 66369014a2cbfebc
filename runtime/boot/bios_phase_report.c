/* The BIOS boot-phase report: one line on standard output telling how far
 * the BIOS boot got and where the interpreter spent its time before the
 * game started, printed when the game's own code is first entered or at
 * process exit if that never happened. */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/exit_handlers.h"
#include "runtime/boot/boot_services.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"

static int s_installed;
static int s_exit_registered;
static uint32_t s_lines;

enum { LINE_BYTES = 384 };

int bios_phase_place(uint32_t address) {
    const uint32_t p = address & 0x1FFFFFFFu;
    if ((p & 0x1FFF0000u) == 0) return 0;
    if (p >= 0x30000u && p <= 0x5AFFFu) return 1;
    if (p >= 0x5B000u && p <= 0x97FEFu) return 2;
    return 3;
}

void bios_phase_count_table(const struct DirtyPcEntry* entries, uint32_t count, BiosPhaseSummary* summary) {
    if (!summary) return;
    memset(summary, 0, sizeof *summary);
    for (uint32_t i = 0; entries && i < count; ++i) {
        const DirtyPcEntry* e = &entries[i];
        if (e->key == 0 || e->dispatches == 0) continue;
        const int place = bios_phase_place(e->key);
        summary->executions[place] += e->dispatches;
        if (summary->entries[place] == 0 || e->key < summary->lowest[place]) summary->lowest[place] = e->key;
        if (summary->entries[place] == 0 || e->key > summary->highest[place]) summary->highest[place] = e->key;
        summary->entries[place]++;
    }
}

int bios_phase_format(char* buf, uint32_t size, const char* end, uint64_t frame, const BiosPhaseSummary* s) {
    if (!buf || size == 0) return -1;
    if (!end) end = "?";
    int n;
    if (!s) {
        n = snprintf(buf, size, "tamarind: bios phase: end=%s frame=%" PRIu64, end, frame);
    } else {
        char rom[32];
        if (s->entries[1] == 0) {
            snprintf(rom, sizeof rom, "none");
        } else {
            snprintf(rom, sizeof rom, "0x%08X-0x%08X", s->lowest[1] + 0x1FBE8000u, s->highest[1] + 0x1FBE8000u);
        }
        const uint64_t total = s->executions[0] + s->executions[1] + s->executions[2] + s->executions[3];
        n = snprintf(buf, size,
                     "tamarind: bios phase: end=%s frame=%" PRIu64 " disp_interp=%" PRIu64 " kernel=%" PRIu64
                     " shell=%" PRIu64 " shell_tail=%" PRIu64 " other=%" PRIu64 " shell_pcs=%u shell_rom=%s",
                     end, frame, total, s->executions[0], s->executions[1], s->executions[2], s->executions[3],
                     s->entries[1], rom);
    }
    if (n < 0 || (uint32_t)n >= size) {
        buf[0] = '\0';
        return -1;
    }
    return n;
}

static void print_line(const char* end, int detailed) {
    char line[LINE_BYTES];
    BiosPhaseSummary summary;
    if (detailed) bios_phase_count_table(g_dirty_ram_pc_table, DIRTY_PC_TABLE_SIZE, &summary);
    if (bios_phase_format(line, sizeof line, end, s_frame_count, detailed ? &summary : NULL) < 0) return;
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    s_lines++;
}

void bios_phase_on_game_entry(void) {
    if (s_lines == 0) print_line("game_entry", 1);
}

void bios_phase_on_exit(void) {
    if (s_lines != 0) return;
    if (fntrace_is_game_started()) print_line("latch_without_entry", 0);
    else print_line("exit_no_game_entry", 1);
}

/* A reset (a new run in the same process) uninstalls the report; the exit
 * handler registered once stays and asks whether it is still installed. */
static void on_process_exit(void) {
    if (s_installed) bios_phase_on_exit();
}

int bios_phase_report_install(void) {
    if (s_installed) return 0;
    s_installed = 1;
    g_fntrace_game_entry_hook = bios_phase_on_game_entry;
    if (!s_exit_registered && psx_register_exit_handler(on_process_exit) == 0) s_exit_registered = 1;
    return 1;
}

uint32_t bios_phase_report_lines(void) { return s_lines; }

void bios_phase_report_reset(void) {
    s_installed = 0;
    s_lines = 0;
}
