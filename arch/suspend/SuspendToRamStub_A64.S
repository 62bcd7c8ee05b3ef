/* The suspend-to-RAM sequence, copied to on-chip RAM and run there: position-independent, no
   stack, no DRAM access after the controller is put into retention. Its 512-byte copy window
   is padded with zeros behind the code.
     1. SCTLR of the current exception level := 0 (MMU and caches off; EL0 is treated as EL3)
     2. DRAM controller: 0xdffe0800 loses bit 0, 0xdffe081c := 0xa0000000 (retention)
     3. PowerCtrl (RCT 0xec170050) := 0x20, PwcPowerDown alone
     4. wait for events for ever */
    .section .rodata.SuspendToRamStub, "a"
    .balign 8
    .global SuspendToRamStub
    .type SuspendToRamStub, %object
SuspendToRamStub:
    mrs     x0, CurrentEL
    and     x0, x0, #0xc
    cmp     x0, #0x4
    b.eq    1f
    cmp     x0, #0x8
    b.eq    2f
    msr     sctlr_el3, xzr
    b       3f
1:  msr     sctlr_el1, xzr
    b       3f
2:  msr     sctlr_el2, xzr
3:  isb
    dsb     sy

    ldr     w1, .Ldram_ctrl
    ldr     w2, [x1]
    and     w2, w2, #0xfffffffe
    str     w2, [x1]
    mov     w2, #0xa0000000
    str     w2, [x1, #0x1c]

    ldr     w1, .Lrct
    mov     w2, #0x20
    str     w2, [x1, #0x50]

4:  wfe
    b       4b

    .balign 4
.Ldram_ctrl:
    .word   0xdffe0800
.Lrct:
    .word   0xec170000
.Lstub_end:
    .space  512 - (.Lstub_end - SuspendToRamStub)
    .size   SuspendToRamStub, 512
