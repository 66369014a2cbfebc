/* What the graphics library's lower half shares: the port and register
 * address words of the game's data (every GPU and DMA access goes through
 * them), the request queue's indices and records, the routines its bodies
 * call, and the shorthands for a register reached through an address word. */
#ifndef TAMARIND_GENERATED_GAME_GPU_DRIVER_H
#define TAMARIND_GENERATED_GAME_GPU_DRIVER_H

#include "generated/game/sdk_frame.h"

/* Address words of the ports and DMA registers. */
#define GPU_DATA_PORT_PTR 0x80096638u
#define GPU_CTRL_PORT_PTR 0x8009663Cu
#define GPU_DMA_MADR_PTR 0x80096640u
#define GPU_DMA_BCR_PTR 0x80096644u
#define GPU_DMA_CHCR_PTR 0x80096648u
#define OTC_DMA_MADR_PTR 0x8009664Cu
#define OTC_DMA_BCR_PTR 0x80096650u
#define OTC_DMA_CHCR_PTR 0x80096654u
#define DMA_DPCR_PTR 0x80096658u

/* The request last started (executor, parameter, argument), the queue's
 * indices, the interrupt masks the issue, the executor and the resets keep,
 * and the time-out guard. */
#define GPU_LAST_REQUEST 0x8009665Cu
#define GPU_QUEUE_WRITE 0x8009666Cu
#define GPU_QUEUE_READ 0x80096670u
#define GPU_ISSUE_MASK 0x80096674u
#define GPU_EXECUTOR_MASK 0x80096678u
#define GPU_RESET_MASK 0x8009667Cu
#define GPU_GUARD_DEADLINE 0x80096680u
#define GPU_GUARD_POLLS 0x80096684u

/* The control shadow (one byte per GP1 command), the fill packet buffer and
 * the queue of 64 records of 96 bytes: +0 executor, +4 parameter address,
 * +8 argument, +12 the parameter copy. */
#define GPU_CONTROL_SHADOW 0x8009DFA8u
#define GPU_FILL_PACKETS 0x8009DF68u
#define GPU_QUEUE_RECORDS 0x80118690u
#define GPU_QUEUE_RECORD_BYTES 96u
#define GPU_QUEUE_RECORD(i) (GPU_QUEUE_RECORDS + GPU_QUEUE_RECORD_BYTES * (i))

/* Routines the bodies call. */
#define K_SET_IRQ_MASK 0x8006882Cu
#define K_SET_COMPLETION 0x80068710u
#define K_VBLANK_COUNT 0x80069220u
#define K_VIDEO_MODE_QUERY 0x80068E3Cu
#define K_GPU_TYPE_QUERY 0x80059BD8u
#define K_UPLOAD 0x80059F18u
#define K_ISSUE 0x8005B93Cu
#define K_EXECUTOR 0x8005BC30u
#define K_GUARD_START 0x8005C1C8u
#define K_GUARD_CHECK 0x8005C1FCu
#define K_GPU_INFO 0x8005B8E8u
#define K_PACKET_LIST 0x8005B89Cu
#define K_DETECT 0x8005C368u
#define K_FILL_BYTES 0x8005C448u
#define K_TPAGE_WORD 0x8005C484u
#define K_CLUT_WORD 0x8005C54Cu

/* A register through its address word; GP0 and GP1 words; the status word. */
#define REG_READ(p) LW(LW(p))
#define REG_WRITE(p, v, pc) SW(LW(p), (v), pc)
#define GP0_WRITE(v, pc) REG_WRITE(GPU_DATA_PORT_PTR, (v), pc)
#define GP1_WRITE(v, pc) REG_WRITE(GPU_CTRL_PORT_PTR, (v), pc)
#define GPU_STATUS() REG_READ(GPU_CTRL_PORT_PTR)
#define GPU_READY_FOR_COMMAND() ((GPU_STATUS() & 0x04000000u) != 0)
#define GPU_DMA_BUSY() ((REG_READ(GPU_DMA_CHCR_PTR) & 0x01000000u) != 0)
#define QUEUE_PENDING() ((LW(GPU_QUEUE_WRITE) - LW(GPU_QUEUE_READ)) & 0x3Fu)
/* GPU types 1 and 2 take the 12-bit coordinate fields and the alternative
 * texture-page layout. */
#define WIDE_GPU_TYPE(t) ((uint32_t)(t) - 1u < 2u)

/* The library's print routine (its address is game data). */
#define GPU_PRINT() LW(GPU_TRACE_PRINT_PTR)

#endif
