// Audio block driver: only the flash DMA enable, whose bits live in the audio registers.
#ifndef VANTA_RTSL_I2S_H
#define VANTA_RTSL_I2S_H

extern "C" {
void VantaRTSL_FdmaEnable(void);
}

#endif
