#include "session.h"

#include <asio/system_error.hpp>

#include <chrono>

#include "config.h"
#include "log.h"
#include "server.h"

namespace {

constexpr std::chrono::seconds kRequestDeadline(30);

}  // namespace

Session::Session(Server* server)
    : server_(server),
      io_service_(server->io_service()),
      socket_(io_service_),
      read_timer_(io_service_),
      send_timer_(io_service_),
      max_speed_(config()->max_speed_) {}

Session::~Session() { LOG(LOG_DEBUG, ""); }

Config* Session::config() const { return server_->config(); }

void Session::start() {
  closed_ = false;
  const asio::ip::tcp::endpoint peer = socket_.remote_endpoint(error_);
  const asio::ip::tcp::endpoint local = socket_.local_endpoint(error_);
  local_connection_ = peer.address().is_loopback() && local.address().is_loopback();
  LOG(LOG_DEBUG, "new session: ", peer.address().to_string(), ":",
      static_cast<unsigned>(peer.port()));
  read_request();
}

void Session::stop() {
  if (closed_) return;
  closed_ = true;
  read_timer_.cancel();
  send_timer_.cancel();
  asio::error_code error;
  socket_.close(error);
  if (error) throw asio::system_error(error, "close");
}

void Session::on_error() {
  if (closed_) return;
  LOG(LOG_INFO, "close connection");
  closed_ = true;
  asio::error_code error;
  socket_.close(error);
  if (error) throw asio::system_error(error, "close");
  read_timer_.cancel();
  send_timer_.cancel();
  server_->remove_session(shared_from_this());
}

void Session::on_finished() {
  LOG(LOG_INFO, "response finished");
  on_error();
}

void Session::read_request() {
  std::shared_ptr<Session> self = shared_from_this();
  read_timer_.expires_after(kRequestDeadline);
  read_timer_.async_wait([self](const asio::error_code& error) {
    if (error) return;
    LOG(LOG_WARN, "too long time to recv a full request data");
    self->on_error();
  });
  BufferHolder buffer = server_->buffer_pool()->get();
  if (!buffer) {
    LOG(LOG_WARN, "out of memory");
    on_error();
    return;
  }
  do_read(std::move(buffer));
}

void Session::do_read(BufferHolder buffer) {
  if (closed_) return;
  std::shared_ptr<Session> self = shared_from_this();
  // A shared holder keeps the handler copyable; the Buffer returns to the pool when the
  // handler is destroyed, run or not.
  auto holder = std::make_shared<BufferHolder>(std::move(buffer));
  const asio::mutable_buffer space = (*holder)->writable();
  socket_.async_read_some(space, [self, holder](const asio::error_code& error, std::size_t n) {
    if (self->closed_) return;
    const bool data = n > 0 && !error;
    const bool eof = n == 0 && error == asio::error::eof;
    if (!data && !eof) {
      LOG(LOG_WARN, "async_read: ", error.message());
      self->on_error();
      return;
    }
    // Requests are not answered yet: the first bytes, or the end of the peer's sending, end
    // the session without an answer.
    self->on_error();
  });
}
