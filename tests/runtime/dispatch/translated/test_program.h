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
/* Kernel-style handler: saves the interrupted context into the current TCB,
 * acknowledges, makes TP_WAKE_TCB current when set, then returns from the
 * exception into whatever thread is current (TP_KRETURN). */
#define TP_KHANDLER 0x80011800u
#define TP_KRETURN 0x80011840u       /* return from exception: reload the current TCB, RFE to its PC */
/* Callback-style handler: saves the interrupted context into the current TCB
 * and its own save area, then ChangeThread(TP_WAKE_TCB) by SYSCALL; resumed
 * after the SYSCALL it puts a0/a1 back and returns to the saved EPC. */
#define TP_CT_HANDLER 0x80011900u
#define TP_CT_HANDLER_SYSCALL 0x8001193Cu
#define TP_CT_HANDLER_AFTER 0x80011940u
#define TP_WORKER 0x80011A00u        /* logs 0x20, ChangeThread(TCB 0x1000), logs 0x21, ends */
#define TP_WORKER_R1 0x80011A10u
#define TP_REPORT 0x80011A40u        /* logs s2, ends */
#define TP_TO_SENTINEL 0x80011A80u   /* jumps to the exception-return sentinel */
/* Tight loop that every 16 passes writes I_MASK and Cause's software bits
 * from TP_MASK_TABLE, as guest code does. */
#define TP_MASKER 0x80011B40u
/* Waits, polling TP_HANDLER_COUNT, until the handler has run a0 times. */
#define TP_POLL 0x80011B80u
#define TP_CODE_END 0x80011C00u

/* Guest RAM the program writes. */
#define TP_HANDLER_COUNT 0x80080000u
#define TP_LOG_LEN 0x80080010u
#define TP_LOG 0x80080020u
#define TP_WAKE_TCB 0x80080100u      /* TCB the handlers switch to; 0 none */
#define TP_HANDLER_SAVE 0x80080110u  /* the callback handler's a0, a1, EPC */
#define TP_MASK_TABLE 0x80080200u    /* 16 I_MASK words, then 16 Cause words */

/* Guest words the test writes at the code addresses, so the validity
 * tracker has bytes to compare with the registered reference image. */
uint32_t tp_code_word(uint32_t address);

#ifdef __cplusplus
}
#endif

#endif
