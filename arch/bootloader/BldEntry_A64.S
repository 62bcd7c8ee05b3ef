// Reset entry of the bootloader, at the first byte of its image (0x10000000).
//
// The bootstrap branches here on any core. Every core sets up the exception level it runs at
// and every level below it and takes its own stack; core 0 clears the BSS and enters BldMain,
// cores 1 to 3 wait in BldSecondaryCoreEntry until the boot flow releases them to the image.

#include "VantaResetMacros.inc"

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
    VANTA_CLEAR_BSS
    VANTA_INIT_TLS
    bl      BldMain
Park:
    wfe
    b       Park

    .ltorg
