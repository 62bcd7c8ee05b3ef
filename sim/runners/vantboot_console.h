// The host bootloader's console input: the bytes of a file or of standard input on UART0, and
// the end of the run once the input is used up while the shell waits for a key.
#ifndef VANTBOOT_CONSOLE_H
#define VANTBOOT_CONSOLE_H

#include <string>

namespace vantboot {

// The run-end kind when the shell waits for a key that can never come.
constexpr const char* kConsoleClosedKind = "console-closed";

// Feeds the console from path ("" or "-": standard input). A file or a pipe is read whole
// before the run, so the bytes wait from model time 0 on; a terminal is read as the shell
// polls. Call after the model is powered on. False with a message when path cannot be read.
bool attach_console_input(const std::string& path, std::string* error);

}  // namespace vantboot

#endif
