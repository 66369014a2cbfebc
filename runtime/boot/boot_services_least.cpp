// Smallest form of the boot services the start-up calls: no phase report is
// kept yet, memory cards have no native services to bind, and until disc
// images are read by the boot layer no disc supplies a boot executable.
#include "runtime/boot/boot_services.h"

extern "C" {

void bios_phase_report_install(void) {}
void psx_native_card_bind(CPUState*) {}

uint8_t* psx_read_disc_boot_image(const char*, const char*, uint32_t* length_out, const char** description_out) {
    if (length_out) *length_out = 0;
    if (description_out) *description_out = nullptr;
    return nullptr;
}

}  // extern "C"
