// This binary's allocation functions: refusals for the out-of-memory tests.
#include "support/allocation_refusal_operators.inc"
