# Kernel calls as a game makes them: the function number in t1, a jump to the
# A0, B0 or C0 vector; the kernel returns to the caller's ra.
    .set noreorder
    .text

.macro kcall name, vector, fn
    .globl \name
    .type \name, @function
\name:
    li      $t2, \vector
    jr      $t2
    li      $t1, \fn
.endm

    kcall k_setjmp, 0xA0, 0x13
    kcall k_longjmp, 0xA0, 0x14
    kcall k_strcmp, 0xA0, 0x17
    kcall k_strlen, 0xA0, 0x1B
    kcall k_memcpy, 0xA0, 0x2A
    kcall k_memset, 0xA0, 0x2B
    kcall k_rand, 0xA0, 0x2F
    kcall k_srand, 0xA0, 0x30
    kcall k_malloc, 0xA0, 0x33
    kcall k_free, 0xA0, 0x34
    kcall k_calloc, 0xA0, 0x37
    kcall k_realloc, 0xA0, 0x38
    kcall k_InitHeap, 0xA0, 0x39
    kcall k_printf, 0xA0, 0x3F
    kcall k_FlushCache, 0xA0, 0x44
    kcall k_GPU_cw, 0xA0, 0x49
    kcall k_GPU_cwp, 0xA0, 0x4A
    kcall k_SendGP1Command, 0xA0, 0x48
    kcall k_GetGPUStatus, 0xA0, 0x4D
    kcall k_bu_init, 0xA0, 0x70
    kcall k_GetSystemInfo, 0xA0, 0x9D
    kcall k_LoadExec, 0xA0, 0x51

    kcall k_DeliverEvent, 0xB0, 0x07
    kcall k_OpenEvent, 0xB0, 0x08
    kcall k_CloseEvent, 0xB0, 0x09
    kcall k_WaitEvent, 0xB0, 0x0A
    kcall k_TestEvent, 0xB0, 0x0B
    kcall k_EnableEvent, 0xB0, 0x0C
    kcall k_DisableEvent, 0xB0, 0x0D
    kcall k_InitPad, 0xB0, 0x12
    kcall k_StartPad, 0xB0, 0x13
    kcall k_StopPad, 0xB0, 0x14
    kcall k_UnDeliverEvent, 0xB0, 0x20
    kcall k_open, 0xB0, 0x32
    kcall k_lseek, 0xB0, 0x33
    kcall k_read, 0xB0, 0x34
    kcall k_write, 0xB0, 0x35
    kcall k_close, 0xB0, 0x36
    kcall k_putchar, 0xB0, 0x3D
    kcall k_puts, 0xB0, 0x3F
    kcall k_firstfile, 0xB0, 0x42
    kcall k_nextfile, 0xB0, 0x43
    kcall k_InitCARD, 0xB0, 0x4A
    kcall k_StartCARD, 0xB0, 0x4B
    kcall k_StopCARD, 0xB0, 0x4C
    kcall k_card_info, 0xB0, 0x4D
    kcall k_card_write, 0xB0, 0x4E
    kcall k_card_read, 0xB0, 0x4F
    kcall k_GetC0Table, 0xB0, 0x56
    kcall k_GetB0Table, 0xB0, 0x57

    kcall k_SysEnqIntRP, 0xC0, 0x02
    kcall k_SysDeqIntRP, 0xC0, 0x03
    kcall k_ChangeClearRCnt, 0xC0, 0x0A

# System calls 1 and 2: interrupts off (returning whether they were on) and on.
    .globl k_EnterCriticalSection
k_EnterCriticalSection:
    li      $a0, 1
    syscall
    jr      $ra
    nop

    .globl k_ExitCriticalSection
k_ExitCriticalSection:
    li      $a0, 2
    syscall
    jr      $ra
    nop
