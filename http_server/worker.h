// The body of the worker process: configuration, logging, the Server and its event loop.
#pragma once

#include <asio/io_context.hpp>

#include <atomic>
#include <memory>
#include <string>

#include "config.h"
#include "server.h"

class Worker {
 public:
  // Reads the configuration, starts logging and creates the Server. Throws what those throw.
  explicit Worker(const std::string& config_path);

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Raises the open-files limit, starts the Server and runs its event loop. True when the run
  // ended after async_close; false when it ended by an error (logged at LOG_FATAL).
  bool run();
  // Asks the running Worker to stop; runs on the event loop's thread.
  void async_close();

  // The event loop on which the Worker runs.
  asio::io_context& io_context() { return server_->io_context(); }

 private:
  std::unique_ptr<Config> config_;
  std::unique_ptr<Server> server_;  // destroyed before the Config it points to
  std::atomic<bool> exit_requested{false};
};
