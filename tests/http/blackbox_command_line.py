"""Command-line and configuration errors: the program ends at once with a failure status and
its message, and leaves no process behind."""

import os
import subprocess
import unittest

from server_harness import BINARY, ServerTestCase


class CommandLineTest(ServerTestCase):
    def run_binary(self, args, cwd=None):
        return subprocess.run([BINARY] + args, capture_output=True, timeout=10, cwd=cwd,
                              start_new_session=True)

    def test_missing_configuration_path_is_a_failure(self):
        for args in ([], ["-debug"], [""], ["-debug", ""]):
            with self.subTest(args=args):
                result = self.run_binary(args)
                self.assertEqual(result.returncode, 1)
                out = result.stdout.decode()
                self.assertRegex(out, r"LOG_ERROR\t\[linux_main\.cpp:linux_main:\d+\]\t"
                                      r"error: need parameter config_path_name\n\n")
                self.assertRegex(out, r"LOG_ERROR\t\[main\.cpp:main:\d+\]\t"
                                      r"process exit: \d+, ret: -1\n\n")

    def test_invalid_configuration_ends_the_worker_with_its_message(self):
        server = self.server()
        not_a_dir = os.path.join(server.dir, "config.ini")
        cases = [
            ({"bind_port": 0}, "bind_port is empty\n"),
            ({"bind_port": 70000}, "bind_port is out of range\n"),
            ({"max_connections": -1}, "max_connections_ is negative\n"),
            ({"max_packet_len": 100}, "max_packet_len_ is less than 512\n"),
            ({"max_packet_count": 1}, "max_packet_count_ is less than 2\n"),
            ({"max_packet_len": 2147483647, "max_packet_count": 2},
             "max_packet_len_ * max_packet_count_ is more than 67108864\n"),
            ({"max_packet_count": 2147483647},
             "max_packet_len_ * max_packet_count_ is more than 67108864\n"),
            ({"root": not_a_dir}, not_a_dir + " is not path\n"),
        ]
        for keys, message in cases:
            with self.subTest(keys=keys):
                settings = {"root": server.root, "bind_port": server.port}
                settings.update(keys)
                server.write_config(settings)
                result = self.run_binary(["-debug", server.config])
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stdout.decode())
                self.assertEqual(result.stderr.decode(), "invalid config\n")

    def test_unreadable_configuration_ends_the_worker(self):
        server = self.server()
        missing = os.path.join(server.dir, "missing.ini")
        result = self.run_binary(["-debug", missing])
        self.assertEqual(result.returncode, 1)
        self.assertNotEqual(result.stderr.decode(), "")
        self.assertNotIn("processor:", result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
