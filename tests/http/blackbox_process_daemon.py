"""Normal mode: the launcher returns at once and leaves a supervisor (a session leader) with
one worker; a worker that dies is replaced after the restart delay; stop signals end both,
and a stop request to the supervisor is never lost."""

import os
import re
import signal
import subprocess
import unittest

from server_harness import ServerTestCase, alive, proc_stat, wait_for


class NormalModeTest(ServerTestCase):
    def launch(self, *args):
        """Starts the server in normal mode; returns the fixture, supervisor and worker pid."""
        server = self.server()
        launcher = server.start(*(args or ("CONFIG",)))
        self.assertEqual(launcher.wait(timeout=10), 0)
        log = server.wait_log("processor: ")
        worker = int(re.search(r"processor: (\d+),first start", log).group(1))
        supervisor = proc_stat(worker)[1]
        return server, supervisor, worker

    def assert_session_layout(self, supervisor, worker):
        self.assertEqual(proc_stat(supervisor)[3], supervisor)  # a session leader
        self.assertEqual(proc_stat(worker)[3], supervisor)
        self.assertEqual(proc_stat(worker)[1], supervisor)

    def wait_ended(self, server, *pids):
        wait_for(lambda: not any(alive(pid) for pid in pids), 10, "the processes to end")
        self.assertEqual(server.server_pids(), [])

    def test_sigterm_to_the_supervisor_ends_worker_and_supervisor(self):
        server, supervisor, worker = self.launch()
        self.assert_session_layout(supervisor, worker)
        server.wait_listening()
        os.kill(supervisor, signal.SIGTERM)
        self.wait_ended(server, supervisor, worker)
        log = server.log()
        self.assertIn("siguser_handler, ask worker to exit", log)
        self.assertIn("processor return: true", log)

    def test_sigusr1_to_the_worker_ends_worker_and_supervisor(self):
        server, supervisor, worker = self.launch()
        server.wait_listening()
        os.kill(worker, signal.SIGUSR1)
        self.wait_ended(server, supervisor, worker)
        self.assertIn("process exit: %d, ret: 0" % worker, server.log())

    def test_signals_that_do_not_concern_a_role_change_nothing(self):
        server, supervisor, worker = self.launch()
        server.wait_listening()
        for pid, sig in ((worker, signal.SIGTERM), (worker, signal.SIGINT),
                         (worker, signal.SIGQUIT), (worker, signal.SIGUSR2),
                         (supervisor, signal.SIGUSR1), (supervisor, signal.SIGUSR2)):
            os.kill(pid, sig)
        with server.connect():
            server.wait_log("new session: 127.0.0.1:")
        self.assertTrue(alive(supervisor) and alive(worker))
        self.assertNotIn("ask for exit", server.log())

    def test_killed_worker_is_replaced_after_the_restart_delay(self):
        server, supervisor, worker = self.launch()
        server.wait_listening()
        os.kill(worker, signal.SIGKILL)
        log = server.wait_log("restart after failed 1 times", timeout=20)
        new_worker = int(re.search(r"processor: (\d+),restart after failed 1 times",
                                   log).group(1))
        self.assertNotEqual(new_worker, worker)
        self.assert_session_layout(supervisor, new_worker)
        server.wait_listening()
        os.kill(supervisor, signal.SIGTERM)
        self.wait_ended(server, supervisor, new_worker)

    def test_stop_during_the_restart_delay_ends_the_supervisor_without_restart(self):
        server, supervisor, worker = self.launch()
        server.wait_listening()
        os.kill(worker, signal.SIGKILL)
        wait_for(lambda: not alive(worker), 5, "the worker to die")
        os.kill(supervisor, signal.SIGTERM)
        self.wait_ended(server, supervisor)
        self.assertNotIn("restart after failed", server.log())

    def test_stop_while_the_worker_starts_is_not_lost(self):
        server = self.server()
        launcher = server.start("CONFIG")
        self.assertEqual(launcher.wait(timeout=10), 0)

        def supervisor():
            for pid in server.server_pids():
                stat = proc_stat(pid)
                if stat and stat[3] == pid:
                    return pid
            return None
        leader = wait_for(supervisor, 10, "the supervisor")
        os.kill(leader, signal.SIGTERM)
        self.wait_ended(server, leader)

    def test_debug_after_the_path_is_normal_mode(self):
        server, supervisor, worker = self.launch("CONFIG", "-debug")
        self.assert_session_layout(supervisor, worker)
        self.assertNotIn("debug mode", server.log())
        os.kill(supervisor, signal.SIGTERM)
        self.wait_ended(server, supervisor, worker)


if __name__ == "__main__":
    unittest.main()
