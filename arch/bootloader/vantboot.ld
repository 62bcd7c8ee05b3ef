/* The bootloader's image: code, read-only and initialised data from VANTA_LOAD_ADDR
   (0x10000000) up to the translation tables at 0x10060000; the BSS at its fixed place after
   the tables (0x10060000 - 0x10864fff), the core stacks (0x10870000 - 0x10877fff) and the
   shell, programming and console buffers (0x10878000 - 0x108791ff). Everything ends below
   0x10900000, the end of the memory that loads must not touch. */
ENTRY(BldEntry)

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
    INCLUDE VantaNoConstructors.ld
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
    __image_end = .;
    ASSERT(__image_end <= 0x10060000, "the image reaches the translation tables")

    .bss 0x10879200 (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        /* Core 0's thread-local block, set up from the template by the reset code. */
        . = ALIGN(16);
        __tls_block = .;
        . = . + __tls_size;
        __bss_end = .;
    }
    ASSERT(__bss_end <= 0x10900000, "the BSS reaches past the bootloader's memory")

    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .ARM.exidx* .note.*)
    }
}
