#include "worker.h"

#include <exception>

#include "log.h"
#include "misc.h"

Worker::Worker(const std::string& config_path) : config_(std::make_unique<Config>(config_path)) {
  start_log(config_->loglevel_, config_->max_log_size_, config_->logpath_);
  server_ = std::make_unique<Server>(config_.get());
}

bool Worker::run() {
  change_limit();
  try {
    server_->start();
    server_->run();
    LOG(LOG_INFO, "worker exit\n");
  } catch (const std::exception& e) {
    LOG(LOG_FATAL, "exception: ", e.what());
  }
  return exit_requested;
}

void Worker::async_close() {
  LOG(LOG_INFO, "ask for exit");
  // Set before the stop, so run() finds it however soon the loop ends.
  exit_requested = true;
  server_->stop();
}
