/* The flash programmer's image: the head and code at VANTA_LOAD_ADDR, the payload section at
   VANTA_FWPROG_PAYLOAD_ADDR (both given at link time), data and BSS after it, the host
   mailboxes at their fixed addresses. The translation tables (0x0abb0000) and the core stacks
   (0x0b3c0600 - 0x0b3c8600) live in memory that the image does not occupy. */
ENTRY(start)

SECTIONS
{
    . = VANTA_LOAD_ADDR;
    __BEGIN_FIRMWARE_IMAGE__ = .;

    .text : {
        KEEP(*(.text.head))
        *(.text .text.*)
    }
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    }
    INCLUDE VantaNoConstructors.ld
    ASSERT(. <= VANTA_FWPROG_PAYLOAD_ADDR, "code and read-only data reach into the payload")

    . = VANTA_FWPROG_PAYLOAD_ADDR;
    .fwdata : ALIGN(2048) {
        KEEP(*(.fwdata .fwdata.*))
    }
    /* The payload runs from VANTA_FWPROG_PAYLOAD_ADDR up to VANTA_FWPROG_PAYLOAD_LIMIT (both given
       at link time and kept as symbols): the runners hold a payload they are given to the same
       bound. */
    ASSERT(. <= VANTA_FWPROG_PAYLOAD_LIMIT, "the payload reaches past VANTA_FWPROG_PAYLOAD_LIMIT")
    .data : ALIGN(16) {
        *(.data .data.*)
    }
    .tdata : ALIGN(16) {
        __tls_base = .;
        *(.tdata .tdata.*)
    }
    __tdata_end = .;
    .tbss (NOLOAD) : ALIGN(16) {
        *(.tbss .tbss.*)
    }
    /* The thread-local template: .tdata to copy, then .tbss to zero (which takes no room in
       the image, hence sizes from the sections rather than from the location counter). */
    __tdata_source = LOADADDR(.tdata);
    __tdata_size = SIZEOF(.tdata);
    __tbss_offset = ADDR(.tbss) - ADDR(.tdata);
    __tbss_size = SIZEOF(.tbss);
    __tls_size = __tbss_offset + __tbss_size;
    __tls_end = __tls_base + __tls_size;
    __tls_align = 16;
    __arm64_tls_tcb_offset = 16;
    __END_FIRMWARE_IMAGE__ = .;

    .bss (NOLOAD) : ALIGN(16) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        /* Core 0's thread-local block, set up from the template by the reset code. */
        . = ALIGN(16);
        __tls_block = .;
        . = . + __tls_size;
        __bss_end = .;
    }
    ASSERT(__bss_end <= 0x0abb0000, "the image reaches the translation tables")

    .memfwprog 0x0b410000 (NOLOAD) : {
        KEEP(*(.memfwprog))
    }

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .ARM.exidx* .note.*)
    }
}
