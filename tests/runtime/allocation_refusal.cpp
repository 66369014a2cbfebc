// This binary's allocation functions: refusals for the tests of buffers that
// cannot be had.
#include "support/allocation_refusal_operators.inc"
