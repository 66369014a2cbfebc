// This binary's allocation functions: refusals and held bytes for the tests.
#include "support/allocation_refusal_operators.inc"
