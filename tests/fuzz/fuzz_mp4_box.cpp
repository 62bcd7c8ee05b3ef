// Any file as a recording: the walk to moov -> udta -> CUST ends, reads no more than the CUST
// area, and a thumbnail made from it is the slot file or the placeholder, never larger than
// the JPEG part of the area.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "mp4_thumb.h"

namespace {

std::string g_root;

void write_file(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = scratch_directory() + "/fuzz_mp4_XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    g_root = pattern;
    FUZZ_CHECK(mkdir((g_root + "/tmp").c_str(), 0755) == 0);
    FUZZ_CHECK(mkdir((g_root + "/tmp/thumb").c_str(), 0755) == 0);
    std::atexit([] {
        std::system(("rm -rf " + g_root).c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string recording = g_root + "/0101AA.MP4";
    write_file(recording, data, size);

    CustArea area;
    size_t bytes_read = 12345;
    const int result = read_cust_box(recording, area, bytes_read);
    FUZZ_CHECK(result == 0 || result == -1);
    FUZZ_CHECK(bytes_read <= area.size() && bytes_read <= size);
    if (result != 0)
        FUZZ_CHECK(bytes_read == 0);

    const std::string served = make_thumbnail(g_root, recording);
    if (result != 0) {
        FUZZ_CHECK(served == g_root + "/tmp/thumb/corrupted_file.jpg");
        return 0;
    }
    struct stat status;
    FUZZ_CHECK(::stat(served.c_str(), &status) == 0);
    FUZZ_CHECK(static_cast<size_t>(status.st_size) <= kCustAreaSize - kCustJpegOffset);
    FUZZ_CHECK(::access((served + ".tmp").c_str(), F_OK) != 0);
    return 0;
}
