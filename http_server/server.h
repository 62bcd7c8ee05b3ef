// The network core of the worker: the one event loop, the listening socket, the admitted
// sessions under the connection limit, and the pool of buffers the sessions borrow.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <vector>

#include "buffer_pool.h"

class Config;
class Session;

class Server {
 public:
  // Builds the event loop, the closed acceptor and the buffer pool of max_packet_count_
  // buffers of max_packet_len_ bytes. The Config must outlive the Server.
  explicit Server(Config* config);
  ~Server();

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens, configures, binds and listens on 0.0.0.0:bind_port, then accepts. Throws
  // asio::system_error whose text names the failed step ("open", "set_option", "bind",
  // "listen").
  void start();
  // Runs the event loop until nothing is left to do, then closes. An exception of a handler
  // leaves it at once.
  void run();
  // Has the event loop close the Server: at once when called from a handler, else queued.
  // Nothing when the Server is not listening.
  void stop();
  // Once after each start: stops listening and stops every session.
  void close();

  // Drops the session from the list of admitted sessions, when it is there.
  void remove_session(const std::shared_ptr<Session>& session);

  asio::io_context& io_context() { return io_context_; }
  Config* config() const { return config_; }
  BufferPool* buffer_pool() { return buffer_pool_.get(); }

 private:
  // Waits until a connection can be accepted, then accepts every waiting one.
  void do_accept();
  void handle_accept(const asio::error_code& error);
  // Gives the accepted socket to a new Session, which is admitted or refused.
  void admit(int socket, const sockaddr_in& peer);
  bool check_accept(const Session& session) const;
  void accept_again_later();

  // Declared first so that it is destroyed last: destroying the event loop destroys pending
  // handlers, which return their buffers to the pool.
  std::unique_ptr<BufferPool> buffer_pool_;

  Config* config_;
  asio::io_context io_context_;
  asio::ip::tcp::acceptor acceptor_;
  std::vector<std::shared_ptr<Session>> sessions_;
  std::atomic<bool> stopped{true};
  asio::error_code close_error_;
  // Delays the next accept after an accept error that passes (out of descriptors or memory,
  // a connection aborted before it was accepted).
  asio::steady_timer accept_retry_timer_;
};
