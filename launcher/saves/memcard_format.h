// Blank PlayStation memory-card images made by the launcher itself (new save
// profiles, a card around one imported save, the new-card command), without
// the emulated card device: 16 blocks of 8 KiB, block 0 the header block.
#pragma once

#include <stddef.h>

extern "C" {

enum { TAMUI_MEMCARD_BYTES = 131072 };

// Formats a buffer of at least TAMUI_MEMCARD_BYTES bytes in place (not null).
void tamui_memcard_format(unsigned char* buffer);
// The same; a null buffer is left alone.
void tamui_memcard_format_buffer(unsigned char* buffer);
// Creates a new blank card file (owner read and write). Never writes over an
// existing file; a file it created but could not finish is removed again.
// 0 when the whole card was written, -1 otherwise.
int tamui_memcard_format_file(const char* path);

}  // extern "C"
