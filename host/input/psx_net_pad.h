/* The canonical 8-byte pad record of one port for one frame, as host input
 * captures it and as replays and netplay store, transfer and digest it. */
#ifndef TAMARIND_HOST_PSX_NET_PAD_H
#define TAMARIND_HOST_PSX_NET_PAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxNetPad {
    uint16_t buttons; /* console pad word, active low; 0xFFFF nothing pressed */
    uint8_t axis[4];  /* left X, left Y, right X, right Y (NeGcon: steering, L, I, II) */
    uint8_t type;     /* 0 digital, 1 analog, 2 JogCon, 3 NeGcon */
    uint8_t valid;    /* 1 when a live source filled the record */
} PsxNetPad;

/* Marks the pad valid, makes an unknown type digital, centres a digital
 * pad's axes and snaps axes near the centre (105..151) of analog pads and
 * JogCons (a NeGcon's steering only) to 128. */
void psx_netplay_normalize_pad(PsxNetPad* pad);

#ifdef __cplusplus
}
static_assert(sizeof(PsxNetPad) == 8, "PsxNetPad is 8 bytes");
#endif

#endif
