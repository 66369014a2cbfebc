/* Shared guest layout of the hand-written translated test program. */
#ifndef TAMARIND_TEST_TRANSLATED_PROGRAM_H
#define TAMARIND_TEST_TRANSLATED_PROGRAM_H

#include <stdint.h>

#include "psx_generated.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Guest addresses of the test program. */
#define TP_MAIN 0x80011000u          /* loops a0 times adding 3, then calls TP_DOUBLE */
#define TP_MAIN_LOOP 0x80011010u     /* loop head: resume point */
#define TP_MAIN_AFTER_CALL 0x80011024u
#define TP_DOUBLE 0x80011100u        /* v0 = a0 * 2 */
#define TP_RECURSE 0x80011200u       /* v0 = a0 by a0 self-calls */
#define TP_RECURSE_RET 0x80011220u
#define TP_HANDLER 0x80011600u       /* interrupt handler: acknowledges I_STAT, counts, RFE */
#define TP_THREAD0 0x80011400u
#define TP_THREAD0_R1 0x80011410u
#define TP_THREAD0_R2 0x80011420u
#define TP_THREAD1 0x80011300u
#define TP_THREAD1_R1 0x80011310u
#define TP_THREAD1_R2 0x80011320u
#define TP_CHANGE_THREAD 0x80011500u /* ChangeThread(a0) stub: a1 = a0, a0 = 3, SYSCALL, return */
#define TP_SPIN 0x80011700u          /* tight loop: a0 iterations of 4 instructions */
#define TP_CODE_END 0x80011800u

/* Guest RAM the program writes. */
#define TP_HANDLER_COUNT 0x80080000u
#define TP_LOG_LEN 0x80080010u
#define TP_LOG 0x80080020u

/* Guest words the test writes at the code addresses, so the validity
 * tracker has bytes to compare with the registered reference image. */
uint32_t tp_code_word(uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
