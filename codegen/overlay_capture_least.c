/* Smallest working form of overlay capture: nothing is captured. The
 * native code production module replaces this file. */
#include "codegen/overlay_capture.h"

#include "runtime/dma/dma.h"

void overlay_capture_before_dma(uint32_t address, uint32_t length) { (void)address; (void)length; }
void overlay_capture_on_dma(uint32_t address, uint32_t length, const uint8_t* data) {
    (void)address; (void)length; (void)data;
}

void overlay_capture_install(void) {
    static const DmaLoadObserver observer = {overlay_capture_before_dma, overlay_capture_on_dma};
    dma_set_load_observer(&observer);
}
