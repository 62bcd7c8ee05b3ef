// Fixed-width base types of the bare-metal code.
#ifndef VANTA_TYPE_H
#define VANTA_TYPE_H

#include <stddef.h>
#include <stdint.h>

// Maps the code's own type names onto the standard exact-width types, so that register and table
// fields keep their size on chip and host alike.
typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t INT8;
typedef int16_t INT16;
typedef int32_t INT32;
typedef int64_t INT64;
typedef uintptr_t UINTPTR;

#ifndef NULL
#define NULL 0
#endif

#define VANTA_WEAK __attribute__((weak))

#endif
