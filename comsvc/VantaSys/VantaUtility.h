// CRC-32 (reflected polynomial 0xEDB88320, initial value and final inversion 0xFFFFFFFF).
#ifndef VANTA_UTILITY_H
#define VANTA_UTILITY_H

#include "VantaType.h"

extern "C" {
extern const UINT32 VantaCrc32Table[256];

UINT32 VantaUtility_Crc32(const void* pBuf, UINT32 Size);
UINT32 VantaUtility_Crc32Add(const void* pBuf, unsigned int Size, UINT32 Crc);
}

#endif
