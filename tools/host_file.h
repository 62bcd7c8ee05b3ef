// Whole-file reading for the host-side tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host_file {

// Appends the bytes of the file at path to *data; false when it cannot be opened or read
// (errno tells why).
bool read_file(const std::string& path, std::vector<uint8_t>* data);

}  // namespace host_file
