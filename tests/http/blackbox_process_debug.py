"""Debug mode: the worker runs in the foreground process; each of the five stop signals ends
it in order, SIGHUP and SIGPIPE are ignored, and a failed server start is a failed run."""

import signal
import socket
import unittest

from server_harness import ServerTestCase


class DebugModeTest(ServerTestCase):
    def start_debug(self, **keys):
        server = self.server(**keys)
        process = server.start("-debug", "CONFIG")
        server.wait_listening()
        return server, process

    def test_each_stop_signal_ends_the_run_on_request(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
                    signal.SIGUSR2):
            with self.subTest(signal=sig.name):
                server, process = self.start_debug()
                idle = server.connect()  # an open session is stopped with the server
                server.wait_log("new session: 127.0.0.1:")
                process.send_signal(sig)
                self.assertEqual(process.wait(timeout=10), 0)
                self.assertEqual(idle.recv(1), b"")
                idle.close()
                log = server.log()
                for line in ("processor: %d,debug mode" % process.pid, "ask for exit",
                             "worker exit\n\n\n", "processor return: true",
                             "process exit: %d, ret: 0" % process.pid):
                    self.assertIn(line, log)
                self.assertNotIn("siguser_handler", log)
                # The stop line is the last record of the log file.
                self.assertRegex(log, r"\[log_file\.cpp:stop:\d+\]\t\n\n$")
                self.assertIn("LOG_INFO\t[linux_main.cpp:linux_main:", server.stdout())

    def test_hangup_and_broken_pipe_signals_are_ignored(self):
        server, process = self.start_debug()
        process.send_signal(signal.SIGHUP)
        process.send_signal(signal.SIGPIPE)
        with server.connect():
            server.wait_log("new session: 127.0.0.1:")
        self.assertIsNone(process.poll())
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 0)

    def test_port_in_use_ends_the_run_with_a_failure_status(self):
        server = self.server()
        with socket.socket() as holder:
            holder.bind(("0.0.0.0", server.port))
            holder.listen()
            process = server.start("-debug", "CONFIG")
            self.assertNotEqual(process.wait(timeout=10), 0)
        log = server.log()
        self.assertIn("LOG_FATAL\n[worker.cpp:run:", log)
        self.assertIn("exception: bind: Address already in use", log)
        self.assertIn("processor return: false", log)
        self.assertIn("process exit: %d, ret: -1" % process.pid, log)

    def test_log_file_is_trimmed_below_its_bound(self):
        server, process = self.start_debug(max_log_size=4000)
        for _ in range(40):
            with server.connect() as client:
                client.shutdown(socket.SHUT_WR)
                self.assertEqual(client.recv(1), b"")  # the session has ended
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 0)
        log = server.log()
        self.assertLess(len(log.encode()), 4000)
        self.assertNotIn("processor: ", log)  # the oldest records were cut away
        self.assertRegex(log, r"\[log_file\.cpp:stop:\d+\]\t\n\n$")


if __name__ == "__main__":
    unittest.main()
