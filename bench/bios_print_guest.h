// The ROM's console print as guest code, for the interpreted side of the
// formatted output benchmark: the print, its byte output through B0 0x3D,
// the debug-port character output, and the whole formatted output engine
// (front, conversion pieces, field output), block for block as the
// translated routines have them. The ROM image is not part of the program,
// and the interpreter runs code from RAM, so the code is laid out there:
// each routine at kPrintShadow plus twice its offset from the first, room
// for the delay-slot nops the assembler adds where the ROM fills the slots.
// The data (tables, pad spaces, texts) stays in the ROM. The kernel's B0
// dispatcher is the stock eight words at 0x2AA0.
#pragma once

#include <cstdint>

namespace Tamarind::bench {

constexpr uint32_t kPrintFirst = 0xBFC04668u, kPrintEnd = 0xBFC09108u, kPrintShadow = 0x80030000u;
constexpr uint32_t print_shadow(uint32_t rom) { return kPrintShadow + 2 * (rom - kPrintFirst); }
constexpr uint32_t kPrintShadowWords = 2 * (kPrintEnd - kPrintFirst) / 4;

constexpr uint32_t kStockB0Dispatcher[8] = {0x3C080000u, 0x250849CCu, 0x00095080u, 0x01485020u,
                                            0x8D4A0000u, 0x240800B0u, 0x01400008u, 0x00000000u};

// Linked at kPrintShadow; ".org" puts every routine in its place.
inline const char kPrintGuest[] = R"(
#define AT(x) .org (2 * (x - 0x4668))
#define ENTRY(r) addu r, $a1, $a2; sll r, r, 3; addu r, $t2, r

/* Byte output of the print: B0 0x3D for each of a1 bytes from a0. */
AT(0x4668)
p4668:
    addiu $sp, $sp, -32
    sw $s0, 16($sp)
    sw $s1, 20($sp)
    sw $s2, 24($sp)
    sw $ra, 28($sp)
    move $s0, $a0
    addu $s1, $a0, $a1
    li $s2, 0xB0
    beq $s0, $s1, L46B8
L46A8:
    li $t1, 0x3D
    lb $a0, 0($s0)
    addiu $s0, $s0, 1
    jalr $s2
    bne $s0, $s1, L46A8
L46B8:
    lw $ra, 28($sp)
    lw $s2, 24($sp)
    lw $s1, 20($sp)
    lw $s0, 16($sp)
    addiu $sp, $sp, 32
    jr $ra

/* The console formatted print. */
AT(0x4F64)
    .globl guest_entry
guest_entry:
    addiu $sp, $sp, -32
    sw $ra, 28($sp)
    sw $a1, 36($sp)
    sw $a2, 40($sp)
    sw $a3, 44($sp)
    addiu $a3, $sp, 36
    sw $a3, 16($sp)
    move $a2, $a0
    la $a0, p4668
    move $a1, $zero
    jal p88F0
    lw $ra, 28($sp)
    addiu $sp, $sp, 32
    jr $ra

/* The debug port: one character. */
AT(0x8360)
    lui $v0, 0x1F80
    sb $a0, 0x2080($v0)
    jr $ra

/* The engine's front: scan, literal runs, conversion parser, lookup. */
AT(0x88F0)
p88F0:
    addiu $sp, $sp, -184
    sw $s0, 144($sp)
    sw $s1, 148($sp)
    sw $s2, 152($sp)
    sw $s3, 156($sp)
    sw $s4, 160($sp)
    sw $s5, 164($sp)
    sw $s6, 168($sp)
    sw $s7, 172($sp)
    sw $fp, 176($sp)
    sw $ra, 180($sp)
    sw $a1, 188($sp)
    move $s4, $a0
    move $s1, $a2
    move $s3, $a3
    move $fp, $zero
    move $s2, $zero
    li $v0, 0xBFC1E278
    sw $v0, 120($sp)
    lui $v0, 0xBFC2
    sw $v0, 124($sp)
    li $v0, 0xBFC1E244
    sw $v0, 128($sp)
L8958:
    lb $v1, 0($s1)
    li $v0, 0x25
    beqz $v1, L8C50
    beq $v1, $v0, L89A8
    move $s0, $s1
L8978:
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
    beqz $v1, L898C
    bne $v1, $v0, L8978
L898C:
    move $a0, $s0
    subu $a1, $s1, $s0
    lw $a2, 188($sp)
    jalr $s4
    subu $v0, $s1, $s0
    addu $fp, $fp, $v0
    lb $v1, 0($s1)
    beqz $v1, L8C50
L89A8:
    lb $v1, 1($s1)
    bnez $v1, L89C8
    li $a0, 0xBFC09F00
    li $a1, 1
    lw $a2, 188($sp)
    jalr $s4
    li $fp, -1
    b L8C50
L89C8:
    addiu $s1, $s1, 1
    move $s5, $zero
    move $s6, $zero
    move $s7, $zero
    move $t3, $zero
    move $t4, $zero
    move $t5, $zero
    move $t6, $zero
    li $a0, -1
L89DC:
    lb $v1, 0($s1)
    li $v0, 0x2D
    beq $v1, $v0, L8A44
    li $v0, 0x23
    beq $v1, $v0, L8A4C
    li $v0, 0x2B
    beq $v1, $v0, L8A54
    li $v0, 0x20
    beq $v1, $v0, L8A5C
    li $v0, 0x30
    beq $v1, $v0, L8A64
    li $v0, 0x3D
    beq $v1, $v0, L8A6C
    b L8A70
L8A44:
    li $s6, 1
    addiu $s1, $s1, 1
    b L89DC
L8A4C:
    li $t3, 1
    addiu $s1, $s1, 1
    b L89DC
L8A54:
    li $t6, 1
    addiu $s1, $s1, 1
    b L89DC
L8A5C:
    li $t5, 1
    addiu $s1, $s1, 1
    b L89DC
L8A64:
    li $t4, 1
    addiu $s1, $s1, 1
    b L89DC
L8A6C:
    li $s5, 1
    addiu $s1, $s1, 1
    b L89DC
L8A70:
    sltu $v0, $zero, $s6
    sltiu $t0, $s5, 1
    and $s6, $v0, $t0
    lb $v1, 0($s1)
    li $v0, 0x2A
    bne $v1, $v0, L8AA8
    lw $s7, 0($s3)
    addiu $s3, $s3, 4
    addiu $s1, $s1, 1
    bgez $s7, L8A98
    negu $s7, $s7
    li $s6, 1
L8A98:
    lb $v1, 0($s1)
    b L8AD0
L8AA8:
    addiu $v0, $v1, -0x30
    sltiu $v0, $v0, 10
    beqz $v0, L8AD0
    sll $v0, $s7, 2
    addu $s7, $s7, $v0
    sll $s7, $s7, 1
    addiu $v0, $v1, -0x30
    addu $s7, $s7, $v0
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
    b L8AA8
L8AD0:
    slti $v0, $s7, 91
    bnez $v0, L8AE4
    li $s7, 90
L8AE4:
    lb $v1, 0($s1)
    li $v0, 0x2E
    bne $v1, $v0, L8B58
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
    li $v0, 0x2A
    bne $v1, $v0, L8B28
    lw $a0, 0($s3)
    addiu $s3, $s3, 4
    bgez $a0, L8B18
    negu $a0, $a0
L8B18:
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
    b L8B48
L8B28:
    move $a0, $zero
L8B30:
    addiu $v0, $v1, -0x30
    sltiu $v0, $v0, 10
    beqz $v0, L8B48
    sll $t0, $a0, 2
    addu $a0, $a0, $t0
    sll $a0, $a0, 1
    addiu $v0, $v1, -0x30
    addu $a0, $a0, $v0
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
    b L8B30
L8B48:
    slti $v0, $a0, 61
    bnez $v0, L8B58
    li $a0, 60
L8B58:
    lb $v1, 0($s1)
    li $v0, 0x6C
    bne $v1, $v0, L8B78
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
L8B78:
    lw $t2, 124($sp)
    move $a2, $zero
    addiu $t2, $t2, -0x1D50
    move $a1, $zero
L8B88:
    sltiu $v0, $a2, 22
    beqz $v0, L8C34
    ENTRY($t0)
    lw $t0, 0($t0)
    beq $t0, $v1, L8BB4
    addiu $a2, $a2, 1
    addiu $a1, $a1, 2
    b L8B88
L8BB4:
    li $v0, 0x70
    bne $v1, $v0, L8BD0
    li $t3, 1
    li $s7, 8
L8BD0:
    ENTRY($t8)
    lw $t8, 20($t8)
    sltiu $v0, $t8, 13
    bnez $v0, L8BFC
    j p8E3C
L8BFC:
    lw $t0, 128($sp)
    sll $v0, $t8, 2
    addu $t0, $t0, $v0
    lw $t0, 0($t0)
    jr $t0
L8C34:
    j p8C58
L8C50:
    move $v0, $fp
    lw $ra, 180($sp)
    lw $fp, 176($sp)
    lw $s7, 172($sp)
    lw $s6, 168($sp)
    lw $s5, 164($sp)
    lw $s4, 160($sp)
    lw $s3, 156($sp)
    lw $s2, 152($sp)
    lw $s1, 148($sp)
    lw $s0, 144($sp)
    addiu $sp, $sp, 184
    jr $ra

/* A letter not in the table. */
AT(0x8C58)
p8C58:
    li $a0, 0x25
    sltu $a1, $zero, $v1
    sb $a0, 16($sp)
    sb $v1, 17($sp)
    sw $v1, 136($sp)
    addiu $a1, $a1, 1
    sw $a1, 132($sp)
    li $a0, 0xBFC09F00
    lw $a2, 188($sp)
    jalr $s4
    lw $v1, 136($sp)
    lw $a1, 132($sp)
    sltiu $v1, $v1, 1
    addu $fp, $fp, $a1
    subu $s1, $s1, $v1
    j p8E3C

/* Integer conversion, then the field output every piece ends in. */
AT(0x8C9C)
    lw $s0, 0($s3)
    ENTRY($t0)
    lw $s2, 4($t0)
    move $v1, $s0
    addiu $t7, $s3, 4
    bnez $v1, L8CE4
    li $v0, 8
    bne $s2, $v0, L8CE4
    move $t3, $zero
L8CE4:
    ENTRY($t0)
    lw $s3, 12($t0)
    move $t9, $zero
    beqz $s3, L8D1C
    bgez $v1, L8CFC
    negu $v1, $v1
    li $t9, 0x2D
    b L8D1C
L8CFC:
    beqz $t6, L8D0C
    li $t9, 0x2B
    b L8D1C
L8D0C:
    sll $t9, $t5, 5
L8D1C:
    beqz $t4, L8D2C
    sltu $v0, $zero, $t9
    subu $t0, $s7, $v0
    slt $v0, $a0, $t0
    beqz $v0, L8D2C
    move $a0, $t0
L8D2C:
    addiu $s0, $sp, 0x74
    li $v0, 12
    bne $t8, $v0, L8D7C
    li $v0, 10
    divu $zero, $v1, $v0
    mfhi $t0
    li $v0, 100
    divu $zero, $v1, $v0
    mfhi $t1
    li $a3, 0x6874
    addiu $v0, $t0, -1
    sltiu $v0, $v0, 3
    beqz $v0, L8F28
    addiu $v0, $t1, -11
    sltiu $v0, $v0, 3
    bnez $v0, L8F28
    li $v0, 1
    beq $t0, $v0, L8F00
    li $v0, 2
    beq $t0, $v0, L8F0C
    b L8F14
L8D7C:
    bnez $s2, L8D88
    break 7
L8D88:
    divu $zero, $v1, $s2
    ENTRY($t1)
    lw $t1, 8($t1)
    mfhi $t0
    addu $t0, $t1, $t0
    lbu $t0, 0($t0)
    addiu $s0, $s0, -1
    sb $t0, 0($s0)
    sltu $t0, $v1, $s2
    mflo $v1
    beqz $t0, L8D7C
L8DB0:
    addiu $v0, $sp, 0x74
    subu $v0, $v0, $s0
    slt $v0, $v0, $a0
    beqz $v0, L8DD4
    addiu $s0, $s0, -1
    li $v0, 0x30
    sb $v0, 0($s0)
    b L8DB0
L8DD4:
    beqz $t9, L8DF0
    addiu $s0, $s0, -1
    sb $t9, 0($s0)
L8DF0:
    beqz $t3, L8E24
    ENTRY($a3)
    lw $a3, 16($a3)
    beqz $a3, L8E24
    lb $t0, 0($a3)
    lb $t1, 0($s0)
    beq $t0, $t1, L8E24
L8E10:
    lb $t0, 0($a3)
    beqz $t0, L8E24
    addiu $s0, $s0, -1
    sb $t0, 0($s0)
    addiu $a3, $a3, 1
    b L8E10
L8E24:
    addiu $v0, $sp, 0x74
    subu $s2, $v0, $s0
    move $s3, $t7
p8E3C:
    bnez $s6, L90E8
L8E44:
    subu $s6, $s7, $s2
    blez $s6, L90F8
    beqz $s5, L8E60
    sra $s6, $s6, 1
    subu $s7, $s7, $s6
L8E60:
    addu $fp, $fp, $s6
L8E64:
    slti $v0, $s6, 52
    beqz $v0, L90B8
    beqz $s6, L8E88
    lw $a0, 120($sp)
    move $a1, $s6
    lw $a2, 188($sp)
    jalr $s4
L8E88:
    move $s6, $s5
    blez $s2, L8EA8
L8E90:
    move $a0, $s0
    move $a1, $s2
    lw $a2, 188($sp)
    jalr $s4
    addu $fp, $fp, $s2
    move $s5, $s6
L8EA8:
    subu $s7, $s7, $s2
    beqz $s5, L8EF8
L8EB0:
    blez $s7, L8EF8
    addu $fp, $fp, $s7
L8EBC:
    slti $v0, $s7, 52
    beqz $v0, L90D0
    beqz $s7, L8EF8
    lw $a0, 120($sp)
    move $a1, $s7
    lw $a2, 188($sp)
    jalr $s4
L8EF8:
    addiu $s1, $s1, 1
    j L8958
L8F00:
    li $a3, 0x7473
    b L8F28
L8F0C:
    li $a3, 0x646E
    b L8F28
L8F14:
    li $a3, 0x6472
L8F28:
    sh $a3, 0x72($sp)
    addiu $s0, $sp, 0x72
    b L8D7C

/* An 8-byte argument is skipped. */
AT(0x8F38)
    li $v1, -8
    addiu $s3, $s3, 7
    and $s3, $s3, $v1
    addiu $s3, $s3, 8
    j p8E3C

/* The count so far, stored at the argument's address. */
AT(0x8F4C)
    lw $v1, 0($s3)
    move $s7, $zero
    sw $fp, 0($v1)
    move $s2, $zero
    addiu $s3, $s3, 4
    j p8E3C

/* '%'. */
AT(0x8F64)
    li $v1, 0x25
    sb $v1, 0x10($sp)
L8F6C:
    li $s2, 1
    beqz $s6, L90B0
    move $s2, $s6
    addiu $s0, $sp, 0x10
    j L8E90

/* A character, repeated precision times when one is given. */
AT(0x8F80)
    li $v1, 7
    bne $t8, $v1, L8F9C
    lb $v1, 0($s3)
    addiu $s3, $s3, 4
    b L8FA8
L8F9C:
    addiu $s1, $s1, 1
    lb $v1, 0($s1)
L8FA8:
    sb $v1, 0x10($sp)
    bltz $a0, L8F6C
    addiu $s0, $sp, 0x10
    move $s2, $a0
    li $v0, 1
L8FC0:
    slt $t0, $v0, $a0
    beqz $t0, L8FCC
    addu $t0, $s0, $v0
    sb $v1, 0($t0)
    addiu $v0, $v0, 1
    b L8FC0
L8FCC:
    j p8E3C

/* A string (0 reads the ROM's text), cut to the precision. */
AT(0x8FD4)
    lw $s0, 0($s3)
    addiu $v1, $s3, 4
    bnez $s0, L8FEC
    li $s0, 0xBFC09EF8
L8FEC:
    move $s2, $zero
L8FF0:
    addu $t0, $s0, $s2
    lb $t0, 0($t0)
    beqz $t0, L9004
    addiu $s2, $s2, 1
    b L8FF0
L9004:
    move $s3, $v1
    bltz $a0, L9020
    slt $v0, $a0, $s2
    beqz $v0, L9020
    move $s2, $a0
L9020:
    j p8E3C

/* A string in caret notation, then the field output's later blocks. */
AT(0x9028)
    lw $a1, 0($s3)
    move $s2, $zero
    addiu $s0, $sp, 0x10
    addiu $t2, $s3, 4
    li $t3, 0x5E
L903C:
    lb $v1, 0($a1)
    beqz $v1, L9094
    addiu $v0, $v1, -0x20
    sltiu $v0, $v0, 95
    beqz $v0, L9074
    addu $t0, $s0, $s2
    sb $v1, 0($t0)
    addiu $s2, $s2, 1
    b L9084
L9074:
    addu $t0, $s0, $s2
    sb $t3, 0($t0)
    andi $v0, $v1, 0x1F
    ori $v0, $v0, 0x40
    sb $v0, 1($t0)
    addiu $s2, $s2, 2
L9084:
    addiu $a1, $a1, 1
    slti $v0, $s2, 99
    bnez $v0, L903C
L9094:
    move $s3, $t2
    bltz $a0, L90A0
    slt $v0, $a0, $s2
    beqz $v0, L90A0
    move $s2, $a0
L90A0:
    j p8E3C
L90B0:
    addiu $s0, $sp, 0x10
    j L8E44
L90B8:
    lw $a0, 120($sp)
    li $a1, 52
    lw $a2, 188($sp)
    jalr $s4
    addiu $s6, $s6, -52
    j L8E64
L90D0:
    lw $a0, 120($sp)
    li $a1, 52
    lw $a2, 188($sp)
    jalr $s4
    addiu $s7, $s7, -52
    j L8EBC
L90E8:
    bgtz $s2, L8E90
    subu $s7, $s7, $s2
    j L8EB0
L90F8:
    move $s6, $zero
    bgtz $s2, L8E90
    j L8EB0
AT(0x9108)
)";

}  // namespace Tamarind::bench
