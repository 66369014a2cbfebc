/* Freestanding test programs for the native kernel: everything at
 * 0x80010000, the start code first. */
ENTRY(_start)
SECTIONS
{
    . = 0x80010000;
    .text : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    _gp = ALIGN(16) + 0x7FF0;
    .sdata : { *(.sdata .sdata.*) }
    . = ALIGN(4);
    _text_end = .;
    .sbss (NOLOAD) : { _bss_start = .; *(.sbss .sbss.*) *(.scommon) }
    .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
    . = ALIGN(4);
    _bss_end = .;
    /DISCARD/ : { *(.reginfo) *(.MIPS.abiflags) *(.comment) *(.pdr) *(.gnu.attributes) *(.mdebug*) *(.note*) }
}
