/* Primitive packets: the texture-page and palette words a textured
 * primitive carries, the links that chain packets into ordering tables and
 * lists, the semi-transparency and raw-texture bits of the command byte, the
 * merge of two packets, and the initialisers that set a packet's length
 * byte (+3) and command byte (+7). A link is the low 24 bits of a packet's
 * address (0xFFFFFF ends a list); linking keeps every top byte. */
#include "gpu_driver.h"

/* The texture-page word of (colour mode, semi-transparency, x, y) in s0..s3
 * for the layout of the GPU type: GPU types 1 and 2 (the second query)
 * take the alternative layout. Shifts of x and y are arithmetic. */
#define TPAGE_STANDARD(colour, semi, x, y)                                                   \
    ((((uint32_t)((int32_t)(x) >> 6)) & 0xFu) | (((uint32_t)((int32_t)(y) >> 4)) & 0x10u) | \
     (((semi) << 5) & 0x60u) | (((colour) & 3u) << 7) | (((y) << 2) & 0x800u))
#define TPAGE_WIDE(colour, semi, x, y)                                                       \
    ((((uint32_t)((int32_t)(x) >> 6)) & 0xFu) | (((uint32_t)((int32_t)(y) >> 3)) & 0x60u) | \
     (((semi) << 7) & 0x180u) | (((colour) & 3u) << 9))

enum {
    C_5C484 = PSX_KSPAN(0x5C484, 0x5C4B0, 0),
    C_5C4B0 = PSX_KSPAN(0x5C4B0, 0x5C4B8, 0),
    C_5C4B8 = PSX_KSPAN(0x5C4B8, 0x5C4C0, 0),
    C_5C4C0 = PSX_KSPAN(0x5C4C0, 0x5C4C8, 0),
    C_5C4C8 = PSX_KSPAN(0x5C4C8, 0x5C4F8, 0),
    C_5C4F8 = PSX_KSPAN(0x5C4F8, 0x5C524, 0),
    C_5C524 = PSX_KSPAN(0x5C524, 0x5C54C, 5),
};

/* Texture-page word: a0 colour mode, a1 semi-transparency mode, a2 VRAM x,
 * a3 VRAM y (signed); coordinates below a page boundary are truncated. */
