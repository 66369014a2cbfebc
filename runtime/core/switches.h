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
    X(IDLE_SKIP, "PSX_IDLE_SKIP", "the configuration", "\"1...\" on, anything else off: idle loops are skipped") \
    X(IDLE_SKIP_EXT, "PSX_IDLE_SKIP_EXT", "the configuration",                                                \
      "\"1...\" on, anything else off: idle skip also takes loops that count down a word in memory")         \
    X(GCP_PERIOD, "PSX_GCP_PERIOD", "4096",                                                                   \
      "guest cycle profile period in guest cycles (C base prefixes); 0 turns the profile off")                \
    /* devices */                                                                                             \
    X(SPU_SAMPLE_EVENTS, "PSX_SPU_SAMPLE_EVENTS", "on", "exactly \"0\": no sound-processor sample events")     \
    X(POLLHACK_VBLANK, "PSX_POLLHACK_VBLANK", "off", "\"1...\": a long GPU status poll brings the vertical blank") \
    X(NET_VRAM_DIRTY_VERIFY, "PSX_NET_VRAM_DIRTY_VERIFY", "off",                                              \
      "not empty nor \"0...\": VRAM dirty tracking is checked against a full compare")                        \
    X(AUDIO_SHADOW, "PSX_AUDIO_SHADOW", "the setting",                                                       \
      "first character one of 1 y Y t T o O: the high-quality sound mix on; any other value off")             \
    X(SIO_PAD_SYNC_RX, "PSX_SIO_PAD_SYNC_RX", "off",                                                      \
      "\"1...\": controller bytes are answered at once, the ACK a byte time later")                              \
    X(CD_DMA_TRACE, "PSX_CD_DMA_TRACE", "off", "not empty nor \"0...\": every CD-ROM DMA word is traced")      \
    X(POST_LOAD_PROBE, "PSX_POST_LOAD_PROBE", "off",                                                          \
      "\"1...\": the post-load probe runs after a state load; the CD-ROM post-load boost logs its cuts")                           \
    X(RB_CD_BISECT, "PSX_RB_CD_BISECT", "off", "not empty nor \"0...\": every CD-ROM read start is logged")     \
    X(SCREEN, "PSX_SCREEN", "the configuration", "screen colour table by name, over the configuration")      \
    X(GEOMETRY_CORRECTION, "PSX_GEOMETRY_CORRECTION", "the configuration",                                     \
      "empty or \"0...\" off, else on: precision geometry correction")                                       \
    X(GEOMETRY_DISPLAY_RATE, "PSX_GEOMETRY_DISPLAY_RATE", "off",                                               \
      "exactly \"1\": a guest frame longer than a host refresh tells the renderer when it is shown")             \
    X(PERSPECTIVE_TEXTURING, "PSX_PERSPECTIVE_TEXTURING", "the configuration",                                 \
      "empty or \"0...\" off, else on: perspective-correct texturing")                                       \
    X(PGXP_CPU_MODE, "PSX_PGXP_CPU_MODE", "the configuration", "empty or \"0...\" off, else on: precision CPU mode") \
    X(PGXP_CULLING, "PSX_PGXP_CULLING", "the configuration", "empty or \"0...\" off, else on: precision culling") \
    X(RENDER_THREAD_PUBLISH, "PSX_RENDER_THREAD_PUBLISH", "32",                                                \
      "render-thread ring publish batch in records (decimal 1..4096)")                                       \
    /* execution */                                                                                           \
    X(DEFER_SWITCH, "PSX_DEFER_SWITCH", "on", "\"0...\": a thread switch asked in a handler is not deferred") \
    X(IRQ_FAST_CHECK, "PSX_IRQ_FAST_CHECK", "on",                                                             \
      "\"0...\": every interrupt check of translated code runs in full, none inline")                       \
    X(DISPATCH_FAST, "PSX_DISPATCH_FAST", "on",                                                               \
      "\"0...\": every dispatch finds its row in the table and traces in full, and the kernel-call stubs "     \
      "and patch guards read guest memory through the bus")                                                   \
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
    X(PRECISE_SLICE, "PSX_PRECISE_SLICE", "off", "\"1...\": blocks near an interrupt or event are interpreted") \
    X(PRECISE_ALWAYS, "PSX_PRECISE_ALWAYS", "off", "\"1...\": with precise slices, every block is interpreted") \
    X(PRECISE_MARGIN, "PSX_PRECISE_MARGIN", "0", "cycles added to a block before the event test (decimal)")  \
    X(XPROBE_WATCH, "PSX_XPROBE_WATCH", "none", "guest addresses whose native-to-dispatcher calls are probed") \
    X(XPROBE_FRAME_TRIP, "PSX_XPROBE_FRAME_TRIP", "armed value", "probed crossings per frame that halt (decimal)") \
    X(XPROBE_STK_KB, "PSX_XPROBE_STK_KB", "armed value", "host stack in KiB at a probed crossing that halts") \
    X(XPROBE_WARMUP, "PSX_XPROBE_WARMUP", "armed value", "first frame at which the probe may halt (decimal)") \
    X(OVERLAY_CACHE_INVENTORY, "PSX_OVERLAY_CACHE_INVENTORY", "off",                                           \
      "not empty nor \"0\": every cache scan lists the shard libraries found")                                 \
    X(OVERLAY_IMAGE_WARM, "PSX_OVERLAY_IMAGE_WARM", "on", "first character 0, N or n: no shard read-ahead")     \
    X(RUNTIME_PERF_DIAG, "PSX_RUNTIME_PERF_DIAG", "off", "set and not \"0\": the most-called shard functions are kept, host-frame sections timed and reported") \
    X(NATIVE_BLOCK, "PSX_NATIVE_BLOCK", "none", "guest addresses never run from shards (commas or blanks)")      \
    X(OVERLAY_NATIVE_OFF, "PSX_OVERLAY_NATIVE_OFF", "off", "set and not \"0\": shard functions never run")      \
    X(OVERLAY_UNIT_DEFER, "PSX_OVERLAY_UNIT_DEFER", "on", "first character 0, N or n: no call-unit depth for calls from interpreted code") \
    X(OVERLAY_IRQ_SUPPRESS, "PSX_OVERLAY_IRQ_SUPPRESS", "off", "set and not \"0\": shards check no interrupts") \
    X(OVERLAY_IRQ_RATELIMIT, "PSX_OVERLAY_IRQ_RATELIMIT", "off", "with suppression: every N-th interrupt check of shards is made") \
    X(OVERLAY_IRQ_BUDGET, "PSX_OVERLAY_IRQ_BUDGET", "0", "guest cycles between two interrupt checks of shards")   \
    X(OVERLAY_IRQ_NO_CDROM, "PSX_OVERLAY_IRQ_NO_CDROM", "off", "set and not \"0\": no shard check for a lone CD-ROM interrupt") \
    X(OVERLAY_IRQ_DEFER_CDROM, "PSX_OVERLAY_IRQ_DEFER_CDROM", "off", "set and not \"0\": shard checks hide the CD-ROM interrupt") \
    X(OVERLAY_IRQ_POST_PUMP, "PSX_OVERLAY_IRQ_POST_PUMP", "off", "set and not \"0\": an interrupt check after each shard call") \
    X(OVERLAY_UNIT_IRQ_DEFER, "PSX_OVERLAY_UNIT_IRQ_DEFER", "off", "first character 1, Y or y: no shard interrupt check inside a call unit") \
    X(OVERLAY_DIFF, "PSX_OVERLAY_DIFF", "off", "set and not \"0\": shard functions are compared with the interpreter") \
    X(OVERLAY_DIFF_ADDR, "PSX_OVERLAY_DIFF_ADDR", "all", "the one guest function the comparison is limited to") \
    X(OVERLAY_BACKEND, "PSX_OVERLAY_BACKEND", "the setting", "gcc, tcc, auto-no-gcc or auto: the shard compiler") \
    X(OVERLAY_FP_LOG, "PSX_OVERLAY_FP_LOG", "off", "set and not \"0\": registers around shard calls are logged") \
    X(OVERLAY_CAPTURES, "PSX_OVERLAY_CAPTURES", "beside the program", "the overlay capture store file")         \
    X(OVERLAY_CAPTURE_ROOT, "PSX_OVERLAY_CAPTURE_ROOT", "none", "folder of capture stores, one per game id")     \
    X(OVERLAY_ALLOW_STALE_TOOLCHAIN, "PSX_OVERLAY_ALLOW_STALE_TOOLCHAIN", "off", "not empty nor \"0...\": the toolchain's code-generation hash is not checked") \
    X(OVERLAY_AUTOCOMPILE_CMD, "PSX_OVERLAY_AUTOCOMPILE_CMD", "the built command", "the overlay compile command (words split at blanks, quotes group)") \
    X(OVERLAY_AUTOCOMPILE_OFF, "PSX_OVERLAY_AUTOCOMPILE_OFF", "off", "not empty nor \"0...\": live overlay compilation stays off") \
    X(OVERLAY_AUTOCOMPILE_CWD, "PSX_OVERLAY_AUTOCOMPILE_CWD", "the project root", "working folder of the overlay compile command") \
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
    X(NET_DELAY, "PSX_NET_DELAY", "the configuration", "netplay input delay in frames (decimal)")             \
    X(NET_SLOTS, "PSX_NET_SLOTS", "the configuration", "netplay seat count (decimal)")                       \
    X(NET_INPUT_PLAYER, "PSX_NET_INPUT_PLAYER", "automatic", "local player whose devices drive the seat (decimal)") \
    X(NET_PREDICTION, "PSX_NET_PREDICTION", "the configuration", "netplay prediction window in frames (decimal)") \
    X(NET_SESSION_ID, "PSX_NET_SESSION_ID", "the configuration", "netplay session number (unsigned decimal)") \
    X(NET_TRANSPORT, "PSX_NET_TRANSPORT", "automatic", "\"ice\"/\"ICE\" or \"lan\"/\"LAN\": netplay transport")  \
    X(NET_FORCE_TURN, "PSX_NET_FORCE_TURN", "off", "not empty nor \"0...\": all netplay traffic through TURN")   \
    X(NET_MODE, "PSX_NET_MODE", "the configuration", "\"rollback\"/\"rb\" or \"delay\"/\"delay-sync\"")         \
    X(NET_GUEST_MEMCARD, "PSX_NET_GUEST_MEMCARD", "the configuration", "not empty: the joining player's own card unless \"0...\"") \
    X(NET_HOST_SPECTATES, "PSX_NET_HOST_SPECTATES", "the configuration", "not empty: the host watches unless \"0...\"") \
    X(NET_ADMIT_STALL_MS, "PSX_NET_ADMIT_STALL_MS", "20000", "admit stall limit in ms (decimal 2000..600000)")    \
    X(NETPLAY_TIMING, "PSX_NETPLAY_TIMING", "off", "not empty nor \"0...\": netplay admit timing is kept")        \
    X(NET_FMV_PRESENT_DIV, "PSX_NET_FMV_PRESENT_DIV", "2", "netplay 24-bit movies show one frame in N (decimal 1..8)") \
    X(START_BISECT, "PSX_START_BISECT", "off", "exactly \"1\": every Start sample is logged")                   \
    X(START_BISECT_NO_GC_UPDATE_IN_ADMIT, "PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "off",                   \
      "exactly \"1\": the admit wait does not update gamepads")                                               \
    X(START_BISECT_NO_TIPHOLD_CAPTURE, "PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "off",                         \
      "exactly \"1\": a holding rollback tip does not sample the pad")                                        \
    X(START_BISECT_NO_CATCHUP, "PSX_START_BISECT_NO_CATCHUP", "off", "exactly \"1\": no catch-up budget")       \
    X(START_BISECT_NO_REPLAY_PRODUCE, "PSX_START_BISECT_NO_REPLAY_PRODUCE", "off",                           \
      "exactly \"1\": no replay tip produce")                                                                 \
    X(START_BISECT_SPIN, "PSX_START_BISECT_SPIN", "off", "exactly \"1\": the admit wait logs its Start state")  \
    X(ND_SIB_OT_BATCH, "PSX_ND_SIB_OT_BATCH", "off", "simulation-testing override; set: no netplay host profile") \
    X(ND_SIB_OT_AVSZ, "PSX_ND_SIB_OT_AVSZ", "off", "simulation-testing override; set: no netplay host profile")   \
    X(ND_SIB_OT_BIAS, "PSX_ND_SIB_OT_BIAS", "off", "simulation-testing override; set: no netplay host profile")   \
    X(ND_SIB_OT_IDX, "PSX_ND_SIB_OT_IDX", "off", "simulation-testing override; set: no netplay host profile")     \
    X(START_CONSUMER, "PSX_START_CONSUMER", "off", "exactly \"1\": the Start bit the game sees is logged per tick") \
    X(NET_LOBBY_URL, "PSX_NET_LOBBY_URL", "the built-in lobby server", "lobby server WebSocket URL")         \
    X(RB_SPU_DIG_REGS_ONLY, "PSX_RB_SPU_DIG_REGS_ONLY", "off",                                                 \
      "exactly \"1\": the sound and auxiliary state digests leave out sound RAM")                            \
    X(RB_SELFCHECK, "PSX_RB_SELFCHECK", "off", "not empty nor \"0...\": the determinism self-check runs")        \
    X(RB_SELFCHECK_INTERVAL, "PSX_RB_SELFCHECK_INTERVAL", "600", "frames between self-check windows (120..1000000)") \
    X(RB_SELFCHECK_SPAN, "PSX_RB_SELFCHECK_SPAN", "32", "frames per self-check window (4..120)")               \
    X(RB_SELFCHECK_FAULT, "PSX_RB_SELFCHECK_FAULT", "0", "non-zero: one injected fault per self-check window")  \
    X(RB_SELFCHECK_PRIME, "PSX_RB_SELFCHECK_PRIME", "1", "unchecked warm-up re-simulations per window (0..4)")  \
    X(RB_SELFCHECK_MASH, "PSX_RB_SELFCHECK_MASH", "0", "non-zero: pseudo-random presses on player 1's pad")    \
    X(RB_SELFCHECK_MASH_RATE, "PSX_RB_SELFCHECK_MASH_RATE", "75", "percentage of press decisions (1..100)")     \
    X(RB_SELFCHECK_MASH_SEED, "PSX_RB_SELFCHECK_MASH_SEED", "12648430", "seed of the press generator (not 0)")  \
    X(REWIND, "PSX_REWIND", "the settings", "not empty: rewind on unless it begins with \"0\"")              \
    X(REWIND_INTERVAL, "PSX_REWIND_INTERVAL", "the settings",                                                 \
      "frames between rewind snapshots (decimal 0..60), snapped to 1, 4, 8, 12 or 15")                       \
    X(REWIND_FMV_INTERVAL, "PSX_REWIND_FMV_INTERVAL", "4", "frames between rewind snapshots during movies (1..16)") \
    X(REWIND_DEPTH, "PSX_REWIND_DEPTH", "the settings",                                                       \
      "rewind snapshots kept (decimal 4..200), snapped to 50, 100, 150 or 200")                              \
    /* host frame and presentation */                                                                         \
    X(VSYNC, "PSX_VSYNC", "the settings", "vsync mode over the settings: 0 off, 1 on, -1 adaptive, 2 variable refresh") \
    X(LOW_LATENCY_INPUT, "PSX_LOW_LATENCY_INPUT", "the settings", "integer, non-zero: input sampled again after pacing") \
    X(TRUST_DRIVER_VSYNC, "PSX_TRUST_DRIVER_VSYNC", "off", "not empty nor \"0...\": the driver's vsync is trusted") \
    X(HOST_REFRESH_HZ, "PSX_HOST_REFRESH_HZ", "the display", "positive decimal: the panel's refresh rate in Hz") \
    X(HOST_REFRESH_MAX_HZ, "PSX_HOST_REFRESH_MAX_HZ", "the display",                                            \
      "positive decimal: the panel's highest refresh rate in Hz")                                             \
    X(FAST_FORWARD_SPEED, "PSX_FAST_FORWARD_SPEED", "the settings",                                            \
      "\"max\" or \"0\" uncapped, else a speed 1..16 (nearest 0.1)")                                          \
    X(EXCLUSIVE_REFRESH_HZ, "PSX_EXCLUSIVE_REFRESH_HZ", "the desktop's",                                      \
      "decimal 30..1000: the refresh rate exclusive fullscreen asks for")                                     \
    X(INTERNAL_RESOLUTION, "PSX_INTERNAL_RESOLUTION", "the settings",                                          \
      "internal resolution (native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, auto, Nx or lines)")             \
    X(SUPERSAMPLE, "PSX_SUPERSAMPLE", "the settings", "supersampling factor 1.0..4.0 (an \"x\" may follow)")    \
    X(DYNRES, "PSX_DYNRES", "the settings", "integer: 0 dynamic resolution off, else on")                     \
    X(DYNRES_MIN, "PSX_DYNRES_MIN", "the settings", "dynamic-resolution floor, as the internal resolution")   \
    X(DYNRES_FORCE, "PSX_DYNRES_FORCE", "off", "positive integer: dynamic resolution held at that level")     \
    X(DYNRES_TRACE, "PSX_DYNRES_TRACE", "off", "file that receives the dynamic-resolution CSV trace")         \
    X(TEXTURE_FILTER, "PSX_TEXTURE_FILTER", "the settings", "integer texture filter over every other choice")  \
    X(GTE_FOV_SCALE, "PSX_GTE_FOV_SCALE", "1", "field-of-view scale, a decimal above 0 and at most 8")         \
    X(AA_MODE, "PSX_AA_MODE", "the settings", "post antialiasing: off, fxaa or fxaa_hq")                      \
    X(DITHERING, "PSX_DITHERING", "the settings", "integer dithering mode over the look")                      \
    /* start-up */                                                                                            \
    X(NATIVE_PRECISION_SLICES, "PSX_NATIVE_PRECISION_SLICES", "off", "retired: any value but 0/off/false/no refuses the start") \
    X(PGXP_DATAFLOW, "PSX_PGXP_DATAFLOW", "off", "retired: any value but 0/off/false/no refuses the start")  \
    X(PGXP_OPERATIONS, "PSX_PGXP_OPERATIONS", "off", "retired: any value but 0/off/false/no refuses the start") \
    X(PGXP_DEPTH, "PSX_PGXP_DEPTH", "the settings", "not empty nor \"0...\": precision depth buffer")          \
    X(PGXP_COLOR, "PSX_PGXP_COLOR", "the settings", "not empty nor \"0...\": precision colour correction")     \
    X(PGXP_SEAM, "PSX_PGXP_SEAM", "the settings", "integer precision seam correction: 0 off, 1 fine, 2 wide")  \
    X(PGXP_DEPTH_THRESHOLD, "PSX_PGXP_DEPTH_THRESHOLD", "the settings", "decimal precision depth threshold")    \
    X(FMV_CHROMA, "PSX_FMV_CHROMA", "the settings", "not empty nor \"0...\": movie chroma smoothing")           \
    X(FMV_HD_DIR, "PSX_FMV_HD_DIR", "fmv_hd in the program folder", "folder of high-definition movie frames; \"0\" off") \
    X(FMV_HD_LEGACY, "PSX_FMV_HD_LEGACY", "off", "exactly \"1\": version 2 movie indexes are read too")           \
    X(PRESENT_IMAGE_RING, "PSX_PRESENT_IMAGE_RING", "on", "\"0...\": no presented-image thumbnails are kept")      \
    X(TEXTURE_LOD, "PSX_TEXTURE_LOD", "the settings", "integer texture mipmaps: 0 off, 1 mipmap")              \
    X(ANISO, "PSX_ANISO", "the settings", "integer anisotropic filtering 1..16")                             \
    X(ACCURATE_BLENDING, "PSX_ACCURATE_BLENDING", "the settings", "not empty nor \"0...\": accurate blending")  \
    X(GL_TEXWIN_BATCH, "PSX_GL_TEXWIN_BATCH", "the settings", "when present: texture-window batching on unless empty or \"0...\"") \
    X(RENDER_THREAD, "PSX_RENDER_THREAD", "the settings", "not empty nor \"0...\": the render thread")          \
    X(PRESENT_THREAD, "PSX_PRESENT_THREAD", "the settings", "not empty nor \"0...\": the present thread")       \
    X(PRESENT_THREAD_SLOTS, "PSX_PRESENT_THREAD_SLOTS", "3", "present slots (a positive integer, else 3)")     \
    X(RENDER_THREAD_FRAMES, "PSX_RENDER_THREAD_FRAMES", "2", "frames in flight on the render thread (else 2)") \
    X(FRAME_GEN, "PSX_FRAME_GEN", "off", "when present, whatever its value: frame generation off")            \
    X(FRAME_GEN_METHOD, "PSX_FRAME_GEN_METHOD", "the settings", "redraw or reprojection")                     \
    X(SCANLINES, "PSX_SCANLINES", "the settings", "not empty nor \"0...\": scanlines")                          \
    X(SCANLINE_STRENGTH, "PSX_SCANLINE_STRENGTH", "the settings", "decimal scanline strength 0.0..1.0")       \
    X(POST_SHADER, "PSX_POST_SHADER", "the settings", "post-effect preset file for the whole run; empty: none")  \
    X(BLOOM, "PSX_BLOOM", "the settings", "decimal bloom strength 0..2 in place of every setting")            \
    X(PRESENT_TIMING, "PSX_PRESENT_TIMING", "off", "\"1...\": the OpenGL swap-gap histogram is kept")         \
    X(DYNRES_TIMING, "PSX_DYNRES_TIMING", "off", "set, not \"0...\": each scale change is timed on the GPU and logged") \
    X(PRESENT_SHOT_BURST, "PSX_PRESENT_SHOT_BURST", "0", "frames a screenshot request takes (0..240)")         \
    X(PRESENT_SHOT_GENERATED, "PSX_PRESENT_SHOT_GENERATED", "off", "not empty nor \"0...\": screenshots wait for a burst") \
    X(GL_PRESENT_PROBE, "PSX_GL_PRESENT_PROBE", "off", "\"1...\": presentation records read the window and surface pixels") \
    X(GL_CAP_CACHE, "PSX_GL_CAP_CACHE", "on", "\"0...\": blend and stencil switches are not remembered")      \
    X(GL_MAX_DIM, "PSX_GL_MAX_DIM", "the GPU's limit", "decimal size limit of OpenGL surfaces; only lowers the GPU's") \
    X(GL_VRAM_BUDGET_MB, "PSX_GL_VRAM_BUDGET_MB", "2048", "decimal MiB budget of the OpenGL surfaces; 0 no budget") \
    X(GL_HIRES_WINDOW, "PSX_GL_HIRES_WINDOW", "when needed", "\"1\" forces, \"0...\" refuses the high-resolution window") \
    X(GL_PERF, "PSX_GL_PERF", "on", "\"0...\": no GPU timer queries for the frame trace")                     \
    X(GL_SAMPLER_UNITS_ONCE, "PSX_GL_SAMPLER_UNITS_ONCE", "on", "exactly \"0\": sampler units set at every textured draw") \
    X(GL_PBO_UPLOAD, "PSX_GL_PBO_UPLOAD", "off", "not empty nor \"0...\": raw uploads go through a pixel buffer") \
    X(GL_WIDE_QUEUE, "PSX_GL_WIDE_QUEUE", "on", "\"0...\": wide replays are drawn at once, not queued")          \
    X(GL_WIDE_STENCIL_FULL, "PSX_GL_WIDE_STENCIL_FULL", "off", "\"1...\": wide stencils are rebuilt whole")       \
    X(HD_GL_CACHE_MIB, "PSX_HD_GL_CACHE_MIB", "2048", "decimal MiB of replacement textures kept (64..16384)")    \
    X(PGXP_DEPTH_NEAR, "PSX_PGXP_DEPTH_NEAR", "1024", "decimal depth below which precise triangles skip the depth test") \
    X(PGXP_DEPTH_TOL, "PSX_PGXP_DEPTH_TOL", "0.02", "decimal depth tolerance of precise triangles (0..0.5)")   \
    X(PGXP_TRI_LOG, "PSX_PGXP_TRI_LOG", "off", "file the precise triangles are logged to while NAME.on exists") \
    X(PGXP_SEAM_PX, "PSX_PGXP_SEAM_PX", "1",   "decimal pixels precise triangles grow over their seams")        \
    X(DYNRES_GPU_TIMER, "PSX_DYNRES_GPU_TIMER", "on", "\"0...\": render-thread frames are timed on the CPU alone") \
    X(GL_FORCE_CPU_PRESENT, "PSX_GL_FORCE_CPU_PRESENT", "off", "not empty nor \"0...\": OpenGL presents from the CPU picture") \
    X(STEREO_SHED, "PSX_STEREO_SHED", "on", "empty or \"0...\": stereo pairs are never shed")                        \
    X(STEREO_SHED_PROBE_MS, "PSX_STEREO_SHED_PROBE_MS", "250", "decimal ms a shedding streak runs before a probe pair (10..5000)") \
    X(STEREO_SHED_MAX_STREAK, "PSX_STEREO_SHED_MAX_STREAK", "8", "pairs shed in a row before a probe (C base prefixes; 1..240)") \
    X(STEREO_SHED_HYSTERESIS, "PSX_STEREO_SHED_HYSTERESIS", "0.9", "decimal fraction of the budget that ends shedding (0.5..1.0)") \
    X(RENDER_PASS_REFUSE, "PSX_RENDER_PASS_REFUSE", "off", "not empty nor \"0...\": the OpenGL renderer refuses every render transaction") \
    X(RENDER_PASS_VERIFY, "PSX_RENDER_PASS_VERIFY", "off", "not empty nor \"0...\": every render transaction proves its restore exact") \
    X(RENDER_PASS_WATCHDOG, "PSX_RENDER_PASS_WATCHDOG", "8000000", "decimal guest cycles a render transaction may run (1000..7999999)") \
    X(STEREO_BASELINE, "PSX_STEREO_BASELINE", "on", "\"0...\": the second eye of a pair takes its own machine checkpoint") \
    X(STEREO_SHED_BUDGET_MS, "PSX_STEREO_SHED_BUDGET_MS", "from the period", "decimal ms a stereo pair may cost (above 0, below 1000)") \
    X(OPENXR_READY_FILE, "PSX_OPENXR_READY_FILE", "none", "new file a receipt is written to once the headset shows the game") \
    X(VR_DESKTOP_MIRROR, "PSX_VR_DESKTOP_MIRROR", "one eye", "\"0...\" off; \"sbs\", \"both\" or \"2\" both eyes; \"right\", \"r\" or \"3\" the right eye") \
    X(GCS_BATCH, "PSX_GCS_BATCH", "the configuration", "\"1...\" on, anything else off: cycle-scale batching") \
    X(GUEST_CYCLE_SCALE, "PSX_GUEST_CYCLE_SCALE", "the configuration", "decimal guest cycle scale, 1 or more")   \
    X(OVERLAY_REGION_FLOOR, "PSX_OVERLAY_REGION_FLOOR", "the game's text end", "unsigned guest address (base by prefix) of the overlay region floor") \
    X(DIAGNOSTIC_REPLAY, "PSX_DIAGNOSTIC_REPLAY", "off", "when present: savestates stay on their own disc")   \
    X(GAME_MODE, "PSX_GAME_MODE", "the desktop decides", "not empty: game mode on unless exactly \"0\"")        \
    X(EXIT_HALT, "PSX_EXIT_HALT", "off", "not empty nor \"0...\": a guest run that returns stops in the fatal halt") \
    /* debug server and diagnostics */                                                                        \
    X(DEBUG_SERVER, "PSX_DEBUG_SERVER", "the builtin mod decides", "exactly \"1\" starts, exactly \"0\" forbids the server") \
    X(DEBUG_INITIAL_PAD_TYPE, "PSX_DEBUG_INITIAL_PAD_TYPE", "off", "0, 1 or 2: cold-boot pad type override")      \
    X(RECORD_FRAME, "PSX_RECORD_FRAME", "off", "frame number whose guest accesses are recorded")             \
    X(READ_WATCH, "PSX_READ_WATCH", "off", "\"lo,hi\": RAM word reads recorded in the armed frame")           \
    X(ND_INTRO_PROBE, "PSX_ND_INTRO_PROBE", "off", "PC-probe preset number")                                  \
    X(PC_PROBE, "PSX_PC_PROBE", "off", "list of guest PCs to probe")                                          \
    X(CYC_WATCH, "PSX_CYC_WATCH", "off", "guest PC[-end PC]: cycle watch from boot")                          \
    X(CYC_WATCH_N, "PSX_CYC_WATCH_N", "16", "cycle watch record count")                                       \
    X(FNTRACE_ARM, "PSX_FNTRACE_ARM", "off", "function-trace targets to arm at start")                        \
    X(FN_FILTER, "PSX_FN_FILTER", "off", "\"lo,hi\": function entry/exit trace window")                      \
    X(WTRACE_BOOT_RANGES, "PSX_WTRACE_BOOT_RANGES", "off", "up to 8 \"lo-hi\" ranges for the boot and transition write traces") \
    X(DUMP_AT_FRAME, "PSX_DUMP_AT_FRAME", "off", "frame count (1 or more) at which a freeze dump is written")  \
    X(PARITY_TRACE, "PSX_PARITY_TRACE", "off", "not empty nor \"0...\": parity and device traces armed")       \
    X(PARITY_TCB, "PSX_PARITY_TCB", "0xA000E35C", "guest TCB the parity trace follows (0: every thread)")      \
    X(PARITY_TRIGGER, "PSX_PARITY_TRIGGER", "0x800CD3F8", "dispatch target that freezes the parity trace")     \
    X(PARITY_WATCH, "PSX_PARITY_WATCH", "six game words", "comma-separated guest words the parity trace watches (at most 6)") \
    X(DEVTRACE, "PSX_DEVTRACE", "off", "not empty nor \"0...\": device event trace armed")                    \
    X(DISPLAY_RING, "PSX_DISPLAY_RING", "on", "\"0...\": no per-frame VRAM copies for the debug server")      \
    X(DEBUG_FMV_QUIET, "PSX_DEBUG_FMV_QUIET", "on", "\"0...\": traces keep recording during movies")          \
    X(DEBUG_DIR, "PSX_DEBUG_DIR", "the current folder", "folder of the files debug commands write")            \
    X(FRAME_TRACE, "PSX_FRAME_TRACE", "off", "not empty nor \"0...\": the render-pair frame trace records")   \
    X(FRAME_TRACE_CAP, "PSX_FRAME_TRACE_CAP", "2048", "frame trace records kept (64..4096, rounded up to a power of two)") \
    /* host input */                                                                                          \
    X(PAD_RAW_OPPOSITES, "PSX_PAD_RAW_OPPOSITES", "off", "\"1...\": opposite directions reach the game as pressed") \
    X(DEV_INPUT, "PSX_DEV_INPUT", "off", "1, true, yes or on: every connected gamepad also drives player 1")  \
    X(HOLD_PADS, "PSX_HOLD_PADS", "off", "\"%x,%x\": pad words held on ports 1 and 2 for the whole run")       \
    X(RUMBLE_TRACE, "PSX_RUMBLE_TRACE", "off", "not empty nor \"0...\": rumble and force feedback are logged") \
    X(OVERLAY, "PSX_OVERLAY", "on", "\"0...\": no in-game menu provider attaches; the runtime menu is the pause menu") \
    X(FPS_TELEMETRY, "PSX_FPS_TELEMETRY", "off", "not empty nor \"0...\": the FPS readout starts on")          \
    X(FRAME_REPORT_MS, "PSX_FRAME_REPORT_MS", "0", "a positive number: a frame report line every that many ms") \
    X(RUNTIME_PERF_DIAG_MS, "PSX_RUNTIME_PERF_DIAG_MS", "5000", "decimal ms between runtime cadence reports (250..600000)") \
    X(BENCH_WINDOW, "PSX_BENCH_WINDOW", "off", "\"start:end\" host frames: one [BENCH] line at the end frame")       \
    X(BENCH_EXIT, "PSX_BENCH_EXIT", "off", "exactly \"1\": the process ends after the [BENCH] line")                \
    X(LOAD_SLOT, "PSX_LOAD_SLOT", "none", "a save-state slot loaded at start (a replay then is not at power-on)") \
    X(REPLAY_FILE, "PSX_REPLAY_FILE", "none", "a replay played from the start (--replay wins)")                 \
    X(REPLAY_VERDICT, "PSX_REPLAY_VERDICT", "none", "file the replay verdict is written to (--replay-verdict wins)") \
    X(REPLAY_RECORD_FILE, "PSX_REPLAY_RECORD_FILE", "none", "file a replay is recorded into")                 \
    X(REPLAY_RECORD_BOOT, "PSX_REPLAY_RECORD_BOOT", "the mod's request", "exactly \"0\": no power-on recording; \"1\": one") \
    X(REPLAY_EXIT_AT_END, "PSX_REPLAY_EXIT_AT_END", "off", "exactly \"1\": the process ends with the replay")  \
    X(REPLAY_FAST, "PSX_REPLAY_FAST", "off", "exactly \"1\": replays play fast-forwarded (as --replay-fast)")  \
    X(REPLAY_RECORD_AT, "PSX_REPLAY_RECORD_AT", "none", "decimal front-end frame an anchored recording starts at") \
    X(REPLAY_RECORD_FRAMES, "PSX_REPLAY_RECORD_FRAMES", "0", "decimal frames after which a recording stops (0: no limit)") \
    X(INPUT_ROUTE_FILE, "PSX_INPUT_ROUTE_FILE", "none", "file whose SHA-256 tells states resumed on the same input route") \
    /* mods and text translation */                                                                           \
    X(LANG, "PSX_LANG", "the game's language", "language of text translation; fixed for the whole run")       \
    X(WS_FORCE_2D, "PSX_WS_FORCE_2D", "off", "\"1...\": widescreen treats every frame as gameplay")                \
    X(XLATE_CAPTURE, "PSX_XLATE_CAPTURE", "off", "\"1...\": untranslated strings are captured; \"0...\": not") \
    X(XLATE_LE, "PSX_XLATE_LE", "off", "\"1...\": translated strings are written trail byte first")             \
    X(XLATE_ALLOW_NUL, "PSX_XLATE_ALLOW_NUL", "off", "\"1...\": strings holding control bytes are translated too") \
    X(RESIDENT_CACHE, "PSX_RESIDENT_CACHE", "the user cache folder",                                          \
      "folder of resident pack cache files, one subfolder per pack title")                                     \
    X(GAME_FILTER_OFFLINE_PROBE, "PSX_GAME_FILTER_OFFLINE_PROBE", "off",                                      \
      "exactly \"1\": the game's netplay hooks also run outside a netplay session")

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
/* Nonzero when the switch is set, not empty and does not begin with "0". */
int psx_switch_on(PsxSwitchId id);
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
