/*
 * Reads a file in 64 KiB chunks and appends each to the caller's vector, where bytes read before a
 * failure remain.
 */
#include "host_file.h"

#include <cstdio>

namespace host_file {

bool read_file(const std::string& path, std::vector<uint8_t>* data)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        data->insert(data->end(), chunk, chunk + n);
    }
    bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

}  // namespace host_file
