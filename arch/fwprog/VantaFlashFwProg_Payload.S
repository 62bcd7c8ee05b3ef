// The programmer's payload: the firmware images, each a 256-byte header and its body, as
// packed files. Each region starts on a 2048-byte boundary and ends 256 zero bytes after the
// next 2048-byte boundary at or after its last byte, so a page that starts in a body ends
// inside its own region. The image files come from the build (VANTA_FWPROG_IMAGE_<X>).

#define PAYLOAD_IMAGE(NAME, FILE)        \
    .balign 2048, 0;                     \
    .global __BEGIN_##NAME##_IMAGE__;    \
    .global __END_##NAME##_IMAGE__;      \
__BEGIN_##NAME##_IMAGE__:                \
    .incbin FILE;                        \
    .balign 2048, 0;                     \
    .space 256, 0;                       \
__END_##NAME##_IMAGE__:

    .section .fwdata, "a"
PAYLOAD_IMAGE(BST, VANTA_FWPROG_IMAGE_BST)
PAYLOAD_IMAGE(BLD, VANTA_FWPROG_IMAGE_BLD)
PAYLOAD_IMAGE(PBA, VANTA_FWPROG_IMAGE_PBA)
PAYLOAD_IMAGE(ATF, VANTA_FWPROG_IMAGE_ATF)
PAYLOAD_IMAGE(SYS, VANTA_FWPROG_IMAGE_SYS)
PAYLOAD_IMAGE(DSP, VANTA_FWPROG_IMAGE_DSP)
PAYLOAD_IMAGE(ROM, VANTA_FWPROG_IMAGE_ROM)
PAYLOAD_IMAGE(LNX, VANTA_FWPROG_IMAGE_LNX)
PAYLOAD_IMAGE(DTB, VANTA_FWPROG_IMAGE_DTB)
PAYLOAD_IMAGE(RFS, VANTA_FWPROG_IMAGE_RFS)

// The bounds the firmware reads; this payload has no hypervisor image.
#define PAYLOAD_BOUNDS(name, NAME)               \
    .global begin_##name##_image;                \
    .global end_##name##_image;                  \
begin_##name##_image: .word __BEGIN_##NAME##_IMAGE__; \
end_##name##_image: .word __END_##NAME##_IMAGE__;

    .section .data.fwprog_payload, "aw"
    .balign 4
PAYLOAD_BOUNDS(bst, BST)
PAYLOAD_BOUNDS(bld, BLD)
PAYLOAD_BOUNDS(pba, PBA)
PAYLOAD_BOUNDS(atf, ATF)
PAYLOAD_BOUNDS(sys, SYS)
PAYLOAD_BOUNDS(dsp, DSP)
PAYLOAD_BOUNDS(rom, ROM)
PAYLOAD_BOUNDS(lnx, LNX)
PAYLOAD_BOUNDS(dtb, DTB)
PAYLOAD_BOUNDS(rfs, RFS)
    .global begin_hyp_image
    .global end_hyp_image
begin_hyp_image: .word 0
end_hyp_image: .word 0
