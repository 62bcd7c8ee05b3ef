// UART model (16550 style, three channels): transmitted bytes go to the run's output, received
// bytes come from a queue that a runner or test fills. UART0 is the console.
#ifndef VANTA_SIM_UART_MODEL_H
#define VANTA_SIM_UART_MODEL_H

#include <cstdint>
#include <functional>
#include <string>

namespace sim {
namespace uart {

constexpr uint32_t kBase[3] = {0xe8005000u, 0xe0032000u, 0xe0033000u};

// Where UART0's transmitted bytes go as they are sent, unchanged (ANSI sequences included):
// stdout_sink unless set; an empty function discards them. Kept across model resets.
void set_console_sink(std::function<void(char)> sink);
void stdout_sink(char c);

// Every byte a channel transmitted since power-on (UART0: the console output).
const std::string& console_output();
const std::string& transmitted(unsigned channel);
void clear_output();

// Bytes the channel receives, readable from model time available_from_ns on, after the bytes
// queued before them. The queue is the line, not the FIFO: UART resets do not drop it.
void feed_console_input(const std::string& bytes, uint64_t available_from_ns = 0);
void feed_input(unsigned channel, const std::string& bytes, uint64_t available_from_ns = 0);
size_t pending_input(unsigned channel);  // queued and not yet read, available or not

// Transmit FIFO room: the number of bytes the FIFO takes before it reads full (-1: it never
// fills, the default; 0: full now), and a model time before which it reads full.
void set_tx_fifo_room(unsigned channel, int bytes);
void set_tx_fifo_full_until(unsigned channel, uint64_t ns);

// The divisor programmed through the divisor latch.
uint32_t divisor(unsigned channel);

}  // namespace uart
}  // namespace sim

#endif
