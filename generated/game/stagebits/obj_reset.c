/* The reset of the object records between rounds: the six counter bytes
 * cleared, the 48 object records released, the objects placed anew, the
 * first twelve given their models and the stage object set up. Only the
 * entry is given: call returns and loop heads are synthetic (../README.md),
 * charges are estimates. */
#include "generated/game/objects/objects.h"

#define F_PLACE_OBJECTS 0x80038AE0u
#define F_OBJECT_MODEL 0x80038D44u
#define F_STAGE_OBJECT 0x8003A0B4u

#define COUNTERS 0x800DCD66u /* six bytes */

enum { /* charges: func_80055CAC */
    C_55CAC = PSX_KCOST(26, 0),
    C_55CB0 = PSX_KCOST(2, 0),
    C_55CB4 = PSX_KCOST(4, 0),
    C_55CB8 = PSX_KCOST(3, 0),
    C_55CBC = PSX_KCOST(2, 0),
    C_55CC0 = PSX_KCOST(4, 0),
    C_55CC4 = PSX_KCOST(6, 3),
};

/* s0 counts the records, s1 is the record of the iteration: both live
 * across the calls in saved registers. */
PSX_ROUTINE(func_80055CAC) {
    PSX_ENTER(func_80055CAC);
    BLOCK(55CAC);
    SP -= 0x20u;
    SAVE(0x10u, S0, 55CAC);
    SAVE(0x14u, S1, 55CAC);
    SAVE(0x18u, RA, 55CAC);
    /* The counted loop clears the first five downward, then the sixth. */
    for (V1 = 4u; (int32_t)V1 >= 0; V1 -= 1u) SB(COUNTERS + V1, 0, 55CAC);
    SB(COUNTERS + 5u, 0, 55CAC);
    S0 = 0;
    S1 = OBJECTS;
    SBLOCK(55CB0);
    A0 = S1;
    SCALL(F_RELEASE, 55CB4);
    S0 += 1u;
    S1 += 0x80u;
    if (SLT(S0, 48u)) RGOTO(55CB0);
    A0 = OBJECTS;
    SCALL(F_PLACE_OBJECTS, 55CB8);
    S0 = 0;
    S1 = OBJECTS;
    SBLOCK(55CBC);
    A0 = S1;
    SCALL(F_OBJECT_MODEL, 55CC0);
    S0 += 1u;
    S1 += 0x80u;
    if (SLT(S0, 12u)) RGOTO(55CBC);
    SCALL(F_STAGE_OBJECT, 55CC4);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}
