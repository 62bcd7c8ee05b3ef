#include "server.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/system_error.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "config.h"
#include "log.h"

namespace {

using asio::ip::tcp;

// A port nothing listens on at the moment, below the kernel's client-port range, so a
// connection made by another test meanwhile cannot take it before the server binds it.
uint16_t free_port() {
  unsigned low = 32768, high = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  asio::io_context io;
  std::mt19937 pick(std::random_device{}());
  for (int attempt = 0; low > 11000 && attempt < 200; ++attempt) {
    const auto port = static_cast<uint16_t>(10000 + pick() % (low - 10000));
    tcp::acceptor probe(io);
    asio::error_code error;
    probe.open(tcp::v4(), error);
    if (!error) probe.bind(tcp::endpoint(asio::ip::address_v4::any(), port), error);
    if (!error) return port;
  }
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return probe.local_endpoint().port();
}

// A served root and a configuration for a Server on a free port.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/http_server_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    port_ = free_port();
    const std::string path = dir_ + "/config.ini";
    std::ofstream(path) << "[basic]\nroot=" << dir_ << "\nbind_port=" << port_
                        << "\nmax_connections=4\nmax_packet_count=3\nmax_packet_len=1024\n";
    config_ = std::make_unique<Config>(path);
    g_log_level = LOG_SILENT;
  }
  void TearDown() override {
    g_log_level = LOG_VERBOSE;
    ASSERT_EQ(system(("rm -rf " + dir_).c_str()), 0);
  }

  // Opens a client connection and runs the server's loop until the connection is admitted.
  void connect_client(Server& server) {
    clients_.push_back(std::make_unique<tcp::socket>(client_io_));
    clients_.back()->connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    server.io_context().run_for(std::chrono::milliseconds(100));
    server.io_context().restart();
  }

  std::string dir_;
  uint16_t port_ = 0;
  std::unique_ptr<Config> config_;
  asio::io_context client_io_;
  std::vector<std::unique_ptr<tcp::socket>> clients_;
};

TEST_F(ServerTest, PortInUseMakesStartThrowTheBindError) {
  asio::io_context io;
  tcp::acceptor holder(io, tcp::endpoint(asio::ip::address_v4::any(), port_));
  Server server(config_.get());
  try {
    server.start();
    FAIL() << "started on a port in use";
  } catch (const asio::system_error& e) {
    EXPECT_EQ(e.code(), asio::error::address_in_use);
    EXPECT_STREQ(e.what(), "bind: Address already in use");
  }
}

TEST_F(ServerTest, StopClosesEverySessionAndRunReturns) {
  Server server(config_.get());
  server.stop();  // before start: dropped
  server.start();
  connect_client(server);
  connect_client(server);
  asio::post(server.io_context(), [&server] { server.stop(); });
  server.run();
  for (const auto& client : clients_) {
    char byte;
    asio::error_code error;
    EXPECT_EQ(client->read_some(asio::buffer(&byte, 1), error), 0u);
    EXPECT_EQ(error, asio::error::eof);
  }
  server.stop();  // after close: nothing
}

// Sessions waiting for request data hold pool buffers in pending handlers; destroying the
// Server after an exception left its loop must return them to a pool that still exists.
TEST_F(ServerTest, DestroyedAfterAnExceptionWithSessionsPendingReturnsTheirBuffers) {
  auto server = std::make_unique<Server>(config_.get());
  server->start();
  connect_client(*server);
  connect_client(*server);
  connect_client(*server);
  EXPECT_FALSE(server->buffer_pool()->get());  // three sessions hold the three buffers
  asio::post(server->io_context(), [] { throw std::runtime_error("handler failed"); });
  EXPECT_THROW(server->run(), std::runtime_error);
  server.reset();
}

TEST_F(ServerTest, ConnectionFindingThePoolEmptyIsClosedUnanswered) {
  Server server(config_.get());
  server.start();
  std::vector<BufferHolder> taken;
  while (BufferHolder buffer = server.buffer_pool()->get()) taken.push_back(std::move(buffer));
  connect_client(server);
  char byte;
  asio::error_code error;
  EXPECT_EQ(clients_.back()->read_some(asio::buffer(&byte, 1), error), 0u);
  EXPECT_EQ(error, asio::error::eof);
  taken.clear();
  asio::post(server.io_context(), [&server] { server.stop(); });
  server.run();
}

// A throttled answer waits in a timer with its Buffer and its open file; stopping the Server
// then must hand both back.
TEST_F(ServerTest, StopDuringAThrottleDelayReturnsEveryBuffer) {
  const std::string path = dir_ + "/throttled.ini";
  std::ofstream(path) << "[basic]\nroot=" << dir_ << "\nbind_port=" << port_
                      << "\nmax_speed=100\nmax_packet_count=3\nmax_packet_len=1024\n";
  std::ofstream(dir_ + "/big.bin") << std::string(10000, 'b');
  Config config(path);
  Server server(&config);
  server.start();
  connect_client(server);
  const std::string request = "GET /big.bin HTTP/1.1\r\n\r\n";
  asio::write(*clients_.back(), asio::buffer(request));
  server.io_context().run_for(std::chrono::milliseconds(200));
  server.io_context().restart();
  std::vector<char> first(1024);
  EXPECT_EQ(asio::read(*clients_.back(), asio::buffer(first)), 1024u);  // then the delay

  asio::post(server.io_context(), [&server] { server.stop(); });
  server.run();
  std::vector<BufferHolder> free_buffers;
  while (BufferHolder buffer = server.buffer_pool()->get()) {
    free_buffers.push_back(std::move(buffer));
  }
  EXPECT_EQ(free_buffers.size(), 3u);
}

}  // namespace
