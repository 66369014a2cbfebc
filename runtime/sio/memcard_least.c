/* Smallest form of the memory-card files: no card is loaded yet, so there is
 * never anything to flush. */
#include "runtime/sio/memcard.h"

void memcard_flush_all(void) {}
