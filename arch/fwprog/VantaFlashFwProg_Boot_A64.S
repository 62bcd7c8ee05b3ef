// Image head and reset code of the flash programmer.
//
// The host loads the whole image at its link address and starts it at `start`; it reads the
// addresses of the result and command mailboxes from the words at offsets 0x40 and 0x50.
// Every core runs the reset code: it leaves a trampoline at physical 0 (for a core that starts
// there), sets up EL3, EL2 and EL1, takes its own stack, and core 0 clears the BSS and enters
// main. The MMU is off throughout, so every address here is physical.

#include "VantaResetMacros.inc"

    .section .text.head, "ax"
    .global __vector_fwprog
    .global start
    .global memfwprog_result_address
    .global memfwprog_command_address
    .global _VantaResetHandler

    b       start                               // 0x00
    .rept   15
    nop                                         // 0x04 - 0x3c
    .endr
memfwprog_result_address:
    .word   __memfwprog_result                  // 0x40
    .rept   3
    nop                                         // 0x44 - 0x4c
    .endr
memfwprog_command_address:
    .word   __memfwprog_command                 // 0x50
    .rept   3
    nop                                         // 0x54 - 0x5c
    .endr

__vector_fwprog:
start:                                          // 0x60
    // Trampoline at physical 0: the three instructions of OtherCoreBootCode, then the
    // address of the reset handler, which they load from 0xc and branch to.
    mov     x0, #0
    adr     x1, OtherCoreBootCode
    ldr     w2, [x1]
    str     w2, [x0]
    ldr     w2, [x1, #4]
    str     w2, [x0, #4]
    ldr     w2, [x1, #8]
    str     w2, [x0, #8]
    adr     x2, _VantaResetHandler
    str     w2, [x0, #12]
    b       _VantaResetHandler

OtherCoreBootCode:
    mov     w0, #0xc
    ldr     w1, [x0]
    br      x1

    // The reset handler sits at a fixed offset so that the host side can write the same
    // trampoline.
    .org    0x100
_VantaResetHandler:
    VANTA_INIT_EXCEPTION_LEVELS

    // MMU off at the level the core runs at.
    mrs     x0, CurrentEL
    ubfx    x0, x0, #2, #2
    cmp     x0, #2
    b.eq    MmuOffEl2
    cmp     x0, #1
    b.eq    MmuOffEl1
    mrs     x1, sctlr_el3
    bic     x1, x1, #1
    msr     sctlr_el3, x1
    b       MmuOff
MmuOffEl2:
    mrs     x1, sctlr_el2
    bic     x1, x1, #1
    msr     sctlr_el2, x1
    b       MmuOff
MmuOffEl1:
    mrs     x1, sctlr_el1
    bic     x1, x1, #1
    msr     sctlr_el1, x1
MmuOff:
    isb

    mrs     x0, mpidr_el1
    and     x0, x0, #3
    msr     spsel, #1
    adr     x1, _pVantaHwStack
    ldr     x2, [x1, x0, lsl #3]
    mov     sp, x2
    cbz     x0, ContinueCore0Init
    bl      VantaOtherCoreEntry
    b       ParkCore

ContinueCore0Init:
    VANTA_CLEAR_BSS
    VANTA_INIT_TLS
    bl      main

    // The program's work is done (or this is a secondary core): wait for ever.
ParkCore:
    wfe
    b       ParkCore

// Cores 1 to 3 have nothing to do in this program.
    .global VantaOtherCoreEntry
VantaOtherCoreEntry:
    ret

    .ltorg

// Stack tops of the four cores (8 KiB each, growing down) in the no-init area.
    .balign 8
    .global _pVantaHwStack
_pVantaHwStack:
    .quad   0x0b3c8600
    .quad   0x0b3c6600
    .quad   0x0b3c4600
    .quad   0x0b3c2600

// The host mailboxes: the result record and the command words.
    .section .memfwprog, "aw", %nobits
    .global __memfwprog_result
    .global __memfwprog_command
__memfwprog_result:
    .space  0x10000
__memfwprog_command:
    .space  0x100
