// Console input for the host bootloader. UART0 is wrapped by a device that passes every access
// to the UART model and watches the receive polls: once the input has ended and the firmware
// has polled an empty receiver for longer than the auto-boot window (no gap over 1 ms between
// polls), the shell is waiting for a key that cannot come and the run ends.
#include "vantboot_console.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "Sim.h"
#include "UartModel.h"

namespace vantboot {

namespace {

constexpr uint32_t kLineStatus = 0x14;
constexpr uint32_t kDataReady = 0x1;
constexpr uint64_t kMaxPollGapNs = 1000000;     // 1 ms
constexpr uint64_t kClosedAfterNs = 100000000;  // 100 ms, well past the 32 ms window
constexpr unsigned kTerminalPollEvery = 4096;   // empty polls between looks at the terminal

class ConsoleWatch : public sim::Device {
public:
    ConsoleWatch(sim::Device* uart, bool terminal) : uart_(uart), terminal_(terminal), ended_(!terminal) {}

    uint32_t read32(uint32_t offset) override
    {
        uint32_t value = uart_->read32(offset);
        if (offset == kLineStatus) {
            watch(value);
        }
        return value;
    }
    void write32(uint32_t offset, uint32_t value) override { uart_->write32(offset, value); }
    uint32_t peek32(uint32_t offset) override { return uart_->peek32(offset); }

private:
    void watch(uint32_t line_status)
    {
        uint64_t now = sim::now_ns();
        if ((line_status & kDataReady) != 0 || now - last_poll_ns_ > kMaxPollGapNs) {
            empty_since_ns_ = now;
        }
        last_poll_ns_ = now;
        if ((line_status & kDataReady) != 0) {
            return;
        }
        if (terminal_ && !ended_ && ++empty_polls_ % kTerminalPollEvery == 0) {
            read_terminal();
        }
        if (ended_ && sim::uart::pending_input(0) == 0 && now - empty_since_ns_ > kClosedAfterNs) {
            sim::RunEnd end;
            end.kind = kConsoleClosedKind;
            end.exit_status = sim::kExitReturned;
            end.detail = "console input ended while the shell waited for a key";
            sim::end_run(end);
        }
    }

    void read_terminal()
    {
        struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0) {
            return;
        }
        char buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            ended_ = true;
            return;
        }
        sim::uart::feed_console_input(std::string(buf, static_cast<size_t>(n)), sim::now_ns());
    }

    sim::Device* uart_;
    bool terminal_;
    bool ended_;
    uint64_t last_poll_ns_ = 0;
    uint64_t empty_since_ns_ = 0;
    unsigned empty_polls_ = 0;
};

std::unique_ptr<ConsoleWatch> g_watch;

bool read_all(FILE* f, std::string* bytes)
{
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        bytes->append(buf, n);
    }
    return ferror(f) == 0;
}

}  // namespace

bool attach_console_input(const std::string& path, std::string* error)
{
    bool from_stdin = path.empty() || path == "-";
    bool terminal = from_stdin && isatty(STDIN_FILENO);
    if (!terminal) {
        FILE* f = from_stdin ? stdin : fopen(path.c_str(), "rb");
        std::string bytes;
        bool ok = f != nullptr && read_all(f, &bytes);
        if (f != nullptr && !from_stdin) {
            fclose(f);
        }
        if (!ok) {
            *error = "cannot read console input " + path;
            return false;
        }
        sim::uart::feed_console_input(bytes, 0);
    } else {
        // A person at the terminal may think for longer than any wait the model would call hung.
        sim::set_poll_guard_limit(UINT64_MAX);
    }
    g_watch = std::make_unique<ConsoleWatch>(sim::device_at(sim::uart::kBase[0]), terminal);
    sim::map_device(sim::uart::kBase[0], 0x1000, g_watch.get());
    return true;
}

}  // namespace vantboot
