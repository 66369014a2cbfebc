/* The native kernel: the BIOS HLE modes and the hook the dispatcher consults
 * for every target, and the kernel services that answer the guest's A0, B0
 * and C0 calls natively on kernel data kept in guest RAM (where the game sees
 * and may change every word). The native boot lays that data down; every
 * address the runtime answers natively holds the marker word 0x0000000D.
 *
 * Every service reads and writes guest memory only through the CPU context's
 * memory callbacks, takes its arguments from a0..a3 and the guest stack,
 * leaves its result in v0 and charges guest cycles. Emulation thread only. */
#ifndef TAMARIND_RUNTIME_BIOS_NATIVE_KERNEL_H
#define TAMARIND_RUNTIME_BIOS_NATIVE_KERNEL_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/bios/psx_bios.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Layout of the native kernel (guest physical addresses) ------------- */

enum {
    PSX_NK_MARKER = 0x0000000Du, /* BREAK: answered natively */
    PSX_NK_RAM_SIZE_WORD = 0x60,
    PSX_NK_EXC_VECTOR = 0x80,
    PSX_NK_PRIORITY_TABLE_WORD = 0x100,
    PSX_NK_PROCESS_WORD = 0x108,
    PSX_NK_TCB_TABLE_WORD = 0x110,
    PSX_NK_TCB_SIZE_WORD = 0x114,
    PSX_NK_EVCB_TABLE_WORD = 0x120,
    PSX_NK_EVCB_SIZE_WORD = 0x124,
    PSX_NK_FCB_DIR_WORD = 0x140,
    PSX_NK_DEVICE_DIR_WORD = 0x150,
    PSX_NK_EXC_ENTRY = 0xA000,
    PSX_NK_CALLBACK_RETURN = 0xA100, /* ra of guest callbacks the kernel calls */
    PSX_NK_PROGRAM_RETURN = 0xA104,  /* ra of a started program; fatal */
    PSX_NK_EXC_CONTINUE = 0xA108,
    PSX_NK_WAIT_RESUME = 0xA10C,
    PSX_NK_BUILTIN_HANDLERS = 0xA120, /* 7 handlers, two marked halves each */
    PSX_NK_SYSINFO_STUB = 0xA180,
    PSX_NK_PAD_POLL_ON = 0xA5C8,
    PSX_NK_PAD_POLL_OFF = 0xA5D8,
    PSX_NK_EXC_STACK = 0xDF70,
    PSX_NK_KERNEL_TABLES = 0xE000,
    PSX_NK_HANDLER_NODES = 0xB500, /* 7 nodes of 16 bytes */
    PSX_NK_PADCARD_NODE = 0xB560
};

/* Kernel variables of the native services. */
enum {
    PSX_NKV_CUSTOM_EXIT = 0xB000,
    PSX_NKV_PAD_ACK = 0xB004,
    PSX_NKV_RCNT_AUTOCLEAR = 0xB008, /* + 4 * counter, 0..3 */
    PSX_NKV_CD_HANDLERS = 0xB018,
    PSX_NKV_IRQ_AUTOACK = 0xB01C, /* + 4 * interrupt bit, 0..10 */
    PSX_NKV_RAND_SEED = 0xB050,
    PSX_NKV_TCB_COUNT = 0xB090,
    PSX_NKV_EVCB_COUNT = 0xB094,
    PSX_NKV_STACK_TOP = 0xB098,
    PSX_NKV_VERSION_TEXT = 0xB0B0,
    PSX_NKV_PAD_BUF1 = 0xB0E0,
    PSX_NKV_PAD_BUF2 = 0xB0E4,
    PSX_NKV_PAD_READY = 0xB0E8,
    PSX_NKV_PAD_LEGACY_DEST = 0xB0EC,
    PSX_NKV_CARD_INIT = 0xB100,
    PSX_NKV_CARD_POLL = 0xB104,
    PSX_NKV_PAD_POLL = 0xB108,
    PSX_NKV_CARD_LAST_PORT = 0xB10C,
    PSX_NKV_CARD_ALLOW_NEW = 0xB110,
    PSX_NKV_CARD_LAST_DEVICE = 0xB114,
    PSX_NKV_CARD_STATE = 0xB118,    /* + 4 * port */
    PSX_NKV_CARD_REQUEST = 0xB120,  /* + 32 * port */
    PSX_NKV_CARD_VOLUME = 0xB160,   /* + 4 * port */
    PSX_NKV_FCB_TABLE = 0xB180,     /* 16 blocks of 44 bytes */
    PSX_NKV_CARD_DEVICE = 0xB440,
    PSX_NKV_CARD_DEVICE_NAME = 0xB498,
    PSX_NKV_SEARCH_FCB = 0xB4A0,
    PSX_NKV_SEARCH_PATTERN = 0xB4B0,
    PSX_NKV_LEGACY_PAD1 = 0xB600,
    PSX_NKV_LEGACY_PAD2 = 0xB640,
    PSX_NKV_CD_EVENT_HANDLES = 0xB680 /* five words */
};

