// The results of the library's and the programs' operations: 0 for success, a negative code
// for a failure. The image results (the programmer's and the shell's programming of an image,
// and the image check) use the whole set; other operations use VANTA_RC_FAILED, or pass on the
// code of the operation that failed.
#ifndef VANTA_RETURN_CODE_H
#define VANTA_RETURN_CODE_H

typedef enum {
    VANTA_RC_OK = 0,
    VANTA_RC_FAILED = -1,             // generic; an image: wrong magic, bad id or no start block
    VANTA_RC_TOO_LONG = -2,           // image longer than its partition, bootstrap over 4096 bytes,
                                      // no block for the device tree, or an empty image
    VANTA_RC_CRC_MISMATCH = -3,       // the body's CRC-32 differs from the header's
    VANTA_RC_NO_VERSION = -4,         // version word 0
    VANTA_RC_NO_DATE = -5,            // date word 0
    VANTA_RC_OUT_OF_GOOD_BLOCKS = -6  // the partition ran out of good blocks
} VANTA_RC_e;

#endif
