/* Smallest working form of the precise-slice switch the interpreter reads:
 * precise slices are not built, so it is never in force. Precise slices
 * replace this file. */
#include <stdint.h>

uint32_t g_precise_mode;
