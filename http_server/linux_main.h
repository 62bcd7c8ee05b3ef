// The process layer: command line, daemon start, the supervisor that keeps one worker process
// alive, and the signal handling that turns termination signals into an orderly stop.
#pragma once

#include <memory>
#include <string>

class Worker;

// True once the command line begins with "-debug": the worker runs in the foreground process.
extern bool g_debug_mode;

// The Worker of this process while processor runs it; empty otherwise.
extern std::unique_ptr<Worker> g_worker;

// Runs the program. 0 when the run ended on request (or the supervisor ended after a worker
// that exited with status 0); -1 for a missing configuration path or a run that ended without
// a stop request; -3 when setsid failed; -4 when setsid gave an unexpected session id.
int linux_main(int argc, char** argv);

// Creates a Worker over the configuration path in this process, runs it and destroys it; the
// reason is logged. True when the run ended on request.
bool processor(const std::string& config_path, const std::string& reason);

// Microseconds the supervisor waits before starting a new worker, n being the number of failed
// runs so far including the last one (n >= 1): ((n mod 10) + 1) * 3 s.
long restart_delay_us(int n);

// Logs, kills the whole process group with SIGKILL and ends the process with status 255.
[[noreturn]] void on_fatal(const char* what);
