// Reset entry of the bootloader, at the first byte of its image (0x10000000).
//
// The bootstrap branches here on any core. Every core sets up the exception level it runs at
// and every level below it and takes its own stack; core 0 clears the BSS and enters BldMain,
// cores 1 to 3 wait in BldSecondaryCoreEntry until the boot flow releases them to the image.

#include "VantaExceptionLevels.inc"

    .section .text.head, "ax"
    .global BldEntry
BldEntry:
    VANTA_INIT_EXCEPTION_LEVELS
    isb

    mrs     x0, mpidr_el1
    and     x0, x0, #3
    msr     spsel, #1
    ldr     x1, =_pVantaHwStack
    ldr     x2, [x1, x0, lsl #3]
    mov     sp, x2
    cbz     x0, Core0Init
    b       BldSecondaryCoreEntry               // never returns

Core0Init:
    ldr     x0, =__bss_start
    ldr     x1, =__bss_end
    add     x1, x1, #3
    bic     x1, x1, #3                          // up to the next multiple of 4
BssZero16:
    sub     x2, x1, x0
    cmp     x2, #16
    b.lo    BssZero4
    stp     xzr, xzr, [x0], #16
    b       BssZero16
BssZero4:
    cmp     x0, x1
    b.hs    BssDone
    str     wzr, [x0], #4
    b       BssZero4
BssDone:
    bl      BldMain
Park:
    wfe
    b       Park

    .ltorg
