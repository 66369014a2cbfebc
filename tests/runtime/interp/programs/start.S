# Entry of the freestanding test programs: a stack inside the program's own
# image (so it lies in guest RAM), main, then exit(main's result).
        .set noreorder
        .section .text.start, "ax"
        .globl _start
_start:
        la      $sp, stack_top
        jal     main
        nop
        move    $a0, $v0
        li      $v0, 4001
        syscall
        nop
1:      b       1b
        nop

        .section .bss
        .align  4
        .space  0x4000
stack_top:
