// The text image guard: the memory module gets the reference image of the
// game's executable, so translated code runs only while guest RAM still holds
// what it was translated from; and the log shows at start which 4 KiB pages
// of the loaded executable differ from the one this build was generated from.
#pragma once

#include <cstdint>
#include <string>

// exe_path: the game configuration's "exe" (may be empty); load_address: its
// guest load address; disc_path: the selected disc image (may be empty).
void arm_text_image_guard(const std::string& exe_path, uint32_t load_address, const std::string& disc_path);

// Compares an image against the build's page table and logs the result.
void note_text_source_image(const uint8_t* image, uint32_t physical, uint32_t length, const char* description);

// The same against an explicit page table (count pages from base, covering
// span bytes); answers the number of foreign pages.
uint32_t note_text_source_image_with_table(const uint8_t* image, uint32_t physical, uint32_t length,
                                           const char* description, const uint32_t* crcs, uint32_t count,
                                           uint32_t base, uint32_t span);
