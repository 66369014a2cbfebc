/* The per-character update of a match in progress: inputs from the pad or
 * the decision logic, the state handler through the game's handler tables
 * (the load of the state index is a mod hook site), then the meter, the
 * flag timer with its expiry sound, the paced effect and the cycling byte.
 * Only the entry and the hook site are known addresses; the call returns
 * are synthetic and the charges estimates (../README.md). */
#include <stdio.h>

#include "chr.h"
#include "runtime/dynamic/dynamic_services.h"

#define HOOK_PC 0x8002985Cu
#define HOOK_WORD 0x86620042u /* lh v0, 0x42(s3) */

#define SKIPPED_MAX 16

static uint32_t s_skipped[SKIPPED_MAX];
static unsigned s_skipped_count;

void psx_chars_note_skipped(uint32_t site, const char* what) {
    for (unsigned k = 0; k < s_skipped_count; ++k)
        if (s_skipped[k] == site) return;
    if (s_skipped_count < SKIPPED_MAX) s_skipped[s_skipped_count++] = site;
    fprintf(stderr, "tamarind: characters: %s at 0x%08X; the store is left out\n", what, (unsigned)site);
}

void psx_chars_reset(void) { s_skipped_count = 0; }

enum {
    C_296E8 = PSX_KCOST(30, 4),
    C_296EC = PSX_KCOST(6, 1),
    C_296F0 = PSX_KCOST(5, 2),
    C_296F4 = PSX_KCOST(2, 0),
    C_296F8 = PSX_KCOST(4, 0),
    C_296FC = PSX_KCOST(18, 6),
    C_29700 = PSX_KCOST(6, 1),
    C_29704 = PSX_KCOST(16, 2),
};

/* s0 = input word, s1 = trigger word, s2 = control entry, s3 = first part
 * node, s4 = record, s5 = index, s6 = side entry. At the hook site the two
 * words are in s0 and s1, where the game keeps them: a plugin there reads
 * them, and what it leaves in them is what the handler gets. */
PSX_ROUTINE(func_800296E8) {
    PSX_ENTER(func_800296E8);
    BLOCK(296E8);
    CHR_OPEN(0x30u, 7, 296E8);
    S5 = A0;
    S4 = RECORD(S5);
    S6 = SIDE(S5);
    S2 = CONTROLS + 20u * S5;
    SH(S6 + 0x0Eu, LHU(S6 + 0x0Eu) + LHU(S6 + 0x10u), 296E8);
    S3 = LW(S4 + 0x54u);
    if (LB(S6 + 0x15u) == 14u) {
        S1 = 0u;
        if (S3 == 0u) goto after_handler;
        A0 = S4;
        A1 = S3;
        V0 = LW(MODE14_HANDLERS + (LH(S3 + 0x42u) << 2));
        SCALL(V0, 296EC);
        goto after_handler;
    }
    S0 = 0u;
    S1 = 0u;
    if (LHU(INPUT_GATE) != 1u) goto handler;
    if (LH(S2 + 0x06u) == 0xFFFFFFFFu) {
        V1 = LBU(0x800DCCD4u + S5) * 20u;
        S0 = LW(0x800CE530u + V1);
        S1 = LW(0x800CE53Cu + V1);
        if ((S0 & 4u) == 0u) goto steer;
        A0 = S5;
        SCALL(F_MARKER, 296F0);
        goto steer;
    }
    A0 = S2;
    A1 = S5;
    SCALL(F_DECIDE, 296F4);
    S0 = LW(S2 + 0x0Cu);
    S1 = LW(S2 + 0x10u);
steer:
    if ((S0 & 0xF000u) != 0u || (LHU(S3 + 0x0Eu) & 0x200u) == 0u) goto handler;
    A0 = LH(S3 + 0x5Cu);
    SCALL(F_BITS_OF, 296F8);
    S0 |= V0;
handler:
    A0 = S4;
    A1 = S3;
    {
        const PsxDynamicHostServices* h = psx_dynamic_host_services();
        if (h->mod_instruction) h->mod_instruction(ctx, HOOK_PC, HOOK_WORD);
        T0 = S3 + 0x42u;
        if (h->mod_memory_address) T0 = h->mod_memory_address(ctx, HOOK_PC, HOOK_WORD, T0);
    }
    V0 = LH(T0);
    V0 = LW(HANDLERS + (V0 << 2));
    A2 = S0;
    A3 = S1;
    SCALL(V0, 296FC);
after_handler:
    if (S3 == 0u) psx_chars_note_skipped(G(296FC), "a character without a first part node");
    if (S3 != 0u && (LHU(S3 + 0x0Eu) & 0x2000u) != 0u && (LBU(S6 + 0x14u) & 3u) == 0u &&
        LW(S4 + 0x48u) == 0u) {
        A0 = S4;
        A1 = 0xF5u;
        A2 = 0u;
        SCALL(F_SPRITE_F5, 29700);
    }
    V1 = LH(S6 + 0x0Cu);
    if (SLT(V1, LH(S6 + 0x0Eu)) || LBU(REFILL) == 0xFFu) SH(S6 + 0x0Eu, V1, 29700);
    V0 = LBU(S6 + 0x14u);
    if (V0 == 0u) goto tail;
    SB(S6 + 0x14u, V0 - 1u, 29700);
    if (V0 != 1u || S3 == 0u) goto tail;
    if ((LHU(S3 + 0x0Eu) & 0x2000u) != 0u) {
        A0 = 0x10AAu;
        SCALL(F_AUDIO, 29704);
    }
    SH(S3 + 0x0Eu, LHU(S3 + 0x0Eu) & 0xD0FFu, 29704);
tail:
    SW(S4 + 0x00u, 0u, 29704);
    if ((S1 & 0x100u) != 0u) SB(CYCLING, REMS_3(LBU(CYCLING)) + 1u, 29704);
    CHR_CLOSE(0x30u, 7);
    RETURN();
}
