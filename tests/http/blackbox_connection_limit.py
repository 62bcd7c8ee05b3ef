"""The connection limit, and accepting again after the process has run out of descriptors."""

import resource
import signal
import socket
import time
import unittest

from server_harness import ServerTestCase, closed_by_peer, wait_for


def still_open(client):
    client.settimeout(0.2)
    try:
        client.recv(1)
    except socket.timeout:
        return True
    return False


class ConnectionLimitTest(ServerTestCase):
    def test_connection_over_the_limit_is_closed_unanswered_until_a_session_ends(self):
        server = self.server(max_connections=2)
        process = server.start("-debug", "CONFIG")
        server.wait_listening()
        server.wait_log("close connection")  # the probe of wait_listening
        first, second = server.connect(), server.connect()
        server.wait_log("new session: 127.0.0.1:", count=3)

        third = server.connect()
        self.assertTrue(closed_by_peer(third))
        self.assertIn("check_accept failed, current session count: 2", server.log())
        third.close()

        first.close()
        server.wait_log("close connection", count=2)
        fourth = server.connect()
        server.wait_log("new session: 127.0.0.1:", count=4)
        self.assertTrue(still_open(fourth))
        self.assertTrue(still_open(second))
        self.assertEqual(server.log().count("check_accept failed"), 1)

        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 0)
        self.assertTrue(closed_by_peer(second) and closed_by_peer(fourth))
        second.close()
        fourth.close()

    def test_clients_that_stop_reading_are_closed_after_the_send_deadline(self):
        server = self.server(max_connections=2)
        server.put("big.mp4", bytes(48 * 1024 * 1024))
        process = server.start("-debug", "CONFIG")
        server.wait_listening()
        server.wait_log("close connection")  # the probe of wait_listening
        stalled = []
        for _ in range(2):
            client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            client.connect(("127.0.0.1", server.port))
            client.sendall(b"GET /big.mp4 HTTP/1.1\r\n\r\n")
            stalled.append(client)
        server.wait_log("http request info:", count=2)
        started = time.monotonic()
        with server.connect() as refused:
            self.assertTrue(closed_by_peer(refused))
        log = server.wait_log("too long time to send response data", count=2, timeout=45)
        self.assertGreaterEqual(time.monotonic() - started, 25)
        self.assertRegex(log, r"\[session\.cpp:operator\(\):\d+\]\ttoo long time to send response data\n")
        self.assertEqual(server.request("GET", "/missing")[0], 404)
        for client in stalled:
            client.close()
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 0)

    def test_accepting_goes_on_after_running_out_of_descriptors(self):
        def few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (24, 24))

        server = self.server(max_connections=100)
        process = server.start("-debug", "CONFIG", preexec_fn=few_descriptors)
        server.wait_listening()
        clients = [server.connect() for _ in range(30)]
        server.wait_log("handle_accept failed: Too many open files")
        self.assertIsNone(process.poll())
        admitted = server.log().count("new session: ")

        for client in clients:
            client.close()
        server.wait_log("new session: ", count=admitted + 5, timeout=15)
        with server.connect() as late:
            self.assertTrue(still_open(late))
        self.assertIsNone(process.poll())
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