PSX_ROUTINE(func_8005C484) {
    PSX_ENTER(func_8005C484);
    BLOCK(5C484);
    SP -= 40u;
    SW(SP + 16u, S0, 5C488);
    SW(SP + 20u, S1, 5C48C);
    SW(SP + 24u, S2, 5C490);
    SW(SP + 28u, S3, 5C494);
    SW(SP + 32u, RA, 5C498);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    RCALL(K_GPU_TYPE_QUERY, 5C4B0);
    RIF(V0 == 1u, 5C4F8, 5C4B8);
    RBLOCK(5C4B8);
    RCALL(K_GPU_TYPE_QUERY, 5C4C0);
    RIF(V0 == 2u, 5C4F8, 5C4C8);
    RBLOCK(5C4C8);
    V0 = TPAGE_STANDARD(S0, S1, S2, S3);
    RGOTO(5C524);
    RBLOCK(5C4F8);
    V0 = TPAGE_WIDE(S0, S1, S2, S3);
    RBLOCK(5C524);
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

enum { C_5C54C = PSX_KCOST(6, 0) };

/* Palette word of (a0 x, a1 y): x / 16 in bits 0-5, y in bits 6-15; a0 is
 * left holding x's field. */
PSX_ROUTINE(func_8005C54C) {
    PSX_ENTER(func_8005C54C);
    BLOCK(5C54C);
    A0 = ((uint32_t)((int32_t)A0 >> 4)) & 0x3Fu;
    V0 = ((A1 << 6) | A0) & 0xFFFFu;
    RETURN();
}

enum { C_5C674 = PSX_KCOST(7, 1) };

/* The packet the tag at a0 links to (bit 31 set); v1 = 0x80000000. */
PSX_ROUTINE(func_8005C674) {
    PSX_ENTER(func_8005C674);
    BLOCK(5C674);
    V1 = 0x80000000u;
    V0 = (LW(A0) & 0x00FFFFFFu) | V1;
    RETURN();
}

enum { C_5C690 = PSX_KCOST(7, 1) };

/* 1 when the tag at a0 ends its list; v1 = 0x00FFFFFF. */
PSX_ROUTINE(func_8005C690) {
    PSX_ENTER(func_8005C690);
    BLOCK(5C690);
    V1 = 0x00FFFFFFu;
    V0 = (LW(A0) & V1) == V1;
    RETURN();
}

enum { C_5C6AC = PSX_KCOST(15, 3) };

/* Links the packet a1 at the head of the ordering-table entry a0: the
 * packet takes over the entry's list (its length byte kept), the entry
 * points at the packet (its top byte kept). v0 = the entry word, v1 = the
 * packet's tag, a1 = the packet's link. */
PSX_ROUTINE(func_8005C6AC) {
    PSX_ENTER(func_8005C6AC);
    BLOCK(5C6AC);
    /* The two masks stay in a2 and a3. */
    A3 = 0xFF000000u;
    A2 = 0x00FFFFFFu;
    V1 = LW(A1) & A3;
    V1 |= LW(A0) & A2;
    SW(A1, V1, 5C6CC);
    A1 &= A2;
    V0 = A1 | (LW(A0) & A3);
    SW(A0, V0, 5C6E4);
    RETURN();
}

enum { C_5C6E8 = PSX_KCOST(15, 3) };

/* Links the chained run a1 (first) .. a2 (last) at the head of the entry
 * a0; the packets between keep their links. v0 = the entry word. */
PSX_ROUTINE(func_8005C6E8) {
    PSX_ENTER(func_8005C6E8);
    BLOCK(5C6E8);
    V1 = LW(A2) & 0xFF000000u;
    V1 |= LW(A0) & 0x00FFFFFFu;
    SW(A2, V1, 5C708);
    V0 = (A1 & 0x00FFFFFFu) | (LW(A0) & 0xFF000000u);
    SW(A0, V0, 5C720);
    RETURN();
}

enum { C_5C724 = PSX_KCOST(9, 1) };

/* The packet a0 linked to a1, its length kept; v0 = the tag. */
PSX_ROUTINE(func_8005C724) {
    PSX_ENTER(func_8005C724);
    BLOCK(5C724);
    V0 = (LW(A0) & 0xFF000000u) | (A1 & 0x00FFFFFFu);
    SW(A0, V0, 5C744);
    RETURN();
}

enum { C_5C748 = PSX_KCOST(6, 1) };

/* The packet a0 made the end of its list; v0 = the tag. */
PSX_ROUTINE(func_8005C748) {
    PSX_ENTER(func_8005C748);
    BLOCK(5C748);
    V0 = LW(A0) | 0x00FFFFFFu;
    SW(A0, V0, 5C75C);
    RETURN();
}

/* Sets (a1 != 0) or clears the command-byte bit of the packet a0; v0 = the
 * command byte. */
#define COMMAND_BIT(E, bit, pc)                                        \
    PSX_ENTER(func_800##E);                                            \
    BLOCK(E);                                                          \
    V0 = LBU(A0 + 7u);                                                 \
    V0 = A1 != 0 ? (V0 | (bit)) : (V0 & (0xFFu & ~(uint32_t)(bit)));  \
    SB(A0 + 7u, V0, pc);                                               \
    RETURN()

enum { C_5C760 = PSX_KCOST(10, 1) };

/* Semi-transparency on or off. */
PSX_ROUTINE(func_8005C760) { COMMAND_BIT(5C760, 2u, 5C780); }

enum { C_5C788 = PSX_KCOST(10, 1) };

/* Raw texture (no modulation by the colour) on or off. */
PSX_ROUTINE(func_8005C788) { COMMAND_BIT(5C788, 1u, 5C7A8); }

enum { C_5C9B4 = PSX_KCOST(14, 2) };

/* Merges the packet b (a1, stored right behind a) into a (a0): a's length
 * becomes both lengths + 1 and b's tag a zero command word (a GPU no-op);
 * v0 = 0, or -1 and nothing changed when that exceeds 32 words. */
PSX_ROUTINE(func_8005C9B4) {
    PSX_ENTER(func_8005C9B4);
    BLOCK(5C9B4);
    V1 = LBU(A0 + 3u) + LBU(A1 + 3u) + 1u;
    if (SLT(32u, V1)) {
        V0 = 0xFFFFFFFFu;
    } else {
        SB(A0 + 3u, V1, 5C9D8);
        SW(A1, 0, 5C9DC);
        V0 = 0;
    }
    RETURN();
}

/* ---- Initialisers ---------------------------------------------------------
 * Each stores the length byte, then the command byte (and for five of them
 * one more word), each as its own guest store; the link, the colour bytes
 * and every other word keep what the caller left. v0 ends holding the last
 * constant stored. */

#define STORE_BYTE_AT(E, off, a, v) \
    (g_debug_last_store_pc = G(E) + (off), psx_native_store_byte(ctx->write_byte, (a), (v)))
#define STORE_WORD_AT(E, off, a, v) \
    (g_debug_last_store_pc = G(E) + (off), psx_native_store_word(ctx->write_word, (a), (v)))

/* Length and command byte: five instructions. */
#define PRIM_INIT(E, length, code)              \
    enum { C_##E = PSX_KCOST(5, 0) };           \
    PSX_ENTER(func_800##E);                     \
    BLOCK(E);                                   \
    V0 = (length);                              \
    STORE_BYTE_AT(E, 4u, A0 + 3u, V0);          \
    V0 = (code);                                \
    STORE_BYTE_AT(E, 16u, A0 + 7u, V0);         \
    RETURN()

/* A poly-line: then the terminator word 0x55555555 behind its last point. */
#define POLY_LINE_INIT(E, length, code)             \
    enum { C_##E = PSX_KCOST(8, 0) };               \
    PSX_ENTER(func_800##E);                         \
    BLOCK(E);                                       \
    V0 = (length);                                  \
    STORE_BYTE_AT(E, 4u, A0 + 3u, V0);              \
    V0 = (code);                                    \
    STORE_BYTE_AT(E, 12u, A0 + 7u, V0);             \
    V1 = 0x55555555u;                               \
    STORE_WORD_AT(E, 28u, A0 + 4u * (length), V1);  \
    RETURN()

PSX_ROUTINE(func_8005C7B0) { PRIM_INIT(5C7B0, 4u, 0x20u); } /* flat triangle */
PSX_ROUTINE(func_8005C7C4) { PRIM_INIT(5C7C4, 7u, 0x24u); } /* flat textured triangle */
PSX_ROUTINE(func_8005C7D8) { PRIM_INIT(5C7D8, 6u, 0x30u); } /* gouraud triangle */
PSX_ROUTINE(func_8005C7EC) { PRIM_INIT(5C7EC, 9u, 0x34u); } /* gouraud textured triangle */
PSX_ROUTINE(func_8005C800) { PRIM_INIT(5C800, 5u, 0x28u); } /* flat quad */
PSX_ROUTINE(func_8005C814) { PRIM_INIT(5C814, 9u, 0x2Cu); } /* flat textured quad */
PSX_ROUTINE(func_8005C828) { PRIM_INIT(5C828, 8u, 0x38u); } /* gouraud quad */
PSX_ROUTINE(func_8005C83C) { PRIM_INIT(5C83C, 12u, 0x3Cu); } /* gouraud textured quad */
PSX_ROUTINE(func_8005C850) { PRIM_INIT(5C850, 3u, 0x74u); } /* 8 x 8 sprite */
PSX_ROUTINE(func_8005C864) { PRIM_INIT(5C864, 3u, 0x7Cu); } /* 16 x 16 sprite */
PSX_ROUTINE(func_8005C878) { PRIM_INIT(5C878, 4u, 0x64u); } /* sprite of free size */
PSX_ROUTINE(func_8005C88C) { PRIM_INIT(5C88C, 2u, 0x68u); } /* dot */
PSX_ROUTINE(func_8005C8A0) { PRIM_INIT(5C8A0, 2u, 0x70u); } /* 8 x 8 rectangle */
PSX_ROUTINE(func_8005C8B4) { PRIM_INIT(5C8B4, 2u, 0x78u); } /* 16 x 16 rectangle */
PSX_ROUTINE(func_8005C8C8) { PRIM_INIT(5C8C8, 3u, 0x60u); } /* rectangle of free size */
PSX_ROUTINE(func_8005C8DC) { PRIM_INIT(5C8DC, 3u, 0x40u); } /* flat line */
PSX_ROUTINE(func_8005C8F0) { PRIM_INIT(5C8F0, 4u, 0x50u); } /* gouraud line */
PSX_ROUTINE(func_8005C904) { POLY_LINE_INIT(5C904, 5u, 0x48u); } /* flat poly-line, 3 points */
PSX_ROUTINE(func_8005C924) { POLY_LINE_INIT(5C924, 7u, 0x58u); } /* gouraud poly-line, 3 points */
PSX_ROUTINE(func_8005C944) { POLY_LINE_INIT(5C944, 6u, 0x4Cu); } /* flat poly-line, 4 points */
PSX_ROUTINE(func_8005C964) { POLY_LINE_INIT(5C964, 9u, 0x5Cu); } /* gouraud poly-line, 4 points */
PSX_ROUTINE(func_8005C984) { PRIM_INIT(5C984, 3u, 0x02u); } /* VRAM fill */

enum { C_5C998 = PSX_KCOST(7, 0) };

/* Texture-cache clear followed by a VRAM-to-VRAM copy: the whole word at +8
 * becomes the copy command. */
PSX_ROUTINE(func_8005C998) {
    PSX_ENTER(func_8005C998);
    BLOCK(5C998);
    V0 = 5u;
    STORE_BYTE_AT(5C998, 4u, A0 + 3u, V0);
    V0 = 1u;
    STORE_BYTE_AT(5C998, 12u, A0 + 7u, V0);
    V0 = 0x80000000u;
    STORE_WORD_AT(5C998, 24u, A0 + 8u, V0);
    RETURN();
}
