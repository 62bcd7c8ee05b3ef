#include "linux_main.h"

#include <asio/posix/stream_descriptor.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "log.h"
#include "tracelog.h"
#include "worker.h"

bool g_debug_mode = false;
std::unique_ptr<Worker> g_worker;

namespace {

// Stop requests. The signal handlers only set these flags and write a byte into the wake pipe
// (both async-signal-safe); the worker's event loop or the supervisor's sleep watches the
// pipe's read end and acts on the flags.
constexpr sig_atomic_t kNoStop = 0;
constexpr sig_atomic_t kStop = 1;
constexpr sig_atomic_t kStopLogged = 2;  // a worker's SIGUSR1: the stop is logged as such

volatile sig_atomic_t g_worker_stop = kNoStop;
volatile sig_atomic_t g_supervisor_stop = 0;
int g_wake_pipe[2] = {-1, -1};

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2};

// Keeps a descriptor above 0 to 2, which the daemon start closes.
int above_standard_descriptors(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// Gives this process its own wake pipe, replacing one inherited across fork.
void open_wake_pipe() {
  for (int& fd : g_wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::system_category(), "pipe");
  }
  for (int i = 0; i < 2; ++i) {
    g_wake_pipe[i] = above_standard_descriptors(fds[i]);
    if (g_wake_pipe[i] < 0) throw std::system_error(errno, std::system_category(), "pipe");
  }
}

void wake_up() {
  if (g_wake_pipe[1] < 0) return;
  const char byte = 0;
  const ssize_t written = write(g_wake_pipe[1], &byte, 1);  // a full pipe is awake already
  (void)written;
}

void drain_wake_pipe() {
  char bytes[64];
  while (read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

bool is_session_leader() { return getsid(0) == getpid(); }

void request_worker_stop(sig_atomic_t kind) {
  if (g_worker_stop == kNoStop) g_worker_stop = kind;
  wake_up();
}

void sigexit_handler(int) {
  const int saved_errno = errno;
  if (g_debug_mode) {
    request_worker_stop(kStop);
  } else if (is_session_leader()) {
    g_supervisor_stop = 1;
    wake_up();
    kill(-getsid(0), SIGUSR1);
  }
  errno = saved_errno;
}

void siguser_handler(int signal_number) {
  const int saved_errno = errno;
  if (g_debug_mode) {
    request_worker_stop(kStop);
  } else if (signal_number == SIGUSR1 && !is_session_leader()) {
    request_worker_stop(kStopLogged);
  }
  errno = saved_errno;
}

void ignore_signals() {
  open_wake_pipe();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  if (sigemptyset(&action.sa_mask) != 0 || sigaction(SIGPIPE, &action, nullptr) != 0 ||
      sigaction(SIGHUP, &action, nullptr) != 0) {
    std::perror("failed to ignore SIGPIPE; sigaction");
    std::exit(1);
  }
  action.sa_handler = sigexit_handler;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = siguser_handler;
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);
}

void ask_worker_exit() {
  if (g_worker) g_worker->async_close();
}

// Carries out a stop request on the worker's event loop.
// The line is the one of the SIGUSR1 handler and carries its name; the handler itself only
// marks the request.
void handle_stop_request() {
  if (g_worker_stop == kStopLogged) {
    LOG_AS(LOG_INFO, "siguser_handler", "siguser_handler, ask worker to exit");
  }
  ask_worker_exit();
}

// Watches the wake pipe on the worker's event loop. A request that came before the watcher
// existed is still in the pipe and is carried out once the loop runs. The watch is not renewed
// after a stop request, so it does not keep the stopping loop alive.
class StopRequestWatcher {
 public:
  explicit StopRequestWatcher(asio::io_context& io_context)
      : pipe_(io_context, duplicate(g_wake_pipe[0])) {
    watch();
  }

 private:
  static int duplicate(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) throw std::system_error(errno, std::system_category(), "dup");
    return copy;
  }

  void watch() {
    pipe_.async_wait(asio::posix::stream_descriptor::wait_read,
                     [this](const asio::error_code& error) {
                       if (error) return;
                       drain_wake_pipe();
                       if (g_worker_stop == kNoStop) {
                         watch();
                         return;
                       }
                       handle_stop_request();
                     });
  }

  asio::posix::stream_descriptor pipe_;
};

// Puts the new Worker into g_worker for one run; afterwards g_worker is emptied first and the
// Worker destroyed then, also when the run throws.
class CurrentWorker {
 public:
  explicit CurrentWorker(std::unique_ptr<Worker> worker) { g_worker = std::move(worker); }
  ~CurrentWorker() { std::unique_ptr<Worker> ending = std::move(g_worker); }

  CurrentWorker(const CurrentWorker&) = delete;
  CurrentWorker& operator=(const CurrentWorker&) = delete;
};

