# Start of the test programs: main's result goes to guest_exit, which reports
# it and ends the run. guest_exit is jumped to, not called: the run ends at
# guest PC 0 only outside every guest call.
    .set noreorder
    .section .text.start, "ax"
    .globl _start
_start:
    la      $gp, _gp
    jal     main
    nop
    j       guest_exit
    move    $a0, $v0
1:  b       1b
    nop
