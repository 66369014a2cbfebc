/* Multiply and divide, shifts, comparisons, byte and halfword sign
 * extension through loads and stores. */
#include "rt.h"

static const u32 vals[] = {0, 1, 2, 3, 7, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x12345678,
                           0x7fffffff, 0x80000000, 0x80000001, 0xfffffffe, 0xffffffff, 0xdeadbeef};
#define NV (sizeof vals / sizeof vals[0])

int main(void) {
    u32 h = 0;
    for (u32 i = 0; i < NV; i++) {
        for (u32 j = 0; j < NV; j++) {
            u32 a = OPAQUE(vals[i]), b = OPAQUE(vals[j]);
            unsigned long long pu = (unsigned long long)a * b;
            long long ps = (long long)(s32)a * (s32)b;
            h = h * 33 + (u32)pu + (u32)(pu >> 32);
            h = h * 33 + (u32)ps + (u32)((unsigned long long)ps >> 32);
            if (b) {
                h = h * 33 + a / b + a % b;
                h = h * 33 + (u32)((s32)a / (s32)b) + (u32)((s32)a % (s32)b);
            }
            h = h * 33 + (a << (b & 31)) + (a >> (b & 31)) + (u32)((s32)a >> (b & 31));
            h = h * 33 + ((s32)a < (s32)b) + (a < b) * 2;
        }
        out("row", h);
    }
    volatile u8 bytes[16];
    volatile u16 halves[8];
    for (u32 i = 0; i < 16; i++) bytes[i] = (u8)(OPAQUE(i) * 37 + 0x70);
    for (u32 i = 0; i < 8; i++) halves[i] = (u16)(OPAQUE(i) * 0x2345 + 0x7f00);
    u32 s = 0;
    for (u32 i = 0; i < 16; i++) s = s * 7 + (u32)(s32)(s8)bytes[i] + (u32)bytes[i];
    for (u32 i = 0; i < 8; i++) s = s * 7 + (u32)(s32)(s16)halves[i] + (u32)halves[i];
    out("ext", s);
    flush();
    return 0;
}