void do_daemon() {
  if (getppid() == 1) return;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) _exit(pid > 0 ? EXIT_SUCCESS : EXIT_FAILURE);
  ::close(STDIN_FILENO);
  ::close(STDOUT_FILENO);
  ::close(STDERR_FILENO);
  const int in = open("/dev/null", O_RDWR);
  LOG(LOG_DEBUG, "should be 0: ", in);
  const int out = dup(in);
  LOG(LOG_DEBUG, "should be 1: ", out);
  const int err = dup(in);
  LOG(LOG_DEBUG, "should be 2: ", err);
  umask(022);
}

bool my_wait(int* status) {
  for (;;) {
    const pid_t pid = wait(status);
    if (pid > 0) {
      LOG(LOG_INFO, "wait return: ", pid);
      return true;
    }
    if (errno != EINTR) return false;
    LOG(LOG_INFO, "wait EINTR");
  }
}

// Sleeps before a restart. A stop request ends the sleep at once and gives false; other
// signals do not shorten it.
bool sleep_before_restart(long delay_us) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::microseconds(delay_us);
  while (!g_supervisor_stop) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return true;
    pollfd wake = {g_wake_pipe[0], POLLIN, 0};
    poll(&wake, 1, static_cast<int>(left.count()));
    drain_wake_pipe();
  }
  return false;
}

// Blocks the stop signals while a worker is forked, so that a request is either seen by the
// supervisor before the fork or reaches the new worker after it has its own wake pipe.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    for (int signal_number : kStopSignals) sigaddset(&stop_signals, signal_number);
    sigprocmask(SIG_BLOCK, &stop_signals, &previous_);
  }
  ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Runs in the new worker process: it starts with no stop request and its own wake pipe.
int run_worker_process(const std::string& config_path, int failures) {
  std::string reason = "first start";
  if (failures != 0) reason = "restart after failed " + std::to_string(failures) + " times";
  return processor(config_path, reason) ? 0 : -1;
}

// The supervisor: keeps one worker process alive and starts a new one after a failed run.
// Ends after a worker that exited with status 0, or on a stop request, without a restart.
// It is the loop of linux_main and logs in that name.
int supervise(const std::string& config_path) {
  int failures = 0;
  for (;;) {
    LOG_AS(LOG_INFO, "linux_main", "create child");
    std::fflush(nullptr);
    pid_t pid;
    {
      StopSignalsBlocked blocked;
      if (g_supervisor_stop) return 0;
      pid = fork();
      if (pid < 0) on_fatal("fork");
      if (pid == 0) {
        g_worker_stop = kNoStop;
        open_wake_pipe();
      }
    }
    if (pid == 0) return run_worker_process(config_path, failures);

    int status = 0;
    if (!my_wait(&status)) on_fatal("wait");
    const int signal_number = status & 0x7f;
    const int exit_status = (status >> 8) & 0xff;
    LOG_AS(LOG_INFO, "linux_main", "instat = ", status,
           ", WIFEXITED(instat) = ", signal_number == 0 ? 1 : 0,
           ", WEXITSTATUS(instat) = ", exit_status);
    if (g_supervisor_stop) return 0;
    if (signal_number == 0 && exit_status == 0) return 0;
    LOG_AS(LOG_ERROR, "linux_main", "child process exit unexcepted");
    ++failures;
    if (!sleep_before_restart(restart_delay_us(failures))) return 0;
  }
}

}  // namespace

long restart_delay_us(int n) { return ((n % 10) + 1) * 3000000L; }

void on_fatal(const char* what) {
  LOG(LOG_INFO, "on_fatal: ", what);
  std::fflush(nullptr);
  kill(-getsid(0), SIGKILL);
  _exit(255);
}

bool processor(const std::string& config_path, const std::string& reason) {
  bool ok = false;
  {
    CurrentWorker current(std::make_unique<Worker>(config_path));
    LOG(LOG_INFO, "processor: ", getpid(), ",", reason);
    StopRequestWatcher stop_requests(g_worker->io_context());
    ok = g_worker->run();
  }
  LOG(LOG_INFO, "processor return: ", ok ? "true" : "false");
  return ok;
}

int linux_main(int argc, char** argv) {
  if (argc < 2) {
    LOG(LOG_ERROR, "error: need parameter config_path_name");
    return -1;
  }
  std::string config_path;
  if (std::strcmp(argv[1], "-debug") == 0) {
    LOG(LOG_INFO, "debug mode");
    g_debug_mode = true;
    if (argc < 3) {
      LOG(LOG_ERROR, "error: need parameter config_path_name");
      return -1;
    }
    config_path = argv[2];
  } else {
    config_path = argv[1];
  }
  if (config_path.empty()) {
    LOG(LOG_ERROR, "error: need parameter config_path_name");
    return -1;
  }

  ignore_signals();
  if (g_debug_mode) return processor(config_path, "debug mode") ? 0 : -1;

  do_daemon();
  OfflineLogInit(0);
  const pid_t sid = setsid();
  if (sid < 0) {
    const int error = errno;
    LOG(LOG_INFO, "setsid failed: ", std::strerror(error));
    return -3;
  }
  if (sid != getpid()) {
    LOG(LOG_INFO, "oops, sid ", sid, " != ", "pid ", getpid());
    return -4;
  }
  return supervise(config_path);
}
