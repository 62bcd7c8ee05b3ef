/* Included by both images' linker scripts. The reset code clears the BSS and branches to the
   program: no constructor ever runs, so every global must be constant-initialised. A dynamic
   initialiser anywhere in the image lands here and fails the link. */
.init_array : {
    __init_array_start = .;
    KEEP(*(.preinit_array .preinit_array.* .init_array .init_array.* .ctors .ctors.*))
    __init_array_end = .;
}
ASSERT(__init_array_end == __init_array_start, "the image has constructors, which the reset code never runs")
