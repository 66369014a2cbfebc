/* Native call stacks: capturing the caller's return addresses, naming an
 * address after the function and module that hold it, and the process's
 * memory map read without allocating (usable inside a crash handler). */
#ifndef TAMARIND_PLATFORM_STACK_TRACE_H
#define TAMARIND_PLATFORM_STACK_TRACE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tamarind::platform {

/* Loads what stack capture needs up front, so that a later capture inside a
 * signal handler does not allocate. Call once at start-up. */
void stack_trace_prepare();

/* Return addresses of the calling thread, innermost first; the count taken. */
int capture_stack(void** frames, int max);

/* "function+0xOFF" for an address in our program or a library, from the
 * module's symbol table; empty when no function covers it. Allocates: never
 * call it inside a signal handler. */
std::string symbol_name(const void* address);

/* The file of the module (program or library) that holds an address and its
 * offset from the module's base; false when none does. */
bool module_of(const void* address, std::string* path, uintptr_t* offset);

/* One mapping of the process's memory map. */
struct MemoryRegion {
    uintptr_t lo = 0, hi = 0; /* [lo, hi) */
    bool readable = false, writable = false, executable = false;
    uint64_t file_offset = 0;
    char path[192] = {}; /* the mapped file, "[stack]" and the like, or empty */
};

/* Reads the memory map into out (up to max regions, in address order) with
 * async-signal-safe calls only; returns the count, 0 on failure. */
int read_memory_regions(MemoryRegion* out, int max);

/* The region of a table read above that holds address, or null. */
const MemoryRegion* find_region(const MemoryRegion* regions, int count, uintptr_t address);

/* The program's own executable code: load base and the [lo, hi) range of its
 * text; false when unknown. */
bool program_text_range(uintptr_t* base, uintptr_t* lo, uintptr_t* hi);

}  // namespace Tamarind::platform

#endif
