/* The switches record: every PSX_* environment variable of the program, read
 * once at start (psx_switches_load_from_environment) into one record that
 * the rest of the program reads. Each switch keeps the text it was given;
 * its module reads that text as before. PSX_SWITCHES below is the one table
 * of names, what an unset switch means and what the switch does. Tests set
 * the record (psx_switch_set), never the environment. */
#ifndef TAMARIND_CORE_SWITCHES_H
#define TAMARIND_CORE_SWITCHES_H

#ifdef __cplusplus
extern "C" {
#endif

/* X(id, "name", "when unset", "meaning") */
#define PSX_SWITCHES(X)                                                                                       \
    /* machine core */                                                                                        \
    X(EVENT_STEP_CONSERVATIVE, "PSX_EVENT_STEP_CONSERVATIVE", "off",                                          \
      "\"1...\": the scheduler steps devices one cycle at a time")                                            \
    X(ICACHE, "PSX_ICACHE", "on", "\"0...\": no instruction-cache timing model")                              \
    X(LOAD_DELAY, "PSX_LOAD_DELAY", "on", "\"0...\": loads charge no load-delay cycles")                       \
    X(MMIO_WAIT, "PSX_MMIO_WAIT", "on", "\"0...\": I/O register loads charge no wait states")                 \
    X(POLL_PROOF, "PSX_POLL_PROOF", "0", "cycles charged per polling load (leading decimal; positive only)")   \
    /* devices */                                                                                             \
    X(SPU_SAMPLE_EVENTS, "PSX_SPU_SAMPLE_EVENTS", "on", "exactly \"0\": no sound-processor sample events")     \
    X(POLLHACK_VBLANK, "PSX_POLLHACK_VBLANK", "off", "\"1...\": a long GPU status poll brings the vertical blank") \
    X(NET_VRAM_DIRTY_VERIFY, "PSX_NET_VRAM_DIRTY_VERIFY", "off",                                              \
      "not empty nor \"0...\": VRAM dirty tracking is checked against a full compare")                        \
    X(SIO_PAD_SYNC_RX, "PSX_SIO_PAD_SYNC_RX", "off",                                                      \
      "\"1...\": controller bytes are answered at once, the ACK a byte time later")                              \
    X(SCREEN, "PSX_SCREEN", "the configuration", "screen colour table by name, over the configuration")      \
    X(GEOMETRY_CORRECTION, "PSX_GEOMETRY_CORRECTION", "the configuration",                                     \
      "empty or \"0...\" off, else on: precision geometry correction")                                       \
    X(PERSPECTIVE_TEXTURING, "PSX_PERSPECTIVE_TEXTURING", "the configuration",                                 \
      "empty or \"0...\" off, else on: perspective-correct texturing")                                       \
    X(PGXP_CPU_MODE, "PSX_PGXP_CPU_MODE", "the configuration", "empty or \"0...\" off, else on: precision CPU mode") \
    X(PGXP_CULLING, "PSX_PGXP_CULLING", "the configuration", "empty or \"0...\" off, else on: precision culling") \
    /* execution */                                                                                           \
    X(DEFER_SWITCH, "PSX_DEFER_SWITCH", "on", "\"0...\": a thread switch asked in a handler is not deferred") \
    X(EXC_CLEAR_RESUME_LATCH, "PSX_EXC_CLEAR_RESUME_LATCH", "on", "a number, 0 off: clear the resume latch")   \
    X(SAME_THREAD_RESTORE, "PSX_SAME_THREAD_RESTORE", "auto", "restore mode 0..3 (-1 auto)")                  \
    X(FAIL_FAST_UNKNOWN_DISPATCH, "PSX_FAIL_FAST_UNKNOWN_DISPATCH", "on",                                     \
      "\"0...\": a dispatch to an unknown address is counted, not a halt")                                    \
    X(FIBER_STACK_KB, "PSX_FIBER_STACK_KB", "1024", "guest-thread fiber stack in KiB (256..1048576)")         \
    X(HLE_SCHEDULER, "PSX_HLE_SCHEDULER", "on", "\"0...\": guest threads run on host fibers")                 \
    X(QUILL_CARD_EVCB_PROTECT, "PSX_QUILL_CARD_EVCB_PROTECT", "off",                                          \
      "\"1...\": the BIOS store that clears a card event block is dropped")                                   \
    X(FNTRACE_ALL, "PSX_FNTRACE_ALL", "off", "not empty nor \"0...\": the function trace records every call") \
    X(DIRTY_ENTRY_POLL, "PSX_DIRTY_ENTRY_POLL", "on", "\"0...\": no interrupt poll on entry to interpreted code") \
    X(RECURSION_LIMIT, "PSX_RECURSION_LIMIT", "256", "interpreted-code recursion limit (at least 32)")         \
    X(MIXED_OWNER, "PSX_MIXED_OWNER", "on", "\"0...\": no host-stack limit on mixed call chains")             \
    X(MIXED_STACK_KB, "PSX_MIXED_STACK_KB", "700", "host stack in KiB a mixed call chain may use (at least 64)") \
    X(FORCE_INTERP, "PSX_FORCE_INTERP", "off", "not empty nor \"0...\": game code above 0x10000 is interpreted") \
    X(SHELLWIN_INTERP, "PSX_SHELLWIN_INTERP", "off",                                                          \
      "not empty nor \"0...\": code at 0x30000..0x5AFFF is interpreted")                                      \
    X(KERNEL_BLESS, "PSX_KERNEL_BLESS", "on", "\"0...\": translated kernel functions never run natively")     \
    X(KERNEL_PATCH_RANGES, "PSX_KERNEL_PATCH_RANGES", "on", "\"0...\": kernel patch ranges are not excepted")  \
    X(KERNEL_BLESS_PARANOID, "PSX_KERNEL_BLESS_PARANOID", "off", "\"1...\": blessed kernel bodies are rechecked") \
    /* host */                                                                                                \
    X(HEADLESS, "PSX_HEADLESS", "off", "not empty nor \"0...\": no window")                                   \
    X(HIDDEN_WINDOW, "PSX_HIDDEN_WINDOW", "off", "not empty nor \"0...\": the window stays hidden")           \
    X(NO_LAUNCHER, "PSX_NO_LAUNCHER", "launcher shown", "set (any value): the launcher is skipped")          \
    X(STANDALONE, "PSX_STANDALONE", "the configuration", "\"0\" or \"1\": standalone mode over the configuration") \
    X(LAUNCHER_BOOT_TIMING, "PSX_LAUNCHER_BOOT_TIMING", "off", "not empty nor \"0...\": boot timing marks are logged") \
    X(NETPLAY, "PSX_NETPLAY", "off", "not empty nor \"0...\": netplay on")                                    \
    X(NET_SLOT, "PSX_NET_SLOT", "the configuration", "netplay local slot (decimal)")                          \
    X(NET_BIND, "PSX_NET_BIND", "the configuration", "netplay bind address")                                  \
    X(NET_PEER, "PSX_NET_PEER", "the configuration", "netplay peer address")                                  \
    X(NET_DELAY, "PSX_NET_DELAY", "the configuration", "netplay input delay in frames (decimal)")

typedef enum PsxSwitchId {
#define PSX_SWITCH_ID(id, name, unset, meaning) PSX_SW_##id,
    PSX_SWITCHES(PSX_SWITCH_ID)
#undef PSX_SWITCH_ID
    PSX_SWITCH_COUNT
} PsxSwitchId;

typedef struct PsxSwitchInfo {
    const char* name;
    const char* when_unset;
    const char* meaning;
} PsxSwitchInfo;

/* The switch's text as given; null while unset. */
const char* psx_switch(PsxSwitchId id);
/* Sets one switch (copied); null unsets it. Modules that keep what they
 * read take a change at their reset. */
void psx_switch_set(PsxSwitchId id, const char* text);
/* Every switch unset. */
void psx_switches_clear(void);
/* Reads every switch from the environment; the program start calls it
 * once, before anything reads a switch. */
void psx_switches_load_from_environment(void);
const PsxSwitchInfo* psx_switch_info(PsxSwitchId id);
/* The switch of that name, or -1. */
int psx_switch_find(const char* name);

#ifdef __cplusplus
}
#endif

#endif
