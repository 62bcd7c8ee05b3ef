#include "server.h"

#include <asio/dispatch.hpp>
#include <asio/error.hpp>
#include <asio/system_error.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "config.h"
#include "log.h"
#include "session.h"

namespace {

constexpr int kListenBacklog = 128;
constexpr std::chrono::milliseconds kAcceptRetryDelay(100);

// Accept errors after which the acceptor works again once descriptors, memory or the peer
// allow; any other accept error ends the event loop.
// Categories are compared by address: with no descriptor left, the sanitizer's type check
// of a member call on a category cannot run.
bool is_transient_accept_error(const asio::error_code& error) {
  if (&error.category() != &asio::system_category()) return false;
  switch (error.value()) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case ECONNABORTED:
      return true;
    default:
      return false;
  }
}

}  // namespace

Server::Server(Config* config)
    : config_(config), io_context_(), acceptor_(io_context_), accept_retry_timer_(io_context_) {
  buffer_pool_ = std::make_unique<BufferPool>(static_cast<uint32_t>(config_->max_packet_len_),
                                              static_cast<uint32_t>(config_->max_packet_count_));
  LOG(LOG_DEBUG, "Server::Server");
}

Server::~Server() {
  LOG(LOG_DEBUG, "Server::~Server");
  sessions_.clear();
  asio::error_code ignored;
  acceptor_.close(ignored);
}

void Server::start() {
  stopped = false;
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::any(), config_->bind_port);
  if (acceptor_.is_open()) throw asio::system_error(asio::error::already_open, "open");
  asio::error_code error;
  acceptor_.open(endpoint.protocol(), error);
  if (error) throw asio::system_error(error, "open");
  acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (error) throw asio::system_error(error, "set_option");
  acceptor_.bind(endpoint, error);
  if (error) throw asio::system_error(error, "bind");
  acceptor_.listen(kListenBacklog, error);
  if (error) throw asio::system_error(error, "listen");
  // Accepting goes on until no connection waits, so an accept must not block.
  acceptor_.non_blocking(true, error);
  if (error) throw asio::system_error(error, "listen");
  do_accept();
}

void Server::run() {
  io_context_.run();
  close();
  io_context_.stop();
}

void Server::stop() {
  if (stopped) return;
  asio::dispatch(io_context_, [this] { close(); });
}

void Server::close() {
  if (stopped) return;
  stopped = true;
  acceptor_.close(close_error_);
  accept_retry_timer_.cancel();
  for (const std::shared_ptr<Session>& session : sessions_) session->stop();
  sessions_.clear();
}

void Server::do_accept() {
  if (stopped) return;
  acceptor_.async_wait(asio::socket_base::wait_read,
                       [this](const asio::error_code& error) { handle_accept(error); });
}

// Accepted sockets are non-blocking from the start, and the accept gives the peer's address,
// so a connection costs no further call to set it up. Every waiting connection is taken
// before the next wait, which then sees a fresh readiness.
void Server::handle_accept(const asio::error_code& error) {
  if (stopped) return;
  asio::error_code accept_error = error;
  while (!accept_error) {
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    const int socket = ::accept4(acceptor_.native_handle(), reinterpret_cast<sockaddr*>(&peer),
                                 &peer_length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket >= 0) {
      admit(socket, peer);
      if (stopped) return;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      do_accept();
      return;
    }
    accept_error = asio::error_code(errno, asio::system_category());
  }
  LOG(LOG_ERROR, "handle_accept failed: ", accept_error.message());
  if (!is_transient_accept_error(accept_error)) throw std::runtime_error(accept_error.message());
  accept_again_later();
}

void Server::admit(int socket, const sockaddr_in& peer) {
  std::shared_ptr<Session> session = std::make_shared<Session>(this);
  session->adopt(socket, peer);
  if (check_accept(*session)) {
    sessions_.push_back(session);
    session->start();
  } else {
    LOG(LOG_WARN, "check_accept failed, current session count: ", sessions_.size());
    session->stop();
  }
}

bool Server::check_accept(const Session&) const {
  return static_cast<uint32_t>(sessions_.size()) < static_cast<uint32_t>(config_->max_connections_);
}

void Server::accept_again_later() {
  accept_retry_timer_.expires_after(kAcceptRetryDelay);
  accept_retry_timer_.async_wait([this](const asio::error_code& error) {
    if (!error) handle_accept(error);
  });
}

void Server::remove_session(const std::shared_ptr<Session>& session) {
  const auto found = std::find(sessions_.begin(), sessions_.end(), session);
  if (found != sessions_.end()) sessions_.erase(found);
}
