// Smallest working form of the card formatter of the launcher's saves
// pages, until they exist: what the card slots need of it.
#pragma once

extern "C" {

// Creates at path a blank formatted 128 KiB PlayStation memory card (all 15
// blocks free). Never writes over an existing file. 0 on success, -1 for a
// null or empty path, an existing or unopenable file or a short write.
int tamui_memcard_format_file(const char* path);

}  // extern "C"
