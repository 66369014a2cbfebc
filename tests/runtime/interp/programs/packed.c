/* Unaligned words in packed structs (LWL/LWR/SWL/SWR) and byte copies. */
#include "rt.h"

struct __attribute__((packed)) rec {
    u8 tag;
    u32 a;
    u16 b;
    u32 c;
    u8 pad[3];
    s32 d;
};

static struct rec recs[8];

int main(void) {
    for (u32 i = 0; i < 8; i++) {
        recs[i].tag = (u8)OPAQUE(i);
        recs[i].a = OPAQUE(i) * 0x01010101u + 0x80402010u;
        recs[i].b = (u16)(OPAQUE(i) * 0x1111u);
        recs[i].c = ~recs[i].a ^ (i << 13);
        recs[i].d = -(s32)OPAQUE(i) * 0x10001;
    }
    u32 h = 0;
    for (u32 i = 0; i < 8; i++) {
        h = h * 31 + recs[i].a;
        h = h * 31 + recs[i].b;
        h = h * 31 + recs[i].c;
        h = h * 31 + (u32)recs[i].d;
        h = h * 31 + recs[i].tag;
    }
    out("packed", h);
    /* Copy at every byte offset and read back unaligned. */
    u8 buf[40];
    for (u32 i = 0; i < sizeof buf; i++) buf[i] = (u8)(i * 11);
    for (u32 off = 0; off < 4; off++) {
        struct __attribute__((packed)) w { u32 v; };
        const struct w* p = (const struct w*)(buf + OPAQUE(off));
        struct w* q = (struct w*)(buf + 20 + OPAQUE(off));
        q->v = p->v ^ 0xa5a5a5a5u;
        out("unaligned", q->v);
    }
    u32 s = 0;
    for (u32 i = 0; i < sizeof buf; i++) s = s * 3 + buf[i];
    out("bytes", s);
    flush();
    return 0;
}
