/* Compiled only for its dependency file: what a translated BIOS routine
 * includes. */
#include "psx_routine_frame.h"

int routine_frame_header_probe(void);
int routine_frame_header_probe(void) { return PSX_KCOST(1, 1); }
