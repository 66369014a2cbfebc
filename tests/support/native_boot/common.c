/* What every test program shares: the end of the run. */
#include "kernel.h"

void guest_exit(int code) __attribute__((noreturn));
void guest_exit(int code) { finish(code); }
