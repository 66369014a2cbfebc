/* Branches and delay slots, jump tables, function pointers and recursion. */
#include "rt.h"

__attribute__((noinline)) static u32 classify(u32 v, u32 w) {
    switch (v) { /* dense cases with different code: a jump table */
    case 0: return w * 5 + 1;
    case 1: return w ^ 0x55aa;
    case 2: return w << 3;
    case 3: return w >> 2;
    case 4: return w - 77;
    case 5: return ~w;
    case 6: return w | 0x8000;
    case 7: return w & 0xff0f;
    case 8: return w * w;
    case 9: return w + (w >> 4);
    case 10: return (u32)((s32)w >> 1);
    default: return v * 3;
    }
}

__attribute__((noinline)) static u32 fib(u32 n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

typedef u32 (*op_fn)(u32, u32);
__attribute__((noinline)) static u32 op_add(u32 a, u32 b) { return a + b; }
__attribute__((noinline)) static u32 op_sub(u32 a, u32 b) { return a - b; }
__attribute__((noinline)) static u32 op_xor(u32 a, u32 b) { return a ^ b; }
__attribute__((noinline)) static u32 op_rot(u32 a, u32 b) { return (a << (b & 31)) | (a >> ((32 - b) & 31)); }
static op_fn const ops[] = {op_add, op_sub, op_xor, op_rot};

__attribute__((noinline)) static s32 signed_branches(s32 v) {
    s32 r = 0;
    if (v < 0) r |= 1;
    if (v <= 0) r |= 2;
    if (v > 0) r |= 4;
    if (v >= 0) r |= 8;
    if (v == 7) r |= 16;
    if (v != 7) r |= 32;
    if ((u32)v < 100u) r |= 64;
    return r;
}

int main(void) {
    u32 acc = 0;
    for (u32 i = 0; i < 40; i++) acc = acc * 31 + classify(OPAQUE(i % 13), acc);
    out("switch", acc);
    out("fib", fib(OPAQUE(18)));
    u32 x = 0x12345678;
    for (u32 i = 0; i < 64; i++) x = ops[i & 3](x, OPAQUE(i * 7 + 1));
    out("fnptr", x);
    s32 vals[] = {-5, -1, 0, 1, 7, 99, 100, 0x7fffffff, (s32)0x80000000};
    u32 b = 0;
    for (u32 i = 0; i < sizeof vals / sizeof vals[0]; i++) b = (b << 3) ^ (u32)signed_branches(OPAQUE(vals[i]));
    out("branches", b);
    /* A counted loop with an early exit. */
    u32 n = 0, k = OPAQUE(1000);
    while (k) {
        if ((k & 0xff) == 0x55) break;
        n += k & 3;
        k--;
    }
    out("loop", n ^ (k << 16));
    flush();
    return 3;
}