typedef struct PsxNativeBiosRow {
    uint32_t vector, table, entries, stub_base, sink, dispatcher;
} PsxNativeBiosRow;

typedef struct PsxNativeCardHandler {
    uint32_t device_offset, a0_function;
} PsxNativeCardHandler;

/* The call tables and the other constants of the native kernel image. */
typedef struct PsxNativeBiosTables {
    PsxNativeBiosRow rows[3]; /* A0, B0, C0 */
    uint32_t sysinfo_prologue[2];
    PsxNativeCardHandler card_handlers[7];
    uint32_t cd_event_specs[5];
    uint32_t initial_sr, initial_cause;
} PsxNativeBiosTables;

extern const PsxNativeBiosTables psx_native_bios_tables;

/* The guest address of stub n of a row (A0 0x9D has its own at 0xA180). */
uint32_t psx_native_stub_address(const PsxNativeBiosRow* row, uint32_t n);

/* ---- Modes and the dispatch hook ---------------------------------------- */

/* LLE (enable 0, boot_skip 0: no hook) or the LLE fallback that answers B0
 * event services natively and may skip the BIOS shell once. */
void psx_bios_hle_configure(int enable, int boot_skip);
/* Every kernel call, kernel exception entry and built-in interrupt handler
 * is answered natively. */
void psx_bios_hle_configure_native(void);
int psx_bios_hle_enabled(void);
int psx_bios_hle_native_kernel(void);
int psx_bios_hle_boot_skip_enabled(void);
int psx_bios_hle_boot_turbo_active(void);
const char* psx_bios_hle_backend_name(void);
int psx_bios_hle_event_abi_supported(void);
/* 1 when the hook would leave the address alone. */
int psx_bios_hle_dispatch_quiet(uint32_t address);
/* The hook: 1 consumed (the dispatcher goes on at the next guest PC), 0 not
 * handled. physical is the target masked with 0x1FFFFFFF. */
int bios_hle_dispatch(CPUState* ctx, uint32_t physical);
/* 1 where the hook surely leaves the address alone: above the kernel's
 * 64 KiB and below the ROM, but for the shell's entry (the boot skip).
 * The dispatcher asks it before calling the hook at every dispatch. */
static inline int bios_hle_dispatch_passes(uint32_t physical) {
    const uint32_t t = physical & 0x1FFFFFFFu;
    return t - 0x10000u < 0x1FC00000u - 0x10000u && t != psx_bios_image.shell_entry_phys;
}

/* Ring of kernel calls, identical repeats folded. */
typedef struct PsxHleRecord {
    uint64_t seq;
    uint64_t cycle;
    uint64_t cycle_last;
    uint32_t vec, fn;
    uint32_t a0, a1, a2, a3;
    uint32_t ra, v0;
    uint32_t repeat;
    uint32_t tcb;
    uint8_t route; /* 0 left to the BIOS, 1 answered natively, 2 shell skipped */
    uint8_t exc;
} PsxHleRecord;
enum { PSX_HLE_RING_SIZE = 16384 };
uint64_t psx_hle_ring_seq(void);
const PsxHleRecord* psx_hle_ring_entry(uint64_t n);

/* A pure truth table nothing calls. */
void psx_bios_hle_plan(uint32_t out[4], const uint32_t in[6]);

/* Modes, hook, ring and every native service's remembered state back to
 * program start. */
void psx_bios_hle_reset(void);

/* ---- Services ----------------------------------------------------------- */

/* 0 unavailable (the run stops), 1 done, 2 done and the guest's context was
 * replaced (new program, long jump, thread switch). */
int psx_native_bios_service(CPUState* ctx, uint32_t vector, uint32_t fn);
/* The B0 event services; 0 when not answered. */
int hle_service_b0(CPUState* ctx, uint32_t fn);
/* Delivers (nonzero) or undelivers an event when the event table is valid;
 * a0, a1 and v0 of the context are overwritten. */
void psx_native_bios_event(CPUState* ctx, uint32_t event_class, uint32_t spec, int deliver);

/* Memory-card file services; 0 declined. */
int psx_native_card_service(CPUState* ctx, uint32_t vector, uint32_t fn);
/* The pad and memory-card work of one vertical blank. */
void psx_native_card_vblank(CPUState* ctx);
/* Binds the native memory-card services to the context; null unbinds. */
void psx_native_card_bind(CPUState* ctx);

/* How the program loader reads a file of the mounted disc: an ISO9660 path
 * ('/' separators, no version); a null buffer with size 0 asks the size only.
 * Nonzero on success. The native boot installs a reader of the stock disc;
 * the mod runtime may install its own. */
typedef int (*PsxNativeDiscFileReader)(const char* path, void* buffer, uint32_t size, uint32_t* out_size);
void psx_native_bios_set_disc_file_reader(PsxNativeDiscFileReader reader);

#ifdef __cplusplus
}
#endif

#endif
