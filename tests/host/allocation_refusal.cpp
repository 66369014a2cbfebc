// This binary's allocation functions: refusals for the tests of what cannot
// be had at start-up.
#include "support/allocation_refusal_operators.inc"
