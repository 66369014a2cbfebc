// The memory-card variable trace the write-check hook feeds: guest stores
// to the RAM words that hold the game's memory-card state.
#pragma once

#include <stdint.h>

extern "C" {
// 1 when the physical RAM address lies in one of the card variable windows.
int card_trace_window(uint32_t phys);
// Appends one store (old and new word, width in bytes) to the card trace.
void card_trace_record(uint32_t phys, uint32_t old_value, uint32_t new_value, uint32_t width);
}

// Tests: an empty card trace.
void sio_commands_reset_for_test();
