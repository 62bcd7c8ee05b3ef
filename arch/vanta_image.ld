/* Bare-metal program image: code at VANTA_LOAD_ADDR (given at link time), the image head
   first, the payload section after the read-only data, then data, BSS and four 8 KiB stacks. */
ENTRY(_start)

SECTIONS
{
    . = VANTA_LOAD_ADDR;
    __image_start = .;

    .text : {
        KEEP(*(.text.head))
        *(.text .text.*)
    }
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    }
    .fwdata : ALIGN(16) {
        KEEP(*(.fwdata .fwdata.*))
    }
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
    __tls_end = .;
    __tdata_size = __tdata_end - __tls_base;
    __tbss_size = __tls_end - __tdata_end;
    __tls_size = __tls_end - __tls_base;
    __tls_align = 16;
    __arm64_tls_tcb_offset = 16;
    __image_end = .;

    .bss (NOLOAD) : ALIGN(16) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        __stack_base = .;
        . += 4 * 0x2000;
        __stack_top = .;
    }

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .ARM.exidx* .note.*)
    }
}
