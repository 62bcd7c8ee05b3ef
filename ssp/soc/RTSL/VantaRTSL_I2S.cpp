// Audio block driver: the flash DMA enable.
#include "VantaRTSL_I2S.h"

#include "VantaCSL_I2S.h"

void VantaRTSL_FdmaEnable(void)
{
    VantaCSL_FdmaEnable(_pVantaI2S_Reg);
}
