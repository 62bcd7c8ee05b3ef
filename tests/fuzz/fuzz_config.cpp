// Any text as the configuration file: it is refused with an exception or accepted, and an
// accepted configuration holds only usable values, its pool within what the camera can set
// aside.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "config.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "misc.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = scratch_directory() + "/fuzz_config_XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    g_path = std::string(pattern) + "/config.ini";
    std::atexit([] {
        std::system(("rm -rf " + g_path.substr(0, g_path.rfind('/'))).c_str());
    });
    // Refusals print their message on standard output; the run does not need them.
    FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::FILE* file = std::fopen(g_path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
    try {
        const Config config(g_path);
        FUZZ_CHECK(!config.root_dir.empty() && is_directory(config.root_dir.c_str()));
        FUZZ_CHECK(config.bind_port >= 1);
        FUZZ_CHECK(config.max_connections_ > 0 && config.max_speed_ > 0);
        FUZZ_CHECK(config.max_packet_len_ >= kMinPacketLen);
        FUZZ_CHECK(config.max_packet_count_ >= kMinPacketCount);
        FUZZ_CHECK(static_cast<int64_t>(config.max_packet_len_) * config.max_packet_count_ <= kMaxPoolBytes);
        FUZZ_CHECK(config.max_log_size_ >= 0);
    } catch (const std::exception&) {
    }
    return 0;
}
