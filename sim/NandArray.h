// The NAND array as the flash controller model uses it: page reads, page programs and block
// erases that count, take device time, apply the injected faults and may cut the power.
#ifndef VANTA_SIM_NAND_ARRAY_H
#define VANTA_SIM_NAND_ARRAY_H

#include <cstdint>

namespace sim {
namespace nand {
namespace array {

// Main and spare bytes of a page, as the device returns them; *uncorrectable tells that the
// page carries an injected ECC error, *blank that it reads fully erased.
void read(uint32_t page, uint8_t* main, uint8_t* spare, bool* uncorrectable, bool* blank);
// False when the device reports the program or erase as failed.
bool program(uint32_t page, const uint8_t* main, const uint8_t* spare);
bool erase(uint32_t block);
// An uncorrectable error that the controller reported to the firmware.
void count_ecc_error();
const uint8_t* id();

}  // namespace array
}  // namespace nand
}  // namespace sim

#endif
