// Reset entry of the bootloader, at the first byte of its image (0x10000000).
//
// The bootstrap branches here on any core. Every core sets up the exception level it runs at
// and every level below it and takes its own stack; core 0 clears the BSS and enters BldMain,
// cores 1 to 3 wait in BldSecondaryCoreEntry until the boot flow releases them to the image.

    .section .text.head, "ax"
    .global BldEntry
BldEntry:
    ic      iallu
    tlbi    vmalle1is
    dsb     ish
    msr     mdscr_el1, xzr

    // Start at the current exception level and fall through every level below it; an
    // unexpected value is treated as EL3.
    mrs     x0, CurrentEL
    ubfx    x0, x0, #2, #2
    cmp     x0, #2
    b.eq    InitEl2
    cmp     x0, #1
    b.eq    InitEl1
InitEl3:
    msr     elr_el3, xzr
    msr     esr_el3, xzr
    msr     far_el3, xzr
    mrs     x1, scr_el3
    orr     x1, x1, #0xf                        // NS, IRQ, FIQ, EA
    msr     scr_el3, x1
    msr     cptr_el3, xzr
InitEl2:
    msr     elr_el2, xzr
    msr     esr_el2, xzr
    msr     far_el2, xzr
    msr     ifsr32_el2, xzr
    mrs     x1, hcr_el2
    orr     x1, x1, #0x38                       // FMO, IMO, AMO
    msr     hcr_el2, x1
    mov     x1, #0x33ff
    msr     cptr_el2, x1
InitEl1:
    msr     elr_el1, xzr
    msr     esr_el1, xzr
    msr     far_el1, xzr
    mov     x1, #0x300000                       // floating point and SIMD not trapped
    msr     cpacr_el1, x1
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
